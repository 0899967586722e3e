// A disk database whose writes start failing in the middle of a workload, as on a
// disk that goes bad: the failure reaches the host as the system's error, letting
// the database go afterwards (its Close fails too) neither crashes nor hangs, and the
// files open again in the state of the last completed flush.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
