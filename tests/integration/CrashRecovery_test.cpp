// A disk database after a crash at any moment opens in the state of its last
// completed Flush or Close: a child process killed with SIGKILL at chosen volume
// writes, and power cuts that lose the bytes not yet synced, a random part of them,
// or tear the last write. A process killed inside Create leaves the whole new
// database or nothing that opens. A session that only reads writes nothing, whether
// it closes or dies, and one that reads first and changes later comes back from a
// crash at any write of its first change.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/io/I_Stream.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrFileNotFound = 0x59502;

// Runs the body in a child process and returns the child's wait status: it exits
// with 0 after the body, with 2 when the body throws.
int StatusOfChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == -1)
        return -1;
    if (child == 0)
    {
        try
        {
            body();
        }
        catch (...)
        {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

// The workload's write counts: at each flush, and in all.
struct WriteCounts
{
    std::vector<uint64_t> atFlush;
    uint64_t total = 0;
};

template <class Io> WriteCounts CountWrites(Io& io)
{
    ScratchFolder folder;
    WriteCounts counts;
    {
        IoScope scope(&io);
        RunWorkload(folder.path() + "/shop.db", [&](size_t) { counts.atFlush.push_back(io.get_Writes()); });
    }
    counts.total = io.get_Writes();
    return counts;
}

// The last write of each flush but the first (its commit point) and the next one,
// and some chosen at random (fixed seed) after the first flush.
std::vector<uint64_t> KillPoints(const WriteCounts& counts, size_t randomCount, uint32_t seed)
{
    std::vector<uint64_t> points = {counts.atFlush[0] + 1};
    for (size_t k = 1; k < counts.atFlush.size(); ++k)
        for (uint64_t point : {counts.atFlush[k], counts.atFlush[k] + 1})
            points.push_back(point);
    std::mt19937 random(seed);
    for (size_t i = 0; i < randomCount; ++i)
        points.push_back(counts.atFlush[0] + 1 + random() % (counts.total - counts.atFlush[0]));
    return points;
}

TEST(CrashRecoveryTest, AProcessKilledAtAWriteOpensInItsLastFlushedState)
{
    KillingIo counter(0);
    const WriteCounts counts = CountWrites(counter);
    ASSERT_EQ(WorkloadStates().size(), counts.atFlush.size());
    for (const uint64_t point : KillPoints(counts, 3, 98))
    {
        SCOPED_TRACE("killed at write " + std::to_string(point) + " of " + std::to_string(counts.total));
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        int channel[2];
        ASSERT_EQ(0, pipe(channel));
        // A few counts: the pipe holds them until the child has ended.
        const int status = StatusOfChild(
            [&]
            {
                close(channel[0]);
                KillingIo io(point);
                IoScope scope(&io);
                RunWorkload(path, [&](size_t k) { (void)!write(channel[1], &k, sizeof k); });
            });
        close(channel[1]);
        size_t flushed = 0;
        for (size_t k; read(channel[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k);)
            flushed = k;
        close(channel[0]);
        if (point > counts.total)
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        else
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_GE(flushed, 1u);
        ExpectDatabaseState(path, WorkloadStates()[flushed - 1]);
    }
}

TEST(CrashRecoveryTest, AProcessKilledAtAnyWriteOfCreateLeavesTheWholeDatabaseOrNoneThatOpens)
{
    uint64_t createWrites = 0;
    {
        ScratchFolder folder;
        KillingIo counter(0);
        IoScope scope(&counter);
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
            CreateShopDatabase(qmx::kStorage_Disk, folder.path() + "/shop.db");
        createWrites = counter.get_Writes();
        Close(*database);
    }
    ASSERT_GT(createWrites, 10u);
    uint64_t whole = 0;
    // The last point kills the process right after Create returned.
    for (uint64_t point = 1; point <= createWrites + 1; ++point)
    {
        SCOPED_TRACE("killed at write " + std::to_string(point) + " of " + std::to_string(createWrites));
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        const int status = StatusOfChild(
            [&]
            {
                KillingIo io(point);
                IoScope scope(&io);
                const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
                raise(SIGKILL);
            });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        bool opened = false;
        const Failure failure = FailureOf(
            [&]
            {
                const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
                opened = true;
                EXPECT_TRUE(
                    database->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
                CreateShopTables(*database);
                Close(*database);
            });
        if (opened)
        {
            EXPECT_EQ(0u, failure.code) << "a database that opens is a whole one";
            ++whole;
            continue;
        }
        EXPECT_EQ(kErrFileNotFound, failure.code) << "the database of a Create that did not end is not there";
        EXPECT_TRUE(folder.Names().empty()) << "the files it made are gone";
        const Failure again = FailureOf(
            [&]
            {
                const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
                Close(*database);
            });
        EXPECT_EQ(0u, again.code) << "a new Create at the same path";
    }
    EXPECT_GE(whole, 1u) << "a kill after Create's commit keeps the database";
    EXPECT_LT(whole, createWrites) << "kills before it leave none";
}

struct PowerCut
{
    const char* name;
    PowerLossIo::Loss loss;
    uint32_t tear; // bytes of the torn write that reach the disk
};

TEST(CrashRecoveryTest, APowerCutAtAWriteOpensInTheLastFlushedState)
{
    const PowerCut cuts[] = {
        {"every unsynced change lost", PowerLossIo::Loss::kAllUnsynced, 0},
        {"a random part of them kept", PowerLossIo::Loss::kRandomSubset, 0},
        {"the last write torn", PowerLossIo::Loss::kTearLast, 1000},
        {"only the process died", PowerLossIo::Loss::kNothing, 0},
    };
    PowerLossIo counter(0, PowerLossIo::Loss::kNothing, 0);
    const WriteCounts counts = CountWrites(counter);
    uint32_t seed = 1;
    for (const PowerCut& cut : cuts)
    {
        for (const uint64_t point : KillPoints(counts, 2, seed))
        {
            SCOPED_TRACE(std::string(cut.name) + ", at write " + std::to_string(point));
            ScratchFolder folder;
            const std::string path = folder.path() + "/shop.db";
            PowerLossIo io(point, cut.loss, seed++, cut.tear);
            size_t flushed = 0;
            {
                IoScope scope(&io);
                RunWorkload(path, [&](size_t k) { flushed = io.get_IsCut() ? flushed : k; });
            }
            ASSERT_TRUE(io.get_IsCut());
            ASSERT_GE(flushed, 1u);
            ExpectDatabaseState(path, WorkloadStates()[flushed - 1]);
        }
    }
}

// The workload's database after its Close, as its files.
const Files& WorkloadFiles()
{
    static const Files files = []
    {
        ScratchFolder folder;
        RunWorkload(folder.path() + "/shop.db", nullptr);
        return FilesOf(folder);
    }();
    return files;
}

// Opens the workload's database and reads one customer and the notes.
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> OpenAndRead(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    const Rows customer = SelectCustomers(*database, "WHERE id = 7");
    Select(*database, "SELECT id FROM note");
    if (customer.size() != 1)
        throw std::runtime_error("customer 7 not read");
    return database;
}

TEST(CrashRecoveryTest, ASessionThatOnlyReadsWritesNothingWhetherItClosesOrDies)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    PutFiles(folder, WorkloadFiles());
    {
        KillingIo counter(0);
        IoScope scope(&counter);
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenAndRead(path);
        // A Flush with nothing to flush, and the Close.
        database->get_BaseDatabase()->Flush();
        Close(*database);
        EXPECT_EQ(0u, counter.get_Writes());
        EXPECT_EQ(0u, counter.get_Syncs());
    }
    EXPECT_TRUE(FilesOf(folder) == WorkloadFiles()) << "closed: every file as it was";

    const int status = StatusOfChild(
        [&]
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenAndRead(path);
            database->get_BaseDatabase()->Flush();
            raise(SIGKILL);
        });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_TRUE(FilesOf(folder) == WorkloadFiles()) << "died: every file as it was, no journal";
}

// Reads, then changes customers (new rows, and stored rows rewritten) and flushes;
// calls flushed() once the Flush returned, then closes.
void ReadThenChange(const std::string& path, const std::function<void()>& flushed)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenAndRead(path);
    LoadCustomers(*database, 3001, 3020);
    Execute(*database, "UPDATE customer SET balance = balance + 1 WHERE id <= 60");
    database->get_BaseDatabase()->Flush();
    flushed();
    Close(*database);
}

const FlushedState& StateAfterTheChange()
{
    static const FlushedState state = []
    {
        FlushedState made = WorkloadStates().back();
        for (auto it = made.customers.begin(); it != made.customers.end() && it->first <= 60; ++it)
            it->second.balance += 1;
        for (int32_t i = 3001; i <= 3020; ++i)
            made.customers[i] = CustomerRow(i);
        return made;
    }();
    return state;
}

uint64_t WritesOfReadThenChange()
{
    ScratchFolder folder;
    PutFiles(folder, WorkloadFiles());
    KillingIo counter(0);
    IoScope scope(&counter);
    ReadThenChange(folder.path() + "/shop.db", [] {});
    return counter.get_Writes();
}

TEST(CrashRecoveryTest, ASessionKilledAtAnyWriteOfAChangeAfterReadingOpensInItsStateBeforeOrAfterIt)
{
    const uint64_t total = WritesOfReadThenChange();
    ASSERT_GT(total, 5u);
    size_t before = 0;
    for (uint64_t point = 1; point <= total; ++point)
    {
        SCOPED_TRACE("killed at write " + std::to_string(point) + " of " + std::to_string(total));
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        PutFiles(folder, WorkloadFiles());
        int channel[2];
        ASSERT_EQ(0, pipe(channel));
        const int status = StatusOfChild(
            [&]
            {
                close(channel[0]);
                KillingIo io(point);
                IoScope scope(&io);
                ReadThenChange(path, [&] { (void)!write(channel[1], "f", 1); });
            });
        close(channel[1]);
        char mark = 0;
        const bool flushed = read(channel[0], &mark, 1) == 1;
        close(channel[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        before += flushed ? 0 : 1;
        ExpectDatabaseState(path, flushed ? StateAfterTheChange() : WorkloadStates().back());
    }
    EXPECT_GT(before, 0u) << "kills inside the Flush";
    EXPECT_LT(before, total) << "and in the Close after it";
}

TEST(CrashRecoveryTest, APowerCutAtAnyWriteOfAChangeAfterReadingOpensInTheStateBeforeOrAfterIt)
{
    const PowerCut cuts[] = {
        {"every unsynced change lost", PowerLossIo::Loss::kAllUnsynced, 0},
        {"the last write torn", PowerLossIo::Loss::kTearLast, 100},
    };
    const uint64_t total = WritesOfReadThenChange();
    uint32_t seed = 1;
    for (const PowerCut& cut : cuts)
    {
        for (uint64_t point = 1; point <= total; ++point)
        {
            SCOPED_TRACE(std::string(cut.name) + ", at write " + std::to_string(point));
            ScratchFolder folder;
            const std::string path = folder.path() + "/shop.db";
            PutFiles(folder, WorkloadFiles());
            PowerLossIo io(point, cut.loss, seed++, cut.tear);
            bool flushed = false;
            {
                IoScope scope(&io);
                ReadThenChange(path, [&] { flushed = !io.get_IsCut(); });
            }
            ASSERT_TRUE(io.get_IsCut());
            ExpectDatabaseState(path, flushed ? StateAfterTheChange() : WorkloadStates().back());
        }
    }
}

} // namespace
} // namespace test
} // namespace zk_host
