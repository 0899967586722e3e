/*
 * Tests a page cache by driving it through files that record their reads and writes, or through a
 * real file on disk. A test builds a cache, gives a file a caching aspect bound to that cache,
 * then asks the cache for pages by aspect and byte offset. Loaded pages are registered with the
 * aspect, kept in order of use by the cache, and marked dirty when taken for writing. Flushes,
 * evictions, shortening and closing then push bytes back or drop them, and the tests compare the
 * file's bytes, the recorded writes and the counters. Fixtures hold the aspect as a plain pointer
 * owned by the file, so the file must go before the cache does. The last fixtures repeat the round
 * trip with encryption and byte swapping between page and file.
 */
#include "engine/storage/pages/Cache.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/io/File_Posix.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/storage/crypto/Blowfish.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::WriteCall;

constexpr uint32_t kPage = Cache::kPageSize;
// The code GetPage raises when it needs a page and all those in the cache are locked.
constexpr uint32_t kErrInsufficientCache = 0x53503;

// These counters are global to the process, so a test that checks an increase reads the counter
// first and compares against that reading.
uint64_t Kernel(Kernel_Statistics::ECounter counter)
{
    return static_cast<uint64_t>(gKernelStatistics.Get(counter));
}

// The count is passed to the string explicitly, so zero bytes are kept and compared like others.
// The range from + count must stay within one page.
std::string PageBytes(const Cache& cache, const PageHeader* page, uint32_t from, uint32_t count)
{
    return std::string(cache.get_PageData(page) + from, count);
}

// The page count is size / 4096 + 1, with the division rounded down: 0x100000 gives 256 + 1 = 257,
// 4095 gives 0 + 1 = 1, and 4096 gives 2. Fixtures that want an exact number of pages therefore
// pass one page less.
TEST(CacheSizing, OnePageMoreThanTheSizeHoldsWhole)
{
    struct Row
    {
        uint32_t size;
        uint32_t pages;
    };
    const Row rows[] = {{0x100000, 257}, {0x10000, 17}, {0x560000, 1377}, {4095, 1}, {4096, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        Cache cache(row.size, kPage, 1);
        EXPECT_EQ(row.pages, cache.get_PageCount());
        EXPECT_EQ(row.pages * kPage, cache.get_BufferSize());
        EXPECT_EQ(row.pages, cache.get_FreeCount());
        EXPECT_EQ(nullptr, cache.get_HistoryHead());
    }
    // 257 * 4096 written out, so that the result is also checked against a figure that doesn't go
    // through kPage.
    EXPECT_EQ(1052672u, Cache(0x100000, kPage, 1).get_BufferSize());
}

TEST(CacheSizing, RejectsAnotherPageSizeAndAnOversizedBuffer)
{
    EXPECT_EQ(0x99513u, test::ErrorCodeOf([] { Cache(0x10000, 512, 1); }));
    // UINT32_MAX / 4096 + 1 is 1,048,576 pages, and that times 4096 is 2^32 bytes, one more than a
    // 32-bit buffer size can hold.
    EXPECT_EQ(0x53502u, test::ErrorCodeOf([] { Cache(UINT32_MAX, kPage, 1); }));
}

// The process's resident anonymous memory in bytes (RssAnon of /proc/self/status):
// code and files mapped are left out.
uint64_t ResidentBytes()
{
    // The line gives its value in kB, hence the factor of 1024. stoull skips the blanks in front
    // of the number and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 8, "RssAnon:") == 0)
            return std::stoull(line.substr(8)) * 1024;
    ADD_FAILURE() << "no RssAnon in /proc/self/status";
    return 0;
}

// The resident bytes of the memory pages that hold [start, start + size).
uint64_t ResidentBytesOf(const void* start, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // mincore accepts only a start on a page boundary, so the start is rounded down and the page
    // count up. With 0x1000-byte pages, a start of 0x1100 and a size of 0x1000 give first = 0x1000
    // and 2 pages, as the range touches both.
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(start) + size - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0)
    {
        ADD_FAILURE() << "mincore failed";
        return 0;
    }
    uint64_t count = 0;
    // Only the lowest bit of each byte tells whether the page is resident; the other bits are
    // masked off.
    for (const unsigned char flags : resident)
        count += flags & 1;
    return count * page;
}

// The sanitizers' shadow of every byte touched and their allocator's own memory
// are resident beside the cache: the process's resident memory then says nothing
// of what the cache takes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kProcessMemoryIsTheEngines = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own because a preprocessor that lacks __has_feature can't
// parse the call, even behind a defined() check on the same line.
constexpr bool kProcessMemoryIsTheEngines = false;
#else
constexpr bool kProcessMemoryIsTheEngines = true;
#endif
#else
constexpr bool kProcessMemoryIsTheEngines = true;
#endif

