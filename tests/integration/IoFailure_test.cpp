// A disk database whose writes start failing in the middle of a workload, as on a
// disk that goes bad: the failure reaches the host as the system's error, letting
// the database go afterwards (its Close fails too) neither crashes nor hangs, and the
// files open again in the state of the last completed flush. A Close fails only
// when its changes are not in. A single write or sync
// that fails, with every later one succeeding, stops the database all the same: the
// system may have dropped what the failed call was given, so nothing after it may
// claim to be durable.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/object/InterfaceIds.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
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

// Fails one call with `error` (EIO unless told: ENOSPC is a full disk), a write, a
// sync of a file, or a removal or sync of an entry of the folder: the `failAt`-th
// (from 1; 0: none) of its kind. Every other call goes to the system, the syncs only
// when `syncs` says so: only a power cut could tell them missing, and a test that cuts
// none is spared their wait.
class FailingOnceIo : public qmx::DiskIo
{
public:
    enum class Kind
    {
        kWrite,
        kSync,
        kFolder
    };
    enum class Syncs
    {
        kToTheDisk,
        kSkipped
    };

    FailingOnceIo(Kind kind, uint64_t failAt, int error = EIO, Syncs syncs = Syncs::kToTheDisk)
        : mKind(kind), mFailAt(failAt), mError(error), mSyncs(syncs)
    {
    }
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        NoteChange();
        if (++mWrites == mFailAt && mKind == Kind::kWrite)
            throw qmx::xOSFileError(mError);
        DiskIo::Write(descriptor, buffer, count, position);
    }
    void Sync(int descriptor) override
    {
        if (++mSyncCalls == mFailAt && mKind == Kind::kSync)
            throw qmx::xOSFileError(mError);
        if (mSyncs == Syncs::kToTheDisk)
            DiskIo::Sync(descriptor);
    }
    // Calls that would change a file after the failure (a write or a length change
    // of a volume file, or a removal): the database must make none.
    void Truncate(int descriptor, uint64_t length) override
    {
        NoteChange();
        DiskIo::Truncate(descriptor, length);
    }
    void SyncFolder(const std::string& folder) override
    {
        if (++mFolderCalls == mFailAt && mKind == Kind::kFolder)
            throw qmx::xOSFileError(mError);
        if (mSyncs == Syncs::kToTheDisk)
            DiskIo::SyncFolder(folder);
    }
    void Remove(const std::string& path) override
    {
        NoteChange();
        if (++mFolderCalls == mFailAt && mKind == Kind::kFolder)
            throw qmx::xOSFileError(mError);
        DiskIo::Remove(path);
    }
    uint64_t Count() const
    {
        return mKind == Kind::kWrite ? mWrites : mKind == Kind::kSync ? mSyncCalls : mFolderCalls;
    }
    bool get_HasFailed() const { return mFailAt != 0 && Count() >= mFailAt; }
    uint64_t get_ChangesAfterFailure() const { return mChangesAfterFailure; }

private:
    void NoteChange()
    {
        if (get_HasFailed())
            ++mChangesAfterFailure;
    }

    Kind mKind;
    uint64_t mFailAt;
    int mError;
    Syncs mSyncs;
    uint64_t mWrites = 0;
    uint64_t mSyncCalls = 0;
    uint64_t mChangesAfterFailure = 0;
    uint64_t mFolderCalls = 0;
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

struct CloseOutcome
{
    bool failed;
    int32_t rows; // that the next Open finds
};

