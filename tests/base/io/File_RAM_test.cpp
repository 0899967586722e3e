/*
 * Checks a file kept in memory as fixed-size pages, where the length a caller sees and the pages
 * that exist are two separate things. The fixture creates the file before each test; PageCount
 * measures the pages through GetPageDataFromPos, while get_Length gives the logical side. Tables
 * of positions around the page ends drive reads and writes, and ErrorCodeOf turns a thrown
 * xOSFileError into its number so that refusals can be compared in one line.
 */
#include "base/io/File_RAM.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The tables below use literal offsets such as 4095 and 8191, so they reach the page ends only
// while a page is 4096 bytes.
constexpr uint64_t kPage = File_RAM::kPageSize;

// A result of 0 means nothing was thrown. Errors caught here must also carry an empty first
// parameter.
uint32_t ErrorCodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xOSFileError& e)
    {
        EXPECT_TRUE(e.get_Param(1).isEmpty());
        return e.get_ErrorCode();
    }
    return 0;
}

class FileRamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mFile->Create();
    }

    // Pages that exist, counted through the page lookup.
    uint64_t PageCount()
    {
        // Walks up from page 0 until the lookup returns null for the first position past the last
        // page, so it counts real pages whatever the logical length says.
        uint64_t n = 0;
        while (mFile->GetPageDataFromPos(n * kPage))
            ++n;
        return n;
    }

    smart_ptr<File_RAM> mFile{new File_RAM()};
};

TEST_F(FileRamTest, CreateGivesOnePageAndNoLength)
{
    EXPECT_TRUE(mFile->get_IsOpen());
    EXPECT_TRUE(mFile->get_Exists());
    EXPECT_EQ(PageCount(), 1u);
    EXPECT_EQ(mFile->get_Length(), 0u);
    EXPECT_EQ(mFile->get_Size(), 0u);

    mFile->Write(std::vector<char>(100, 'x').data(), 0, 100);
    EXPECT_EQ(mFile->get_Length(), 100u);
    mFile->Close();
    EXPECT_FALSE(mFile->get_IsOpen());
    mFile->Open();
    EXPECT_EQ(mFile->get_Length(), kPage); // whole pages after reopening
    char byte = 0;
    mFile->Read(&byte, 99, 1);
    EXPECT_EQ(byte, 'x'); // the pages survived Close
}

TEST_F(FileRamTest, WritesGrowTheFileInWholePages)
{
    // A write of zero bytes still extends the file up to its position: 5000 bytes need two pages
    // of 4096.
    EXPECT_EQ(mFile->Write("", 5000, 0), 0u);
    EXPECT_EQ(PageCount(), 2u);
    EXPECT_EQ(mFile->get_Length(), 5000u);

    // These 8202 bytes written at 4000 end at 12202, which needs three pages (12288). Byte 96 of
    // the data is the first on the second page, as 4000 + 96 = 4096.
    std::vector<char> data(2 * kPage + 10);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(mFile->Write(data.data(), 4000, static_cast<uint32_t>(data.size())), data.size());
    EXPECT_EQ(PageCount(), 3u);
    EXPECT_EQ(mFile->get_Length(), 4000 + data.size());
    EXPECT_EQ(std::memcmp(mFile->GetPageDataFromPos(kPage), data.data() + 96, kPage), 0);
    // The lookup returns the start of the page that holds the position, so [0] is byte 0 of the
    // file and not byte 4000.
    EXPECT_EQ(mFile->GetPageDataFromPos(4000)[0], '\0'); // the gap before the write
}

