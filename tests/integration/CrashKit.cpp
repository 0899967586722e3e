/*
 * Runs one fixed workload twice, once as SQL against a disk database and once against in-memory
 * maps, so that the database found after a crash can be compared with the map copy of its last
 * completed flush. Each step carries both halves, and flush k of the run belongs to element k - 1
 * of the precomputed states. The two write layers decide what a crash leaves on disk: one kills
 * the process just before a chosen write, the other holds unsynced changes in memory and drops,
 * keeps or tears them at a cut.
 */
#include "tests/integration/CrashKit.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/object/InterfaceIds.h"

namespace zk_host
{
namespace test
{
namespace
{

const char* const kCreateNotes = "CREATE TABLE note (id INTEGER NOT NULL UNIQUE INDEXED, body BLOB)";

// A body long enough, for some notes, to need several BLOB segments.
std::string NoteBody(int32_t id, int32_t version)
{
    // The length runs from 200 to 6199 bytes and depends on both arguments, so a rewrite changes
    // size as well as content. Note 10 has 200 + 3970 = 4170 bytes of 'k' in version 0 and 200 +
    // 4979 = 5179 bytes of 'l' in version 1. With letters only, the body can stand in a quoted SQL
    // literal without escaping.
    const size_t length = 200 + static_cast<size_t>((id * 397 + version * 1009) % 6000);
    return std::string(length, static_cast<char>('a' + (id + version) % 26));
}

// One step of the workload: what it does to the database and to the model.
struct Step
{
    // Both halves must have the same effect, or the comparison after a crash fails though the
    // database is right. They capture their arguments by value, since the steps live on in a
    // static list after the function that made them returns.
    std::function<void(qmx::zsql::I_SqlDatabase&)> run;
    std::function<void(FlushedState&)> model;
};

Step LoadRows(int32_t first, int32_t last)
{
    return {[=](qmx::zsql::I_SqlDatabase& db) { LoadCustomers(db, first, last); },
            [=](FlushedState& state)
            {
                for (int32_t i = first; i <= last; ++i)
                    state.customers[i] = CustomerRow(i);
            }};
}

Step RaiseBalances(int32_t first, int32_t last)
{
    return {[=](qmx::zsql::I_SqlDatabase& db)
            {
                Execute(db, "UPDATE customer SET balance = balance + 1 WHERE id >= ? AND id <= ?",
                        &Values().Long(first).Long(last));
            },
            [=](FlushedState& state)
            {
                // Walks only the rows present, as the UPDATE does. Indexing the map by each id
                // would bring back rows that an earlier step deleted.
                for (auto it = state.customers.lower_bound(first); it != state.customers.end() && it->first <= last;
                     ++it)
                    it->second.balance += 1;
            }};
}

Step DeleteRows(int32_t first, int32_t last)
{
    // Both ends are inclusive in the SQL, hence upper_bound(last) as the end of the half-open
    // range to erase.
    return {[=](qmx::zsql::I_SqlDatabase& db)
            { Execute(db, "DELETE FROM customer WHERE id >= ? AND id <= ?", &Values().Long(first).Long(last)); },
            [=](FlushedState& state)
            { state.customers.erase(state.customers.lower_bound(first), state.customers.upper_bound(last)); }};
}

Step AddNotes(int32_t first, int32_t last)
{
    return {[=](qmx::zsql::I_SqlDatabase& db)
            {
                for (int32_t id = first; id <= last; ++id)
                    Execute(db, "INSERT INTO note (id, body) VALUES (" + std::to_string(id) + ", '" +
                                    NoteBody(id, 0) + "')");
            },
            [=](FlushedState& state)
            {
                for (int32_t id = first; id <= last; ++id)
                    state.notes[id] = NoteBody(id, 0);
            }};
}

Step DeleteNotes(int32_t first, int32_t last)
{
    return {[=](qmx::zsql::I_SqlDatabase& db)
            { Execute(db, "DELETE FROM note WHERE id >= ? AND id <= ?", &Values().Long(first).Long(last)); },
            [=](FlushedState& state)
            { state.notes.erase(state.notes.lower_bound(first), state.notes.upper_bound(last)); }};
}

// The note must exist at this point of the workload: the model would add a missing one, while the
// UPDATE would match no row.
Step RewriteNote(int32_t id, int32_t version)
{
    return {[=](qmx::zsql::I_SqlDatabase& db)
            {
                Execute(db, "UPDATE note SET body = '" + NoteBody(id, version) + "' WHERE id = " +
                                std::to_string(id));
            },
            [=](FlushedState& state) { state.notes[id] = NoteBody(id, version); }};
}

// The phases of the workload; each ends with a flush, the last with the Close.
const std::vector<std::vector<Step>>& Phases()
{
    // The order of the steps counts, as ranges overlap: in the third phase customers 1200 to 1250
    // are first raised, then deleted. The flushes leave 800, 1499, 2248 and 2747 customers, and
    // 12, 20, 29 and 33 notes.
    static const std::vector<std::vector<Step>> phases = {
        {LoadRows(1, 800), AddNotes(1, 12)},
        {LoadRows(801, 1600), RaiseBalances(100, 400), DeleteRows(500, 600), AddNotes(13, 24), DeleteNotes(3, 6),
         RewriteNote(10, 1)},
        {LoadRows(1601, 2400), RaiseBalances(1000, 1300), DeleteRows(1200, 1250), AddNotes(25, 36),
         DeleteNotes(13, 15), RewriteNote(1, 2)},
        {LoadRows(2401, 3000), DeleteRows(1700, 1800), RaiseBalances(2000, 2200), AddNotes(37, 40),
         RewriteNote(20, 3)},
    };
    return phases;
}

} // namespace

const std::vector<FlushedState>& WorkloadStates()
{
    static const std::vector<FlushedState> states = []
    {
        std::vector<FlushedState> made;
        // Carried over from phase to phase, so each copy taken below holds the effect of all the
        // phases up to its flush.
        FlushedState state;
        for (const std::vector<Step>& phase : Phases())
        {
            for (const Step& step : phase)
                step.model(state);
            made.push_back(state);
        }
        return made;
    }();
    return states;
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> CreateWorkloadDatabase(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
    CreateShopTables(*database);
    Execute(*database, kCreateNotes);
    return database;
}

// The callback gets its number only after Flush has returned, so the last number reported names
// the last flush known to be complete. It may be empty.
void RunWorkloadPhases(qmx::zsql::I_SqlDatabase& database, const std::function<void(size_t)>& flushed)
{
    const std::vector<std::vector<Step>>& phases = Phases();
    for (size_t p = 0; p < phases.size(); ++p)
    {
        for (const Step& step : phases[p])
            step.run(database);
        database.get_BaseDatabase()->Flush();
        if (flushed)
            flushed(p + 1);
    }
}

void RunWorkload(const std::string& path, const std::function<void(size_t)>& flushed)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateWorkloadDatabase(path);
    RunWorkloadPhases(*database, flushed);
    Close(*database);
}

// The suffix goes after the whole path: "/x/shop.db" has its journal at "/x/shop.db.zdb-journal".
std::string JournalPath(const std::string& path)
{
    return path + ".zdb-journal";
}

std::vector<std::string> VolumePaths(const std::string& path)
{
    return {path + ".zdb", path + ".dat", path + ".blb", path + ".ind"};
}

void ExpectDatabaseState(const std::string& path, const FlushedState& state)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    ExpectCustomers(SelectCustomers(*database, "ORDER BY id"), Ascending(state.customers));
    // A BLOB's bytes are read through its field: a cursor shows its size.
    const qmx::smart_ptr<qmx::I_Table> table = database->get_BaseDatabase()->get_Table(Text("note"));
    ASSERT_TRUE(table);
    const qmx::smart_ptr<qmx::I_Field> id = table->get_Field(Text("id"));
    const qmx::smart_ptr<qmx::I_Field> body = table->get_Field(Text("body"));
    // The fields are fetched once, before the loop; their values then follow the table's current
    // record.
    const auto* blob = static_cast<const qmx::I_FldBlob*>(body->QueryInterface(qmx::IID_I_FldBlob));
    ASSERT_TRUE(blob);
    std::map<int32_t, std::string> notes;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
    {
        std::string bytes(blob->get_DataSize(), '\0');
        blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        notes[id->get_Value()->get_Long()] = bytes;
    }
    // The counts are compared first for a readable failure; the comparison of the maps yields only
    // true or false, without printing bodies of thousands of bytes.
    EXPECT_EQ(state.notes.size(), notes.size());
    EXPECT_TRUE(state.notes == notes) << "the notes and their bodies";
    EXPECT_TRUE(database->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
    Close(*database);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path))) << "Close removes the journal";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Files FilesOf(const ScratchFolder& folder)
{
    Files files;
    for (const std::string& name : folder.Names())
        files[name] = ReadAll(folder.path() + "/" + name);
    return files;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files already in the folder under other names stay as they are.
void PutFiles(const ScratchFolder& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        WriteAll(folder.path() + "/" + name, bytes);
}

void KillingIo::Write(int descriptor, const char* buffer, uint32_t count, uint64_t position)
{
    // Counted before it is passed on, so the write numbered mKillAt never reaches the file, while
    // those before it do. The count starts at 1, so 0 never matches.
    if (++mWrites == mKillAt)
        raise(SIGKILL);
    DiskIo::Write(descriptor, buffer, count, position);
}

void KillingIo::Sync(int)
{
    ++mSyncs;
}

void KillingIo::SyncFolder(const std::string&)
{
    ++mSyncs;
}

PowerLossIo::PowerLossIo(uint64_t cutAt, Loss loss, uint32_t seed, uint32_t tear)
    : mCutAt(cutAt), mLoss(loss), mRandom(seed), mTear(tear)
{
}

// Finds the file behind a descriptor through Linux's /proc links and keys its state by path, so
// descriptors open on the same path share one state. What the file holds when first seen counts as
// durable. The reference stays valid while other files are added, as a std::map does not move its
// elements.
PowerLossIo::FileState& PowerLossIo::StateOf(int descriptor, std::string* path)
{
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const std::string name = std::filesystem::read_symlink(link).string();
    if (path)
        *path = name;
    auto found = mFiles.find(name);
    if (found == mFiles.end())
    {
        std::ifstream in(name, std::ios::binary);
        FileState state;
        state.durable.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        state.current = state.durable;
        found = mFiles.emplace(name, std::move(state)).first;
    }
    return found->second;
}

// Applies the first `keep` bytes of a write, or a whole length change, for which `keep` is
// ignored. A write past the end fills the gap with zeros: 4 bytes at position 12 of a 10-byte file
// make it 16 bytes long, with zeros at 10 and 11.
void PowerLossIo::Apply(std::string& bytes, const Change& change, size_t keep)
{
    if (change.cut)
    {
        bytes.resize(change.position);
        return;
    }
    if (bytes.size() < change.position + keep)
        bytes.resize(change.position + keep);
    bytes.replace(change.position, keep, change.bytes, 0, keep);
}

void PowerLossIo::Store(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t PowerLossIo::Read(int descriptor, char* buffer, uint32_t count, uint64_t position)
{
    const std::string& bytes = StateOf(descriptor).current;
    // Tested first, so that the unsigned subtraction below cannot wrap. A read across the end is
    // short: 20 bytes at 90 of 100 give 10.
    if (position >= bytes.size())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, bytes.size() - position));
    bytes.copy(buffer, n, position);
    return n;
}

