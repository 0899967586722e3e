// What the crash tests share: a workload that changes a disk database between
// flushes (inserts, updates and deletes of customers, whose key is indexed, and of
// notes, whose body is a BLOB), the state each flush leaves, and two layers under
// the volume files: one that stops the process at a chosen write, and one that
// keeps the bytes written but not yet synced apart, as a disk's write cache does,
// and throws them away, or a part of them, when the power is cut.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/journal/DiskIo.h"
#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{

// The database as a flush leaves it.
struct FlushedState
{
    Model customers;
    std::map<int32_t, std::string> notes; // id -> body
};

// The states after flush 1, 2, ... of the workload; the Close after the last
// flush changes nothing.
const std::vector<FlushedState>& WorkloadStates();

// Creates the database at `path` with the workload's tables.
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> CreateWorkloadDatabase(const std::string& path);
// Runs the workload on the database, calling flushed(k) after flush k (from 1) has
// returned.
void RunWorkloadPhases(qmx::zsql::I_SqlDatabase& database, const std::function<void(size_t)>& flushed);
// Both, then closes the database.
void RunWorkload(const std::string& path, const std::function<void(size_t)>& flushed);

// Opens the database and checks that it holds exactly the state, that the engine's
// own Diagnose finds it sound, and that its Close leaves no journal.
void ExpectDatabaseState(const std::string& path, const FlushedState& state);

// The journal of the database at `path` (the description file's name followed by
// "-journal"), and the four volume files it covers.
std::string JournalPath(const std::string& path);
std::vector<std::string> VolumePaths(const std::string& path);

// The bytes of a file, empty when it cannot be read.
std::string ReadAll(const std::string& path);
// The files of a folder by name, with their bytes.
using Files = std::map<std::string, std::string>;
Files FilesOf(const ScratchFolder& folder);
// Writes a file whole, and files by name into a folder.
void WriteAll(const std::string& path, const std::string& bytes);
void PutFiles(const ScratchFolder& folder, const Files& files);

// Counts the volume writes and syncs; kills the process with SIGKILL at write
// `killAt` (from 1; 0: never). The syncs go no further: when only the process
// dies, the system keeps every byte it was given.
class KillingIo : public qmx::DiskIo
{
public:
    explicit KillingIo(uint64_t killAt) : mKillAt(killAt) {}

    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override;
    void Sync(int descriptor) override;
    void SyncFolder(const std::string& folder) override;

    uint64_t get_Writes() const { return mWrites; }
    uint64_t get_Syncs() const { return mSyncs; }

private:
    uint64_t mKillAt;
    uint64_t mWrites = 0;
    uint64_t mSyncs = 0;
};

// A disk with a write cache. Each file the layer sees keeps its durable bytes
// (what the disk holds; the file on disk always holds them) and the writes and
// cuts since its last sync. Just before write `cutAt` (from 1) the power fails: the cache
// keeps none of the unsynced changes, or a random subset of them (in order), or all
// but the last, which is torn at `tear` bytes; the files on disk get what the disk
// then holds. The process goes on, seeing its own writes, but nothing reaches the
// disk any more.
class PowerLossIo : public qmx::DiskIo
{
public:
    enum class Loss
    {
        kAllUnsynced,
        kRandomSubset,
        kTearLast,
        kNothing // every change reached the disk: the process alone died
    };

    PowerLossIo(uint64_t cutAt, Loss loss, uint32_t seed, uint32_t tear = 0);

    uint32_t Read(int descriptor, char* buffer, uint32_t count, uint64_t position) override;
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override;
    void Truncate(int descriptor, uint64_t length) override;
    uint64_t Length(int descriptor) override;
    void Sync(int descriptor) override;
    void SyncFolder(const std::string& folder) override;
    void Remove(const std::string& path) override;

    bool get_IsCut() const { return mCut; }
    uint64_t get_Writes() const { return mWrites; }
    // The file and position of each write before the cut, by number (from 1) less one.
    const std::vector<std::pair<std::string, uint64_t>>& get_WriteLog() const { return mLog; }

private:
    struct Change
    {
        bool cut;          // a length change, else a write
        uint64_t position; // of a write; the new length of a cut
        std::string bytes;
    };
    struct FileState
    {
        std::string durable;
        std::string current;
        std::vector<Change> unsynced;
    };

    FileState& StateOf(int descriptor, std::string* path = nullptr);
    void Cut();
    static void Apply(std::string& bytes, const Change& change, size_t keep);
    static void Store(const std::string& path, const std::string& bytes);

    uint64_t mCutAt;
    Loss mLoss;
    std::mt19937 mRandom;
    uint32_t mTear;
    bool mCut = false;
    uint64_t mWrites = 0;
    std::map<std::string, FileState> mFiles;
    std::vector<std::pair<std::string, uint64_t>> mLog;
};

// Installs a layer for the scope.
class IoScope
{
public:
    explicit IoScope(qmx::DiskIo* io) { qmx::DiskIo::Install(io); }
    ~IoScope() { qmx::DiskIo::Install(nullptr); }
    IoScope(const IoScope&) = delete;
    IoScope& operator=(const IoScope&) = delete;
};

} // namespace test
} // namespace zk_host
