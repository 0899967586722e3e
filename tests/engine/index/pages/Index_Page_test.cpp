/*
 * Tests how an index spreads its pairs over data pages and finds them again. Each test builds
 * pages of known content through the fixture, changes the index by adding or deleting pairs, and
 * then checks the entry count of each page, the order of the record ids or the stored bytes.
 * Further tests cover the search for a value's page, the move counter that iterators depend on,
 * the dump, and the bookmarks.
 */
#include "engine/index/pages/Index_Page_imp.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/Range.h"
#include "engine/index/iterators/BookMark.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "tests/engine/index/IndexTestKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Span;
using test::UShort;

class IndexPages : public test::IndexFixture
{
protected:
    // Every RecID in value order.
    std::vector<uint32_t> All()
    {
        // Null bounds leave the range open at both ends. An array set can keep the ids in value
        // order, which a bit set could not.
        return IdsOf(
            index->FindAsArraySet(smart_ptr<const Range>(new Range(true, nullptr, nullptr, true)), 0xFFFFFFFF));
    }
};

TEST_F(IndexPages, AFullPageSplitsOrAppends)
{
    struct Row
    {
        const char* what;
        uint16_t added;
        std::vector<uint32_t> pages;
    };
    // The full page holds the even values 2 to 2046. The odd value 1001 falls between two of them,
    // so the 1024 pairs are shared out as 512 and 512; 5000 lies behind them all, so the full page
    // stays untouched.
    const Row rows[] = {
        {"a value inside the full page halves it", 1001, {512, 512}},
        {"a value after the last one starts a new page", 5000, {1023, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        file = new test::RecordingFile;
        index = new test::TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Create();
        for (uint16_t v = 1; v <= 1023; ++v)
            index->AddPair(UShort(2 * v), v);
        ASSERT_EQ(std::vector<uint32_t>({1023}), PageCounts());
        index->AddPair(UShort(row.added), 2000);
        EXPECT_EQ(row.pages, PageCounts());
        for (uint16_t v = 1; v <= 1023; ++v)
            EXPECT_EQ(std::vector<uint32_t>({v}), IdsOf(index->FindAsBitSet(UShort(2 * v), 2000))) << v;
        EXPECT_EQ(std::vector<uint32_t>({2000}), IdsOf(index->FindAsBitSet(UShort(row.added), 2000)));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        EXPECT_EQ(1024u, index->get_RecordCount());
    }
}

TEST_F(IndexPages, DeletingTheOnlyPairOfAPageDeletesThePage)
{
    BuildPages({Values(1, 100), {150}, Values(201, 300)});
    const uint64_t length = file->get_Length();
    index->DeletePair(UShort(150), 150);
    EXPECT_EQ(std::vector<uint32_t>({100, 100}), PageCounts());
    // The catalogue page counts as a logical page, so two data pages make three. The file shrinks
    // by the one page of 4096 bytes.
    EXPECT_EQ(3u, index->get_LogicalPageCount());
    EXPECT_EQ(length - 4096, file->get_Length());
    std::vector<uint32_t> expected = Span(1, 100);
    for (uint32_t id : Span(201, 300))
        expected.push_back(id);
    EXPECT_EQ(expected, All());

    for (uint16_t v = 1; v <= 100; ++v)
        index->DeletePair(UShort(v), v);
    for (uint16_t v = 201; v <= 300; ++v)
        index->DeletePair(UShort(v), v);
    // With its last pair gone the index has no data page at all, and the next add has to make one
    // again.
    EXPECT_EQ(0u, index->get_DataPageCount());
    index->AddPair(UShort(7), 7);
    EXPECT_EQ(std::vector<uint32_t>({1}), PageCounts());
}

TEST_F(IndexPages, ANearlyEmptyPageJoinsARoomyPredecessor)
{
    struct Row
    {
        const char* what;
        uint16_t before; // entries of the predecessor
        uint16_t page;   // entries of the page before the delete
        bool joins;
    };
    // An entry takes 4 bytes and the page itself 4 more. After the delete, 203 entries use 816 of
    // 4096 bytes (19.9 %) and may move, while 204 use 820 (just over 20 %) and stay. The
    // predecessor must have 40 % free: 613 entries leave 4096 - 4 - 2452 = 1640 bytes, which is
    // enough, and 614 leave 1636, which is not.
    const Row rows[] = {
        {"203 entries (19.9 %) into 2092 free bytes", 500, 204, true},
        {"204 entries (20 %) stay", 500, 205, false},
        {"into 1636 free bytes (below 40 %)", 614, 204, false},
        {"into 1640 free bytes (40 %)", 613, 204, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        file = new test::RecordingFile;
        index = new test::TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Create();
        BuildPages({Values(1, row.before), Values(1001, 1000 + row.page)});
        index->DeletePair(UShort(1001), 1001);
        const uint32_t left = row.page - 1u;
        EXPECT_EQ(row.joins ? std::vector<uint32_t>({row.before + left}) : std::vector<uint32_t>({row.before, left}),
                  PageCounts());
        // Value 1001 is gone, so the second span starts at 1002. The order must be the same
        // whether or not the pages were joined.
        std::vector<uint32_t> expected = Span(1, row.before);
        for (uint32_t id : Span(1002, 1000 + row.page))
            expected.push_back(id);
        EXPECT_EQ(expected, All());
    }
}

TEST_F(IndexPages, TheFirstDataPageNeverJoinsTheCatalogue)
{
    // The delete leaves 203 entries, few enough for a join, and the page before is the empty
    // catalogue with plenty of room. Only its being the catalogue rules it out.
    BuildPages({Values(1, 204)});
    index->DeletePair(UShort(1), 1);
    EXPECT_EQ(std::vector<uint32_t>({203}), PageCounts());
    EXPECT_EQ(std::string(4096, '\0'), Stored(2 * 4096, 4096)) << "the catalogue page stays empty";
}

TEST_F(IndexPages, FindPageLandsOnThePageOfTheValue)
{
    BuildPages({Values(1, 100), Values(101, 200), Values(201, 300)});
    struct Row
    {
        uint16_t value;
        uint32_t page;
    };
    // Values outside the stored ones still get a page: 0 goes to the first data page and 301 to
    // the last. The pairs 100 and 101 test the border between two pages.
    const Row rows[] = {{150, 3}, {0, 2}, {301, 4}, {100, 2}, {101, 3}, {250, 4}};
    // From an unpositioned page object and from each data page: the page it is on is
    // tried first, the binary search decides the rest.
    for (uint32_t start : {0u, 2u, 3u, 4u})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message() << "from page " << start << ", value " << row.value);
            if (start == 0)
                index->DataPage().MakeUndefined();
            else
                ASSERT_TRUE(index->DataPage().GoToLogicalPage(start));
            TIndexContext context(UShort(row.value), 0);
            ASSERT_TRUE(index->FindPage(context));
            EXPECT_EQ(row.page, index->DataPage().get_LogicalIndex());
            EXPECT_FALSE(context.newEmptyPage);
        }
    }
}