// A cache of 256 MiB must cost almost nothing until its pages are touched. The test measures the
// cache's own ranges with mincore, and the whole process where that figure means something.
TEST(CacheSizing, MemoryBecomesResidentAsPagesAreUsed)
{
    constexpr uint32_t kUsed = 2000;
    constexpr uint64_t kSlack = uint64_t(1) << 20;
    // Read before the cache is built, so that the difference later includes whatever the
    // constructor touches.
    const uint64_t before = ResidentBytes();
    Cache cache(256u << 20, kPage, 1);
    // What the cache maps: its page buffer and its page headers.
    const auto cacheResident = [&cache]
    {
        // Page numbers start at 1, so page 1 marks the start of both the buffer and the header
        // array.
        return ResidentBytesOf(cache.get_PageData(cache.get_PageHeader(1)), cache.get_BufferSize()) +
               ResidentBytesOf(cache.get_PageHeader(1), size_t(cache.get_PageCount()) * sizeof(PageHeader));
    };
    // Neither the page buffer nor the page headers are resident before their pages
    // are used: 65,537 headers alone would be some 5 MiB.
    EXPECT_LT(cacheResident(), kSlack);
    if (kProcessMemoryIsTheEngines)
    {
        EXPECT_LT(ResidentBytes() - before, kSlack);
    }
    // 256 MiB / 4096 + 1 = 65,537: pages that were never touched already count as free.
    EXPECT_EQ(65537u, cache.get_FreeCount());
    // The lowest pages used, as the cache takes them: their bytes and their headers.
    for (uint32_t n = 1; n <= kUsed; ++n)
        std::memset(cache.get_PageData(cache.AllocFreePage(n)), 1, kPage);
    EXPECT_EQ(65537u - kUsed, cache.get_FreeCount());
    // The page buffer may be backed by large pages: its memory then becomes resident
    // 2 MiB at a time, up to one large page past the pages used.
    constexpr uint64_t kLargePage = uint64_t(2) << 20;
    // The 2000 pages take 8,192,000 bytes, to which come their headers, 1 MiB of slack and one
    // large page of 2 MiB. That is still a small part of the 256 MiB, so a cache that touched its
    // whole buffer would fail here.
    const uint64_t bound = uint64_t(kUsed) * (kPage + sizeof(PageHeader)) + kSlack + kLargePage;
    // The lower limit shows that the measurement sees the pages written; without it a count stuck
    // at zero would pass the upper limits.
    EXPECT_GE(cacheResident(), uint64_t(kUsed) * kPage);
    EXPECT_LT(cacheResident(), bound);
    if (kProcessMemoryIsTheEngines)
    {
        EXPECT_LT(ResidentBytes() - before, bound);
    }
}

// Holds one cache and one recording file. Attach may be called repeatedly in a test, and each call
// starts again with an empty cache and a new file.
class CacheTest : public ::testing::Test
{
protected:
    // A file holding `length` pattern bytes, cached in a cache of `pages` pages.
    void Attach(uint32_t pages, uint32_t length)
    {
        file = nullptr; // its aspect gives its pages back to the old cache
        // The cache adds a page to the size it's given, so a size of (pages - 1) * kPage yields
        // exactly `pages`. For one page the size passed is 0.
        cache.reset(new Cache((pages - 1) * kPage, kPage, 1));
        file = new test::RecordingFile;
        file->Fill(test::Pattern(length));
        aspect = new File_Aspect_Cached(file.get(), cache.get());
    }

    uint32_t Number(const PageHeader* page) const { return cache->get_PageNumber(page); }
    // Asks the aspect rather than GetPage, since GetPage would load the missing page and so change
    // what is being checked.
    bool IsCached(uint64_t offset) const { return aspect->GetCachedPage(offset) != nullptr; }

    // Declared before the file on purpose: members are destroyed in reverse order, so the file and
    // its aspect go first and can still return their pages to a living cache.
    std::unique_ptr<Cache> cache;
    smart_ptr<test::RecordingFile> file;
    File_Aspect_Cached* aspect = nullptr; // held by the file
};

// Of 5000 bytes, the page at 4096 holds 5000 - 4096 = 904. A page that starts past the end has
// none, is not read from the file, and counts as a new page instead of a page read.
TEST_F(CacheTest, LoadsTheValidBytesAndZerosAfterThem)
{
    Attach(4, 5000);
    const uint64_t newPages = Kernel(Kernel_Statistics::kCacheNewPages);

    // The last argument of GetPage is true to take the page for reading; false takes it for
    // writing and marks it dirty at once.
    PageHeader* page = cache->GetPage(aspect, 4096, true);
    EXPECT_EQ(904u, page->validLength);
    EXPECT_EQ(test::Pattern(5000).substr(4096), PageBytes(*cache, page, 0, 904));
    EXPECT_EQ(std::string(kPage - 904, '\0'), PageBytes(*cache, page, 904, kPage - 904));
    EXPECT_EQ(newPages, Kernel(Kernel_Statistics::kCacheNewPages));

    PageHeader* past = cache->GetPage(aspect, 8192, true);
    EXPECT_EQ(0u, past->validLength);
    EXPECT_EQ(std::string(kPage, '\0'), PageBytes(*cache, past, 0, kPage));
    EXPECT_EQ(newPages + 1, Kernel(Kernel_Statistics::kCacheNewPages));
    EXPECT_EQ(1u, cache->get_NewPages());
    EXPECT_EQ(1u, cache->get_PagesRead());
}

