/*
 * Tests the storage of variable-length values in pages of 4096 bytes, with a reference file that
 * lists the first record id of each logical page. Values are packed from the start of a page;
 * backwards from its end stand a two-byte count, entry 0, which is 0, and then the end offsets of
 * value 1, 2 and so on. The first fixture compares raw bytes after a flush, or damages them to see
 * access refused. The second sends the same class through a page cache that converts byte order.
 * The last tests call the swapper and the page factory directly.
 */
#include "engine/storage/files/VarCharFile.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/VarChar_ByteSwapper.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeTable.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kP = 4096;
constexpr uint64_t kFirstDataPage = 2 * kP; // header, one inventory page
constexpr uint32_t kErrCorrupted = 0x99503;
constexpr uint32_t kErrWrongLength = 0x9952C;

// Gives the bytes in the order of the machine running the test. Files without a byte swapper are
// stored that way, so these strings can be compared with raw file bytes or written over them.
std::string U16(uint16_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 2);
}

std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The table side of a diagnosis: its record slots and the records it holds.
class CountedTable : public test::FakeTable
{
public:
    CountedTable(uint32_t count, std::set<uint32_t> deleted) : FakeTable(u"T"), mCount(count), mDeleted(deleted) {}

    uint32_t get_PhysicalRecordCount() const override { return mCount; }
    // Ids start at 1, so 0 is not a record. A deleted id still counts as a slot: with count 3 and
    // {2, 3} deleted, get_PhysicalRecordCount stays 3 while record 1 alone exists.
    bool get_RecordExists(uint32_t recID) override { return recID >= 1 && recID <= mCount && !mDeleted.count(recID); }

private:
    uint32_t mCount;
    std::set<uint32_t> mDeleted;
};

// A VarChar file and its reference file, both in memory.
class VarCharFileTest : public testing::Test
{
protected:
    VarCharFileTest()
    {
        test::InstallTestServices();
        // The reference file is created and attached before varchar->Create() runs. The two
        // underlying files are declared before the objects that use them, so their pointers are
        // released last.
        ref = new LogicalFile_Imp(smart_ptr<I_File>(refFile.get()), 1);
        ref->Create();
        varchar = new VarCharFile(smart_ptr<I_File>(file.get()), 4089);
        varchar->put_RefFile(smart_ptr<I_LogicalFile>(ref.get()));
        varchar->Create();
    }

    void Write(uint32_t recID, const std::string& value)
    {
        EXPECT_EQ(value.size(), varchar->WriteRecord(recID, value.data(), static_cast<uint32_t>(value.size())));
    }

    std::string Read(uint32_t recID)
    {
        char buffer[4096];
        return std::string(buffer, varchar->ReadRecord(recID, buffer, sizeof(buffer)));
    }

    // First record id and count of every logical page.
    std::vector<std::pair<uint32_t, uint32_t>> Pages()
    {
        std::vector<std::pair<uint32_t, uint32_t>> pages;
        for (uint32_t logical = 1; logical <= varchar->get_LogicalPageCount(); ++logical)
        {
            EXPECT_TRUE(varchar->GoToLogicalPage(logical));
            pages.push_back(
                {varchar->get_VarCharPage()->get_FirstRecID(), varchar->get_VarCharPage()->get_ItemCount()});
        }
        varchar->Flush();
        return pages;
    }

    std::string RefBytes() { return refFile->Bytes(0, static_cast<uint32_t>(refFile->get_Length())); }

    // Values of 40 bytes for records 1..97 fill logical page 1 up to 18 free bytes.
    static std::string Forty(uint32_t recID) { return test::Pattern(40, recID); }
    void FillFirstPage()
    {
        // 97 values take 97 * 40 = 3880 bytes, 98 offsets 196 and the count 2, together 4078 of
        // 4096. Another value of 40 bytes needs 42 with its offset, so record 98 cannot join this
        // page.
        for (uint32_t id = 1; id <= 97; ++id)
            Write(id, Forty(id));
        ASSERT_EQ(1u, varchar->get_LogicalPageCount());
    }

