// A journaled volume file's flush: every committed block of a file rewritten within a
// flush scope, then the commit. The old bytes of each block are read and journaled,
// the new ones held and written at the commit. The syncs are left out (a DiskIo whose
// syncs do nothing), so that what is timed is the work of the journal and the writes.
// And the checksum of one record's block, which each saved block costs.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "engine/startup/ZelkovaInit.h"
#include "engine/storage/journal/DiskIo.h"
#include "engine/storage/journal/JournalFormat.h"
#include "engine/storage/journal/JournaledFile.h"
#include "engine/storage/journal/RollbackJournal.h"

namespace
{

constexpr uint32_t kBlock = qmx::journal::kBlockSize;

class NoSyncIo : public qmx::DiskIo
{
public:
    void Sync(int) override {}
    void SyncFolder(const std::string&) override {}
};

// A committed file of `blocks` blocks in a folder of its own, its journal started.
class Fixture
{
public:
    explicit Fixture(uint32_t blocks)
    {
        static const bool started = (qmx::ZelkovaInit(16u << 20), true);
        (void)started;
        char name[] = "/tmp/journal_flush_bench_XXXXXX";
        mFolder = mkdtemp(name) ? name : "";
        const char* const names[] = {"t.zdb", "t.dat", "t.blb", "t.ind"};
        for (int slot = 0; slot < 4; ++slot)
            mPaths[slot] = mFolder + "/" + names[slot];
        qmx::DiskIo::Install(&mIo);
        std::string bytes(size_t(blocks) * kBlock, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 4096 < 3000 ? 'a' + i % 23 : 0);
        mJournal.reset(new qmx::RollbackJournal);
        mJournal->put_Paths(mPaths);
        mFile.reset(new qmx::JournaledFile(mJournal.get(), 0));
        mFile->put_Location(qmx::smart_ptr<qmx::I_Disk_Location>(qmx::CreateDiskLocation(mPaths[0].c_str())));
        mFile->Create();
        mFile->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        mFile->Flush();
        mJournal->Start();
    }
    ~Fixture()
    {
        mFile->Close();
        mFile.reset();
        mJournal->Finish();
        mJournal.reset();
        qmx::DiskIo::Install(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    qmx::RollbackJournal& Journal() { return *mJournal; }
    qmx::JournaledFile& File() { return *mFile; }

private:
    NoSyncIo mIo;
    std::string mFolder;
    std::string mPaths[4];
    std::unique_ptr<qmx::RollbackJournal> mJournal;
    std::unique_ptr<qmx::JournaledFile> mFile;
};

// A flush that rewrites every block of a committed file of range(0) blocks, one
// block per write in ascending order as the page cache writes them, and commits.
void BM_FlushEveryCommittedBlock(benchmark::State& state)
{
    const uint32_t blocks = static_cast<uint32_t>(state.range(0));
    Fixture fixture(blocks);
    std::string page(kBlock, '\0');
    char seed = 0;
    for (auto _ : state)
    {
        ++seed;
        for (uint32_t i = 0; i < 3000; ++i)
            page[i] = static_cast<char>(seed + i % 29);
        const qmx::RollbackJournal::FlushScope flushing(&fixture.Journal());
        for (uint64_t block = 1; block < blocks; ++block)
            fixture.File().Write(page.data(), block * kBlock, kBlock);
        fixture.Journal().Commit();
    }
    state.SetItemsProcessed(state.iterations() * (blocks - 1));
    state.SetBytesProcessed(state.iterations() * (blocks - 1) * int64_t(kBlock));
}
BENCHMARK(BM_FlushEveryCommittedBlock)->Arg(64)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_ChecksumOfABlock(benchmark::State& state)
{
    std::string block(kBlock, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + i / 13);
    uint32_t crc = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(crc = qmx::journal::Crc32(crc, block.data(), block.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock));
}
BENCHMARK(BM_ChecksumOfABlock);

} // namespace
