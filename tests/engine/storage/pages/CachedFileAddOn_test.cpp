/*
 * Exercises the aspect that ties a file to a page cache. Pages taken through the cache get
 * registered with the aspect, which then finds them by offset, walks them in offset order, locks
 * them and drops them when the file closes. Nearly every test starts from a fresh cache, an
 * in-memory file and an aspect in the file's slot 0. The tests check the aspect's own bookkeeping
 * against that of the cache, since freeing or evicting a page must leave both in agreement.
 */
#include "engine/storage/pages/CachedFileAddOn.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/pages/CachePtr.h"
#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

constexpr uint32_t kPage = Cache::kPageSize;

class FileAspectCachedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Room for few pages, so that a test can force evictions; with nothing cached the free
        // count is 8, as the closing test expects.
        cache.reset(new Cache(7 * kPage, kPage, 1));
        file = new test::RecordingFile;
        file->Fill(test::Pattern(4 * kPage));
        // The constructor itself puts the aspect into the file's slot 0, so the raw pointer kept
        // here is only borrowed.
        aspect = new File_Aspect_Cached(file.get(), cache.get());
    }
    // With true the page stays clean; the closing test passes false to get a page that is written
    // back.
    PageHeader* Take(uint64_t offset) { return cache->GetPage(aspect, offset, true); }

    // Members are destroyed in reverse order, so the file reference goes before the cache that its
    // aspect points to.
    std::unique_ptr<Cache> cache;
    smart_ptr<test::RecordingFile> file;
    File_Aspect_Cached* aspect = nullptr;
};

TEST_F(FileAspectCachedTest, IsTheFilesSlotZeroAspect)
{
    EXPECT_EQ(aspect, Get_Aspect_Cached(file.get()).get());
    EXPECT_EQ(nullptr, Get_Aspect_ByteSwapped(file.get()).get());
    EXPECT_EQ(nullptr, Get_Aspect_Cached(nullptr).get());
    EXPECT_EQ(0, aspect->get_ID());
    EXPECT_EQ(static_cast<I_AspectHost*>(file.get()), aspect->get_Host().get());
    EXPECT_EQ(static_cast<I_Aspect*>(aspect), aspect->QueryInterface(IID_I_Aspect));
    EXPECT_EQ(static_cast<I_Aspect*>(aspect), aspect->QueryInterface(IID_I_Unknown));

    // A second aspect for the same file is refused with an error, and the first one must keep the
    // slot.
    EXPECT_EQ(0x98502u, test::ErrorCodeOf([&] { new File_Aspect_Cached(file.get(), cache.get()); }));
    EXPECT_EQ(aspect, Get_Aspect_Cached(file.get()).get());
}

// Another kind of aspect in slot 0: the file takes part in no cache.
class ForeignSlotZeroAspect : public I_Aspect
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Aspect, OffsetOf<I_Aspect>(this)}, {0, 0}};
        return table;
    }
    // The same ID as the cached aspect puts this one in its slot, so a look-up that went by slot
    // alone would take it for a cached aspect.
    uint16_t get_ID() const override { return File_Aspect_Cached::kAspectID; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    int32_t OnMessage(int32_t, void*) override { return 0; }
};

TEST(FileAspectCachedSlot, AnotherAspectInSlotZeroIsNoCachedAspect)
{
    const smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->AddAspect(smart_ptr<I_Aspect>(new ForeignSlotZeroAspect));
    // Without this check the null below could simply mean that the slot was empty.
    ASSERT_TRUE(file->get_Aspect(File_Aspect_Cached::kAspectID));
    EXPECT_EQ(nullptr, Get_Aspect_Cached(file.get()).get());
}

TEST_F(FileAspectCachedTest, FindsPagesByAnyOffsetInside)
{
    PageHeader* page = Take(8192);
    EXPECT_EQ(page, aspect->GetCachedPage(8195));
    EXPECT_EQ(page, aspect->GetCachedPage(8192 + kPage - 1));
    // 8191 is the last byte of the page before, which was never taken.
    EXPECT_EQ(nullptr, aspect->GetCachedPage(8191));
    EXPECT_EQ(page, aspect->get_LastPage());
}

