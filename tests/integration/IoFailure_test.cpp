// A disk database whose writes start failing in the middle of a workload, as on a
// disk that goes bad: the failure reaches the host as the system's error, letting
// the database go afterwards (its Close fails too) neither crashes nor hangs, and the
// files open again in the state of the last completed flush. A single write or sync
// that fails, with every later one succeeding, stops the database all the same: the
// system may have dropped what the failed call was given, so nothing after it may
// claim to be durable.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

// Fails write `failAt` (from 1) and every one after it with EIO.
class FailingIo : public qmx::DiskIo
{
public:
    explicit FailingIo(uint64_t failAt) : mFailAt(failAt) {}
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        if (++mWrites >= mFailAt)
            throw qmx::xOSFileError(EIO);
        DiskIo::Write(descriptor, buffer, count, position);
    }

private:
    uint64_t mFailAt;
    uint64_t mWrites = 0;
};

constexpr int kExitFailed = 3;

// Fails one call, write or sync, with EIO: the `failAt`-th (from 1; 0: none) of
// its kind. Every other call goes to the system; the syncs are counted.
class FailingOnceIo : public qmx::DiskIo
{
public:
    enum class Kind
    {
        kWrite,
        kSync
    };

    FailingOnceIo(Kind kind, uint64_t failAt) : mKind(kind), mFailAt(failAt) {}
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        if (++mWrites == mFailAt && mKind == Kind::kWrite)
            throw qmx::xOSFileError(EIO);
        DiskIo::Write(descriptor, buffer, count, position);
    }
    void Sync(int descriptor) override
    {
        if (++mSyncs == mFailAt && mKind == Kind::kSync)
            throw qmx::xOSFileError(EIO);
        DiskIo::Sync(descriptor);
    }
    uint64_t Count() const { return mKind == Kind::kWrite ? mWrites : mSyncs; }

private:
    Kind mKind;
    uint64_t mFailAt;
    uint64_t mWrites = 0;
    uint64_t mSyncs = 0;
};

struct FailedCall
{
    const char* name;
    FailingOnceIo::Kind kind;
    size_t flush;       // the failing call is counted from the end of this flush
    int64_t offset;     // calls after that end (1: the next one), or before it (0: its last)
    size_t openedState; // the flush whose state the files open in
};

TEST(IoFailureTest, AfterOneFailedWriteOrSyncTheDatabaseNeverCommitsAgain)
{
    using Kind = FailingOnceIo::Kind;
    const FailedCall calls[] = {
        {"the first write after the first flush", Kind::kWrite, 1, 1, 1},
        {"the commit point's write of the second flush", Kind::kWrite, 2, 0, 1},
        {"the first sync after the first flush", Kind::kSync, 1, 1, 1},
        {"the last sync of a volume in the second flush", Kind::kSync, 2, -1, 1},
        // The commit point was written before its sync failed, and the system here
        // keeps what it was given: the second flush took effect though it failed.
        {"the commit point's sync of the second flush", Kind::kSync, 2, 0, 2},
    };
    for (const FailedCall& call : calls)
    {
        SCOPED_TRACE(call.name);
        std::vector<uint64_t> atFlush;
        {
            ScratchFolder folder;
            FailingOnceIo counter(call.kind, 0);
            IoScope scope(&counter);
            RunWorkload(folder.path() + "/shop.db", [&](size_t) { atFlush.push_back(counter.Count()); });
        }
        ASSERT_GT(atFlush.size(), call.flush);
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        {
            FailingOnceIo io(call.kind, atFlush[call.flush - 1] + call.offset);
            IoScope scope(&io);
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateWorkloadDatabase(path);
            size_t flushed = 0;
            const Failure failure = FailureOf([&] { RunWorkloadPhases(*database, [&](size_t k) { flushed = k; }); });
            ASSERT_EQ(uint32_t(EIO), failure.code);
            ASSERT_EQ(call.offset > 0 ? call.flush : call.flush - 1, flushed) << "the flushes that returned";
            EXPECT_EQ(uint32_t(EIO), FailureOf([&] { database->get_BaseDatabase()->Flush(); }).code);
            EXPECT_EQ(uint32_t(EIO), FailureOf([&] { Close(*database); }).code);
            EXPECT_TRUE(std::filesystem::exists(JournalPath(path))) << "the journal stays";
        }
        ExpectDatabaseState(path, WorkloadStates()[call.openedState - 1]);
    }
}

TEST(IoFailureTest, AWriteThatFailsReachesTheHostAndTheFilesOpenInTheLastFlushedState)
{
    std::vector<uint64_t> atFlush;
    uint64_t total = 0;
    {
        ScratchFolder folder;
        KillingIo counter(0);
        IoScope scope(&counter);
        RunWorkload(folder.path() + "/shop.db", [&](size_t) { atFlush.push_back(counter.get_Writes()); });
        total = counter.get_Writes();
    }
    std::vector<uint64_t> points;
    for (size_t k = 0; k < atFlush.size(); ++k)
        points.push_back(atFlush[k] + 1);
    for (uint64_t step = (total - atFlush[0]) / 8, point = atFlush[0] + step / 2; step != 0 && point < total;
         point += step)
        points.push_back(point);
    for (const uint64_t point : points)
    {
        SCOPED_TRACE("writes fail from " + std::to_string(point) + " of " + std::to_string(total));
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        int channel[2];
        ASSERT_EQ(0, pipe(channel));
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
        {
            // The database goes out of scope inside the child, with the failing
            // layer still in place.
            close(channel[0]);
            int code = 0;
            {
                FailingIo io(point);
                IoScope scope(&io);
                try
                {
                    RunWorkload(path, [&](size_t k) { (void)!write(channel[1], &k, sizeof k); });
                }
                catch (const qmx::xOSFileError& failure)
                {
                    code = failure.get_ErrorCode() == EIO ? kExitFailed : 4;
                }
                catch (...)
                {
                    code = 5;
                }
            }
            _exit(code);
        }
        close(channel[1]);
        size_t flushed = 0;
        for (size_t k; read(channel[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k);)
            flushed = k;
        close(channel[0]);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailed) << "status " << status;
        ASSERT_GE(flushed, 1u);
        ExpectDatabaseState(path, WorkloadStates()[flushed - 1]);
    }
}

} // namespace
} // namespace test
} // namespace zk_host
