/*
 * Checks file iterators that read and write through a shared page cache. The fixture joins a
 * recording file, a cache and the aspect that ties them together; iterators then link themselves
 * to cached pages, and the tests watch that link, the cache's counters and the writes that reach
 * the file. A small cache forces evictions, which shows that dirty bytes are written out and that
 * iterators let go of a page before it serves another offset. The cache has to outlive the file,
 * because the file holds the aspect that uses the cache.
 */
#include "engine/storage/files/FileIterator_Cached.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

// Offsets written as plain numbers below, such as 4090, 8192 and 10000, assume a page of 4096
// bytes and have to change together with this size.
constexpr uint32_t kPage = Cache::kPageSize;

class CachedIteratorTest : public ::testing::Test
{
protected:
    // Builds a cache of the given number of pages over a file of the given length. The two sizes
    // add up to that number: for 2 pages both are one page, and the locking test ends with two
    // free pages. A second call replaces the cache first, so the caller has to release the old
    // file before it.
    void Attach(uint32_t length, uint32_t pages = 8)
    {
        cache.reset(new Cache((pages - 1) * kPage, kPage, 1));
        file = new test::RecordingFile;
        file->Fill(test::Pattern(length));
        aspect = new File_Aspect_Cached(file.get(), cache.get());
    }
    // The cast to the base class gives the tests access to the current page and the lock count.
    // The new pointer takes its own reference before the temporary one from CreateCachedIterator
    // is gone.
    smart_ptr<FileIterator_Cached_Base> Iterator(uint32_t kind = 1)
    {
        return smart_ptr<FileIterator_Cached_Base>(
            dynamic_cast<FileIterator_Cached_Base*>(CreateCachedIterator(file.get(), kind).get()));
    }
    // Moves the iterator and leaves it behind the bytes read. The 0x55 filling exposes bytes that
    // Read counts but does not set, which matters where zeros are expected.
    std::string Read(I_FileIterator& iterator, uint64_t position, uint32_t count)
    {
        std::string bytes(count, '\x55');
        iterator.put_Pos(position);
        EXPECT_EQ(count, iterator.Read(&bytes[0], count));
        return bytes;
    }

    // Members are destroyed in reverse order, so the file and its aspect go before the cache.
    // Swapping the declarations would leave the aspect with a destroyed cache.
    std::unique_ptr<Cache> cache;
    smart_ptr<test::RecordingFile> file;
    File_Aspect_Cached* aspect = nullptr;
};