    std::string Diagnosed(bool expected, uint32_t count, std::set<uint32_t> deleted = {}, uint16_t maxLength = 4089)
    {
        smart_ptr<test::RecordingTextStream> stream(new test::RecordingTextStream);
        smart_ptr<CountedTable> table(new CountedTable(count, deleted));
        EXPECT_EQ(expected,
                  varchar->Diagnose(smart_ptr<I_OStream>(stream.get()), kVerbose_High, table.get(), maxLength));
        return stream->get_Text();
    }

    smart_ptr<test::RecordingFile> file{new test::RecordingFile};
    smart_ptr<test::RecordingFile> refFile{new test::RecordingFile};
    smart_ptr<LogicalFile_Imp> ref;
    smart_ptr<VarCharFile> varchar;
};

TEST_F(VarCharFileTest, SetRecordCountFillsPagesWithEmptyStrings)
{
    varchar->SetRecordCount(5000);
    // An empty string costs just its two-byte offset: 2046 of them, entry 0 and the count take
    // 2046 * 2 + 2 + 2 = 4096 bytes, a full page. 5000 records therefore split into 2046 + 2046 +
    // 908.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 2046}, {2047, 2046}, {4093, 908}}), Pages());
    EXPECT_EQ("01 00 00 00 FF 07 00 00 FD 0F 00 00", test::Hex(RefBytes()));
    for (uint32_t id : {1u, 2046u, 2047u, 4093u, 5000u})
        EXPECT_EQ("", Read(id)) << id;
    EXPECT_TRUE(varchar->Diagnose_RefFile());

    // Shrinking cuts page 2 down to 3000 - 2046 = 954 records and drops page 3 along with its
    // four-byte reference entry.
    varchar->SetRecordCount(3000);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 2046}, {2047, 954}}), Pages());
    EXPECT_EQ(8u, refFile->get_Length());

    varchar->SetRecordCount(0);
    EXPECT_EQ(0u, varchar->get_LogicalPageCount());
    EXPECT_EQ(0u, refFile->get_Length());
    EXPECT_EQ(uint64_t(2 * kP), file->get_Length());
}

TEST_F(VarCharFileTest, EmptyStringsFollowTheDataOfTheLastPage)
{
    Write(1, "abc");
    // The three bytes of data cost two records: 3 + 2044 * 2 + 4 = 4095 bytes fit, while 2045
    // strings would need 4097. Page 1 ends at 2044 and the other 56 go to a new page.
    varchar->SetRecordCount(2100);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 2044}, {2045, 56}}), Pages());
    EXPECT_EQ("abc", Read(1));
    EXPECT_EQ("", Read(2044));
}

TEST_F(VarCharFileTest, AnAppendThatDoesNotFitStartsAPageAtItsRecord)
{
    FillFirstPage();
    Write(98, Forty(98));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 97}, {98, 1}}), Pages());
    EXPECT_EQ(U32(1) + U32(98), RefBytes());
}

TEST_F(VarCharFileTest, ALongerValueSplitsAFullPageNearTheMiddle)
{
    FillFirstPage();
    Write(98, Forty(98));
    const std::string longer = test::Pattern(200, 7);
    // The page has 18 free bytes and the value grows by 160, so records 50 to 97 move to a new
    // page placed before the one of record 98. Its reference entry must land between 1 and 98,
    // since lookups rely on rising entries.
    Write(50, longer);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 49}, {50, 48}, {98, 1}}), Pages());
    EXPECT_EQ(U32(1) + U32(50) + U32(98), RefBytes());
    for (uint32_t id = 1; id <= 98; ++id)
        EXPECT_EQ(id == 50 ? longer : Forty(id), Read(id)) << id;
    Diagnosed(true, 98);
}

TEST_F(VarCharFileTest, TheLongestValueEndsAloneOnItsPage)
{
    FillFirstPage();
    const std::string longest = test::Pattern(VarCharPage::kMaxValueLength, 3);
    Write(50, longest);
    for (uint32_t id = 1; id <= 97; ++id)
        EXPECT_EQ(id == 50 ? longest : Forty(id), Read(id)) << id;
    bool alone = false;
    for (const auto& page : Pages())
        alone = alone || (page.first == 50 && page.second == 1);
    EXPECT_TRUE(alone);
    EXPECT_TRUE(varchar->Diagnose_RefFile());
}