// Rows 1 to 20 flushed, 21 to 40 committed by the Close, which meets the failing
// layer; the database object lives on while the files are opened again.
CloseOutcome CloseWithAFailingCall(FailingOnceIo::Kind kind, uint64_t failAt, uint64_t* closeFrom = nullptr,
                                   uint64_t* closeTo = nullptr)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    CloseOutcome outcome{};
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database;
    {
        FailingOnceIo io(kind, failAt);
        IoScope scope(&io);
        database = CreateShopDatabase(qmx::kStorage_Disk, path);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, 20);
        database->get_BaseDatabase()->Flush();
        LoadCustomers(*database, 21, 40);
        if (closeFrom)
            *closeFrom = io.Count();
        const Failure failure = FailureOf([&] { Close(*database); });
        if (closeTo)
            *closeTo = io.Count();
        EXPECT_TRUE(failure.code == 0 || failure.code == uint32_t(EIO)) << std::hex << failure.code;
        outcome.failed = failure.code != 0;
    }
    if (outcome.failed)
        database = nullptr;
    else
        EXPECT_FALSE(database->get_BaseDatabase()->get_IsOpen()) << "closed, its lock given back";
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> again = OpenShopDatabase(path);
    const Rows rows = SelectCustomers(*again, "ORDER BY id");
    outcome.rows = static_cast<int32_t>(rows.size());
    if (outcome.rows == 20 || outcome.rows == 40)
        ExpectCustomers(rows, Ascending(ModelOfRows(1, outcome.rows)));
    EXPECT_TRUE(again->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
    Close(*again);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path))) << "the clean-up is finished";
    return outcome;
}

uint64_t Warnings()
{
    return *qmx::gKernelStatistics.get_Statistics(qmx::Kernel_Statistics::kWarnings);
}

// Close's outcome tells whether its changes are in: up to its commit point a failure
// is Close's and the files open without them; once the commit point is synced, Close
// succeeds whatever fails in rewriting the volume headers, removing the journal and
// syncing the folder (a warning is logged), and the files open with them. Only the
// sync of the commit point itself may fail with the changes in, as for a Flush.
TEST(IoFailureTest, CloseSucceedsOnceItsCommitIsSyncedAndFailsOnlyBeforeIt)
{
    using Kind = FailingOnceIo::Kind;
    for (const Kind kind : {Kind::kWrite, Kind::kSync, Kind::kFolder})
    {
        SCOPED_TRACE(kind == Kind::kWrite ? "writes" : kind == Kind::kSync ? "syncs" : "folder calls");
        uint64_t from = 0;
        uint64_t to = 0;
        const CloseOutcome clean = CloseWithAFailingCall(kind, 0, &from, &to);
        ASSERT_FALSE(clean.failed);
        ASSERT_EQ(40, clean.rows);
        size_t beforeCommit = 0;
        size_t committedButFailed = 0;
        size_t afterCommit = 0;
        for (uint64_t n = from + 1; n <= to; ++n)
        {
            SCOPED_TRACE("call " + std::to_string(n - from) + " of the " + std::to_string(to - from) + " of Close");
            const uint64_t warnings = Warnings();
            const CloseOutcome outcome = CloseWithAFailingCall(kind, n);
            if (outcome.failed && outcome.rows == 20)
            {
                EXPECT_EQ(0u, committedButFailed + afterCommit) << "a failure after the commit point was Close's";
                ++beforeCommit;
            }
            else if (outcome.failed && outcome.rows == 40)
            {
                EXPECT_EQ(Kind::kSync, kind) << "only the commit point's sync is in doubt";
                EXPECT_EQ(0u, committedButFailed + afterCommit);
                ++committedButFailed;
            }
            else
            {
                EXPECT_EQ(40, outcome.rows) << "Close succeeded without its changes";
                EXPECT_LT(warnings, Warnings()) << "the failed clean-up is logged";
                ++afterCommit;
            }
        }
        if (kind == Kind::kFolder)
        {
            // Nothing is made or removed in the folder before the journal goes.
            EXPECT_EQ(0u, beforeCommit);
            EXPECT_EQ(2u, afterCommit) << "the journal's removal and the folder's sync";
            continue;
        }
        EXPECT_GT(beforeCommit, 0u);
        // The four volume files' headers are rewritten and synced after the commit.
        EXPECT_GE(afterCommit, 4u);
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
        // Writes after the last flush are the Close's clean-up: the Close that
        // commits nothing new succeeds all the same.
        const int expected = point > atFlush.back() ? 0 : kExitFailed;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << "status " << status;
        ASSERT_GE(flushed, 1u);
        ExpectDatabaseState(path, WorkloadStates()[flushed - 1]);
    }
}

