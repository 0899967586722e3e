// The page cache on its hot paths: a hit (index lookup and move to the head of the
// history), a miss that evicts the least recently used page and reads another from
// the file, and the flush of a file's dirty pages.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/File_RAM.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"

namespace
{

using qmx::Cache;
using qmx::File_Aspect_Cached;
using qmx::File_RAM;
using qmx::PageHeader;
using qmx::smart_ptr;

constexpr uint32_t kPage = Cache::kPageSize;

// A RAM file of `pages` pages cached in a cache of `cachePages` pages.
struct Fixture
{
    Fixture(uint32_t pages, uint32_t cachePages)
        : cache(new Cache((cachePages - 1) * kPage, kPage, 1)), file(new File_RAM)
    {
        file->Create();
        const std::string bytes(pages * kPage, 'x');
        file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        aspect = new File_Aspect_Cached(file.get(), cache.get());
    }
    ~Fixture() { file = nullptr; }

    std::unique_ptr<Cache> cache;
    smart_ptr<File_RAM> file;
    File_Aspect_Cached* aspect;
};

// Hits over `range(0)` cached pages, walked in a stride that defeats the last-page
// shortcut.
void BM_GetPageHit(benchmark::State& state)
{
    const uint32_t pages = static_cast<uint32_t>(state.range(0));
    Fixture fixture(pages, pages);
    for (uint32_t i = 0; i < pages; ++i)
        fixture.cache->GetPage(fixture.aspect, uint64_t(i) * kPage, true);
    uint32_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.cache->GetPage(fixture.aspect, uint64_t(n) * kPage, true));
        n = (n + 7) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPageHit)->Arg(16)->Arg(256)->Arg(1377);

// Every request misses: a file twice the cache's size read in a cycle. The cost of a
// miss should not grow with the cache (a 32 MiB one last).
void BM_GetPageMiss(benchmark::State& state)
{
    const uint32_t pages = static_cast<uint32_t>(state.range(0));
    Fixture fixture(2 * pages, pages);
    uint32_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.cache->GetPage(fixture.aspect, uint64_t(n) * kPage, true));
        n = (n + 1) % (2 * pages);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_GetPageMiss)->Arg(17)->Arg(257)->Arg(8193);

// Marks `range(0)` cached pages dirty and writes them back.
void BM_FlushFile(benchmark::State& state)
{
    const uint32_t pages = static_cast<uint32_t>(state.range(0));
    Fixture fixture(pages, pages);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < pages; ++i)
            fixture.cache->GetPage(fixture.aspect, uint64_t(i) * kPage, false);
        fixture.cache->Flush(fixture.aspect, false);
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.SetBytesProcessed(state.iterations() * pages * kPage);
}
BENCHMARK(BM_FlushFile)->Arg(16)->Arg(256);

} // namespace
