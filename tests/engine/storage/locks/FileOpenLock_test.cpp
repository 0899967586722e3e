/*
 * Checks how a FileOpenLock on a file excludes other holders, shared or exclusive, within one
 * process and across a fork. TakeFailure turns the exception of a refused Take into a code that
 * the tests compare, with 0 for a lock granted. The remaining tests cover the path named in the
 * error, the release, and files that are missing or removed while locked.
 */
#include "engine/storage/locks/FileOpenLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kErrFileBusy = 0x59501;

class FileOpenLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The busy error's path is a String: the test string factory makes it.
        test::InstallTestServices();
        // The file has to exist: Take on a missing path succeeds without holding anything, so no
        // conflict could be seen.
        test::WriteBytes(Path(), "description");
    }
    std::string Path() const { return mFolder.path() + "/db.zdb"; }

    // The code Take throws, 0 when it takes the lock.
    static uint32_t TakeFailure(FileOpenLock& lock, const std::string& path, bool shared)
    {
        // Just xOSFileError is turned into a code; other exceptions go on to the test framework.
        try
        {
            lock.Take(path, shared);
        }
        catch (const xOSFileError& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    }

    test::TempFolder mFolder;
};

struct Pair
{
    const char* name;
    bool firstShared;
    bool secondShared;
    bool conflicts;
};

TEST_F(FileOpenLockTest, TwoLocksOfOneFileInOneProcessConflictUnlessBothAreShared)
{
    const Pair pairs[] = {
        {"writer, writer", false, false, true},
        {"writer, reader", false, true, true},
        {"reader, writer", true, false, true},
        {"reader, reader", true, true, false},
    };
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE(pair.name);
        // Both locks live in one process on purpose. A lock owned by the process, such as a POSIX
        // fcntl record lock, would let the second one through.
        FileOpenLock first, second;
        ASSERT_EQ(0u, TakeFailure(first, Path(), pair.firstShared));
        EXPECT_EQ(pair.conflicts ? kErrFileBusy : 0u, TakeFailure(second, Path(), pair.secondShared));
        EXPECT_EQ(!pair.conflicts, second.get_IsHeld());
        EXPECT_TRUE(first.get_IsHeld()) << "the first keeps its lock";
    }
}

TEST_F(FileOpenLockTest, TheBusyErrorNamesTheFileAndAReleaseFreesIt)
{
    FileOpenLock first, second;
    first.Take(Path(), false);
    try
    {
        second.Take(Path(), false);
        FAIL() << "taken twice";
    }
    catch (const xOSFileError& error)
    {
        EXPECT_EQ(kErrFileBusy, error.get_ErrorCode());
        // Parameter 1 of the error carries the path, so a message can name the busy file.
        EXPECT_EQ(Path(), std::string(error.get_Param(1).getBufferA("UTF-8")));
    }
    first.Release();
    EXPECT_EQ(0u, TakeFailure(second, Path(), false));
}

TEST_F(FileOpenLockTest, AnotherProcessIsRefusedWhileTheLockIsHeld)
{
    FileOpenLock lock;
    lock.Take(Path(), false);
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        FileOpenLock other;
        // The exit status carries the result to the parent: 0 when even a shared lock was refused.
        // _exit ends the child at once, so it neither runs destructors nor goes on with the
        // remaining tests.
        _exit(TakeFailure(other, Path(), true) == kErrFileBusy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(FileOpenLockTest, AMissingFileHoldsNothingAndARemovedOneIsNoticed)
{
    FileOpenLock lock;
    // Does not throw, and with nothing held there is no file whose removal could be reported. The
    // same object can then take another path.
    lock.Take(mFolder.path() + "/missing.zdb", false);
    EXPECT_FALSE(lock.get_IsHeld());
    EXPECT_FALSE(lock.get_IsFileRemoved());
    lock.Take(Path(), false);
    EXPECT_FALSE(lock.get_IsFileRemoved());
    // POSIX lets an open file be removed, so the lock is still held while its path is gone.
    ASSERT_EQ(0, std::remove(Path().c_str()));
    EXPECT_TRUE(lock.get_IsFileRemoved());
}

} // namespace
} // namespace qmx