// The cache's one page goes from file page to file page: whatever it held before,
// the bytes past the valid ones read as zeros.
TEST_F(CacheTest, AReusedPageReadsZerosPastTheValidBytes)
{
    // Two full pages and one of 100 bytes, so that the short page follows a full one in the same
    // memory.
    const std::string bytes = test::Pattern(2 * kPage + 100);
    Attach(1, static_cast<uint32_t>(bytes.size()));
    // The offset of the first byte that is not zero from `from` on, kPage for none.
    const auto firstNonZero = [&](const PageHeader* page, uint32_t from)
    {
        const char* data = cache->get_PageData(page);
        while (from < kPage && data[from] == 0)
            ++from;
        return from;
    };
    // A full page, then the short last one in its place.
    cache->GetPage(aspect, 0, true);
    PageHeader* page = cache->GetPage(aspect, 2 * kPage, true);
    ASSERT_EQ(100u, page->validLength);
    EXPECT_EQ(bytes.substr(2 * kPage), PageBytes(*cache, page, 0, 100));
    // Page 0 left pattern bytes in all 4096 positions, so anything not cleared from byte 100 on
    // would show up here.
    EXPECT_EQ(kPage, firstNonZero(page, 100));
    // Taken for writing, a page may be written past its valid bytes, as a page locked
    // for writing is; a page past the end of the file in its place is all zeros.
    page = cache->GetPage(aspect, 2 * kPage, false);
    // Bytes 200 to 299 lie past the valid length of 100, which stays as it is. The next load must
    // clear them too, so it can't rely on the old page's valid length to know what needs zeroing.
    std::memset(cache->get_PageData(page) + 200, 7, 100);
    page = cache->GetPage(aspect, 3 * kPage, true);
    EXPECT_EQ(0u, page->validLength);
    EXPECT_EQ(kPage, firstNonZero(page, 0));
    // And the short page again in place of the empty one.
    page = cache->GetPage(aspect, 2 * kPage, true);
    // The dirty page was written back on eviction with its valid bytes only, so the file's last
    // 100 bytes are unchanged.
    EXPECT_EQ(bytes.substr(2 * kPage), PageBytes(*cache, page, 0, 100));
    EXPECT_EQ(kPage, firstNonZero(page, 100));
}

// Taking a page for writing is enough to make it dirty; the cache doesn't compare contents. The
// flush writes the 904 valid bytes at 4096, while the page at 8192 has no valid bytes and just
// becomes clean, so the file keeps its length of 5000.
TEST_F(CacheTest, APageTakenForWritingIsFlushedUnchangedAndAnEmptyOneWithoutWrite)
{
    Attach(4, 5000);
    PageHeader* page = cache->GetPage(aspect, 4096, false);
    PageHeader* empty = cache->GetPage(aspect, 8192, false);
    EXPECT_TRUE(cache->IsPageDirty(Number(page)));
    EXPECT_TRUE(cache->IsPageDirty(Number(empty)));
    EXPECT_EQ(2u, aspect->get_DirtyPageCount());

    cache->Flush(aspect, false);
    EXPECT_EQ((std::vector<WriteCall>{{4096, 904}}), file->writes);
    EXPECT_EQ(test::Pattern(5000), file->Bytes(0, 5000));
    EXPECT_EQ(5000u, file->get_Length());
    EXPECT_FALSE(cache->IsPageDirty(Number(page)));
    EXPECT_FALSE(cache->IsPageDirty(Number(empty)));
    EXPECT_EQ(0u, aspect->get_DirtyPageCount());
    EXPECT_EQ(0u, cache->get_DirtyPageCount());

    // Nothing is dirty any more, so a second flush must add no write.
    cache->Flush(aspect, false);
    EXPECT_EQ(1u, file->writes.size());
}

