/*
 * Checks how an index that keeps a list of RecIDs per value lays out, splits, joins, diagnoses and
 * dumps its pages. The tests on the NotUniqueIndex fixture add and delete pairs, then compare
 * RecID counts per page, inventory flags and raw bytes with figures that follow from a 4096-byte
 * page. A value whose list outgrows one page takes a run of big pages, which holds no other value.
 * The damage tests go to a page through DataPage(), upgrade its lock, alter it and copy its bytes
 * before the operation under test, so that the later comparison shows what that operation wrote.
 * The last test closes index and volume first and then reads the stored file in both byte orders.
 */
#include "engine/index/Index_NotUnique.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_NotUnique_Page_ByteSwapper.h"
#include "engine/index/xIndexError.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/NotUniqueIndexKit.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::IdsOf;
using test::LongValue;
using test::Span;
using test::ThrownError;

using NotUniqueIndex = test::NotUniqueIndexFixture;

// The first page of a run carries the whole flag mask and the pages after it kBigPage, while an
// ordinary page shows 0. The same mask is cleared from an inventory entry in the volume test to
// leave the physical page number.
constexpr uint32_t kFirstBig = Index_Page_Inventory::kFlags;
constexpr uint32_t kBig = Index_Page_Inventory::kBigPage;

// A null bound leaves that side of the range open. The constructor takes leftIncluded before left
// but rightIncluded after right, unlike the pairs of arguments here, so keep the reordering when
// changing either.
smart_ptr<const Range> MakeRange(const smart_ptr<const I_Value>& left, bool leftIncluded,
                                 const smart_ptr<const I_Value>& right, bool rightIncluded)
{
    return smart_ptr<const Range>(new Range(leftIncluded, left, right, rightIncluded));
}

// Both sides are open, so a search returns the RecIDs of the whole index by ascending value, and
// by ascending RecID within a value.
smart_ptr<const Range> All()
{
    return MakeRange(nullptr, true, nullptr, true);
}

// The page is a 4-byte header, then 8-byte entries (value, ValueCount) going up, with the RecIDs
// stored from the last four bytes down. With two entries and three RecIDs the entries end at 4 + 2
// * 8 = 20 and the lists start at 4096 - 3 * 4 = 4084. The list of 10 takes 4092 and 4088, that of
// 20 follows at 4084.
TEST_F(NotUniqueIndex, EntriesGoUpwardAndRecIDListsDownwardFromThePageEnd)
{
    Add(10, 3);
    Add(20, 5);
    Add(10, 9);

    const std::string page = StoredPage(FirstDataPage());
    EXPECT_EQ(std::string("\x02\x00\x03\x00", 4), page.substr(0, 4));
    EXPECT_EQ(10u, U32At(page, 4));
    EXPECT_EQ(2u, U32At(page, 8)) << "ValueCount of 10";
    EXPECT_EQ(20u, U32At(page, 12));
    EXPECT_EQ(1u, U32At(page, 16)) << "ValueCount of 20";
    // The gap between entries and lists must be zero, although adding 9 to the list of 10 came
    // after 5 was stored and had to shift it down.
    EXPECT_EQ(std::string(4084 - 20, '\0'), page.substr(20, 4084 - 20));
    EXPECT_EQ(5u, U32At(page, 4084));
    EXPECT_EQ(9u, U32At(page, 4088));
    EXPECT_EQ(3u, U32At(page, 4092));
    EXPECT_EQ(3u, index->get_RecordCount());
    EXPECT_EQ(2u, index->get_DistinctValuesCount());
    EXPECT_EQ((std::vector<uint32_t>{3, 9}), IdsOf(index->FindAsArraySet(LongValue(10), 0xFFFFFFFF)));
}

