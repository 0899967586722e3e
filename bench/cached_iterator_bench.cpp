// The cached file iterator on the paths a disk database takes for every record and
// index page: small writes that stay on the page the iterator is linked to, small
// reads that hop between cached pages (each one leaves a page and joins another),
// and the lock and unlock of a whole page that a page object takes.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/File_RAM.h"
#include "engine/storage/files/FileIterator_Cached.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"

namespace
{

using qmx::Cache;
using qmx::CachePtr;
using qmx::File_Aspect_Cached;
using qmx::File_RAM;
using qmx::I_FileIterator;
using qmx::smart_ptr;

constexpr uint32_t kPage = Cache::kPageSize;

// A RAM file of `pages` pages, all cached, and a read-write iterator over it.
struct Fixture
{
    explicit Fixture(uint32_t pages) : cache(new Cache(pages * kPage, kPage, 1)), file(new File_RAM)
    {
        file->Create();
        const std::string bytes(pages * kPage, 'x');
        file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        new File_Aspect_Cached(file.get(), cache.get());
        iterator = qmx::CreateCachedIterator(file.get(), 1);
        char byte;
        for (uint32_t i = 0; i < pages; ++i)
        {
            iterator->put_Pos(uint64_t(i) * kPage);
            iterator->Read(&byte, 1);
        }
    }
    ~Fixture()
    {
        iterator = nullptr;
        file = nullptr;
    }

    std::unique_ptr<Cache> cache;
    smart_ptr<File_RAM> file;
    smart_ptr<I_FileIterator> iterator;
};

// 8-byte writes inside one page, at positions a record's fields take.
void BM_WriteOnTheLinkedPage(benchmark::State& state)
{
    Fixture fixture(4);
    const char value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t slot = 0;
    for (auto _ : state)
    {
        fixture.iterator->put_Pos(kPage + slot * 8);
        benchmark::DoNotOptimize(fixture.iterator->Write(value, 8));
        slot = (slot + 1) % (kPage / 8);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOnTheLinkedPage);

// 8-byte reads, each on another of `range(0)` cached pages.
void BM_ReadHoppingPages(benchmark::State& state)
{
    const uint32_t pages = static_cast<uint32_t>(state.range(0));
    Fixture fixture(pages);
    char value[8];
    uint32_t n = 0;
    for (auto _ : state)
    {
        fixture.iterator->put_Pos(uint64_t(n) * kPage + 64);
        benchmark::DoNotOptimize(fixture.iterator->Read(value, 8));
        n = (n + 7) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadHoppingPages)->Arg(16)->Arg(1024);

// A whole page locked for reading and unlocked, each time another page.
void BM_LockAndUnlockAPage(benchmark::State& state)
{
    const uint32_t pages = 64;
    Fixture fixture(pages);
    uint32_t n = 0;
    for (auto _ : state)
    {
        fixture.iterator->put_Pos(uint64_t(n) * kPage);
        CachePtr<char> locked = fixture.iterator->Lock(kPage, true);
        benchmark::DoNotOptimize(locked.get());
        fixture.iterator->Unlock(locked);
        n = (n + 7) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockAndUnlockAPage);

} // namespace