TEST(CreateCachedIterator, MakesSixKinds)
{
    Cache cache(kPage, kPage, 1);
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->Fill("");
    // The file holds the aspect from here on, so the pointer is not kept; the cache is declared
    // before the file to be destroyed after it.
    new File_Aspect_Cached(file.get(), &cache);
    struct Row
    {
        uint32_t kind;
        bool read;
        bool write;
    };
    const Row rows[] = {{1, true, true},  {2, true, true},  {3, true, false},
                        {4, true, false}, {5, false, true}, {6, false, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        const smart_ptr<I_FileIterator> iterator = CreateCachedIterator(file.get(), row.kind);
        ASSERT_NE(nullptr, iterator);
        EXPECT_EQ(0u, iterator->get_Pos());
        EXPECT_EQ(row.read, iterator->CanDoRead());
        EXPECT_EQ(row.write, iterator->CanDoWrite());
        EXPECT_EQ(iterator.get(), iterator->QueryInterface(IID_I_FileIterator));
    }
    // 0 and 7 are the numbers on either side of the valid kinds 1 to 6.
    EXPECT_EQ(nullptr, CreateCachedIterator(file.get(), 0));
    EXPECT_EQ(nullptr, CreateCachedIterator(file.get(), 7));
}

TEST_F(CachedIteratorTest, ReadsAcrossAPageBoundary)
{
    Attach(3 * kPage);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    // Six bytes come from page 0 and four from the page at 4096. That takes two cache requests,
    // and the iterator stays linked to the second page.
    EXPECT_EQ(test::Pattern(3 * kPage).substr(4090, 10), Read(*iterator, 4090, 10));
    EXPECT_EQ(4100u, iterator->get_Pos());
    ASSERT_NE(nullptr, iterator->get_CurrentPage());
    EXPECT_EQ(4096u, iterator->get_CurrentPage()->offset);
    EXPECT_EQ(2u, cache->get_Requests());

    // Reads inside the page it is linked to ask nothing of the cache.
    EXPECT_EQ(test::Pattern(3 * kPage).substr(4100, 100), Read(*iterator, 4100, 100));
    EXPECT_EQ(2u, cache->get_Requests());
}

TEST_F(CachedIteratorTest, ReadsZerosPastTheEnd)
{
    Attach(100);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    // The file supplies 10 bytes and the other 20 are zeros, yet Read still reports the full 30.
    EXPECT_EQ(test::Pattern(100).substr(90) + std::string(20, '\0'), Read(*iterator, 90, 30));
    EXPECT_EQ(std::string(50, '\0'), Read(*iterator, 3 * kPage, 50));
}

TEST_F(CachedIteratorTest, WritingPastTheEndRaisesTheLengthAndTheValidLength)
{
    Attach(0);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    // Position 10000 lies in the page at 8192, at offset 1808, so one byte written there makes
    // 1809 bytes of the page valid.
    iterator->put_Pos(10000);
    EXPECT_EQ(1u, iterator->Write("x", 1));
    EXPECT_EQ(10001u, file->get_Length());
    ASSERT_NE(nullptr, aspect->GetCachedPage(8192));
    EXPECT_EQ(1809u, aspect->GetCachedPage(8192)->validLength);

    iterator->Flush();
    // The flush writes one run, from the page's start to its valid length. The skipped pages at 0
    // and 4096 cause no write of their own.
    EXPECT_EQ((std::vector<test::WriteCall>{{8192, 1809}}), file->writes);
    EXPECT_EQ("x", file->Bytes(10000, 1));
}

TEST_F(CachedIteratorTest, WritesAcrossPagesFillTheFirstOnes)
{
    Attach(0);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    const std::string bytes = test::Pattern(kPage + 100);
    iterator->put_Pos(50);
    // The write covers 50 to 4246: it fills page 0 to its end with 4046 bytes and puts the other
    // 150 at the start of the next page.
    EXPECT_EQ(kPage + 100, iterator->Write(bytes.data(), kPage + 100));
    EXPECT_EQ(kPage, aspect->GetCachedPage(0)->validLength);
    EXPECT_EQ(150u, aspect->GetCachedPage(kPage)->validLength);
    // A second iterator reads the bytes before the flush, so they have to come from the shared
    // cache and not from the file.
    EXPECT_EQ(bytes, Read(*Iterator(3), 50, kPage + 100));
    iterator->Flush();
    EXPECT_EQ(bytes, file->Bytes(50, kPage + 100));
}

// The file's length follows every write that ends past it, and only those: inside
// a full page, across into a page loaded full, into a page the file ends on, into a
// page past the end, and into the page of an end that a shrink moved back.
TEST_F(CachedIteratorTest, AWriteLengthensTheFileExactlyWhenItEndsPastTheEnd)
{
    struct Row
    {
        const char* what;
        uint64_t shrinkTo; // 0: no shrink before the write
        uint64_t position;
        uint32_t count;
        uint64_t length;
    };
    const uint64_t end = 2 * kPage + 100;
    // The file ends at 8292. A write of 20 bytes at 8282 ends at 8302 and lengthens it by 10,
    // while the same write at 4086 ends at 4106 and leaves the length alone.
    const Row rows[] = {
        {"inside a full page", 0, 10, 20, end},
        {"across into a full page", 0, kPage - 10, 20, end},
        {"inside the last page", 0, 2 * kPage + 10, 20, end},
        {"past the end on the last page", 0, 2 * kPage + 90, 20, 2 * kPage + 110},
        {"across into a page past the end", 0, 3 * kPage - 10, 20, 3 * kPage + 10},
        {"where the bytes were before a shrink", kPage + 10, kPage + 50, 1, kPage + 51},
        {"on a page a shrink dropped", kPage + 10, 2 * kPage + 5, 1, 2 * kPage + 6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Attach(static_cast<uint32_t>(end));
        const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
        const smart_ptr<I_FileIterator> reader = Iterator(3);
        // Loads the three pages first, so that the write meets pages whose valid length was set
        // before the shrink.
        for (uint64_t page = 0; page < 3; ++page)
            Read(*iterator, page * kPage, 1);
        if (row.shrinkTo != 0)
        {
            iterator->OnChangeFileLength(row.shrinkTo);
            file->put_Length(row.shrinkTo, true);
        }
        const std::string bytes = test::Pattern(row.count, 9);
        iterator->put_Pos(row.position);
        EXPECT_EQ(row.count, iterator->Write(bytes.data(), row.count));
        EXPECT_EQ(row.length, file->get_Length());
        iterator->Flush();
        // The length is checked again because a flush that wrote whole pages, instead of their
        // valid part, would lengthen the file.
        EXPECT_EQ(row.length, file->get_Length());
        EXPECT_EQ(bytes, file->Bytes(row.position, row.count));
        if (row.shrinkTo != 0)
        {
            // Through the cache, and in the file where the page of the new end was written.
            const uint32_t gap = static_cast<uint32_t>(row.position - row.shrinkTo);
            EXPECT_TRUE(std::string(gap, '\0') == Read(*reader, row.shrinkTo, gap)) << "the cut bytes read as zeros";
            // With the new end at 4106, a write at 4146 dirties the same page, and the flush
            // carries the 40 zeros between them to the file. A write at 8197 is on the next page,
            // so the page of the new end need not be written.
            if (row.position / kPage == row.shrinkTo / kPage)
            {
                EXPECT_TRUE(std::string(gap, '\0') == file->Bytes(row.shrinkTo, gap));
            }
        }
        // The file, which holds the aspect, goes before the next row's cache replaces this one.
        file = nullptr;
    }
}

// A write on the page the iterator stays linked to marks it dirty again after each
// flush, and the next flush writes it; a flush with nothing written writes nothing.
TEST_F(CachedIteratorTest, EachWriteOnTheLinkedPageReachesTheNextFlush)
{
    Attach(kPage);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    std::string expected = test::Pattern(kPage);
    for (uint64_t position : {10u, 20u, 4000u})
    {
        SCOPED_TRACE(position);
        iterator->put_Pos(position);
        EXPECT_EQ(2u, iterator->Write("ab", 2));
        expected.replace(position, 2, "ab");
        // The page has to be marked dirty on each pass, although the iterator is already linked to
        // it and does not ask the cache for it again.
        EXPECT_TRUE(cache->IsPageDirty(cache->get_PageNumber(iterator->get_CurrentPage())));
        iterator->Flush();
        EXPECT_EQ(expected, file->Bytes(0, kPage));
        EXPECT_FALSE(cache->IsPageDirty(cache->get_PageNumber(iterator->get_CurrentPage())));
    }
    EXPECT_EQ(3u, file->writes.size());
    EXPECT_EQ(1u, cache->get_Requests()) << "the iterator stayed on its page";
    iterator->Flush();
    EXPECT_EQ(3u, file->writes.size());
}

TEST_F(CachedIteratorTest, ALimitedKindLeavesAtMostOnePageCached)
{
    const std::string bytes = test::Pattern(10 * kPage);
    Attach(10 * kPage);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator(4);
    std::string read;
    char chunk[1000];
    while (read.size() < bytes.size())
    {
        // 40960 bytes take 40 reads of 1000 and a last one of 960. Some reads cross a page
        // boundary, such as the fifth, from 4000 to 5000.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(sizeof chunk, bytes.size() - read.size()));
        iterator->Read(chunk, count);
        read.append(chunk, count);
        // Checked after each read, so a read that crosses into a new page has to have dropped the
        // one before.
        EXPECT_LE(aspect->get_RegisteredPageCount(), 1u);
    }
    EXPECT_EQ(bytes, read);
}

TEST_F(CachedIteratorTest, MovesKeepTheLinkOnlyInsideThePage)
{
    Attach(3 * kPage);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    Read(*iterator, 100, 1);
    PageHeader* page = iterator->get_CurrentPage();
    iterator->put_Pos(kPage - 1);
    EXPECT_EQ(page, iterator->get_CurrentPage());
    // The step from 4095 to 4096 leaves the page. The link and the entry in the page's iterator
    // list go at once, and the next page is linked when it is read.
    iterator->SeekForward(1);
    EXPECT_EQ(nullptr, iterator->get_CurrentPage());
    EXPECT_TRUE(test::IteratorsOn(page).empty());
    EXPECT_EQ(test::Pattern(3 * kPage).substr(kPage, 1), Read(*iterator, kPage, 1));
    EXPECT_EQ(kPage, iterator->get_CurrentPage()->offset);
    iterator->SeekToEnd();
    EXPECT_EQ(nullptr, iterator->get_CurrentPage());
    EXPECT_TRUE(iterator->get_EOF());
}

// A prefetch is a hint: on a cached page, on a page not cached and past the end it
// moves neither the position nor the link, loads no page and leaves the cache's
// order and counters alone.
TEST_F(CachedIteratorTest, PrefetchChangesNothing)
{
    Attach(3 * kPage);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    // Page 2 is read before page 0, so it is cached without being the linked page; a prefetch that
    // touched it could disturb the cache's order.
    Read(*iterator, 2 * kPage + 10, 1);
    Read(*iterator, 100, 1);
    PageHeader* linked = iterator->get_CurrentPage();
    PageHeader* front = cache->get_HistoryHead();
    const uint64_t requests = cache->get_Requests();
    const uint32_t free = cache->get_FreeCount();
    file->failReads = true; // a page loaded now would throw
    // In turn: a cached page, a page not cached, a position past the end, and the linked page
    // itself.
    const uint64_t positions[] = {2 * kPage + 5, kPage + 7, 50 * kPage, 100};
    for (uint32_t first = 0; first < 4; ++first)
    {
        SCOPED_TRACE(first);
        // Passing the rest of the array from each index lets each position be the first of a call
        // once, with counts from 4 down to 1.
        iterator->Prefetch(positions + first, 4 - first);
        EXPECT_EQ(101u, iterator->get_Pos());
        EXPECT_EQ(linked, iterator->get_CurrentPage());
        EXPECT_EQ(front, cache->get_HistoryHead());
        EXPECT_EQ(requests, cache->get_Requests());
        EXPECT_EQ(free, cache->get_FreeCount());
    }
    file->failReads = false;
    EXPECT_EQ(test::Pattern(3 * kPage).substr(kPage + 7, 3), Read(*iterator, kPage + 7, 3));
}

TEST_F(CachedIteratorTest, IteratorsOnAnEvictedPageRelinkAndSeeTheSameBytes)
{
    Attach(4 * kPage, 2);
    const smart_ptr<FileIterator_Cached_Base> first = Iterator();
    const smart_ptr<I_FileIterator> second = first->Clone();
    Read(*first, 10, 1);
    Read(*second, 20, 1);
    PageHeader* page = first->get_CurrentPage();
    EXPECT_EQ(2u, test::IteratorsOn(page).size());
    // Goes to offset 11, behind the byte just read, and leaves the shared page dirty.
    EXPECT_EQ(1u, first->Write("A", 1));

    const smart_ptr<FileIterator_Cached_Base> other = Iterator();
    // The cache holds two pages, so loading pages 2 and 3 pushes out page 0, to which two
    // iterators are still linked.
    Read(*other, 2 * kPage, 1);
    Read(*other, 3 * kPage, 1);
    EXPECT_EQ(nullptr, first->get_CurrentPage());
    EXPECT_EQ(nullptr, aspect->GetCachedPage(0));
    // Page 0 is loaded again from the file, so the A is found only if the eviction wrote the dirty
    // page out.
    EXPECT_EQ("A", Read(*first, 11, 1));
    EXPECT_EQ("A", Read(*second, 11, 1));
    // Both iterators read the byte at 11 and now stand at 12, whichever page links they held
    // before.
    EXPECT_TRUE(first->IsLessOrEqual(*second));
    EXPECT_TRUE(first->IsEqual(*second));
}

// Every iterator on a page leaves it when the cache frees it, whichever place it
// held in the page's list, and one that left before is not touched; the page then
// serves another offset, and writes through the old iterators reach their own bytes.
TEST_F(CachedIteratorTest, EveryIteratorLeavesAFreedPageThatIsThenReused)
{
    Attach(4 * kPage, 2);
    std::vector<smart_ptr<FileIterator_Cached_Base>> onPage;
    for (uint32_t i = 0; i < 4; ++i)
    {
        onPage.push_back(Iterator());
        // The four iterators end at 1, 11, 21 and 31, and the writes further down rely on these
        // positions.
        Read(*onPage.back(), 10 * i, 1);
    }
    PageHeader* page = onPage[0]->get_CurrentPage();
    // Takes the third iterator out of the middle of the page's list. The remaining order is 3, 1,
    // 0, with the latest to join in front.
    Read(*onPage[2], kPage, 1);
    EXPECT_EQ((std::vector<FileIterator_Cached_Base*>{onPage[3].get(), onPage[1].get(), onPage[0].get()}),
              test::IteratorsOn(page));

    const smart_ptr<FileIterator_Cached_Base> other = Iterator();
    Read(*other, 2 * kPage, 1);
    Read(*other, 3 * kPage, 1);
    EXPECT_EQ(nullptr, aspect->GetCachedPage(0));
    for (const smart_ptr<FileIterator_Cached_Base>& iterator : onPage)
        EXPECT_EQ(nullptr, iterator->get_CurrentPage());
    const PageHeader* reused = aspect->GetCachedPage(3 * kPage);
    ASSERT_NE(nullptr, reused);
    // Which of the two new pages gets the freed header is left open, so either one is accepted.
    const bool pageReused = reused == page || aspect->GetCachedPage(2 * kPage) == page;
    EXPECT_TRUE(pageReused) << "the freed header serves another offset";

    // These writes go to offsets 11 and 31 without a new put_Pos. An iterator still holding the
    // old header would put its byte into the page at 8192 or 12288.
    EXPECT_EQ(1u, onPage[1]->Write("B", 1));
    EXPECT_EQ(1u, onPage[3]->Write("D", 1));
    EXPECT_EQ(test::Pattern(4 * kPage).substr(3 * kPage, 3), Read(*Iterator(3), 3 * kPage, 3));
    EXPECT_EQ("B", Read(*onPage[0], 11, 1));
    EXPECT_EQ("D", Read(*onPage[2], 31, 1));
    // The flush goes through an iterator that wrote nothing, so it has to reach pages changed by
    // others.
    other->Flush();
    EXPECT_EQ("B", file->Bytes(11, 1));
    EXPECT_EQ("D", file->Bytes(31, 1));
    EXPECT_EQ(test::Pattern(4 * kPage).substr(2 * kPage), file->Bytes(2 * kPage, 2 * kPage));
}

TEST_F(CachedIteratorTest, ALockedPageSurvivesEvictionAndShortening)
{
    Attach(3 * kPage, 2);
    const smart_ptr<FileIterator_Cached_Base> iterator = Iterator();
    iterator->put_Pos(kPage + 5);
    // The pointer covers the whole page and starts at its beginning, not at the iterator's
    // position: get() shows the byte at 4096, although the position is 4101.
    CachePtr<char> pointer = iterator->Lock(10, true);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(kPage, pointer.get_CurrentPageHeader()->offset);
    EXPECT_EQ(pointer.begin() + kPage, pointer.end());
    EXPECT_EQ(1u, iterator->get_LockCount());

    const smart_ptr<FileIterator_Cached_Base> other = Iterator();
    Read(*other, 0, 1);
    // One of the two pages is locked, so page 2 can be loaded only in place of page 0.
    Read(*other, 2 * kPage, 1);
    EXPECT_EQ(test::Pattern(3 * kPage).substr(kPage, 1), std::string(pointer.get(), 1));

    // The file shrinks under the lock: the page is forgotten, never written, and
    // goes back to the free pages with the unlock.
    pointer.get()[0] = 'Z';
    pointer.SetPagesDirty();
    iterator->OnChangeFileLength(kPage);
    file->put_Length(kPage, true);
    EXPECT_EQ(nullptr, aspect->GetCachedPage(kPage));
    // The shrink frees page 2 at once. The locked page no longer belongs to the file but keeps its
    // memory until Unlock, which raises the count to 2.
    EXPECT_EQ(1u, cache->get_FreeCount());
    iterator->Unlock(pointer);
    EXPECT_EQ(0u, iterator->get_LockCount());
    EXPECT_EQ(2u, cache->get_FreeCount());
    EXPECT_EQ(0u, cache->get_LockedPageCount());
    iterator->Flush();
    // The page was marked dirty, yet the flush writes nothing, because its bytes lie past the new
    // end.
    EXPECT_TRUE(file->writes.empty());
}

TEST_F(CachedIteratorTest, KindsThatCannotServeADirectionDoNothing)
{
    Attach(100);
    char byte = '\x55';
    const smart_ptr<FileIterator_Cached_Base> readOnly = Iterator(3);
    EXPECT_EQ(0u, readOnly->Write("x", 1));
    const smart_ptr<FileIterator_Cached_Base> writeOnly = Iterator(5);
    EXPECT_EQ(0u, writeOnly->Read(&byte, 1));
    EXPECT_EQ('\x55', byte);
    // A read lock on an iterator that cannot read gives an empty pointer, so the result has to be
    // tested before use.
    EXPECT_FALSE(writeOnly->Lock(1, true));
    EXPECT_EQ(0u, writeOnly->get_Pos());
    EXPECT_EQ(100u, file->get_Length());
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());
}

} // namespace
} // namespace qmx