TEST_F(FileAspectCachedTest, FindsEachPageByItsNumberAsTheOrderedIndexHoldsIt)
{
    const uint64_t high = File_Aspect_Cached::kDirectPages * kPage;
    const uint64_t first = File_Aspect_Cached::kFirstPages * kPage;
    const std::vector<uint64_t> probes = {
        0,          kPage,        5 * kPage, first - kPage,    first,           9 * kPage,
        40 * kPage, high - kPage, high,      high + 3 * kPage, high + 4 * kPage};
    // Compares the look-up by page number with the ordered index, which is keyed by page start;
    // the added 17 makes the look-up round down. A page that is not cached must be null on both
    // sides.
    const auto agrees = [&](const char* when)
    {
        for (const uint64_t offset : probes)
        {
            const PageIndex::Node* node = aspect->get_PageIndex().Find(offset);
            EXPECT_EQ(node ? node->value : nullptr, aspect->GetCachedPage(offset + 17)) << when << " " << offset;
        }
    };
    // Past the table's pages, on both sides of its end and of the pages the aspect
    // holds itself, then more pages than the cache holds: the oldest go.
    for (const uint64_t offset :
         std::vector<uint64_t>{high + 3 * kPage, 5 * kPage, high - kPage, first - kPage, 0, first, high})
        Take(offset);
    agrees("taken");
    EXPECT_EQ(7u, aspect->get_RegisteredPageCount());
    for (uint64_t n = 30; n < 36; ++n)
        Take(n * kPage);
    agrees("evicted");
    // This page was taken first, so it is the first to be evicted.
    EXPECT_EQ(nullptr, aspect->GetCachedPage(high + 3 * kPage));
    // Page 32 covers the bytes up to 33 * kPage and stays; pages 33 to 35 start at or past that
    // end and go.
    cache->FreePagesPastLengthOf(aspect, 33 * kPage);
    agrees("trimmed");
    EXPECT_EQ(nullptr, aspect->GetCachedPage(35 * kPage));
    EXPECT_NE(nullptr, aspect->GetCachedPage(32 * kPage));
    file->SendMessageToAll(kAspectMessage_FileClosing, nullptr);
    agrees("closed");
    EXPECT_EQ(nullptr, aspect->GetCachedPage(32 * kPage));
}

TEST_F(FileAspectCachedTest, KeepsTheLastPageAndTheNeighbours)
{
    PageHeader* p0 = Take(0);
    PageHeader* p3 = Take(3 * kPage);
    // Neighbours are the nearest cached pages by offset, so the gap of pages 1 and 2 is skipped.
    EXPECT_EQ(p3, aspect->GetNextCachedPage(p0));
    EXPECT_EQ(p0, aspect->GetPrevCachedPage(p3));
    EXPECT_EQ(nullptr, aspect->GetNextCachedPage(p3));
    EXPECT_EQ(nullptr, aspect->GetNextCachedPage(nullptr));

    PageHeader* p1 = Take(kPage);
    // The last page is the one at the highest offset, not the one taken most recently: page 1 came
    // after page 3.
    EXPECT_EQ(p3, aspect->get_LastPage());
    aspect->UnregisterPage(p3);
    EXPECT_EQ(p1, aspect->get_LastPage());
    aspect->UnregisterPage(p0);
    aspect->UnregisterPage(p1);
    EXPECT_EQ(nullptr, aspect->get_LastPage());
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(0u, aspect->get_NodeCount());
    // Unregistering removed the pages from the aspect only; the cache still holds them, so they
    // are freed here by hand.
    for (PageHeader* page : {p0, p1, p3})
        cache->FreePage(page, false);
}

