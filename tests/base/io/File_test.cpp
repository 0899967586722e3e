/*
 * Checks that the bytes KeepHead reads at the start of a file answer later reads without another
 * disk read, and are dropped once the file may have changed. The tests overwrite the file behind
 * the object's back and tell from the bytes returned, or from the read counter, whether memory or
 * the disk answered.
 */
#include "base/io/File.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/File_Posix.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Counts the reads that reach the disk.
class CountingFile : public File_Posix
{
public:
    int reads = 0;

protected:
    // Reads answered from the kept head do not come through here, so the counter stays unchanged
    // for them.
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override
    {
        ++reads;
        return File_Posix::DoRead(buffer, position, count);
    }
};

// Both strings are 20 bytes long, so swapping them changes no length and only the bytes show the
// source.
constexpr const char* kStored = "0123456789abcdefghij";
// What another writer puts in the file behind the file object's back.
constexpr const char* kReplaced = "ABCDEFGHIJKLMNOPQRST";

class KeptHeadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        test::WriteBytes(mTemp / "f", kStored);
        mFile = new CountingFile;
        mFile->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "f").c_str())));
        mFile->Open();
    }

    std::string ReadAt(uint64_t position, uint32_t count)
    {
        std::string bytes(count, '\0');
        bytes.resize(mFile->Read(&bytes[0], position, count));
        return bytes;
    }

    test::TempFolder mTemp;
    smart_ptr<CountingFile> mFile;
};

TEST_F(KeptHeadTest, ReadsInsideTheHeadComeFromItsOneRead)
{
    mFile->KeepHead(12);
    EXPECT_EQ(mFile->reads, 1);
    test::WriteBytes(mTemp / "f", kReplaced);
    EXPECT_EQ(ReadAt(0, 4), "0123");
    EXPECT_EQ(ReadAt(8, 4), "89ab");
    EXPECT_EQ(mFile->get_Pos(), 12u);
    EXPECT_EQ(mFile->reads, 1);
    // A read that passes the end of a head shorter than the file goes to the disk.
    EXPECT_EQ(ReadAt(10, 4), "KLMN");
    EXPECT_EQ(mFile->reads, 2);
}

TEST_F(KeptHeadTest, AHeadThatIsTheWholeFileEndsReadsWhereTheFileEnds)
{
    // 64 exceeds the 20 bytes stored, so the head is the entire file: 10 bytes at 16 give four,
    // with no further read to find the end.
    mFile->KeepHead(64);
    EXPECT_EQ(ReadAt(16, 10), "ghij");
    EXPECT_EQ(ReadAt(20, 5), "");
    EXPECT_EQ(mFile->get_Pos(), 20u);
    EXPECT_EQ(mFile->reads, 1);
}

TEST_F(KeptHeadTest, AWriteALengthOrAReopenDropsTheHead)
{
    const std::vector<std::pair<const char*, std::function<void(File&)>>> changes = {
        {"write", [](File& file) { file.Write("T", 19, 1); }},
        {"logical length", [](File& file) { file.put_Length(20, false); }},
        {"physical length", [](File& file) { file.put_Length(20, true); }},
        {"reopen",
         [](File& file)
         {
             file.Close();
             file.Open();
         }},
    };
    for (const auto& change : changes)
    {
        test::WriteBytes(mTemp / "f", kStored);
        mFile->KeepHead(12);
        // The head holds the old bytes by now; if the change below did not drop it, ReadAt would
        // give "0123".
        test::WriteBytes(mTemp / "f", kReplaced);
        change.second(*mFile);
        EXPECT_EQ(ReadAt(0, 4), "ABCD") << change.first;
    }
}

} // namespace
} // namespace qmx