// All three pages are dirty, yet shortening must not write them: bytes past the new length would
// otherwise land in the file again. At length 5000 the page at 8192 goes and the one at 4096 keeps
// 904 bytes, which leaves 2 of 5 cache pages in use and 3 free.
TEST_F(CacheTest, ShorteningDropsPagesUnwrittenAndCutsTheLastOne)
{
    Attach(5, 12000);
    PageHeader* first = cache->GetPage(aspect, 0, false);
    PageHeader* middle = cache->GetPage(aspect, 4096, false);
    cache->GetPage(aspect, 8192, false);
    ASSERT_EQ(kPage, middle->validLength);

    cache->FreePagesPastLengthOf(aspect, 5000);
    EXPECT_TRUE(file->writes.empty());
    EXPECT_FALSE(IsCached(8192));
    EXPECT_EQ(904u, middle->validLength);
    // The cut part is zeroed as well, so that a file that grows again doesn't show its old bytes.
    EXPECT_EQ(std::string(kPage - 904, '\0'), PageBytes(*cache, middle, 904, kPage - 904));
    EXPECT_EQ(middle, aspect->get_LastPage());
    EXPECT_EQ(2u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(2u, aspect->get_DirtyPageCount());
    EXPECT_EQ(2u, cache->get_DirtyPageCount());
    EXPECT_EQ(3u, cache->get_FreeCount());

    // A length exactly on a page boundary leaves the page at 4096 without any byte, so it's
    // dropped rather than kept with a valid length of 0.
    cache->FreePagesPastLengthOf(aspect, 4096);
    EXPECT_EQ(first, aspect->get_LastPage());
    EXPECT_EQ(1u, aspect->get_NodeCount());
}

// Each page loaded takes the lowest free page of the cache, also after pages below
// and above the last one taken went back to the free pages.
TEST_F(CacheTest, ALoadedPageTakesTheLowestFreePage)
{
    // Eight cache pages for at most five loaded at a time: no load here has to evict, so the
    // numbers depend on the free pages alone.
    Attach(8, 8 * kPage);
    std::vector<uint32_t> taken;
    const auto load = [&](uint32_t page) { taken.push_back(Number(cache->GetPage(aspect, page * kPage, true))); };
    for (uint32_t page = 0; page < 5; ++page)
        load(page);
    cache->FreePagesPastLengthOf(aspect, 2 * kPage); // frees the cache pages of file pages 2, 3 and 4
    load(6);
    load(7);
    cache->FreePagesPastLengthOf(aspect, kPage); // frees those of file pages 1, 6 and 7
    load(5);
    load(4);
    load(3);
    load(2);
    // File pages 0 to 4 take 1 to 5. Dropping 2, 3 and 4 frees 3 to 5, so 6 and 7 take 3 and 4.
    // The second drop frees 2, 3 and 4 beside the still free 5, and the last four loads take 2 to
    // 5 in order.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 3, 4, 2, 3, 4, 5}), taken);
    EXPECT_TRUE(cache->Invariant());
}

// Starts with a full cache of three clean pages, a being the least recently used and c the newest.
// The file has a fourth page, so loading it forces an eviction.
class CacheReplacementTest : public CacheTest
{
protected:
    void SetUp() override
    {
        Attach(3, 4 * kPage);
        a = cache->GetPage(aspect, 0, true);
        b = cache->GetPage(aspect, kPage, true);
        c = cache->GetPage(aspect, 2 * kPage, true);
    }
    PageHeader* a = nullptr;
    PageHeader* b = nullptr;
    PageHeader* c = nullptr;
};

TEST_F(CacheReplacementTest, EvictsTheLeastRecentlyUsedPage)
{
    // A request for a cached page returns the same header and makes it the newest, which leaves b
    // as the oldest and so the one evicted next.
    EXPECT_EQ(a, cache->GetPage(aspect, 0, true));
    cache->GetPage(aspect, 3 * kPage, true);
    EXPECT_TRUE(IsCached(0));
    EXPECT_FALSE(IsCached(kPage));
    EXPECT_TRUE(IsCached(2 * kPage));
    EXPECT_TRUE(IsCached(3 * kPage));
    EXPECT_EQ(3u, aspect->get_RegisteredPageCount());
    EXPECT_TRUE(cache->Invariant());
}

TEST_F(CacheReplacementTest, SkipsLockedPagesDownToTheMostRecent)
{
    // Locks two pages starting at a, that is a and b. The search for a victim must pass both and
    // take c, though c was used last.
    aspect->LockPages_(a, 2, true);
    EXPECT_EQ(2u, cache->get_LockedPageCount());
    EXPECT_EQ(2u, Kernel(Kernel_Statistics::kCacheLockedPages));
    cache->GetPage(aspect, 3 * kPage, true);
    EXPECT_TRUE(IsCached(0));
    EXPECT_TRUE(IsCached(kPage));
    EXPECT_FALSE(IsCached(2 * kPage));
}

// The failure must come before anything is counted or moved: requests, registered pages and the
// order of use stay as they were, with c still at the head as the newest.
TEST_F(CacheReplacementTest, FailsWithoutChangeWhenEveryPageIsLocked)
{
    aspect->LockPages_(a, 3, true);
    const uint64_t requests = cache->get_Requests();
    const uint64_t readRequests = Kernel(Kernel_Statistics::kCacheRequestRead);

    EXPECT_EQ(kErrInsufficientCache, test::ErrorCodeOf([&] { cache->GetPage(aspect, 3 * kPage, true); }));
    EXPECT_EQ(requests, cache->get_Requests());
    EXPECT_EQ(readRequests, Kernel(Kernel_Statistics::kCacheRequestRead));
    EXPECT_EQ(0u, cache->get_FreeCount());
    EXPECT_EQ(3u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(c, cache->get_HistoryHead());
    EXPECT_FALSE(IsCached(3 * kPage));

    // With c unlocked there is one page to evict, so the same request now succeeds in its place.
    aspect->LockPages_(c, 1, false);
    EXPECT_NE(nullptr, cache->GetPage(aspect, 3 * kPage, true));
    EXPECT_FALSE(IsCached(2 * kPage));
}

TEST_F(CacheReplacementTest, CountsRequestsHitsAndMisses)
{
    // SetUp has already made three requests; they're cleared so that the cache's own counts cover
    // only the four below.
    cache->ClearStatistic();
    const uint64_t writes = Kernel(Kernel_Statistics::kCacheRequestWrite);
    const uint64_t reads = Kernel(Kernel_Statistics::kCacheReadPages);

    cache->GetPage(aspect, 0, false);        // hit: the page at 0 is dirty and the newest
    cache->GetPage(aspect, 3 * kPage, true); // miss that reads, evicts b
    cache->GetPage(aspect, 5 * kPage, true); // miss past the end, evicts c
    // Neither b nor c was dirty, so evicting them costs no write.
    EXPECT_TRUE(file->writes.empty());
    cache->GetPage(aspect, 6 * kPage, true); // evicts the page at 0, written on the way
    EXPECT_EQ((std::vector<WriteCall>{{0, kPage}}), file->writes);
    // Each of the four requests falls in one group: 1 hit, 1 page read and 2 new pages past the
    // end.
    EXPECT_EQ(4u, cache->get_Requests());
    EXPECT_EQ(1u, cache->get_Hits());
    EXPECT_EQ(1u, cache->get_PagesRead());
    EXPECT_EQ(2u, cache->get_NewPages());
    EXPECT_EQ(1u, cache->get_WriteRequests());
    EXPECT_TRUE(cache->Invariant());
    EXPECT_EQ(writes + 1, Kernel(Kernel_Statistics::kCacheRequestWrite));
    EXPECT_EQ(reads + 1, Kernel(Kernel_Statistics::kCacheReadPages));
    EXPECT_EQ(0u, Kernel(Kernel_Statistics::kCacheFoundPages));
    EXPECT_EQ(0u, cache->get_DirtyPageCount());
}

// The page taken for the load must go back when the read fails. If it stayed registered, the next
// request would find it and return bytes that were never read.
TEST_F(CacheTest, AFailedReadLeavesNoPageBehind)
{
    Attach(3, 3 * kPage);
    file->failReads = true;
    EXPECT_EQ(5u, test::ErrorCodeOf([&] { cache->GetPage(aspect, kPage, true); }));
    EXPECT_EQ(3u, cache->get_FreeCount());
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(nullptr, cache->get_HistoryHead());
    EXPECT_EQ(0u, cache->get_Requests());

    file->failReads = false;
    // The same request works once reads do, which shows that the failure left nothing in its way.
    PageHeader* page = cache->GetPage(aspect, kPage, true);
    EXPECT_EQ(test::Pattern(3 * kPage).substr(kPage, kPage), PageBytes(*cache, page, 0, kPage));
}

// A locked page may still be in use by whoever locked it, so dropping its file can't free it at
// once. It's detached instead: no aspect, not dirty, no longer found by offset. Its memory returns
// to the free pages when the lock is released.
TEST_F(CacheTest, ALockedPageDroppedWithItsFileIsDetachedAndFreedOnUnlock)
{
    struct Row
    {
        const char* name;
        bool shorten;
    };
    for (const Row& row : {Row{"FreePagesOf", false}, Row{"FreePagesPastLengthOf", true}})
    {
        SCOPED_TRACE(row.name);
        Attach(3, 2 * kPage);
        PageHeader* page = cache->GetPage(aspect, kPage, false);
        aspect->LockPages_(page, 1, true);
        if (row.shorten)
            cache->FreePagesPastLengthOf(aspect, kPage);
        else
            cache->FreePagesOf(aspect, false);

        EXPECT_EQ(nullptr, page->aspect);
        EXPECT_FALSE(cache->IsPageDirty(Number(page)));
        EXPECT_EQ(nullptr, aspect->GetCachedPage(kPage));
        EXPECT_EQ(0u, aspect->get_DirtyPageCount());
        // Three pages less the one still held by its lock.
        EXPECT_EQ(2u, cache->get_FreeCount());

        // Flushes the whole cache: the detached page was dirty before, but must not reach the file
        // now.
        cache->Flush(false);
        EXPECT_TRUE(file->writes.empty());
        // The page has no aspect left to unlock it through, so the cache does it directly.
        cache->SetPageLocked(page, false);
        EXPECT_EQ(3u, cache->get_FreeCount());
        EXPECT_EQ(0u, cache->get_LockedPageCount());
        EXPECT_TRUE(file->writes.empty());
    }
}

TEST_F(CacheTest, ADestroyedAspectGivesItsPagesBack)
{
    Attach(3, 2 * kPage);
    cache->GetPage(aspect, 0, false);
    cache->GetPage(aspect, kPage, true);
    // Drops the last reference, which destroys the file and with it the aspect. The pointer in
    // `aspect` must not be used from here on.
    file = nullptr;
    EXPECT_EQ(3u, cache->get_FreeCount());
    // One of the two pages was dirty, so the dirty count has to be corrected along with the free
    // count.
    EXPECT_EQ(0u, cache->get_DirtyPageCount());
    EXPECT_EQ(nullptr, cache->get_HistoryHead());
}

// Each file's index names exactly its cached pages, each holding its file's bytes.
void ExpectIndexMatchesPages(const Cache& cache, const File_Aspect_Cached& aspect, const std::string& bytes)
{
    // Counts the nodes visited, so that a registered page without a node is noticed as well as a
    // node with a wrong page.
    uint32_t named = 0;
    aspect.get_PageIndex().InOrder(
        [&](const PageIndex::Node& node)
        {
            ++named;
            EXPECT_EQ(node.key, node.value->offset);
            EXPECT_EQ(&aspect, node.value->aspect);
            // Compares whole pages, so the file's length has to be a multiple of the page size.
            EXPECT_EQ(bytes.substr(node.key, kPage), PageBytes(cache, node.value, 0, kPage));
            return true;
        });
    EXPECT_EQ(aspect.get_RegisteredPageCount(), named);
}

// The index nodes come from the cache and go back to it as pages are evicted and
// dropped: a node handed out twice, or kept by an index after it was given back,
// would make an index name a page of another file or another offset.
TEST(CacheIndexNodes, ComeBackThroughEvictionsAndDropsOfSeveralFiles)
{
    Cache cache(3 * kPage, kPage, 1);
    // Different seeds give the two files different bytes, so a page that ends up in the wrong
    // index can't match by chance of equal content.
    const std::string bytes[] = {test::Pattern(6 * kPage, 1), test::Pattern(6 * kPage, 2)};
    smart_ptr<test::RecordingFile> files[2];
    File_Aspect_Cached* aspects[2];
    for (int i = 0; i < 2; ++i)
    {
        files[i] = new test::RecordingFile;
        files[i]->Fill(bytes[i]);
        aspects[i] = new File_Aspect_Cached(files[i].get(), &cache);
    }
    for (uint32_t step = 0; step < 40; ++step)
    {
        // Every third step goes to file 1. There (step * 5) % 6 gives pages 0 and 3 in turn, while
        // file 0 gets 5, 4, 2 and 1. Six pages thus compete for four cache pages and evictions
        // keep moving nodes between the two indexes.
        const int i = step % 3 == 0 ? 1 : 0;
        cache.GetPage(aspects[i], uint64_t((step * 5) % 6) * kPage, true);
        // At steps 12, 25 and 38 file 1 loses all its pages at once, so nodes also come back in
        // groups and not just one per eviction.
        if (step % 13 == 12)
            cache.FreePagesOf(aspects[1], false);
        for (int j = 0; j < 2; ++j)
            ExpectIndexMatchesPages(cache, *aspects[j], bytes[j]);
    }
    // Each of the cache's four pages is registered with one file or free; a lost or doubly
    // registered page would change the sum.
    EXPECT_EQ(4u,
              aspects[0]->get_RegisteredPageCount() + aspects[1]->get_RegisteredPageCount() + cache.get_FreeCount());
}

// A file whose pages a larger cache holds needs more index nodes than its own cache
// has pages: the rest come from the heap and go back to it.
TEST(CacheIndexNodes, PastTheCachesOwnNodesAnIndexStillHoldsEveryPage)
{
    // The aspect belongs to this cache of two pages, while the nine-page cache below holds its
    // eight pages.
    Cache small(kPage, kPage, 1);
    Cache large(8 * kPage, kPage, 2);
    const std::string bytes = test::Pattern(8 * kPage);
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->Fill(bytes);
    File_Aspect_Cached* aspect = new File_Aspect_Cached(file.get(), &small);
    // The second round fills the index again after it was emptied, so it runs on nodes that have
    // been given back once.
    for (int round = 0; round < 2; ++round)
    {
        for (uint64_t page = 0; page < 8; ++page)
            large.GetPage(aspect, page * kPage, true);
        EXPECT_EQ(8u, aspect->get_RegisteredPageCount());
        ExpectIndexMatchesPages(large, *aspect, bytes);
        large.FreePagesOf(aspect, false);
        EXPECT_TRUE(aspect->get_PageIndex().get_IsEmpty());
    }
}

// Closing must write dirty pages while the file can still be written, then drop them. No flush is
// called here, so the '#' reaches the disk only through Close.
TEST(CacheFiles, ADiskFileThatClosesWritesItsPagesFirst)
{
    test::InstallTestServices();
    test::TempFolder folder;
    const std::string path = folder / "cached";
    test::WriteBytes(path, test::Pattern(5000));
    Cache cache(2 * kPage, kPage, 1);
    smart_ptr<File_Posix> file(new File_Posix);
    file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str())));
    file->Open();
    File_Aspect_Cached* aspect = new File_Aspect_Cached(file.get(), &cache);

    PageHeader* page = cache.GetPage(aspect, kPage, false);
    EXPECT_EQ(904u, page->validLength);
    cache.get_PageData(page)[0] = '#';
    file->Close();
    EXPECT_EQ(3u, cache.get_FreeCount());
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());

    std::string expected = test::Pattern(5000);
    expected[kPage] = '#';
    EXPECT_EQ(expected, test::ReadBytes(path));
}