TEST_F(NotUniqueIndex, AscendingRecIDsOfOneValueMakeARunOfBigPages)
{
    // A page with one entry holds (4096 - 4 - 8) / 4 = 1021 RecIDs, so number 1022 forces the
    // split: 1 to 511 stay, 512 to 1021 move, and 1022 joins the moved ones.
    AddRun(7, 1, 1022);
    // The full single-entry page halves: the smaller half stays, the run begins.
    EXPECT_EQ((std::vector<uint32_t>{511, 511}), PageCounts());
    EXPECT_EQ((std::vector<uint32_t>{kFirstBig, kBig}), Flags());

    // The last page has 511 RecIDs and room for 510 more, 1023 to 1532; 1533 therefore opens the
    // third page. The first page keeps its 511, since ascending RecIDs go to the end of the run.
    AddRun(7, 1023, 1533);
    // The run's last page fills up, then a page is appended to the run.
    EXPECT_EQ((std::vector<uint32_t>{511, kSinglePageRecIDs, 1}), PageCounts());
    EXPECT_EQ((std::vector<uint32_t>{kFirstBig, kBig, kBig}), Flags());
    const std::vector<std::vector<uint32_t>> pages = Pages();
    EXPECT_EQ(Span(1, 511), pages[0]);
    EXPECT_EQ(Span(512, 1532), pages[1]);
    EXPECT_EQ(std::vector<uint32_t>{1533}, pages[2]);

    uint32_t count = 0;
    EXPECT_TRUE(index->ValueExists(LongValue(7), &count));
    EXPECT_EQ(1533u, count);
    EXPECT_EQ(Span(1, 1533), IdsOf(index->FindAsArraySet(LongValue(7), 0xFFFFFFFF)));
    // The second argument caps the result: the first 100 RecIDs come back although the value has
    // 1533.
    EXPECT_EQ(Span(1, 100), IdsOf(index->FindAsArraySet(LongValue(7), 100)));
    EXPECT_EQ(1u, index->get_DistinctValuesCount());
    EXPECT_EQ(1533u, index->get_RecordCount());
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(NotUniqueIndex, RecIDsInTheMiddleOfARunSplitItsPage)
{
    // The even RecIDs build the run first, so that the odd ones then fall between stored
    // neighbours on pages already in the run instead of at its end.
    for (uint32_t r = 2; r <= 4000; r += 2)
        Add(7, r);
    for (uint32_t r = 1; r <= 4000; r += 2)
        Add(7, r);

    EXPECT_EQ(Span(1, 4000), IdsOf(index->FindAsArraySet(LongValue(7), 0xFFFFFFFF)));
    const std::vector<uint32_t> flags = Flags();
    // 4000 RecIDs at up to 1021 a page need at least four pages, whatever way the splits divided
    // them.
    ASSERT_GE(flags.size(), 4u);
    EXPECT_EQ(kFirstBig, flags.front());
    for (size_t i = 1; i < flags.size(); ++i)
        EXPECT_EQ(kBig, flags[i]) << i;
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// A page of a run holds one value, so a neighbour needs a page of its own even where the run's
// last page has room. A full ordinary page with one entry has no byte left for a second: 4 + 8 +
// 1021 * 4 = 4096. It stays ordinary, with flag 0, because its list still fits on one page.
TEST_F(NotUniqueIndex, ValuesBesideARunOrAFullPageTakeNewPages)
{
    const struct
    {
        const char* name;
        uint32_t runLength; // RecIDs of value 50
        int32_t added;
        std::vector<uint32_t> counts;
        std::vector<uint32_t> flags;
    } cases[] = {
        {"after a run", 1022, 60, {511, 511, 1}, {kFirstBig, kBig, 0}},
        {"before a run at the start", 1022, 40, {1, 511, 511}, {0, kFirstBig, kBig}},
        {"after the single entry of a full page", kSinglePageRecIDs, 60, {kSinglePageRecIDs, 1}, {0, 0}},
        {"before the single entry of a full page", kSinglePageRecIDs, 40, {1, kSinglePageRecIDs}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty file and index, since pages left by the previous case
        // would change the counts and flags expected here.
        file = new test::RecordingFile;
        index = new Index_NotUnique(LongValue(0), smart_ptr<I_File>(file.get()), String("nu index"), nullptr);
        index->Create();
        AddRun(50, 1, c.runLength);
        Add(c.added, 5000);

        EXPECT_EQ(c.counts, PageCounts());
        EXPECT_EQ(c.flags, Flags());
        EXPECT_EQ(std::vector<uint32_t>{5000}, IdsOf(index->FindAsArraySet(LongValue(c.added), 10)));
        EXPECT_EQ(Span(1, c.runLength), IdsOf(index->FindAsArraySet(LongValue(50), 0xFFFFFFFF)));
        EXPECT_EQ(2u, index->get_DistinctValuesCount());
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    }
}

// Mirrors the index in a map of sets, whose order by value and then RecID is the order the index
// must return, negative values included.
TEST_F(NotUniqueIndex, RandomAddsAndDeletesKeepEveryListAndThePagesSound)
{
    std::map<int32_t, std::set<uint32_t>> expected;
    uint32_t seed = 12345;
    // A fixed seed and arithmetic that wraps at 32 bits make the same sequence on each run. The
    // callers shift the result right because the low bits of such a generator repeat after short
    // periods.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (uint32_t i = 0; i < 12000; ++i)
    {
        // v lies in -150 to 149. The remainder keeps the sign of v, so even rounds use five values
        // from -200 to 200: -149 gives -2 and thus -200, 149 gives 200. About a third of those
        // 6000 rounds give 0, some 2000 RecIDs, which is more than the 1021 of one page.
        const int32_t v = int32_t((next() >> 16) % 300) - 150;
        // A few values get many RecIDs, so that runs form among ordinary pages.
        const int32_t value = (i % 2 == 0) ? (v % 3) * 100 : v;
        // RecIDs run from 1 to 20000; the + 1 keeps 0 out.
        const uint32_t recID = (next() >> 12) % 20000 + 1;
        // The set filters out repeated pairs, so the index is asked to add a pair once and its
        // record count can be compared with the set sizes.
        if (expected[value].insert(recID).second)
            Add(value, recID);
    }
    ASSERT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    const std::vector<uint32_t> flags = Flags();
    ASSERT_NE(flags.end(), std::find(flags.begin(), flags.end(), kFirstBig)) << "runs among ordinary pages";
    ASSERT_NE(flags.end(), std::find(flags.begin(), flags.end(), 0u));
    uint32_t deletes = 0;
    for (auto& [value, ids] : expected)
    {
        for (auto it = ids.begin(); it != ids.end();)
        {
            // About one pair in four is deleted, spread over all values, so pages shrink at many
            // places instead of emptying from one end.
            if ((next() >> 8) % 4 != 0)
            {
                ++it;
                continue;
            }
            // The pair is deleted before the erase, which invalidates the iterator and returns the
            // next one.
            index->DeletePair(LongValue(value), *it);
            it = ids.erase(it);
            ++deletes;
        }
    }
    ASSERT_GT(deletes, 1000u);

    uint32_t total = 0;
    uint32_t distinct = 0;
    std::vector<uint32_t> inOrder;
    for (const auto& [value, ids] : expected)
    {
        total += static_cast<uint32_t>(ids.size());
        distinct += ids.empty() ? 0 : 1;
        inOrder.insert(inOrder.end(), ids.begin(), ids.end());
        uint32_t count = 0;
        // A value whose RecIDs were all deleted stays in the map with an empty set; the index must
        // then deny that it exists and leave the count at 0.
        ASSERT_EQ(!ids.empty(), index->ValueExists(LongValue(value), &count)) << value;
        ASSERT_EQ(ids.size(), count) << value;
        ASSERT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()),
                  IdsOf(index->FindAsArraySet(LongValue(value), 0xFFFFFFFF)))
            << value;
    }
    EXPECT_EQ(total, index->get_RecordCount());
    EXPECT_EQ(distinct, index->get_DistinctValuesCount());
    EXPECT_EQ(inOrder, IdsOf(index->FindAsArraySet(All(), 0xFFFFFFFF)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// Deletes the pages from the back: first the ordinary page beside the run, then the second page of
// the run, then what is left of it. The distinct count drops when the last RecID of a value goes,
// not when a page does.
TEST_F(NotUniqueIndex, RemovingTheLastRecIDOfAPageDeletesThePage)
{
    AddRun(7, 1, 1022);
    Add(9, 2000);
    ASSERT_EQ((std::vector<uint32_t>{511, 511, 1}), PageCounts());

    index->DeletePair(LongValue(9), 2000);
    EXPECT_EQ((std::vector<uint32_t>{511, 511}), PageCounts());
    EXPECT_EQ(1u, index->get_DistinctValuesCount());

    // The run's pages empty one by one; the run of two that loses a page leaves an
    // ordinary page.
    for (uint32_t r = 512; r <= 1022; ++r)
        index->DeletePair(LongValue(7), r);
    EXPECT_EQ((std::vector<uint32_t>{511}), PageCounts());
    EXPECT_EQ((std::vector<uint32_t>{0}), Flags());
    for (uint32_t r = 1; r <= 511; ++r)
        index->DeletePair(LongValue(7), r);
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_EQ(0u, index->get_DistinctValuesCount());
    // The count pointer is optional, so null asks for existence alone.
    EXPECT_FALSE(index->ValueExists(LongValue(7), nullptr));
}

// A value with one RecID takes 8 + 4 = 12 bytes, so a page holds at most 4092 / 12 = 341 of them
// and 1500 values need at least five pages. RecID and value are equal here, so the list of RecIDs
// also shows the order of the values after the joins.
TEST_F(NotUniqueIndex, JoinsMoveANearlyEmptyPageIntoItsPredecessor)
{
    for (int32_t v = 1; v <= 1500; ++v)
        Add(v, uint32_t(v));
    const size_t pages = PageCounts().size();
    ASSERT_GE(pages, 3u);
    for (int32_t v = 600; v <= 1400; ++v)
        index->DeletePair(LongValue(v), uint32_t(v));
    EXPECT_LT(PageCounts().size(), pages);
    std::vector<uint32_t> left = Span(1, 599);
    for (uint32_t v = 1401; v <= 1500; ++v)
        left.push_back(v);
    EXPECT_EQ(left, IdsOf(index->FindAsArraySet(All(), 0xFFFFFFFF)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// A removal that finds no such pair must raise an error and write nothing. The code tells the
// cases apart: a value that is present without the RecID gives kErrIndexPageCorrupted, an absent
// value kErrIndexCorrupted. The error carries the index name except on a big page, where the
// parameter is empty.
TEST_F(NotUniqueIndex, AFailedRemovalRaisesItsErrorAndChangesNothing)
{
    AddRun(7, 1, 1022); // pages 2 and 3: a run
    Add(9, 2000);       // page 4
    Add(9, 2002);
    const struct
    {
        const char* name;
        int32_t value;
        uint32_t recID;
        uint32_t logical; // the page that must stay as it was
        uint32_t code;
        std::string param;
    } cases[] = {
        {"absent RecID on an ordinary page", 9, 2001, 4, kErrIndexPageCorrupted, "nu index"},
        {"absent RecID on a big page", 7, 5000, 3, kErrIndexPageCorrupted, ""},
        {"absent value", 8, 1, 4, kErrIndexCorrupted, "nu index"},
        {"absent value after all", 10, 1, 4, kErrIndexCorrupted, "nu index"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string before = PageBytes(c.logical);
        const ThrownError error = ErrorOf([&] { index->DeletePair(LongValue(c.value), c.recID); });
        EXPECT_EQ(c.code, error.code);
        EXPECT_EQ(c.param, error.param);
        EXPECT_EQ(before, PageBytes(c.logical));
    }
    // 1022 RecIDs of 7 and two of 9 are still counted after four failed removals.
    EXPECT_EQ(1024u, index->get_RecordCount());
    EXPECT_EQ((std::vector<uint32_t>{511, 511, 2}), PageCounts());
}

// Adding a stored pair again is silently ignored, both in a run, where 700 lies on page 3 among
// 512 to 1022, and on an ordinary page. The record count must not move either, as it would no
// longer match the lists.
TEST_F(NotUniqueIndex, AStoredPairIsNeverStoredTwice)
{
    AddRun(7, 1, 1022);
    Add(9, 2000);
    Add(9, 2004);
    const std::string run = PageBytes(3);
    const std::string ordinary = PageBytes(4);

    Add(7, 700);
    Add(9, 2004);
    EXPECT_EQ(run, PageBytes(3));
    EXPECT_EQ(ordinary, PageBytes(4));
    EXPECT_EQ(1024u, index->get_RecordCount());
    EXPECT_EQ(Span(1, 1022), IdsOf(index->FindAsArraySet(LongValue(7), 0xFFFFFFFF)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(NotUniqueIndex, AnAdditionOnACorruptedListLeavesThePageAsItWas)
{
    Add(10, 1);
    Add(20, 2);
    Add(20, 3);
    // ValueCount of 10 raised to 3: the list of 20 would start beyond the RecIDs.
    ASSERT_TRUE(DataPage().GoToLogicalPage(FirstDataPage()));
    DataPage().UpgradeLockToWrite();
    // The page counts three RecIDs. With 3 claimed by the value 10, the two of 20 would be numbers
    // four and five, beyond what the header counts.
    DataPage().put_ValueCount(DataPage().get_Pair(0), 3);
    const std::string before = PageBytes(FirstDataPage());

    const ThrownError error = ErrorOf([&] { Add(30, 4); });
    EXPECT_EQ(uint32_t(kErrIndexPageCorrupted), error.code);
    EXPECT_EQ("nu index", error.param);
    EXPECT_EQ(before, PageBytes(FirstDataPage()));
}

// Header counts that do not fit the page stop an addition before the page is
// searched as an empty one and written.
TEST_F(NotUniqueIndex, AnAdditionOnAPageWithUnsoundCountsChangesNothing)
{
    Add(10, 1);
    Add(20, 2);
    Add(20, 3);
    const std::string healthy = PageBytes(FirstDataPage());
    // A stored value has at least one RecID, so three values with two RecIDs cannot be. In the
    // second case 1020 RecIDs start at 4096 - 4080 = 16, while two entries end at 20, so the lists
    // would cover the ValueCount of 20.
    const struct
    {
        const char* name;
        uint16_t values;
        uint32_t recIDs;
    } cases[] = {
        {"more values than RecIDs", 3, 2},
        {"RecIDs that reach into the entries", 2, 1020},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DataPage().GoToLogicalPage(FirstDataPage()));
        DataPage().UpgradeLockToWrite();
        // Restores the sound page first, so that a case does not inherit the damage of the one
        // before it.
        std::memcpy(DataPage().get_Data(), healthy.data(), kP);
        DataPage().put_ValuesCount(c.values);
        DataPage().put_RecIDsCount(c.recIDs);
        const std::string before = PageBytes(FirstDataPage());

        const ThrownError error = ErrorOf([&] { Add(30, 4); });
        EXPECT_EQ(uint32_t(kErrIndexPageCorrupted), error.code);
        EXPECT_EQ("nu index", error.param);
        EXPECT_EQ(before, PageBytes(FirstDataPage()));
    }
}

// The split cuts the page by its entries' ValueCounts; counts that do not add up to
// the page's RecIDs stop the addition before any page is made or written.
TEST_F(NotUniqueIndex, ASplitOfAPageWhoseListsDoNotFitItChangesNothing)
{
    // 341 entries of 8 bytes with one RecID each fill the page to its last byte.
    for (uint32_t v = 1; v <= 341; ++v)
        Add(int32_t(2 * v), v);
    ASSERT_EQ(0u, DataPage().get_EmptySpace());
    const std::string healthy = PageBytes(FirstDataPage());
    const struct
    {
        const char* name;
        uint32_t firstCount;
        uint32_t secondCount;
    } cases[] = {
        {"a ValueCount beyond the page's RecIDs", 0x10000, 1},
        // 0xFFFFFFFF + 2 wraps to 1 + 1 in 32 bits.
        {"ValueCounts that wrap to the page's RecIDs", 0xFFFFFFFF, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DataPage().GoToLogicalPage(FirstDataPage()));
        DataPage().UpgradeLockToWrite();
        std::memcpy(DataPage().get_Data(), healthy.data(), kP);
        DataPage().put_ValueCount(DataPage().get_Pair(0), c.firstCount);
        DataPage().put_ValueCount(DataPage().get_Pair(1), c.secondCount);
        const std::string before = PageBytes(FirstDataPage());
        // The page count is taken as well as the bytes, because a split that fails late could
        // leave the old page intact and still have made a new one.
        const uint32_t pages = index->get_LogicalPageCount();

        // The stored values are even, so 3 needs a new entry between 2 and 4, and the full page
        // has to split to take it.
        const ThrownError error = ErrorOf([&] { Add(3, 1000); });
        EXPECT_EQ(uint32_t(kErrIndexPageCorrupted), error.code);
        EXPECT_EQ("nu index", error.param);
        EXPECT_EQ(pages, index->get_LogicalPageCount());
        EXPECT_EQ(before, PageBytes(FirstDataPage()));
    }
}

// The RecIDs come back in the order of their values, not sorted as a whole: [10, 20] gives 3, 9,
// 5. The value 30 has 1101 RecIDs, more than one page holds, so the ranges also start at, end at,
// enclose and skip a run. Bounds such as 25, 35 and 50 are not stored and stand for a place
// between or after the values.
TEST_F(NotUniqueIndex, RangesLoadTheirListsAndBoundsOutsideTheValuesLoadNothing)
{
    Add(10, 3);
    Add(10, 9);
    Add(20, 5);
    AddRun(30, 100, 1200);
    Add(40, 7);
    const struct
    {
        const char* name;
        smart_ptr<const Range> range;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"[10, 20]", MakeRange(LongValue(10), true, LongValue(20), true), {3, 9, 5}},
        {"(10, 30)", MakeRange(LongValue(10), false, LongValue(30), false), {5}},
        {"[20, 30]", MakeRange(LongValue(20), true, LongValue(30), true), [] {
             std::vector<uint32_t> ids{5};
             for (uint32_t r = 100; r <= 1200; ++r)
                 ids.push_back(r);
             return ids;
         }()},
        {"(30, 50]", MakeRange(LongValue(30), false, LongValue(50), true), {7}},
        {"[25, 35]", MakeRange(LongValue(25), true, LongValue(35), true), Span(100, 1200)},
        {"left above every value", MakeRange(LongValue(41), true, nullptr, true), {}},
        {"right below every value", MakeRange(nullptr, true, LongValue(9), true), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ids, IdsOf(index->FindAsArraySet(c.range, 0xFFFFFFFF)));
    }

    // The same two edges at the level of bookmarks: a left bound of 41 lies above the highest
    // value, 40, and gives a bookmark after the last entry.
    TIndexSearchContext search;
    const smart_ptr<BookMark> left = DataPage().SetLeftBookMark(LongValue(41), true, search);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->get_IsAfterLast());
    TIndexSearchContext below;
    // The estimate works on both bookmarks, so the left one is set by hand to the start. A right
    // bound of 9 lies below the lowest value, 10, which leaves nothing between them.
    below.left = new BookMark(BookMark::kBeforeFirst);
    below.right = DataPage().SetRightBookMark(LongValue(9), true, below);
    DataPage().EstimateNumberOfRecords(below);
    EXPECT_EQ(0u, below.estimate);
    // With no hit the bit set search returns a null pointer, not an empty set, so callers have to
    // test it.
    EXPECT_FALSE(index->FindAsBitSet(MakeRange(nullptr, true, LongValue(9), true), 2000));
}

// A bulk build fills the pages of a run in turn instead of halving: 1022 RecIDs become 1021 and 1,
// where single adds leave 511 and 511. One RecID fewer still fits on an ordinary page. The
// neighbours 5 and 9 get pages of their own in both cases, even beside the run's last page with
// its single RecID.
TEST_F(NotUniqueIndex, BulkBuildKeepsAValueThatFitsOnOnePageAndRunsTheNextSize)
{
    for (uint32_t n : {kSinglePageRecIDs, kSinglePageRecIDs + 1})
    {
        SCOPED_TRACE(n);
        file = new test::RecordingFile;
        index = new Index_NotUnique(LongValue(0), smart_ptr<I_File>(file.get()), String("nu index"), nullptr);
        index->Create();
        index->LoadMapSet(*MakeMap({{5, {1, 2}}, {7, Span(10, 10 + n - 1)}, {9, {4}}}));

        if (n == kSinglePageRecIDs)
        {
            EXPECT_EQ((std::vector<uint32_t>{2, n, 1}), PageCounts());
            EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), Flags());
        }
        else
        {
            EXPECT_EQ((std::vector<uint32_t>{2, kSinglePageRecIDs, 1, 1}), PageCounts());
            EXPECT_EQ((std::vector<uint32_t>{0, kFirstBig, kBig, 0}), Flags());
        }
        uint32_t count = 0;
        EXPECT_TRUE(index->ValueExists(LongValue(7), &count));
        EXPECT_EQ(n, count);
        EXPECT_EQ(Span(10, 10 + n - 1), IdsOf(index->FindAsArraySet(LongValue(7), 0xFFFFFFFF)));
        EXPECT_EQ(std::vector<uint32_t>{4}, IdsOf(index->FindAsArraySet(LongValue(9), 10)));
        EXPECT_EQ(3u, index->get_DistinctValuesCount());
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    }
}

// Each case overwrites a few bytes of a sound page and looks for the text the diagnosis gives. One
// fault can fail several checks, whose messages then follow each other in the order of the checks.
TEST_F(NotUniqueIndex, DiagnosisNamesTheFailedChecksInItsOrder)
{
    Add(10, 3);
    Add(10, 9);
    Add(20, 5);
    // The offsets follow from the layout: RecIDsCount at 2, the ValueCount of 10 at 8, the value
    // 20 at 12, the second RecID of 10 at 4088. A count of 1 at offset 8 makes the counters add up
    // to 2 for three RecIDs; 2 at 4088 turns the list 3, 9 into 3, 2. 0x0FFF RecIDs would need
    // 16380 bytes.
    const struct
    {
        const char* name;
        uint32_t offset;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"healthy", 0, "", "OK."},
        {"counters that miss a RecID", 8, test::U32Bytes(1), "At least one value counter is wrong. "},
        {"values out of order", 12, test::U32Bytes(5), "Values have wrong order. "},
        {"RecIDs out of order", 4088, test::U32Bytes(2), "RecID in list have wrong order. "},
        {"more values than RecIDs", 2, std::string("\x01\x00", 2),
         "Corrupted Header (Values count < RecID count). At least one value counter is wrong. "},
        {"RecIDs count above the page", 2, std::string("\xFF\x0F", 2), "Corrupted Header (RecIDs Count). "},
    };
    const std::string healthy = PageBytes(FirstDataPage());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DataPage().GoToLogicalPage(FirstDataPage()));
        DataPage().UpgradeLockToWrite();
        std::memcpy(DataPage().get_Data(), healthy.data(), healthy.size());
        std::memcpy(DataPage().get_Data() + c.offset, c.bytes.data(), c.bytes.size());
        // The bytes were changed behind the page object's back, so it has to set itself up from
        // them again before the diagnosis reads through it.
        DataPage().SetPointersTo(DataPage().get_Data(), true);
        bool result = false;
        const std::string report = DiagnoseReport(&result);
        EXPECT_EQ(c.bytes.empty(), result);
        EXPECT_NE(std::string::npos, report.find(c.message)) << report;
        if (c.bytes.empty())
        {
            EXPECT_EQ(std::string::npos, report.find("Corrupted")) << report;
        }
    }
}

// Twelve RecIDs show both line forms: a full line of ten ends without a comma, while a shorter
// last line keeps the comma after its last RecID.
TEST_F(NotUniqueIndex, DumpListsEveryEntryWithItsRecIDsInLinesOfTen)
{
    AddRun(10, 1, 12);
    Add(20, 5);
    String text;
    index->DumpTo(smart_ptr<I_OStream>(new String_Stream(&text)));
    const std::string dump = test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
    EXPECT_NE(std::string::npos, dump.find("Header { ValuesCount = 2; RecIDsCount = 13; IsBig = NO }\n\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("1:\tValueCount = 12\t Value = 10\n"
                                           "\t{ 1,2,3,4,5,6,7,8,9,10 } \n"
                                           "\t{ 11,12, } \n\n"
                                           "2:\tValueCount = 1\t Value = 20\n"
                                           "\t{ 5, } \n\n"))
        << dump;
}

// The page code is shared with unique indexes, which differ in what get_IsUnique returns. The
// second RecID for 10 would fit on the page, so the refusal comes from the flag alone and must
// come before a write.
TEST_F(NotUniqueIndex, UniqueFlagRefusesAPresentValueBeforeTouchingThePage)
{
    class UniqueNotUnique : public Index_NotUnique
    {
    public:
        using Index_NotUnique::Index_NotUnique;
        bool get_IsUnique() const override { return true; }
    };
    index = new UniqueNotUnique(LongValue(0), smart_ptr<I_File>(new test::RecordingFile), String("u"), nullptr);
    index->Create();
    Add(10, 1);
    const std::string before = PageBytes(FirstDataPage());
    EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), ErrorOf([&] { Add(10, 2); }).code);
    EXPECT_EQ(before, PageBytes(FirstDataPage()));
    EXPECT_EQ(1u, index->get_RecordCount());
}

using NotUniqueIndexInVolume = test::VolumeFixture;

// Writes the same pairs to a volume of either byte order, reads them back through a reopened
// index, and then checks the stored bytes. The bytes within each test value and RecID differ, so a
// number stored in the wrong order cannot pass by chance.
TEST_F(NotUniqueIndexInVolume, CountersAndRecIDsAreInTheVolumeOrderAndValueFormsAsWritten)
{
    const uint64_t name = test::EmbName(4, 9);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        smart_ptr<I_Index> index = CreateIndex_NotUnique(LongValue(0), file, String("swapped"), nullptr);
        index->Create();
        // The index has a byte swapper on the big-endian volume and none on the little-endian one;
        // the cast is needed because the factory returns the interface.
        EXPECT_EQ(bigEndian, bool(static_cast<Index_NotUnique*>(index.get())->get_PageByteSwapper()));
        index->AddPair(LongValue(0x01020304), 0x0A0B0C0D);
        index->AddPair(LongValue(0x01020304), 0x0A0B0C0E);
        index->AddPair(LongValue(0x05060708), 0x0A0B0C0F);
        for (uint32_t r = 1; r <= 1100; ++r) // a run of big pages
            index->AddPair(LongValue(0x7F000000), r);
        index->Close();

        index = CreateIndex_NotUnique(LongValue(0), file, String("swapped"), nullptr);
        index->Open();
        EXPECT_EQ((std::vector<uint32_t>{0x0A0B0C0D, 0x0A0B0C0E}),
                  IdsOf(index->FindAsArraySet(LongValue(0x01020304), 10)));
        EXPECT_EQ(Span(1, 1100), IdsOf(index->FindAsArraySet(LongValue(0x7F000000), 0xFFFFFFFF)));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Close();
        // Index and file are let go before the volume closes, and the volume is closed before it
        // is opened again, so the bytes read below come from what was stored and not from pages in
        // memory.
        index = nullptr;
        file = nullptr;
        volume->Close();

        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        // Inventory entry 2 names the physical page of the first data page.
        const uint32_t physical = Ordered(stored, 4096 + 4, 4, bigEndian) & ~Index_Page_Inventory::kFlags;
        // The inventory lies at byte 4096, which the formula below gives for physical page 1, so a
        // data page must have a higher number.
        ASSERT_GT(physical, 1u);
        // Physical pages count from 1 and the first follows 4096 leading bytes, so physical page 3
        // starts at 4096 + 2 * 4096 = 12288.
        const uint64_t page = 4096 + uint64_t(physical - 1) * 4096;
        // The page split when the run's value filled it: the first two values stayed.
        EXPECT_EQ(2u, Ordered(stored, page, 2, bigEndian)) << "ValuesCount";
        // Two RecIDs of 0x01020304 and one of 0x05060708; those of 0x7F000000, the highest value,
        // lie on the pages after this one.
        EXPECT_EQ(3u, Ordered(stored, page + 2, 2, bigEndian)) << "RecIDsCount";
        // The value form is what CopyToIndex writes with the index's swap flag.
        std::string form(4, '\0');
        LongValue(0x01020304)->CopyToIndex(&form[0], bigEndian);
        EXPECT_EQ(form, stored.substr(static_cast<size_t>(page + 4), 4));
        EXPECT_EQ(2u, Ordered(stored, page + 8, 4, bigEndian)) << "ValueCount";
        // The lists keep their downward order in both byte orders; swapping reverses the bytes
        // within a RecID, not the places of the RecIDs.
        EXPECT_EQ(0x0A0B0C0Du, Ordered(stored, page + 4092, 4, bigEndian));
        EXPECT_EQ(0x0A0B0C0Eu, Ordered(stored, page + 4088, 4, bigEndian));
        EXPECT_EQ(0x0A0B0C0Fu, Ordered(stored, page + 4084, 4, bigEndian));
        volume->Close();
    }
}

} // namespace
} // namespace qmx