TEST_F(VarCharFileTest, AShorterValueMovesTheFollowingStringsDown)
{
    for (const char* value : {"aaaa", "bbbb", "cccc", "dddd", "eeee"})
        Write(value[0] - 'a' + 1, value);
    Write(2, "x");
    varchar->Flush();
    // Four bytes became one, so the strings behind moved down by 3 and the data ends at 17. The
    // three bytes given up must read as zero, like the unused ones after them.
    EXPECT_EQ(std::string("aaaaxccccddddeeee") + std::string(7, '\0'), file->Bytes(kFirstDataPage, 24));
    // Offsets from the highest entry down to entry 0, then the count. Entry 5 lies at 4092 - 2 * 5
    // = 4082. Record 2 runs from entry 1 to entry 2, that is from 4 to 5.
    EXPECT_EQ(U16(17) + U16(13) + U16(9) + U16(5) + U16(4) + U16(0) + U16(5), file->Bytes(kFirstDataPage + 4082, 14));
    Write(5, "e");
    varchar->Flush();
    EXPECT_EQ(std::string("aaaaxccccdddde") + std::string(10, '\0'), file->Bytes(kFirstDataPage, 24));
    const char* const values[] = {"aaaa", "x", "cccc", "dddd", "e"};
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(values[id - 1], Read(id));
}

TEST_F(VarCharFileTest, AShortBufferGetsOnlyItsLength)
{
    Write(1, "hello world");
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    // Five of the eleven bytes are copied and counted; the # marks behind them show that no
    // terminator is written. Record 0 gives no bytes and no error.
    EXPECT_EQ(5u, varchar->ReadRecord(1, buffer, 5));
    EXPECT_EQ("hello###", std::string(buffer, 8));
    EXPECT_EQ(0u, varchar->ReadRecord(0, buffer, 5));
}

TEST_F(VarCharFileTest, RefusedValuesChangeNothing)
{
    const std::string tooLong(VarCharPage::kMaxValueLength + 1, 'x');
    // The refusal must leave no trace: a page made for record 1 before the length check would show
    // up in the page count.
    EXPECT_EQ(kErrWrongLength,
              test::ErrorCodeOf([&] { varchar->WriteRecord(1, tooLong.data(), uint32_t(tooLong.size())); }));
    EXPECT_EQ(0u, varchar->get_LogicalPageCount());

    Write(1, "only");
    EXPECT_TRUE(varchar->GoToLogicalPage(1));
    VarCharPage& page = *varchar->get_VarCharPage();
    EXPECT_EQ(kErrWrongLength, test::ErrorCodeOf([&] { page.Split(1, 5000); }));
    EXPECT_EQ(1u, varchar->get_LogicalPageCount());
    EXPECT_EQ("only", Read(1));
}

// A run of records is read from one page: from the record asked for to the page's last,
// or fewer when asked for fewer, each value as reading it alone gives it.
TEST_F(VarCharFileTest, ARunOfRecordsEndsWithItsPage)
{
    FillFirstPage();
    Write(98, Forty(98));
    Write(99, "xyz");
    ASSERT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 97}, {98, 2}}), Pages());
    struct Row
    {
        uint32_t recID;
        uint32_t most;
        uint32_t expected;
    };
    const Row rows[] = {{95, 10, 3}, {1, 2, 2}, {97, 1, 1}, {98, 5, 2}, {99, 1, 1}};
    std::vector<uint32_t> ends;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.recID);
        const char* bytes = varchar->RecordsFrom(row.recID, row.most, ends);
        ASSERT_EQ(row.expected, ends.size());
        // ends[i] is the end of value i counted from the returned pointer, so a value starts where
        // the previous one ended and the first starts at 0. Read is called while that pointer is
        // in use, but it stays on the same page.
        uint32_t from = 0;
        for (uint32_t i = 0; i < ends.size(); ++i)
        {
            EXPECT_EQ(Read(row.recID + i), std::string(bytes + from, ends[i] - from)) << i;
            from = ends[i];
        }
    }
    varchar->RecordsFrom(0, 3, ends);
    EXPECT_EQ(std::vector<uint32_t>{0}, ends) << "record 0 is one empty value";
    EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { varchar->RecordsFrom(100, 1, ends); }));
}

TEST_F(VarCharFileTest, RecordIdsTheFileDoesNotHoldAreRefused)
{
    Write(1, "a");
    Write(2, "b");
    EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { Read(3); }));
    // With two records, 3 is the next id that can be appended; writing 5 would leave 3 and 4
    // without values.
    EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { Write(5, "gap"); }));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}), Pages());
}