// Documents whose title is indexed, with a Text body and a BLOB, some of them long
// enough to take several BLOB segments: each row changes the data, index and BLOB
// files.
const char* const kCreateDocs =
    "CREATE TABLE doc (id INTEGER NOT NULL UNIQUE INDEXED, title VARCHAR(40) INDEXED, body TEXT, payload BLOB)";

struct Doc
{
    std::string title;
    std::string body;
    std::string data;
};
using Docs = std::map<int32_t, Doc>;

Doc DocOf(int32_t id, int32_t version)
{
    const size_t length = 100 + static_cast<size_t>((id * 389 + version * 1013) % 9000);
    return Doc{"doc " + std::to_string(id) + "." + std::to_string(version),
               std::string(length / 2, static_cast<char>('a' + (id + version) % 26)),
               std::string(length, static_cast<char>('A' + (id * 7 + version) % 26))};
}

void PutDocs(qmx::zsql::I_SqlDatabase& database, Docs& docs, int32_t first, int32_t last)
{
    for (int32_t id = first; id <= last; ++id)
    {
        const Doc doc = DocOf(id, 0);
        Execute(database, "INSERT INTO doc (id, title, body, payload) VALUES (" + std::to_string(id) + ", '" + doc.title +
                              "', '" + doc.body + "', '" + doc.data + "')");
        docs[id] = doc;
    }
}

// The load on a database that Create has just made: the table and its rows, a
// flush, more rows, changes and deletions, a flush. flushed(k) after flush k (from
// 1) returned; the states the flushes leave go to `states` when given.
void LoadDocs(qmx::zsql::I_SqlDatabase& database, std::vector<Docs>* states, const std::function<void(size_t)>& flushed)
{
    Docs docs;
    Execute(database, kCreateDocs);
    PutDocs(database, docs, 1, 30);
    database.get_BaseDatabase()->Flush();
    if (states)
        states->push_back(docs);
    flushed(1);
    PutDocs(database, docs, 31, 60);
    for (int32_t id = 5; id <= 12; ++id)
    {
        docs[id] = DocOf(id, 1);
        Execute(database, "UPDATE doc SET title = '" + docs[id].title + "', body = '" + docs[id].body +
                              "', payload = '" + docs[id].data + "' WHERE id = " + std::to_string(id));
    }
    Execute(database, "DELETE FROM doc WHERE id >= 20 AND id <= 25");
    docs.erase(docs.lower_bound(20), docs.upper_bound(25));
    database.get_BaseDatabase()->Flush();
    if (states)
        states->push_back(docs);
    flushed(2);
}

// Opens the database: before the first flush Create's commit holds no table doc;
// after it the table holds exactly the docs, its indexes answer as it does, and the
// engine's Diagnose finds the files sound.
void ExpectDocs(const std::string& path, const Docs* docs)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    const qmx::smart_ptr<qmx::I_Table> table = database->get_BaseDatabase()->get_Table(Text("doc"));
    if (!docs)
    {
        EXPECT_FALSE(table) << "the table of the load that no flush committed";
        Close(*database);
        return;
    }
    ASSERT_TRUE(table);
    const Rows rows = Select(*database, "SELECT id, title, body FROM doc ORDER BY id");
    ASSERT_EQ(docs->size(), rows.size());
    size_t r = 0;
    for (const auto& [id, doc] : *docs)
    {
        SCOPED_TRACE("doc " + std::to_string(id));
        EXPECT_EQ(id, rows.at(r, 0).get_Long());
        EXPECT_EQ(doc.title, Utf8(rows.at(r, 1).get_String(-1)));
        EXPECT_EQ(doc.body, Utf8(rows.at(r, 2).get_String(-1)));
        EXPECT_EQ(1u, Select(*database, "SELECT id FROM doc WHERE title = '" + doc.title + "'").size());
        ++r;
    }
    const qmx::smart_ptr<qmx::I_Field> id = table->get_Field(Text("id"));
    const auto* data =
        static_cast<const qmx::I_FldBlob*>(table->get_Field(Text("payload"))->QueryInterface(qmx::IID_I_FldBlob));
    ASSERT_TRUE(data);
    std::map<int32_t, std::string> blobs, expected;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
    {
        std::string bytes(data->get_DataSize(), '\0');
        data->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        blobs[id->get_Value()->get_Long()] = bytes;
    }
    for (const auto& [key, doc] : *docs)
        expected[key] = doc.data;
    EXPECT_TRUE(blobs == expected) << "the BLOBs";
    EXPECT_TRUE(database->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
    Close(*database);
}