// Uses an embedded file with a Blowfish encryptor for each direction, so that pages are plain in
// the cache and encrypted in the file.
class CacheEncryptionTest : public ::testing::Test
{
protected:
    // Meant to be called once per test: it replaces the cache first, when an earlier file would
    // still have pages in it.
    void Attach(uint32_t length)
    {
        cache.reset(new Cache(2 * kPage, kPage, 1));
        file = new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(false)));
        file->Fill(test::Pattern(length));
        const smart_ptr<EncryptionKey> key(new EncryptionKey(reinterpret_cast<const uint8_t*>("page key"), 8));
        file->SetEncryptor(CreateBlowFish(key, I_Encryptor::kEncrypt), I_Encryptor::kEncrypt);
        file->SetEncryptor(CreateBlowFish(key, I_Encryptor::kDecrypt), I_Encryptor::kDecrypt);
        // Kept so that the tests can work out the expected encrypted bytes themselves.
        encryptor = file->GetEncryptor(I_Encryptor::kEncrypt);
        aspect = new File_Aspect_Cached(file.get(), cache.get());
    }

    // Takes its argument by value because ProcessBlock works in place. Blowfish has blocks of 8
    // bytes, so the length must be a multiple of 8 and not 0.
    std::string Encrypted(std::string bytes) const
    {
        encryptor->ProcessBlock(reinterpret_cast<uint8_t*>(&bytes[0]), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    std::unique_ptr<Cache> cache;
    smart_ptr<test::FakeEmbeddedFile> file;
    smart_ptr<I_Encryptor> encryptor;
    File_Aspect_Cached* aspect = nullptr;
};

// The second page holds 10 bytes, which are padded with zeros to two blocks of 8. The write is
// therefore 16 bytes and the file grows from kPage + 10 to kPage + 16.
TEST_F(CacheEncryptionTest, PadsAShortPageToWholeBlocksAndReadsItBack)
{
    Attach(kPage + 10);
    PageHeader* page = cache->GetPage(aspect, kPage, false);
    EXPECT_EQ(file->GetEncryptor(I_Encryptor::kDecrypt).get(), page->decryptor);
    const std::string plain = PageBytes(*cache, page, 0, 10);

    cache->Flush(aspect, false);
    EXPECT_EQ((std::vector<WriteCall>{{kPage, 16}}), file->writes);
    EXPECT_EQ(kPage + 16u, file->get_Length());
    EXPECT_EQ(Encrypted(plain + std::string(6, '\0')), file->Bytes(kPage, 16));
    // The cached page must stay plain after a flush that keeps it, or the next reader would get
    // encrypted bytes.
    EXPECT_EQ(plain, PageBytes(*cache, page, 0, 10));

    cache->FreePagesOf(aspect, false);
    page = cache->GetPage(aspect, kPage, true);
    // The original length of 10 isn't kept anywhere: after the reload the padding counts as valid
    // bytes.
    EXPECT_EQ(16u, page->validLength);
    EXPECT_EQ(plain + std::string(6, '\0'), PageBytes(*cache, page, 0, 16));
}

// 4000 bytes are exactly 500 blocks, so nothing is added and the length stays the same.
TEST_F(CacheEncryptionTest, WritesAWholeBlockCountAsItIs)
{
    Attach(4000);
    PageHeader* page = cache->GetPage(aspect, 0, false);
    const std::string plain = PageBytes(*cache, page, 0, 4000);
    cache->Flush(aspect, false);
    EXPECT_EQ((std::vector<WriteCall>{{0, 4000}}), file->writes);
    EXPECT_EQ(Encrypted(plain), file->Bytes(0, 4000));

    cache->FreePagesOf(aspect, false);
    EXPECT_EQ(plain, PageBytes(*cache, cache->GetPage(aspect, 0, true), 0, 4000));
}

TEST(CacheFiles, APlainFileIsNeitherEncryptedNorSwapped)
{
    Cache cache(kPage, kPage, 1);
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->Fill(test::Pattern(100));
    File_Aspect_Cached* aspect = new File_Aspect_Cached(file.get(), &cache);
    // The swapping aspect is attached, yet the page must not ask for swapping: for a plain file
    // the aspect alone doesn't decide it.
    file->AddAspect(smart_ptr<I_Aspect>(new File_Aspect_ByteSwapped(file.get(), new test::WordSwapper)));

    PageHeader* page = cache.GetPage(aspect, 0, false);
    EXPECT_EQ(nullptr, page->encryptor);
    EXPECT_EQ(0, page->needSwap);
    cache.Flush(aspect, false);
    EXPECT_EQ(test::Pattern(100), file->Bytes(0, 100));
}

// Each test starts with the page at kPage loaded, converted and dirty, so a flush writes it
// without any further change.
class CacheByteSwapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache.reset(new Cache(2 * kPage, kPage, 1));
        file = new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(true)));
        file->Fill(test::Pattern(2 * kPage));
        swapper = new test::WordSwapper;
        file->AddAspect(smart_ptr<I_Aspect>(new File_Aspect_ByteSwapped(file.get(), swapper)));
        aspect = new File_Aspect_Cached(file.get(), cache.get());
        page = cache->GetPage(aspect, kPage, false);
        machine = PageBytes(*cache, page, 0, kPage);
    }

    // Reverses the bytes within each group of four, so ABCDEFGH becomes DCBAHGFE; applied twice it
    // gives the original back.
    static std::string Swapped(std::string bytes)
    {
        test::WordSwapper::Swap(CachePtr<char>(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr));
        return bytes;
    }

    std::unique_ptr<Cache> cache;
    smart_ptr<test::FakeEmbeddedFile> file;
    smart_ptr<test::WordSwapper> swapper;
    File_Aspect_Cached* aspect = nullptr;
    PageHeader* page = nullptr;
    std::string machine; // the page's bytes in machine order
};