TEST_F(VarCharFileTest, ReferenceEntriesThatDoNotIncreaseAreCorruption)
{
    varchar->SetRecordCount(5000);
    varchar->Flush();
    struct Row
    {
        std::string entries;
        uint32_t recID;
    };
    const Row rows[] = {
        {U32(4000) + U32(2047) + U32(4093), 100}, // the search runs out of range
        {U32(1) + U32(5000) + U32(2047), 3000},   // it ends on a page without the record
    };
    for (const Row& row : rows)
    {
        // The qualified call runs File's own Write without virtual dispatch and goes around
        // LogicalFile_Imp and VarCharFile, so the damage has to be found when the entries are
        // read.
        refFile->File::Write(row.entries.data(), 0, 12);
        EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { Read(row.recID); })) << row.recID;
        EXPECT_FALSE(varchar->Diagnose_RefFile());
    }
    // The entries of the last row are still in place: 1, 5000, 2047. Page 1 holds records 1 to
    // 2046, so page 2 must start at 2047.
    const std::string text = Diagnosed(false, 5000);
    EXPECT_NE(std::string::npos, text.find("(!) RefFile is not correct. Must be rebuilt.\n")) << text;
    EXPECT_NE(std::string::npos, text.find("(!) FirstRecID is not correct Must be 2047 but it is 5000\n")) << text;
}

// A damaged header that claims a huge page size would grow the file to that page's
// offset on the first write: it is refused before anything is written.
TEST_F(VarCharFileTest, AHeaderWithAnUnusablePageSizeIsRefused)
{
    for (uint32_t size : {256u << 20, 1u << 30})
    {
        SCOPED_TRACE(size);
        smart_ptr<test::RecordingFile> damaged(new test::RecordingFile);
        // The page size and a 1 fill the first eight bytes, zeros the rest of the two pages. 256u
        // << 20 is 268435456 and 1u << 30 is 1073741824, against the usual 4096.
        damaged->Fill(U32(size) + U32(1) + std::string(2 * kP - 8, '\0'));
        damaged->Close();
        smart_ptr<VarCharFile> other(new VarCharFile(smart_ptr<I_File>(damaged.get()), 4089));
        other->put_RefFile(smart_ptr<I_LogicalFile>(ref.get()));
        other->Open();
        EXPECT_EQ(0x59514u, test::ErrorCodeOf([&] { other->WriteRecord(1, "a", 1); }));
        EXPECT_EQ(0x59514u, test::ErrorCodeOf([&] { other->SetRecordCount(10); }));
        EXPECT_EQ(uint64_t(2 * kP), damaged->get_Length());
        // The length alone would not show a write inside the two existing pages.
        EXPECT_TRUE(damaged->writes.empty());
    }
}

TEST_F(VarCharFileTest, ABrokenPageLayoutIsCorruption)
{
    Write(1, "abc");
    Write(2, "de");
    Write(3, "f");
    varchar->Flush();
    const uint64_t count = kFirstDataPage + 4094;
    const uint64_t entry = kFirstDataPage + 4092; // entry k at entry - 2k
    struct Row
    {
        const char* what;
        uint64_t position;
        std::string bytes;
        bool diagnosed; // Diagnose reports it too
    };
    // The strings end at 3, 5 and 6. Entry 2 set to 1 falls below entry 1. Entry 3 sits at 4092 -
    // 6 = 4086, where the data must stop, so 4087 is one byte too far. A wrong entry 0 is refused
    // by reads and writes, while Diagnose still returns true.
    const Row rows[] = {
        {"count above 2046", count, U16(3000), true},
        {"offsets going down", entry - 4, U16(1), true},
        {"data end past the offsets", entry - 6, U16(4087), true},
        {"entry 0 not 0", entry, U16(1), false},
    };
    for (const Row& row : rows)
    {
        const std::string saved = file->Bytes(row.position, 2);
        file->File::Write(row.bytes.data(), row.position, 2);
        EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { Read(1); })) << row.what;
        std::vector<uint32_t> ends;
        EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { varchar->RecordsFrom(1, 3, ends); })) << row.what;
        EXPECT_EQ(kErrCorrupted, test::ErrorCodeOf([&] { Write(2, "zz"); })) << row.what;
        EXPECT_EQ(!row.diagnosed, varchar->Diagnose(nullptr, kVerbose_High, nullptr, 100)) << row.what;
        file->File::Write(saved.data(), row.position, 2);
    }
    // With the bytes put back, record 2 still holds its old value: none of the refused writes got
    // through.
    EXPECT_EQ("de", Read(2));
}