// A write within one page takes the constant-size moves of a read; one that ends at
// or crosses a page end goes page by page. The bytes around a write stay.
TEST_F(FileRamTest, WritesAtPageEndsChangeTheirBytesOnly)
{
    // For example, 8 bytes at 4088 end exactly at 4096, while 8 at 4092 put four bytes on each
    // page.
    const struct
    {
        uint64_t position;
        uint32_t count;
    } cases[] = {
        {0, 8},     {4088, 8},  {4092, 8},  {4095, 1}, {4095, 2},  {4096, 8}, {4087, 9},  {4081, 15},
        {4079, 17}, {4064, 32}, {4070, 33}, {300, 33}, {1, 4095}, {1, 4096}, {0, 8192}, {8191, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.position);
        // Both pages are refilled for each case, so bytes left by an earlier case cannot pass for
        // a correct write. The vector is the model that receives the same change.
        std::vector<char> file(2 * kPage, '#');
        mFile->Write(file.data(), 0, static_cast<uint32_t>(file.size()));
        std::vector<char> data(c.count);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 11 + 1);
        EXPECT_EQ(mFile->Write(data.data(), c.position, c.count), c.count);
        std::copy(data.begin(), data.end(), file.begin() + c.position);
        EXPECT_EQ(std::memcmp(mFile->GetPageDataFromPos(0), file.data(), kPage), 0);
        EXPECT_EQ(std::memcmp(mFile->GetPageDataFromPos(kPage), file.data() + kPage, kPage), 0);
        EXPECT_EQ(PageCount(), 2u);
    }
}

TEST_F(FileRamTest, ReadsSpanPagesAndStopAtTheLastOne)
{
    mFile->put_Length(2 * kPage, true);
    std::vector<char> pattern(100);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i + 1);
    mFile->Write(pattern.data(), 4000, 100);

    std::vector<char> read(100);
    EXPECT_EQ(mFile->Read(read.data(), 4000, 100), 100u);
    EXPECT_EQ(read, pattern);
    EXPECT_EQ(mFile->get_Pos(), 4100u);

    EXPECT_EQ(mFile->GetPageDataFromPos(8191), mFile->GetPageDataFromPos(kPage));
    EXPECT_NE(mFile->GetPageDataFromPos(8191), mFile->GetPageDataFromPos(0));
    EXPECT_EQ(mFile->GetPageDataFromPos(8192), nullptr);

    char buffer[kPage];
    // A read that lacks a page for some of its bytes throws as a whole instead of returning a
    // short count, and the position stays at 4100.
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Read(buffer, 8192, 2 * kPage); }), 0xFFFFFFD9u);
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Read(buffer, 8000, 500); }), 0xFFFFFFD9u); // runs off the end
    EXPECT_EQ(mFile->get_Pos(), 4100u);
    // With a count of 0 no page is needed, so even the position just past the last page is
    // accepted.
    EXPECT_EQ(mFile->Read(buffer, 8192, 0), 0u);
}

// A read that stays in one page takes a shorter way than one that crosses pages
// or finds no page; each must give the same bytes, count, position and error.
TEST_F(FileRamTest, ReadsAtPageEndsAndPastTheEnd)
{
    std::vector<char> pattern(2 * kPage);
    // 4096 * 13 is a multiple of 256, so without i / kPage both pages would hold the same bytes
    // and a read from the wrong page would go unnoticed. With it, byte 0 is 1 and byte 4096 is 2.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i * 13 + i / kPage + 1);
    mFile->Write(pattern.data(), 0, static_cast<uint32_t>(pattern.size()));

    struct Case
    {
        uint64_t position;
        uint32_t count;
        bool fails; // no page under some of the bytes
    };
    // From 9 to 32 bytes a read within a page is two overlapping moves.
    const Case cases[] = {
        {0, 8, false},     {4088, 8, false},     {4092, 8, false},   {4095, 1, false}, {4095, 2, false},
        {4096, 8, false},  {8184, 8, false},     {8191, 1, false},   {0, 4096, false}, {1, 4096, false},
        {0, 8192, false},  {100, 0, false},      {8192, 0, false},   {8188, 8, true},  {8192, 1, true},
        {8191, 2, true},   {5 * kPage, 8, true}, {4096, 4097, true}, {4087, 9, false}, {4081, 15, false},
        {4079, 17, false}, {200, 24, false},     {4064, 32, false},  {300, 33, false},
    };
    using Read = std::function<uint32_t(char*, uint64_t, uint32_t)>;
    const std::pair<const char*, Read> reads[] = {
        {"Read", [&](char* to, uint64_t at, uint32_t n) { return mFile->Read(to, at, n); }},
        {"ReadOwnPages", [&](char* to, uint64_t at, uint32_t n) { return mFile->ReadOwnPages(to, at, n); }},
    };
    for (const auto& [name, read] : reads)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << name << " of " << c.count << " at " << c.position);
            // No case ends at 7, so this value tells a moved position from one left alone after an
            // error.
            mFile->put_Pos(7);
            std::vector<char> bytes(c.count + 1, '#');
            if (c.fails)
            {
                EXPECT_EQ(ErrorCodeOf([&] { read(bytes.data(), c.position, c.count); }), 0xFFFFFFD9u);
                EXPECT_EQ(mFile->get_Pos(), 7u);
                continue;
            }
            EXPECT_EQ(read(bytes.data(), c.position, c.count), c.count);
            EXPECT_EQ(mFile->get_Pos(), c.position + c.count);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + c.count, pattern.begin() + c.position));
            EXPECT_EQ(bytes[c.count], '#'); // nothing beyond the count
        }

    mFile->put_Pos(4094);
    char two[2];
    EXPECT_EQ(mFile->Read(two, 2), 2u); // the read at the position is the same read
    EXPECT_EQ(two[1], pattern[4095]);
    EXPECT_EQ(mFile->get_Pos(), 4096u);
}