TEST_F(FileAspectCachedTest, TrimsTheIndexAfterTheCacheFreedThePagesPastAnEnd)
{
    PageHeader* p0 = Take(0);
    Take(kPage);
    Take(2 * kPage);
    cache->FreePagesPastLengthOf(aspect, kPage);
    EXPECT_EQ(p0, aspect->get_LastPage());
    EXPECT_EQ(1u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(1u, aspect->get_PageIndex().Count());
    // The surviving page ends exactly at the new length, so all of its bytes remain valid.
    EXPECT_EQ(kPage, p0->validLength);
}

TEST_F(FileAspectCachedTest, LocksPagesInOffsetOrder)
{
    PageHeader* p0 = Take(0);
    PageHeader* p2 = Take(2 * kPage);
    Take(3 * kPage);
    // The count is of cached pages, not of page numbers: page 1 is absent, so the two locked are
    // pages 0 and 2.
    EXPECT_EQ(2u, aspect->LockPages_(p0, 2, true));
    EXPECT_TRUE(cache->IsPageLocked(cache->get_PageNumber(p0)));
    EXPECT_TRUE(cache->IsPageLocked(cache->get_PageNumber(p2)));
    EXPECT_EQ(2u, cache->get_LockedPageCount());
    // A locked page cannot be freed, and the refusal leaves it registered.
    EXPECT_FALSE(cache->FreePage(p0, false));
    EXPECT_EQ(p0, aspect->GetCachedPage(0));
    // Only pages 2 and 3 remain from here on, so 2 is returned instead of 5. Page 3 counts
    // although it was never locked.
    EXPECT_EQ(2u, aspect->LockPages_(p2, 5, false));
    EXPECT_EQ(1u, aspect->LockPages_(p0, 1, false));
    EXPECT_EQ(0u, cache->get_LockedPageCount());
}

TEST_F(FileAspectCachedTest, TheClosingMessageDropsThePagesWithTheirBytes)
{
    // Closing with no page registered is harmless.
    aspect->OnMessage(kAspectMessage_FileClosing, nullptr);
    EXPECT_EQ(8u, cache->get_FreeCount());

    cache->GetPage(aspect, kPage, false);
    // Any message other than the closing one, here 2, leaves the pages registered.
    file->SendMessageToAll(2, nullptr);
    EXPECT_EQ(1u, aspect->get_RegisteredPageCount());
    file->SendMessageToAll(kAspectMessage_FileClosing, nullptr);
    EXPECT_EQ(0u, aspect->get_RegisteredPageCount());
    EXPECT_EQ(8u, cache->get_FreeCount());
    // The dropped page was written first: one write of a whole page at its own offset.
    EXPECT_EQ((std::vector<test::WriteCall>{{kPage, kPage}}), file->writes);
}

TEST_F(FileAspectCachedTest, CachePointersSpanTheWholePage)
{
    PageHeader* page = Take(kPage);
    const CachePtr<char> pointer(aspect, 100, page);
    // The 100 does not shift the pointer: it starts at the page's first byte and ends kPage
    // further on.
    EXPECT_EQ(cache->get_PageData(page), pointer.get());
    EXPECT_EQ(pointer.begin() + kPage, pointer.end());
    EXPECT_EQ(aspect, pointer.get_FileAspectCached());
    EXPECT_FALSE(pointer.get_IsPageDirty());
    pointer.SetPagesDirty();
    EXPECT_TRUE(pointer.get_IsPageDirty());
    EXPECT_EQ(1u, aspect->get_DirtyPageCount());

    const CachePtr<char> empty;
    // On an empty pointer this does nothing, so the cache's dirty count below is still the 1 from
    // the page above.
    empty.SetPagesDirty();
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.get_IsPageDirty());
    EXPECT_EQ(1u, cache->get_DirtyPageCount());
}

TEST_F(FileAspectCachedTest, PageIteratorListsJoinAndLeaveAnywhere)
{
    PageHeader* page = Take(0);
    PageHeader* other = Take(kPage);
    using Owners = std::vector<FileIterator_Cached_Base*>;
    // Made-up addresses that serve as identities: they are only compared, so no iterator has to
    // exist behind them.
    auto* a = reinterpret_cast<FileIterator_Cached_Base*>(0x10);
    auto* b = reinterpret_cast<FileIterator_Cached_Base*>(0x20);
    auto* c = reinterpret_cast<FileIterator_Cached_Base*>(0x30);
    PageIteratorLink first{a}, second{b}, third{c};
    RemoveIterator(page, &first);
    EXPECT_EQ(Owners{}, test::IteratorsOn(page)) << "no iterator stood on the page yet";
    AddIterator(page, &first);
    AddIterator(page, &second);
    AddIterator(page, &third);
    // Each link is added at the head, so adding a, b, c lists c, b, a.
    EXPECT_EQ((Owners{c, b, a}), test::IteratorsOn(page));
    RemoveIterator(page, &second);
    EXPECT_EQ((Owners{c, a}), test::IteratorsOn(page)) << "from the middle";
    // The link has already left its list. Removing it again, even by way of a page it never stood
    // on, must not disturb the others, and it can still be added elsewhere afterwards.
    RemoveIterator(page, &second);
    RemoveIterator(other, &second);
    EXPECT_EQ((Owners{c, a}), test::IteratorsOn(page)) << "a link on no page changes nothing";
    AddIterator(other, &second);
    EXPECT_EQ((Owners{b}), test::IteratorsOn(other));
    RemoveIterator(page, &third);
    EXPECT_EQ((Owners{a}), test::IteratorsOn(page)) << "from the head";
    // The links live on this test's stack while the pages outlast it until the fixture is torn
    // down, so both lists have to end up empty.
    RemoveIterator(page, &first);
    RemoveIterator(other, &second);
    EXPECT_EQ(nullptr, page->iterators);
    EXPECT_EQ(nullptr, other->iterators);
}

} // namespace
} // namespace qmx