TEST_F(VarCharFileTest, DiagnoseChecksTheTableAndTheValues)
{
    Write(1, "abc");
    Write(2, "");
    Write(3, "long value");
    Diagnosed(true, 3);
    EXPECT_NE(std::string::npos,
              Diagnosed(false, 4).find(
                  "(!) Total number of records on VarChar pages does not match table's record count.\n"));
    // Record 2 is deleted and empty, which is accepted; record 3 is deleted but still has ten
    // bytes, so it is the one reported.
    const std::string deleted = Diagnosed(false, 3, {2, 3});
    EXPECT_NE(std::string::npos, deleted.find("(!) Length of deleted 3 record is NOT zero\n")) << deleted;
    EXPECT_EQ(std::string::npos, deleted.find("deleted 2 ")) << deleted;
    const std::string tooLong = Diagnosed(false, 3, {}, 5);
    EXPECT_NE(std::string::npos,
              tooLong.find("Length of varchar value at record 3 is = 10 but maximal length of this VarChar is = 5\n"))
        << tooLong;
}

// A VarChar file in a volume of the other byte order, read and written through a
// page cache that converts its pages.
class VarCharByteOrderTest : public testing::Test
{
protected:
    // Members are destroyed in reverse order, so the cache, declared first, outlives the files
    // that use it.
    struct Files
    {
        std::unique_ptr<Cache> cache;
        smart_ptr<test::FakeEmbeddedFile> data;
        smart_ptr<test::FakeEmbeddedFile> ref;
        smart_ptr<LogicalFile_Imp> refLogical;
        smart_ptr<VarCharFile> varchar;
    };

    // Over new files when `dataBytes` is empty, else over files holding these bytes.
    static void Make(Files& files, const std::string& dataBytes = "", const std::string& refBytes = "")
    {
        test::InstallTestServices();
        smart_ptr<I_Volume> volume(new test::FakeVolume(true));
        files.cache = std::make_unique<Cache>(4 * kP, kP, 1);
        files.data = new test::FakeEmbeddedFile(volume);
        files.ref = new test::FakeEmbeddedFile(volume);
        if (!dataBytes.empty())
        {
            files.data->Fill(dataBytes);
            files.data->Close();
            files.ref->Fill(refBytes);
            files.ref->Close();
        }
        // The cache first: the file's iterators are made with the VarChar file.
        new File_Aspect_Cached(files.data.get(), files.cache.get());
        files.varchar = new VarCharFile(smart_ptr<I_File>(files.data.get()), 100);
        // The swapper needs the VarCharFile, so it is added once that exists, and before Create or
        // Open touches a page.
        files.data->AddAspect(smart_ptr<I_Aspect>(new File_Aspect_ByteSwapped(
            files.data.get(), smart_ptr<I_Page_ByteSwapper>(new VarChar_ByteSwapper(files.varchar.get())))));
        files.refLogical = new LogicalFile_Imp(smart_ptr<I_File>(files.ref.get()), 1);
        files.varchar->put_RefFile(smart_ptr<I_LogicalFile>(files.refLogical.get()));
        if (dataBytes.empty())
        {
            files.refLogical->Create();
            files.varchar->Create();
        }
        else
        {
            files.refLogical->Open();
            files.varchar->Open();
        }
    }

    static void Close(Files& files)
    {
        files.varchar->Close();
        files.refLogical->Close();
    }
};