TEST_F(FileRamTest, LengthChangesAddAndFreeWholePages)
{
    // 5000 bytes take two pages; a physical length of 100 needs one, so the second is freed.
    mFile->Write(std::vector<char>(5000, 'y').data(), 0, 5000);
    mFile->put_Length(100, true);
    EXPECT_EQ(PageCount(), 1u);
    EXPECT_EQ(mFile->GetPageDataFromPos(100)[0], 'y'); // the kept page is not cleared

    mFile->EnsureLength(3 * kPage, true);
    EXPECT_EQ(PageCount(), 3u);
    mFile->EnsureLength(10, true);
    EXPECT_EQ(mFile->get_Length(), 3 * kPage);

    mFile->put_Length(10 * kPage, false); // logical only
    EXPECT_EQ(PageCount(), 3u);

    mFile->Close();
    mFile->ThrowOut();
    EXPECT_FALSE(mFile->get_Exists());
    EXPECT_EQ(PageCount(), 0u);
    char byte;
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Read(&byte, 0, 1); }), 0xFFFFFFD9u);
}

// Page numbers are 32-bit: a position of 2^44 or more must not land on a low page.
TEST_F(FileRamTest, PositionsBeyondThePageRangeAreRefused)
{
    const uint64_t limit = File_RAM::kMaxLength;
    EXPECT_EQ(limit, uint64_t(1) << 44);
    // limit + 5 lies in page 2^32, which cut to 32 bits is page 0, offset 5. That is why byte 5 of
    // the first page is checked below for still being zero.
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Write("z", limit + 5, 1); }), uint32_t(EFBIG));
    // UINT64_MAX + 1 wraps to 0, so comparing only the end of the write with the limit would let
    // this through.
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Write("z", UINT64_MAX, 1); }), uint32_t(EFBIG));
    EXPECT_EQ(ErrorCodeOf([&] { mFile->put_Length(limit + 1, true); }), uint32_t(EFBIG));
    EXPECT_EQ(mFile->GetPageDataFromPos(limit), nullptr);
    EXPECT_EQ(mFile->GetPageDataFromPos(limit + 5), nullptr);
    EXPECT_EQ(mFile->GetPageDataFromPos(0)[5], '\0');
    EXPECT_EQ(PageCount(), 1u);
    EXPECT_EQ(mFile->get_Length(), 0u);
    char byte;
    // Reading out there is an ordinary read past the end, not EFBIG.
    EXPECT_EQ(ErrorCodeOf([&] { mFile->Read(&byte, limit + 5, 1); }), 0xFFFFFFD9u);
}

TEST_F(FileRamTest, AnswersTheFileAndAspectHostIds)
{
    EXPECT_EQ(mFile->QueryInterface(IID_I_File), static_cast<I_File*>(mFile.get()));
    EXPECT_EQ(mFile->QueryInterface(IID_I_AspectHost), static_cast<I_AspectHost*>(mFile.get()));
    EXPECT_EQ(mFile->QueryInterface(IID_I_OStream), nullptr);
    EXPECT_FALSE(mFile->get_IsReadOnly());
}

} // namespace
} // namespace qmx