TEST_F(IndexPages, FindPageMakesTheFirstDataPageOnlyForAnAdd)
{
    TIndexContext search(UShort(5), 0);
    EXPECT_FALSE(index->FindPage(search));
    EXPECT_EQ(0u, index->get_DataPageCount());

    // With create set, the search makes the missing page and reports it through newEmptyPage. It
    // is logical page 2, because the catalogue is logical page 1.
    TIndexContext add(UShort(5), 1);
    add.create = true;
    ASSERT_TRUE(index->FindPage(add));
    EXPECT_TRUE(add.newEmptyPage);
    EXPECT_EQ(1u, index->get_DataPageCount());
    EXPECT_EQ(2u, index->DataPage().get_LogicalIndex());
}

TEST_F(IndexPages, EveryMoveOfThePageObjectIsCounted)
{
    BuildPages({Values(1, 100), Values(101, 200), Values(201, 300)});
    Index_Page_imp& page = index->DataPage();
    const smart_ptr<I_IndexIterator> iterator = index->MakeNewIndexIterator();
    ASSERT_EQ(1u, iterator->FirstPair());
    ASSERT_EQ(2u, iterator->NextPair(nullptr));

    // The order matters: the delete removes the pair that the add before it put in, so the
    // iterator finds the original pairs at the end.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"a search on another page", [&] { index->ValueExists(UShort(250), nullptr); }},
        {"an add on the same page", [&] { index->AddPair(UShort(1000), 1000); }},
        {"a delete", [&] { index->DeletePair(UShort(1000), 1000); }},
        {"a flush, which unlocks the page", [&] { index->Flush(); }},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.first);
        // Going back to page 2 gives each move the same start. The counter is read after this
        // step, since the step itself may change it.
        ASSERT_TRUE(page.GoToLogicalPage(2));
        const uint32_t before = page.get_MoveCount();
        move.second();
        EXPECT_NE(before, page.get_MoveCount());
    }
    // The iterator notices that the page object moved and attaches again.
    index->ValueExists(UShort(250), nullptr);
    EXPECT_EQ(3u, iterator->NextPair(nullptr));
    EXPECT_EQ(2u, iterator->PrevPair(nullptr));
}

TEST_F(IndexPages, DumpWritesEachDataPageAndCompactChangesNothing)
{
    BuildPages({Values(1, 10), Values(11, 20)});
    index->DumpTo(Report());
    const std::string dashes = std::string(79, '-') + "\n";
    EXPECT_EQ(dashes + "LogicalIndex  = 2\nPhysicalIndex = 3\n\n" + dashes + "LogicalIndex  = 3\nPhysicalIndex = 4\n\n",
              ReportText());

    // The five pages compared are physical 0 to 4, which take in the inventory, the catalogue and
    // both data pages.
    const std::string before = Stored(0, 5 * 4096);
    index->Compact();
    EXPECT_EQ(before, Stored(0, 5 * 4096));
    EXPECT_EQ(3u, index->DataPage().get_LogicalIndex());
}

TEST(BookMarks, EachKindHasItsPageAndPosition)
{
    struct Row
    {
        smart_ptr<BookMark> mark;
        BookMark::EType type;
        uint32_t page;
        uint16_t position;
    };
    // The two marks without a real position take the lowest and the highest values of the page and
    // position types.
    const Row rows[] = {
        {smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst)), BookMark::kBeforeFirst, 0, 0},
        {smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast)), BookMark::kAfterLast, 0xFFFFFFFF, 0xFFFF},
        {smart_ptr<BookMark>(new BookMark(7, 12)), BookMark::kAtPosition, 7, 12},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.type, row.mark->get_Type());
        EXPECT_EQ(row.page, row.mark->get_Page());
        EXPECT_EQ(row.position, row.mark->get_Position());
        EXPECT_EQ(row.mark.get(), row.mark->QueryInterface(IID_I_Unknown));
    }
}

} // namespace
} // namespace qmx