TEST_F(VarCharByteOrderTest, CountsAndOffsetsOfDataPagesAreConverted)
{
    Files first;
    Make(first);
    first.varchar->WriteRecord(1, "abc", 3);
    first.varchar->WriteRecord(2, "de", 2);
    Close(first);

    const std::string data = first.data->Bytes(0, static_cast<uint32_t>(first.data->get_Length()));
    // The page size 4096 and the 1 after it, high byte first. VarChar_ByteSwapper leaves the pages
    // at 0 and kP alone, as the swapper test shows, so the numbers of header and inventory page
    // are converted elsewhere.
    EXPECT_EQ(std::string("\x00\x00\x10\x00\x00\x00\x00\x01", 8), data.substr(0, 8));
    EXPECT_EQ(std::string("\x00\x00\x00\x02", 4), data.substr(kP, 4));
    EXPECT_EQ("abcde", data.substr(kFirstDataPage, 5));
    // Entry 2 = 5, entry 1 = 3, entry 0 = 0 and count 2, high byte first; the text at the start of
    // the page is not swapped.
    EXPECT_EQ(std::string("\x00\x05\x00\x03\x00\x00\x00\x02", 8), data.substr(kFirstDataPage + 4088, 8));
    const std::string ref = first.ref->Bytes(0, 4);
    EXPECT_EQ(std::string("\x00\x00\x00\x01", 4), ref);

    Files second;
    // Opening copied bytes with a new cache proves that the values come from their stored form and
    // not from pages still in memory.
    Make(second, data, ref);
    char buffer[8];
    EXPECT_EQ(3u, second.varchar->ReadRecord(1, buffer, 8));
    EXPECT_EQ("abc", std::string(buffer, 3));
    EXPECT_EQ(2u, second.varchar->ReadRecord(2, buffer, 8));
    EXPECT_EQ("de", std::string(buffer, 2));
    second.varchar->WriteRecord(3, "f", 1);
    Close(second);
    EXPECT_EQ(std::string("\x00\x06\x00\x05\x00\x03\x00\x00\x00\x03", 10),
              second.data->Bytes(kFirstDataPage + 4086, 10));
}

TEST(VarCharSwapper, OnlyDataPagesAreConverted)
{
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    smart_ptr<VarCharFile> varchar(new VarCharFile(smart_ptr<I_File>(file.get()), 100));
    varchar->Create();
    smart_ptr<VarChar_ByteSwapper> swapper(new VarChar_ByteSwapper(varchar.get()));
    // One string "abc" in the file's order: entry 1 = 3, count 1.
    std::string stored(kP, '\0');
    stored.replace(0, 3, "abc");
    // Unconverted, the count 00 01 would read as 256 on a little-endian machine, so both
    // directions need the count in native order to find the entries.
    stored.replace(kP - 6, 6, std::string("\x00\x03\x00\x00\x00\x01", 6));
    struct Row
    {
        uint64_t offset;
        bool converted;
    };
    // Offsets 0 and kP are the header and the inventory page. No data page was added to this file,
    // yet the one at 5 * kP is converted: the offset decides.
    for (const Row& row : {Row{0, false}, Row{kP, false}, Row{kFirstDataPage, true}, Row{5 * kP, true}})
    {
        SCOPED_TRACE(row.offset);
        PageHeader header{};
        header.offset = row.offset;
        std::string page = stored;
        swapper->SwapToNative(CachePtr<char>(&page[0], kP, &header));
        EXPECT_EQ(row.converted ? U16(3) + U16(0) + U16(1) : stored.substr(kP - 6), page.substr(kP - 6));
        EXPECT_EQ("abc", page.substr(0, 3));
        swapper->SwapFromNative(CachePtr<char>(&page[0], kP, &header));
        EXPECT_EQ(stored, page);
    }

    // A page without strings is written as it is.
    PageHeader header{};
    header.offset = kFirstDataPage;
    std::string empty(kP, '\0');
    // kP - 4 is 4092, the place of entry 0. With a count of 0 the swapper must leave it alone; a
    // swap would move the 7 to the next byte.
    empty[kP - 4] = 7; // entry 0 as nonsense that must stay
    swapper->SwapFromNative(CachePtr<char>(&empty[0], kP, &header));
    EXPECT_EQ(7, empty[kP - 4]);
}

TEST(CreateVarCharPage, OnlyKindTwoMakesAPage)
{
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    smart_ptr<VarCharFile> varchar(new VarCharFile(smart_ptr<I_File>(file.get()), 100));
    EXPECT_NE(nullptr, CreateVarCharPage(varchar.get(), 2).get());
    EXPECT_EQ(nullptr, CreateVarCharPage(varchar.get(), 1).get());
}

} // namespace
} // namespace qmx