void PowerLossIo::Write(int descriptor, const char* buffer, uint32_t count, uint64_t position)
{
    std::string path;
    FileState& state = StateOf(descriptor, &path);
    const Change change{false, position, std::string(buffer, count)};
    // The cut comes before this write is recorded, so the write itself is not among the changes
    // that may survive. With mCutAt 5, the log ends at write 4. Afterwards the count stands still.
    if (!mCut && ++mWrites == mCutAt)
        Cut();
    Apply(state.current, change, count);
    if (mCut)
        return;
    state.unsynced.push_back(change);
    mLog.emplace_back(path, position);
}

// A length change is not counted and cannot set off the cut, but until the next sync it can be
// lost like a write.
void PowerLossIo::Truncate(int descriptor, uint64_t length)
{
    FileState& state = StateOf(descriptor);
    const Change change{true, length, std::string()};
    Apply(state.current, change, 0);
    if (!mCut)
        state.unsynced.push_back(change);
}

uint64_t PowerLossIo::Length(int descriptor)
{
    return StateOf(descriptor).current.size();
}

// Makes one file durable; changes pending on other files can still be lost. After the cut it
// returns as if it had worked, so the process runs on unaware.
void PowerLossIo::Sync(int descriptor)
{
    if (mCut)
        return;
    std::string path;
    FileState& state = StateOf(descriptor, &path);
    state.durable = state.current;
    state.unsynced.clear();
    Store(path, state.durable);
}