// What a child process that met the failure reports.
struct AfterFailure
{
    uint32_t failure = 0;    // the code the load failed with
    uint32_t flushes = 0;    // the flushes that returned before it
    uint32_t later[5] = {};  // the codes of the calls after it
    uint64_t changes = 0;    // file changes asked of the disk after the failed write
    bool filesKept = false;  // the files after the failure are those after the releases
};
const char* const kLaterCalls[] = {"an INSERT", "an UPDATE", "a SELECT", "Flush", "Close"};

uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const qmx::xException& error)
    {
        return error.get_ErrorCode();
    }
    catch (...)
    {
        return 0xFFFFFFFF;
    }
    return 0;
}

TEST(IoFailureTest, AfterAFailedWriteEveryCallFailsWithItAndLettingTheDatabaseGoChangesNothing)
{
    // Where the writes of the load stand when Create has returned and each flush has.
    uint64_t created = 0;
    std::vector<uint64_t> atFlush;
    uint64_t total = 0;
    std::vector<Docs> states;
    {
        ScratchFolder folder;
        FailingOnceIo counter(FailingOnceIo::Kind::kWrite, 0);
        IoScope scope(&counter);
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
            CreateShopDatabase(qmx::kStorage_Disk, folder.path() + "/docs.db");
        created = counter.Count();
        LoadDocs(*database, &states, [&](size_t) { atFlush.push_back(counter.Count()); });
        Close(*database);
        total = counter.Count();
    }
    ASSERT_EQ(2u, atFlush.size());
    // Each of the first writes after Create (those of CREATE TABLE: a failure among
    // them leaves the table's files without records, and the INSERT after it writes
    // a BLOB that no record holds), each commit point, the write after the first,
    // and writes spread over each phase. The writes after the last flush are Close's
    // after its commit point, which it survives (CloseSucceedsOnceItsCommitIsSynced...).
    std::vector<uint64_t> points = {atFlush[0], atFlush[0] + 1, atFlush[1]};
    for (uint64_t k = 1; k <= 16; ++k)
        points.push_back(created + k);
    const uint64_t bounds[] = {created, atFlush[0], atFlush[1]};
    for (size_t phase = 0; phase < 2; ++phase)
        for (uint64_t k = 1; k < 6; ++k)
            points.push_back(bounds[phase] + (bounds[phase + 1] - bounds[phase]) * k / 6);
    for (const uint64_t point : points)
    {
        SCOPED_TRACE("write " + std::to_string(point) + " of " + std::to_string(total) + " fails");
        ScratchFolder folder;
        const std::string path = folder.path() + "/docs.db";
        int channel[2];
        ASSERT_EQ(0, pipe(channel));
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
        {
            close(channel[0]);
            AfterFailure report;
            {
                FailingOnceIo io(FailingOnceIo::Kind::kWrite, point);
                IoScope scope(&io);
                qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database;
                report.failure = CodeOf(
                    [&]
                    {
                        database = CreateShopDatabase(qmx::kStorage_Disk, path);
                        LoadDocs(*database, nullptr, [&](size_t k) { report.flushes = uint32_t(k); });
                        Close(*database);
                    });
                const Files failed = FilesOf(folder);
                // A table the host holds outlives the database object.
                qmx::smart_ptr<qmx::I_Table> table;
                if (database)
                {
                    table = database->get_BaseDatabase()->get_Table(Text("doc"));
                    report.later[0] = CodeOf([&] { Execute(*database, "INSERT INTO doc (id, title, body, payload) VALUES (1000, 't', 'b', 'p')"); });
                    report.later[1] = CodeOf([&] { Execute(*database, "UPDATE doc SET body = 'y'"); });
                    report.later[2] = CodeOf([&] { Select(*database, "SELECT id, body FROM doc"); });
                    report.later[3] = CodeOf([&] { database->get_BaseDatabase()->Flush(); });
                    report.later[4] = CodeOf([&] { Close(*database); });
                    database = nullptr;
                    table = nullptr;
                }
                report.changes = io.get_ChangesAfterFailure();
                report.filesKept = FilesOf(folder) == failed;
            }
            (void)!write(channel[1], &report, sizeof report);
            _exit(0);
        }
        close(channel[1]);
        AfterFailure report;
        const bool reported = read(channel[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        close(channel[0]);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported) << "status " << status;
        ASSERT_EQ(uint32_t(EIO), report.failure);
        for (size_t k = 0; k < std::size(kLaterCalls); ++k)
            EXPECT_EQ(uint32_t(EIO), report.later[k]) << kLaterCalls[k] << " after the failure";
        EXPECT_EQ(0u, report.changes) << "file changes after the failure";
        EXPECT_TRUE(report.filesKept) << "the release of the database changed its files";
        ExpectDocs(path, report.flushes == 0 ? nullptr : &states[report.flushes - 1]);
    }
}

constexpr uint32_t kErrFileNotFound = 0x59502;

// The calls that make a disk database at a path: Create of a database object, and
// the routes that create through it. Each lets go of what it made before it returns
// or throws: the database object of a failed Create goes with the failure. What a
// route needs besides (the database that runs the statement, the clone's source) is
// made once and in memory, so that every file call is the new database's.
struct CreateRoute
{
    const char* name;
    std::function<qmx::smart_ptr<qmx::zsql::I_SqlDatabase>(const std::string& folder)> prepare;
    std::function<void(qmx::zsql::I_SqlDatabase* from, const std::string& path)> create;
};

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> ShopInMemory(const std::string& folder)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> shop = CreateShopDatabase(qmx::kStorage_RAM, folder + "/source");
    CreateShopTables(*shop);
    LoadCustomers(*shop, 1, 5);
    return shop;
}