TEST_F(CacheByteSwapTest, ConvertsAPageOnceWhenItIsLoaded)
{
    EXPECT_EQ(1, page->needSwap);
    EXPECT_EQ(1, page->native);
    EXPECT_EQ(Swapped(test::Pattern(2 * kPage).substr(kPage)), machine);
    // The vectors hold addresses, so this compares pointers: the conversion ran once and on the
    // page's own memory.
    EXPECT_EQ((std::vector<const char*>{cache->get_PageData(page)}), swapper->toNative);
    // A hit returns the page as it is. A second conversion would turn it back into the file's
    // order.
    cache->GetPage(aspect, kPage, true);
    EXPECT_EQ(1u, swapper->toNative.size());
}

// The page stays in use, so its bytes must remain in machine order while the file gets the swapped
// ones. The conversion is done on a copy, recognised by its different address.
TEST_F(CacheByteSwapTest, FlushingAPageThatStaysWritesAConvertedCopy)
{
    cache->Flush(aspect, false);
    ASSERT_EQ(1u, swapper->fromNative.size());
    EXPECT_NE(cache->get_PageData(page), swapper->fromNative[0]);
    EXPECT_EQ(Swapped(machine), file->Bytes(kPage, kPage));
    EXPECT_EQ(machine, PageBytes(*cache, page, 0, kPage));
    EXPECT_EQ(1, page->native);
}

