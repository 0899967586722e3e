/*
 * Checks what a log file holds on disk: a byte order mark, then each value as UTF-16 text with the
 * low byte first. The tests create logs through the factory, either in an explicit folder or in
 * the application location, stream values into them and read the raw bytes back while the log is
 * still open. Flushing therefore matters: a log that does not flush after each value needs a Flush
 * call before its values are compared.
 */
#include "base/io/LogFile.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // Adds the slash itself, because the factory joins folder and name as they are.
    smart_ptr<I_LogFile> Open(const std::string& name, uint8_t level = 255, bool flushEach = true)
    {
        return smart_ptr<I_LogFile>(
            CreateLogFile(String((mTemp.path() + "/").c_str()), String(name.c_str()), level, flushEach));
    }

    test::TempFolder mTemp;
};

TEST_F(LogFileTest, ProtocolLogInTheApplicationLocationIsFlushedAfterEachValue)
{
    smart_ptr<I_Disk_Location> previous = I_Disk_Location::GetAppLocation();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((mTemp.path() + "/").c_str())));
    smart_ptr<I_LogFile> log(CreateLogFile(String("protocol.log"), 255, true));
    // The previous application location returns before anything is written; the log keeps the path
    // it was created with.
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(previous.get()));

    ASSERT_TRUE(log);
    EXPECT_EQ(log->get_VerboseLevel(), 255);
    *log << "x" << int32_t(5);
    // The length 6 is given because the text holds zero bytes: mark FF FE, then "x" as 78 00 and
    // "5" as 35 00.
    EXPECT_EQ(test::ReadBytes(mTemp / "protocol.log"), std::string("\xFF\xFE\x78\x00\x35\x00", 6));
    // The traffic log may hold credentials: only its owner may read it.
    struct stat info = {};
    ASSERT_EQ(stat((mTemp / "protocol.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    log->Close();
}

TEST_F(LogFileTest, FolderTextAndNameAreJoinedWithoutSeparator)
{
    const std::string folder = mTemp / "d";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    smart_ptr<I_LogFile> inside(CreateLogFile(String((folder + "/").c_str()), String("a.log"), 1, false));
    // Without the slash, ".../d" and "a.log" join to ".../da.log", a file beside the folder. Both
    // marks reach the disk although flushing after each value is off.
    smart_ptr<I_LogFile> beside(CreateLogFile(String(folder.c_str()), String("a.log"), 1, false));
    EXPECT_EQ(test::ReadBytes(folder + "/a.log"), "\xFF\xFE");
    EXPECT_EQ(test::ReadBytes(folder + "a.log"), "\xFF\xFE");
}

TEST_F(LogFileTest, MissingFolderThrowsFromTheFactory)
{
    try
    {
        Open("missing/a.log");
        FAIL() << "no exception";
    }
    catch (const xOSFileError& e)
    {
        // On Linux, 2 is ENOENT: the folder "missing" does not exist and is not created.
        EXPECT_EQ(e.get_ErrorCode(), 2u);
    }
}

TEST_F(LogFileTest, CreatingOverAnExistingFileLeavesOnlyTheByteOrderMark)
{
    test::WriteBytes(mTemp / "old.log", "old contents of the log");
    smart_ptr<I_LogFile> log = Open("old.log");
    EXPECT_EQ(test::ReadBytes(mTemp / "old.log"), "\xFF\xFE");
}

TEST_F(LogFileTest, ValuesAreWrittenInTextFormWithoutSeparators)
{
    smart_ptr<I_LogFile> log = Open("forms.log", 0, false);
    log->put_VerboseLevel(3);
    EXPECT_EQ(log->get_VerboseLevel(), 3);
    *log << uint32_t(4294967295u) << int16_t(-7) << 0.1f << u"ab";
    log->Flush();
    const std::string expected = "4294967295-70.1ab";
    std::string units("\xFF\xFE");
    // Each ASCII character becomes two bytes, itself and a zero, so "4" is 34 00.
    for (char c : expected)
        units += std::string{c, '\0'};
    EXPECT_EQ(test::ReadBytes(mTemp / "forms.log"), units);
}

} // namespace
} // namespace qmx