const CreateRoute kCreateRoutes[] = {
    {"Create", [](const std::string&) { return qmx::smart_ptr<qmx::zsql::I_SqlDatabase>(); },
     [](qmx::zsql::I_SqlDatabase*, const std::string& path)
     { NewShopDatabase(qmx::kStorage_Disk, path)->get_BaseDatabase()->Create(); }},
    {"CREATE DATABASE",
     [](const std::string& folder) { return CreateShopDatabase(qmx::kStorage_RAM, folder + "/host"); },
     [](qmx::zsql::I_SqlDatabase* host, const std::string& path)
     { Execute(*host, "CREATE DATABASE \"" + path + "\""); }},
    {"CloneDB", ShopInMemory,
     [](qmx::zsql::I_SqlDatabase* source, const std::string& path)
     { source->get_BaseDatabase()->CloneDB(DiskLocation(path), true); }},
    {"CLONE DATABASE TO", ShopInMemory,
     [](qmx::zsql::I_SqlDatabase* source, const std::string& path)
     { Execute(*source, "CLONE DATABASE TO '" + path + "'"); }},
};

// What a child process reports of one create whose call failed.
struct CreateOutcome
{
    uint32_t failure = 0; // the code the route failed with
    uint64_t changes = 0; // file changes asked of the disk after the failed call
    uint32_t open = 0;    // the code the Open afterwards failed with
    uint64_t left = 0;    // the files in the folder after that Open
};