void PowerLossIo::SyncFolder(const std::string&) {}

void PowerLossIo::Remove(const std::string& path)
{
    if (mCut)
        return;
    DiskIo::Remove(path);
    // Drops the state, so that a new file of this name does not start from the old bytes. The keys
    // are absolute paths from /proc, so `path` must be absolute too, apart from "." and ".."
    // parts.
    mFiles.erase(std::filesystem::path(path).lexically_normal().string());
}

void PowerLossIo::Cut()
{
    mCut = true;
    const std::string lastPath = mLog.empty() ? std::string() : mLog.back().first;
    for (auto& [path, state] : mFiles)
    {
        std::string disk = state.durable;
        // Kept changes are applied in the order they were made, so a later one overwrites an
        // earlier one where they overlap.
        for (size_t i = 0; i < state.unsynced.size(); ++i)
        {
            const Change& change = state.unsynced[i];
            const size_t whole = change.bytes.size();
            switch (mLoss)
            {
            case Loss::kAllUnsynced:
                break;
            case Loss::kRandomSubset:
                if (mRandom() % 2 == 0)
                    Apply(disk, change, whole);
                break;
            case Loss::kTearLast:
                // Tears only if the file of the last logged write still has unsynced changes; if
                // it was synced since, every pending change lands whole. With mTear 1000, a
                // 4096-byte write leaves its first 1000 bytes, and a 300-byte write lands whole.
                if (path == lastPath && i + 1 == state.unsynced.size())
                    Apply(disk, change, std::min<size_t>(mTear, whole));
                else
                    Apply(disk, change, whole);
                break;
            case Loss::kNothing:
                Apply(disk, change, whole);
                break;
            }
        }
        // Only the file on disk gets this result. The `current` bytes stay untouched, so the
        // process goes on reading what it wrote.
        Store(path, disk);
    }
}

} // namespace test
} // namespace zk_host