TEST_F(CacheByteSwapTest, ANewPageIsWrittenInTheFilesOrder)
{
    PageHeader* fresh = cache->GetPage(aspect, 2 * kPage, false);
    EXPECT_EQ(0u, fresh->validLength);
    EXPECT_EQ(1, fresh->native);
    std::memcpy(cache->get_PageData(fresh), "ABCDEFGH", 8);
    // Whoever writes to a page has to raise its valid length as well; at 0 the flush would write
    // nothing.
    fresh->validLength = 8;
    cache->Flush(aspect, false);
    EXPECT_EQ("DCBAHGFE", file->Bytes(2 * kPage, 8));

    cache->FreePagesOf(aspect, false);
    EXPECT_EQ("ABCDEFGH", PageBytes(*cache, cache->GetPage(aspect, 2 * kPage, true), 0, 8));
}

// With true as last argument the page is about to go, so no copy is needed: its own bytes are
// converted and native becomes 0 to record that they're in the file's order.
TEST_F(CacheByteSwapTest, APageBeingDroppedIsConvertedInPlace)
{
    const char* data = cache->get_PageData(page);
    cache->Flush(page, true);
    EXPECT_EQ((std::vector<const char*>{data}), swapper->fromNative);
    EXPECT_EQ(0, page->native);
    EXPECT_EQ(Swapped(machine), PageBytes(*cache, page, 0, kPage));
    EXPECT_EQ(Swapped(machine), file->Bytes(kPage, kPage));

    // Asking for the page again must bring it back to machine order, hence the second conversion,
    // and marks it dirty for the drop below.
    cache->GetPage(aspect, kPage, false);
    EXPECT_EQ(2u, swapper->toNative.size());
    // True makes the drop write dirty pages first, again converting them in place.
    cache->FreePagesOf(aspect, true);
    EXPECT_EQ((std::vector<const char*>{data, data}), swapper->fromNative);
    EXPECT_EQ(Swapped(machine), file->Bytes(kPage, kPage));
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());
}

} // namespace
} // namespace qmx