// A create whose write or sync fails (a disk that goes bad: EIO; a full one: ENOSPC)
// fails with the system's error and leaves no database. What it made, the database
// object that a failed Create leaves open included, is let go without a crash and
// without a file change after the failure: the next Open finds no database and
// removes the files. From the commit point's sync of Create's first flush on (a
// clone's copying, the Close that ends a route) a failure leaves the committed
// database, which opens.
TEST(IoFailureTest, ACreateWhoseWriteOrSyncFailsLeavesNoDatabaseAndWhatItMadeGoesWithoutAWrite)
{
    using Kind = FailingOnceIo::Kind;
    for (const CreateRoute& route : kCreateRoutes)
    {
        SCOPED_TRACE(route.name);
        for (const Kind kind : {Kind::kWrite, Kind::kSync, Kind::kFolder})
        {
            SCOPED_TRACE(kind == Kind::kWrite ? "writes" : kind == Kind::kSync ? "syncs" : "folder calls");
            ScratchFolder folder;
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> from = route.prepare(folder.path());
            uint64_t calls = 0;
            {
                FailingOnceIo counter(kind, 0, EIO, FailingOnceIo::Syncs::kSkipped);
                IoScope scope(&counter);
                route.create(from.get(), folder.path() + "/counted.db");
                calls = counter.Count();
            }
            ASSERT_GT(calls, 0u);
            // One child fails each call in turn: one that dies takes the rest with it.
            int channel[2];
            ASSERT_EQ(0, pipe(channel));
            const pid_t child = fork();
            ASSERT_NE(-1, child);
            if (child == 0)
            {
                close(channel[0]);
                // The warnings that failed creates leave (pages dropped, an index not
                // rebuilt) are counted, not written: each would sync the log's file.
                const qmx::WarningsOff unlogged;
                for (uint64_t n = 1; n <= calls; ++n)
                {
                    const std::string name = "made" + std::to_string(n) + ".db";
                    const std::string path = folder.path() + "/" + name;
                    CreateOutcome outcome;
                    {
                        FailingOnceIo io(kind, n, n % 2 ? EIO : ENOSPC, FailingOnceIo::Syncs::kSkipped);
                        IoScope scope(&io);
                        outcome.failure = CodeOf([&] { route.create(from.get(), path); });
                        outcome.changes = io.get_ChangesAfterFailure();
                    }
                    {
                        // Nothing cuts the power here: the Open that looks skips the syncs too.
                        KillingIo withoutSyncs(0);
                        IoScope scope(&withoutSyncs);
                        outcome.open = CodeOf([&] { Close(*OpenShopDatabase(path)); });
                    }
                    for (const std::string& file : folder.Names())
                        if (file.rfind(name, 0) == 0)
                        {
                            ++outcome.left;
                            std::filesystem::remove(folder.path() + "/" + file);
                        }
                    (void)!write(channel[1], &outcome, sizeof outcome);
                }
                _exit(0);
            }
            close(channel[1]);
            std::vector<CreateOutcome> outcomes;
            for (CreateOutcome outcome;
                 read(channel[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);)
                outcomes.push_back(outcome);
            close(channel[0]);
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && outcomes.size() == calls)
                << "status " << status << " at call " << outcomes.size() + 1 << " of " << calls;
            bool there = false;
            size_t absent = 0;
            for (uint64_t n = 1; n <= calls; ++n)
            {
                SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
                const CreateOutcome& outcome = outcomes[n - 1];
                EXPECT_EQ(0u, outcome.changes) << "file changes after the failure";
                if (outcome.failure != 0)
                {
                    EXPECT_EQ(uint32_t(n % 2 ? EIO : ENOSPC), outcome.failure);
                }
                if (outcome.open == 0)
                {
                    there = true;
                    continue;
                }
                EXPECT_FALSE(there) << "a later failure left no database where an earlier one left it";
                EXPECT_NE(0u, outcome.failure) << "a create that returned left no database";
                EXPECT_EQ(kErrFileNotFound, outcome.open);
                EXPECT_EQ(0u, outcome.left) << "the files of the failed create are gone";
                ++absent;
            }
            EXPECT_GT(absent, 0u) << "a failure before Create's commit";
        }
    }
}

} // namespace
} // namespace test
} // namespace zk_host
