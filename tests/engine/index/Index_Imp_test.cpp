/*
 * Tests an index that maps values to RecIDs and keeps them in pages of a file, first over the
 * fixture's own file and then over files embedded in a volume. The typical path is to add or
 * delete pairs, call Reopen so that the counts must come from the stored header, and then compare
 * search results turned into lists by IdsOf. Header tests read raw bytes with Stored or plant
 * damaged ones, and a fake sort map logs the calls the index makes to it. Several suite names are
 * aliases of one fixture, whose members index and file carry the state within a test. A search
 * that finds nothing returns a null pointer, which IdsOf turns into an empty list.
 */
#include "engine/index/Index_Imp.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/Range.h"
#include "base/sets/RangeLists.h"
#include "base/values/ValueFactory.h"
#include "engine/index/IndexStatistics.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/sorting/MapSet.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Span;
using test::U32Bytes;
using test::UShort;

using IndexHeader = test::IndexFixture;

TEST_F(IndexHeader, ANewFileIsTheHeaderTheInventoryAndTheCatalogue)
{
    // The header starts with three 32-bit numbers: 4096, the inventory page count at offset 4 and
    // the catalogue page count at offset 8. Record and distinct-value counts follow at 12 and 16,
    // and 12 reserved bytes at 20. Header, inventory and catalogue take 4096 bytes each, which
    // gives the length 12288.
    EXPECT_EQ(U32Bytes(4096) + U32Bytes(1) + U32Bytes(1), Stored(0, 12));
    EXPECT_EQ(std::string(20, '\0'), Stored(12, 20));
    EXPECT_EQ(uint64_t(12288), file->get_Length());
    EXPECT_EQ(1u, index->get_CatalogPageCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
}

TEST_F(IndexHeader, ReservedFieldsSurviveOpenAddAndFlush)
{
    index->Close();
    const std::string reserved("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC", 12);
    // The qualified name calls File's own Write directly, so an override in a derived class does
    // not run for this planted change.
    file->File::Write(reserved.data(), 20, 12);
    Reopen();
    index->AddPair(UShort(5), 1);
    // Reading from offset 8 covers the catalogue count, the record count and the distinct-value
    // count, all 1 after one pair, and then the reserved bytes, which must come back unchanged.
    EXPECT_EQ(U32Bytes(1) + U32Bytes(1) + U32Bytes(1) + reserved, Stored(8, 24));
    Reopen();
    EXPECT_EQ(1u, index->get_RecordCount());
    EXPECT_EQ(reserved, Stored(20, 12));
}

TEST_F(IndexHeader, CountsThatContradictTheFileAreCorruption)
{
    struct Row
    {
        const char* what;
        uint64_t offset;
        uint32_t value;
    };
    // The new file has one inventory page and one catalogue page, so 5 and 9 exceed what it can
    // hold, while 0 denies the inventory page that has to be there.
    const Row rows[] = {
        {"more catalogue pages than logical pages", 8, 5},
        {"no inventory page", 4, 0},
        {"more inventory pages than pages", 4, 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row needs a new file and index, because the row before it left its file damaged.
        file = new test::RecordingFile;
        index = new test::TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Create();
        index->Close();
        file->File::Write(U32Bytes(row.value).data(), row.offset, 4);
        Reopen();
        // The first call is repeated at the end to show that the error comes back on later use,
        // and that the failed calls in between do not leave the index looking usable.
        const std::vector<std::function<void()>> uses = {
            [&] { index->get_DataPageCount(); },
            [&] { index->AddPair(UShort(1), 1); },
            [&] { index->FindAsBitSet(UShort(1), 10); },
            [&] { index->get_DataPageCount(); },
        };
        for (const std::function<void()>& use : uses)
        {
            try
            {
                use();
                ADD_FAILURE() << "no exception";
            }
            catch (const xIndexError& e)
            {
                EXPECT_EQ(0x83500u, e.get_ErrorCode());
                EXPECT_TRUE(e.get_Param(1) == String("test index"));
            }
        }
        // Diagnose reports the damage by returning false instead of throwing; an exception
        // escaping from it would fail the test. The plain count getter does throw.
        EXPECT_FALSE(index->Diagnose(Report(), kVerbose_High));
        EXPECT_THROW(index->get_RecordCount(), xIndexError);
    }
}

using IndexPairs = test::IndexFixture;

TEST_F(IndexPairs, RecIDZeroIsRefusedAndChangesNothing)
{
    // The snapshot covers the whole 12288-byte file, so a changed count or page entry shows up as
    // a difference.
    const std::string before = Stored(0, 12288);
    const std::vector<std::function<void()>> calls = {
        [&] { index->AddPair(UShort(5), 0); },
        [&] { index->DeletePair(UShort(5), 0); },
    };
    for (const std::function<void()>& call : calls)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xIndexError& e)
        {
            EXPECT_EQ(0x83000u, e.get_ErrorCode());
            // Parameter 1 stays empty for this error, whereas the corruption error carries the
            // index name there.
            EXPECT_EQ(0u, e.get_Param(1).length());
        }
    }
    EXPECT_EQ(0u, index->get_RecordCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_EQ(before, Stored(0, 12288));
    EXPECT_EQ(uint64_t(12288), file->get_Length());
    // Refused calls must not be counted either, so RecID 0 has to be rejected before the
    // statistics are touched.
    EXPECT_EQ(0, index->get_Statistics()->Get(Index_Statistics::kAddPair));
    EXPECT_EQ(0, index->get_Statistics()->Get(Index_Statistics::kDeletePair));
}

// A typed value that is null and a null pointer are treated alike: both raise the record count,
// but neither adds a distinct value or a data page.
TEST_F(IndexPairs, NullPairsAreCountedButNeverStored)
{
    const smart_ptr<const I_Value> null(CreateValueUShort(true));
    ASSERT_TRUE(null->get_IsNull());
    index->AddPair(null, 7);
    index->AddPair(nullptr, 8);
    EXPECT_EQ(2u, index->get_RecordCount());
    EXPECT_EQ(0u, index->get_DistinctValuesCount());
    EXPECT_EQ(0u, index->get_DataPageCount());

    index->AddPair(UShort(3), 1);
    index->AddPair(UShort(0), 2);
    for (uint16_t v : {0, 3, 4, 65535})
    {
        // Values 0 and 3 are stored with other RecIDs, while 4 and 65535 are not stored and may
        // give a null pointer, hence the check of found before Include. RecID 7 must not turn up
        // under any of them, in particular not under 0.
        const smart_ptr<BitSet> found = index->FindAsBitSet(UShort(v), 100);
        EXPECT_FALSE(found && found->Include(7)) << v;
    }
    // A range with two null bounds is open at both ends, yet it leaves out the NULL pairs. Value 0
    // has RecID 2 and value 3 has RecID 1, so {1, 2} also shows that a bit set lists RecIDs by
    // number and not by value.
    const smart_ptr<const Range> all(new Range(true, nullptr, nullptr, true));
    EXPECT_EQ(std::vector<uint32_t>({1, 2}), IdsOf(index->FindAsBitSet(all, 100)));
    EXPECT_FALSE(index->ValueExists(null, nullptr));

    index->DeletePair(null, 7);
    // Four pairs were counted, two of them NULL; deleting one NULL pair leaves 3 records and the 2
    // distinct values.
    EXPECT_EQ(3u, index->get_RecordCount());
    Reopen();
    EXPECT_EQ(3u, index->get_RecordCount());
    EXPECT_EQ(2u, index->get_DistinctValuesCount());
}

TEST_F(IndexPairs, AddAndDeleteKeepTheHeaderCounts)
{
    for (uint16_t v = 1; v <= 50; ++v)
        index->AddPair(UShort(v), v);
    // Deleting the odd values leaves 2, 4, up to 50, which is 25 pairs, and the first three RecIDs
    // are then 2, 4 and 6.
    for (uint16_t v = 1; v <= 50; v += 2)
        index->DeletePair(UShort(v), v);
    Reopen();
    EXPECT_EQ(25u, index->get_RecordCount());
    EXPECT_EQ(25u, index->get_DistinctValuesCount());
    EXPECT_EQ(std::vector<uint32_t>({2, 4, 6}), IdsOf(index->FindFirstN(3, I_Index::kOffsetFirst)));
    try
    {
        // Value 1 was deleted above, so this pair is missing. Deleting it again raises the same
        // code as a corrupt header and must leave the count at 25.
        index->DeletePair(UShort(1), 1);
        ADD_FAILURE() << "no exception";
    }
    catch (const xIndexError& e)
    {
        EXPECT_EQ(0x83500u, e.get_ErrorCode());
    }
    EXPECT_EQ(25u, index->get_RecordCount());
}

using IndexWithoutData = test::IndexFixture;

TEST_F(IndexWithoutData, EverySearchAnswersNothing)
{
    const smart_ptr<const Range> all(new Range(true, nullptr, nullptr, true));
    smart_ptr<ArrayOfValues> values(new ArrayOfValues(10, true));
    // The array holds pointers to non-const values while the helper hands out pointers to const,
    // so the cast is needed to add one; the test does not change the value.
    values->AddItem(smart_ptr<I_Value>(const_cast<I_Value*>(UShort(1).get())));
    smart_ptr<RangeList> ranges(new RangeList(10, true));
    ranges->AddItem(smart_ptr<Range>(new Range(true, UShort(0), UShort(9), true)));
    // A second smart pointer made from the same raw pointer works only because the reference count
    // lives in the object itself; with a separate count the object would be freed twice.
    const smart_ptr<const ArrayOfValues> someValues(values.get());
    const smart_ptr<const RangeList> someRanges(ranges.get());

    struct AcceptAll : Predicate_Field
    {
        bool operator()(const I_Value&) const override { return true; }
    } acceptAll;

    const std::vector<std::pair<const char*, std::function<bool()>>> searches = {
        {"ValueExists",
         [&]
         {
             // The count starts at 99 so that the test can tell a result set to 0 from one that
             // was never written.
             uint32_t count = 99;
             return !index->ValueExists(UShort(1), &count) && count == 0;
         }},
        {"FindAsBitSet value", [&] { return !index->FindAsBitSet(UShort(1), 10); }},
        {"FindAsArraySet value", [&] { return !index->FindAsArraySet(UShort(1), 10); }},
        {"FindAsBitSet range", [&] { return !index->FindAsBitSet(all, 10); }},
        {"FindAsArraySet range", [&] { return !index->FindAsArraySet(all, 10); }},
        {"FindAsBitSet values", [&] { return !index->FindAsBitSet(someValues, 10); }},
        {"FindAsBitSet ranges", [&] { return !index->FindAsBitSet(someRanges, 10); }},
        {"FindAsBitSet values and ranges", [&] { return !index->FindAsBitSet(someValues, someRanges, 10); }},
        {"FindFirstN", [&] { return !index->FindFirstN(5, I_Index::kOffsetFirst); }},
        {"FindLike", [&] { return !index->FindLike(acceptAll, 10); }},
        {"FindRegEx", [&] { return !index->FindRegEx(acceptAll, 10); }},
    };
    for (bool reopened : {false, true})
    {
        if (reopened)
        {
            // The second pass runs on an index whose record count is 1 but which still has no data
            // page, since a NULL pair stores no value. Even the predicate that accepts everything
            // must find nothing there.
            index->AddPair(nullptr, 3);
            Reopen();
        }
        for (const auto& search : searches)
        {
            SCOPED_TRACE(search.first);
            EXPECT_TRUE(search.second()) << (reopened ? "reopened" : "new");
        }
    }
}

// Fills three data pages with the values 1 to 300, 100 to a page, so that tests can place range
// ends exactly on, before or after a page border. The RecID of each value equals the value, so
// expected results can be read as values too.
class IndexSearches : public test::IndexFixture
{
protected:
    IndexSearches() { BuildPages({Values(1, 100), Values(101, 200), Values(201, 300)}); }

    // A negative bound means an open end and becomes a null pointer. The parameters are int32_t
    // because each uint16_t number is a possible value and none could be spared as a marker.
    static smart_ptr<const Range> Between(int32_t low, bool lowIn, int32_t high, bool highIn)
    {
        return smart_ptr<const Range>(new Range(lowIn, low < 0 ? nullptr : UShort(static_cast<uint16_t>(low)),
                                                high < 0 ? nullptr : UShort(static_cast<uint16_t>(high)), highIn));
    }
};

TEST_F(IndexSearches, RangesGiveTheirRecIDsInValueOrder)
{
    struct Row
    {
        const char* what;
        smart_ptr<const Range> range;
        std::vector<uint32_t> ids;
    };
    // The ranges cover single values, page borders and ends outside the data. For example, 98 up
    // to but not including 102 takes 98, 99 and 100 from the first page and 101 from the second.
    const Row rows[] = {
        {"[v, v]", Between(150, true, 150, true), {150}},
        {"(v, v)", Between(150, false, 150, false), {}},
        {"across pages", Between(98, true, 102, false), {98, 99, 100, 101}},
        {"up to a page's end", Between(-1, true, 200, true), Span(1, 200)},
        {"from a page's start", Between(201, true, -1, true), Span(201, 300)},
        {"left above every value", Between(301, true, -1, true), {}},
        {"right below every value", Between(-1, true, 1, false), {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The limit 400 lies above the highest RecID, 300. For the array set the number caps how
        // many RecIDs are returned, so 0xFFFFFFFF here amounts to no cap.
        EXPECT_EQ(row.ids, IdsOf(index->FindAsBitSet(row.range, 400)));
        EXPECT_EQ(row.ids, IdsOf(index->FindAsArraySet(row.range, 0xFFFFFFFF)));
    }
    // IdsOf gives an empty list for a null pointer, so the loop above cannot tell null from an
    // empty set; these two lines require null.
    EXPECT_FALSE(index->FindAsBitSet(Between(301, true, -1, true), 400));
    EXPECT_FALSE(index->FindAsBitSet(Between(-1, true, 1, false), 400));
    // The open range would give 103 RecIDs, 198 to 300; the cap of 3 stops it at 200, the last
    // value on its page.
    EXPECT_EQ(std::vector<uint32_t>({198, 199, 200}), IdsOf(index->FindAsArraySet(Between(198, true, -1, true), 3)));
}

TEST_F(IndexSearches, ValuesAndListsGiveTheUnion)
{
    EXPECT_EQ(std::vector<uint32_t>({150}), IdsOf(index->FindAsBitSet(UShort(150), 400)));
    EXPECT_EQ(std::vector<uint32_t>({150}), IdsOf(index->FindAsArraySet(UShort(150), 9)));
    EXPECT_FALSE(index->FindAsArraySet(UShort(301), 9));
    uint32_t count = 0;
    EXPECT_TRUE(index->ValueExists(UShort(300), &count));
    EXPECT_EQ(1u, count);

    smart_ptr<ArrayOfValues> values(new ArrayOfValues(10, true));
    // 999 is not stored and neither is anything from 400 to 500 below, so these entries must add
    // nothing and must not spoil the results of the others.
    for (uint16_t v : {5, 150, 999})
        values->AddItem(smart_ptr<I_Value>(const_cast<I_Value*>(UShort(v).get())));
    smart_ptr<RangeList> ranges(new RangeList(10, true));
    ranges->AddItem(smart_ptr<Range>(new Range(true, UShort(10), UShort(12), true)));
    ranges->AddItem(smart_ptr<Range>(new Range(true, UShort(400), UShort(500), true)));
    const smart_ptr<const ArrayOfValues> someValues(values.get());
    const smart_ptr<const RangeList> someRanges(ranges.get());

    EXPECT_EQ(std::vector<uint32_t>({5, 150}), IdsOf(index->FindAsBitSet(someValues, 400)));
    EXPECT_EQ(std::vector<uint32_t>({10, 11, 12}), IdsOf(index->FindAsBitSet(someRanges, 400)));
    EXPECT_EQ(std::vector<uint32_t>({5, 10, 11, 12, 150}), IdsOf(index->FindAsBitSet(someValues, someRanges, 400)));

    smart_ptr<RangeList> outside(new RangeList(10, true));
    outside->AddItem(smart_ptr<Range>(new Range(true, UShort(400), UShort(500), true)));
    // When no range in the list matches, the answer is a null pointer and not an empty set.
    EXPECT_FALSE(index->FindAsBitSet(smart_ptr<const RangeList>(outside.get()), 400));
}

TEST_F(IndexSearches, PredicatesWalkEveryStoredValue)
{
    struct AtLeast : Predicate_Field
    {
        explicit AtLeast(uint16_t low) : mLow(low) {}
        bool operator()(const I_Value& value) const override { return value.get_UShort() >= mLow; }
        uint16_t mLow;
    };
    EXPECT_EQ(std::vector<uint32_t>({298, 299, 300}), IdsOf(index->FindLike(AtLeast(298), 400)));
    EXPECT_EQ(Span(1, 300), IdsOf(index->FindRegEx(AtLeast(0), 400)));
    EXPECT_FALSE(index->FindLike(AtLeast(301), 400));
    // Predicate searches read the stored values in turn and must not be counted as value lookups.
    EXPECT_EQ(0, index->get_Statistics()->Get(Index_Statistics::kFindValue));
}

// The pairs go in as 30, 10, 20, so the order 1, 2, 3 comes from the values and not from the order
// of adding. Asking for 5 when 3 exist gives those 3, and an offset other than kOffsetFirst gives
// null.
TEST_F(IndexPairs, FirstNGivesTheFirstRecIDsInValueOrder)
{
    index->AddPair(UShort(30), 3);
    index->AddPair(UShort(10), 1);
    index->AddPair(UShort(20), 2);
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 3}), IdsOf(index->FindFirstN(5, I_Index::kOffsetFirst)));
    EXPECT_EQ(std::vector<uint32_t>({1, 2}), IdsOf(index->FindFirstN(2, I_Index::kOffsetFirst)));
    EXPECT_FALSE(index->FindFirstN(5, static_cast<I_Index::EOffset>(1)));
}

TEST_F(IndexPairs, StatisticsCountEachKindOfCall)
{
    const char* const names[] = {"ADD PAIR", "DELETE PAIR", "FIND RANGE", "FIND VALUE", "VALUE EXISTS"};
    // This has to be an ASSERT: the loop below indexes the five names with the element count, and
    // a larger count would read past the array.
    ASSERT_EQ(5u, Index_Statistics::sElementCount);
    for (uint32_t i = 0; i < Index_Statistics::sElementCount; ++i)
        EXPECT_STREQ(names[i], Index_Statistics::sStatistics_Dict[i].name);

    Index_Statistics& statistics = *index->get_Statistics();
    // Takes a snapshot of the counters in dictionary order: add, delete, find range, find value,
    // value exists.
    const auto counters = [&]
    {
        std::vector<int64_t> row;
        for (uint32_t i = 0; i < Index_Statistics::sElementCount; ++i)
            row.push_back(statistics.Get(i));
        return row;
    };
    index->AddPair(UShort(5), 1);
    EXPECT_EQ(std::vector<int64_t>({2, 0, 0, 0, 0}), counters()) << "a stored pair counts twice";
    index->AddPair(nullptr, 2);
    EXPECT_EQ(std::vector<int64_t>({3, 0, 0, 0, 0}), counters()) << "a NULL pair once";
    index->FindAsBitSet(UShort(5), 10);
    // A bit set search for one value adds 1 to both FIND VALUE and VALUE EXISTS, while the range
    // search below touches only FIND RANGE.
    EXPECT_EQ(std::vector<int64_t>({3, 0, 0, 1, 1}), counters());
    index->FindAsBitSet(smart_ptr<const Range>(new Range(true, UShort(1), UShort(9), true)), 10);
    EXPECT_EQ(std::vector<int64_t>({3, 0, 1, 1, 1}), counters());
    EXPECT_EQ(std::vector<uint32_t>({1}), IdsOf(index->FindAsArraySet(UShort(5), 10)));
    EXPECT_FALSE(index->FindAsArraySet(UShort(6), 10));
    // Both array set searches count, including the miss on 6, so FIND VALUE goes from 1 to 3 while
    // VALUE EXISTS stays at 1.
    EXPECT_EQ(std::vector<int64_t>({3, 0, 1, 3, 1}), counters()) << "an array set is found in one search";
    index->DeletePair(UShort(5), 1);
    EXPECT_EQ(std::vector<int64_t>({3, 2, 1, 3, 1}), counters());
}

using IndexDiagnose = test::IndexFixture;

TEST_F(IndexDiagnose, AHealthyIndexEndsWithOK)
{
    BuildPages({Values(1, 100), Values(101, 200), Values(201, 300)});
    EXPECT_TRUE(index->Diagnose(Report(), kVerbose_High));
    const std::string text = ReportText();
    EXPECT_NE(std::string::npos, text.find("Index Inventory pages OK.\n")) << text;
    const size_t lastPage = text.rfind("PAGE (");
    ASSERT_NE(std::string::npos, lastPage) << text;
    // Looks for OK after the line that names the last page, because an earlier OK, such as the one
    // for the inventory, would prove nothing about that page. If there is no line break, find
    // starts from npos and fails as well.
    EXPECT_NE(std::string::npos, text.find("OK.", text.find("\n", lastPage))) << text;
    EXPECT_EQ(std::string::npos, text.find("Problems found!")) << text;
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(IndexDiagnose, ADamagedPageStopsTheWalk)
{
    std::vector<uint16_t> broken = Values(101, 200);
    // Swaps 111 and 112 in the second data page, so the page holds the right values in the wrong
    // order.
    std::swap(broken[10], broken[11]);
    BuildPages({Values(1, 100), broken, Values(201, 300)});
    EXPECT_FALSE(index->Diagnose(Report(), kVerbose_High));
    const std::string text = ReportText();
    EXPECT_NE(std::string::npos, text.find("Values have wrong order! ")) << text;
    // The report shows the second data page as number 3 and the page after it as number 4.
    EXPECT_NE(std::string::npos, text.find(", 3) ")) << text;
    EXPECT_EQ(std::string::npos, text.find(", 4) ")) << "the page after the damaged one is not diagnosed\n" << text;
}

TEST_F(IndexPairs, LoadMapSetStoresTheSortedPairs)
{
    smart_ptr<MapSet> map(new MapSet(5));
    // Each item is a key followed by its RecID, with the keys ascending. The first-N search then
    // returns 3, 1, 2, 5, 4, the RecIDs in value order, and the lookup of 30 gives RecID 2.
    const MapSet::Item items[] = {{10, 3}, {20, 1}, {30, 2}, {40, 5}, {50, 4}};
    std::copy(std::begin(items), std::end(items), map->get_Items());
    index->LoadMapSet(*map);
    EXPECT_EQ(5u, index->get_RecordCount());
    EXPECT_EQ(5u, index->get_DistinctValuesCount());
    EXPECT_EQ(std::vector<uint32_t>({3, 1, 2, 5, 4}), IdsOf(index->FindFirstN(10, I_Index::kOffsetFirst)));
    EXPECT_EQ(std::vector<uint32_t>({2}), IdsOf(index->FindAsBitSet(UShort(30), 10)));
    Reopen();
    EXPECT_EQ(5u, index->get_RecordCount());
    EXPECT_TRUE(index->ValueExists(UShort(50), nullptr));
}

// The key of a signed value is the value plus 0x80000000, so comparing keys as unsigned numbers
// sorts negative values first: -1 becomes 0x7FFFFFFF, 0 becomes 0x80000000 and 5 becomes
// 0x80000005. Unsigned types use the value itself as the key.
TEST(MapSetKeys, KeysOfSignedTypesKeepTheOrderOfTheValues)
{
    struct Row
    {
        // Default arguments do not apply to a call through a function pointer, so the loop passes
        // all three.
        I_Value* (*make)(bool, const void*, const void*);
        uint32_t key;
        int64_t value;
    };
    const Row rows[] = {
        {CreateValueLong, 0, INT32_MIN},
        {CreateValueLong, 0x7FFFFFFF, -1},
        {CreateValueLong, 0x80000000, 0},
        {CreateValueLong, 0x80000005, 5},
        {CreateValueLong, 0xFFFFFFFF, INT32_MAX},
        {CreateValueUShort, 7, 7},
        {CreateValueULong, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Row& row : rows)
    {
        smart_ptr<I_Value> value(row.make(false, nullptr, nullptr));
        PutKeyIntoValue(row.key, *value);
        EXPECT_EQ(row.value, value->get_LLong()) << value->get_Type() << " " << row.key;
    }
}

// Records what the index asks of its sort map.
class FakeSortMap : public I_SM
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Pairs each interface ID with the offset of that interface inside the object; the zero entry
    // closes the table.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {IID_I_SM, OffsetOf<I_SM>(this)}, {0, 0}};
        return table;
    }

    bool get_Exists() const override { return exists; }
    bool get_IsOpen() const override { return open; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void Create() override
    {
        calls += "Create ";
        exists = open = true;
    }
    void Open() override
    {
        calls += "Open ";
        open = true;
    }
    void Close() override
    {
        calls += "Close ";
        open = false;
    }
    void Flush() override { calls += "Flush "; }
    // Clears only exists, as the storage is gone; open is reset by Close, which the index is
    // expected to call first.
    void ThrowOut() override
    {
        calls += "ThrowOut ";
        exists = false;
    }
    uint32_t get_ItemCount() const override { return 0; }
    bool get_IsOrphan() const override { return false; }
    uint32_t get_ItemSize() const override { return 4; }
    bool get_HaveOwnStorage() const override { return true; }
    uint32_t Get(uint32_t) override { return 0; }
    void Set(uint32_t, uint32_t) override {}
    smart_ptr<ArraySet> GetReverse() override { return nullptr; }
    bool OnRecordAdd(uint32_t recID, bool newValue, uint32_t previous) override
    {
        calls += "OnRecordAdd(" + std::to_string(recID) + "," + std::to_string(newValue) + "," +
                 std::to_string(previous) + ") ";
        return stillValid;
    }

    // Only calls that change the map or announce a record are logged; the getters, Get, Set and
    // GetReverse answer without leaving a trace.
    std::string calls;
    bool exists = false;
    bool open = false;
    // Returned by OnRecordAdd. Setting it to false tells the index that the map can no longer
    // follow its changes.
    bool stillValid = true;
};

TEST_F(IndexPairs, TheSortMapFollowsItsIndex)
{
    smart_ptr<FakeSortMap> map(new FakeSortMap);
    // The test keeps its own reference in map, so the log can still be read after the index has
    // dropped the map.
    index->put_Index2(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(map.get())));
    index->Close();
    index->Create();
    index->AddPair(UShort(4), 9);
    index->AddPair(nullptr, 10);
    index->Flush();
    index->Close();
    // The log starts with Create because the map was not open when the index was first closed. The
    // NULL pair with RecID 10 leaves no entry.
    EXPECT_EQ("Create Flush OnRecordAdd(9,1,0) Flush Close ", map->calls);

    map->calls.clear();
    index->Open();
    index->OpenIndex2(nullptr);
    // The two calls together must open the map just once.
    EXPECT_EQ("Open ", map->calls);

    map->calls.clear();
    map->stillValid = false;
    index->AddPair(UShort(5), 11);
    // Once the map reports itself invalid, the index closes it, throws out its storage and lets go
    // of it. The added pair must still be stored.
    EXPECT_EQ("OnRecordAdd(11,1,0) Close ThrowOut ", map->calls);
    EXPECT_FALSE(index->get_Index2());
    EXPECT_TRUE(index->ValueExists(UShort(5), nullptr));

    index->put_Index2(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(map.get())));
    index->OpenIndex2(nullptr);
    EXPECT_FALSE(index->get_Index2()) << "a map whose storage is gone is dropped";
}

class IndexInVolume : public test::VolumeFixture
{
protected:
    static void AddScrambled(test::TestKindIndex& index, uint32_t count)
    {
        // 1237 and 3000 have no common factor: every value once, in an order that
        // splits pages in the middle.
        for (uint32_t i = 0; i < count; ++i)
        {
            // The RecID equals the value and starts at 1, as 0 would be refused. With 3000 values
            // the order begins 1, 1238, 2475, 712. The factor also has no common divisor with
            // 2000, the other count used; count must fit into uint16_t.
            const uint16_t v = static_cast<uint16_t>((i * 1237) % count + 1);
            index.AddPair(UShort(v), v);
        }
    }

    static std::vector<uint32_t> All(test::TestKindIndex& index)
    {
        return IdsOf(index.FindAsArraySet(smart_ptr<const Range>(new Range(true, nullptr, nullptr, true)), 0xFFFFFFFF));
    }
};

TEST_F(IndexInVolume, NumbersKeepTheVolumeOrderOnDisk)
{
    const uint64_t name = test::EmbName(4, 1);
    const uint32_t count = 3000;
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        smart_ptr<test::TestKindIndex> index(new test::TestKindIndex(file));
        // Only the big-endian volume needs a swapper, which presumes that the tests run on a
        // little-endian machine.
        EXPECT_EQ(bigEndian, bool(index->get_PageByteSwapper()));
        index->Create();
        AddScrambled(*index, count);
        index->Close();
        if (bigEndian)
        {
            EXPECT_NE(0u, index->get_Swapper()->fromNative);
        }

        // Made while the first index still lives: it takes the aspect over.
        index = new test::TestKindIndex(file);
        index->Open();
        EXPECT_EQ(count, index->get_RecordCount());
        EXPECT_EQ(Span(1, count), All(*index));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Close();
        // The index and the file are released before the volume closes, and the bytes below are
        // read through a newly opened volume, so they show what was really stored.
        index = nullptr;
        file = nullptr;
        volume->Close();

        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        EXPECT_EQ(1u, Ordered(stored, 8, 4, bigEndian));
        EXPECT_EQ(count, Ordered(stored, 12, 4, bigEndian));
        EXPECT_EQ(count, Ordered(stored, 16, 4, bigEndian));
        // The inventory page starts at 4096 and holds one 4-byte physical page number per logical
        // page, so its second entry locates logical page 2, the first data page.
        const uint32_t physical = Ordered(stored, 4096 + 4, 4, bigEndian);
        // Physical page 1 is the inventory itself, so a data page must have a higher number. The
        // check also keeps the subtraction below from wrapping around on 0.
        ASSERT_GT(physical, 1u);
        // Physical pages count from 1 after the 4096-byte header, so page 3 starts at 4096 + 2 *
        // 4096 = 12288.
        const uint64_t page = 4096 + uint64_t(physical - 1) * 4096;
        const uint32_t n = Ordered(stored, page, 4, bigEndian);
        EXPECT_GT(n, 1u);
        EXPECT_LE(n, test::TestKindPage::kCapacity);
        // A data page holds a 4-byte pair count and then 4 bytes per pair, a 2-byte value and a
        // 2-byte RecID. The first pair is at 4 and 6, the second at 8 and 10, and they must be 1,
        // 1 and 2, 2 in the volume's byte order.
        for (uint32_t k = 0; k < 2; ++k)
        {
            EXPECT_EQ(k + 1, Ordered(stored, page + 4 + 4 * k, 2, bigEndian)) << "value " << k;
            EXPECT_EQ(k + 1, Ordered(stored, page + 6 + 4 * k, 2, bigEndian)) << "RecID " << k;
        }
        volume->Close();
    }
}

TEST_F(IndexInVolume, AnIndexDroppedOpenStillWritesItsPagesInTheVolumeOrder)
{
    const uint64_t name = test::EmbName(4, 2);
    const std::string path = PathOf("dropped");
    smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, true);
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
    smart_ptr<test::TestKindIndex> index(new test::TestKindIndex(file));
    index->Create();
    AddScrambled(*index, 2000);
    // Dropping the last reference without Close must still write the pending pages, and it has to
    // happen while the file and the volume are open.
    index = nullptr;
    file = nullptr;
    volume->Close();

    volume = OpenVolume(path);
    index = new test::TestKindIndex(volume->MakeEmbeddedFile(name));
    index->Open();
    EXPECT_EQ(2000u, index->get_RecordCount());
    EXPECT_EQ(Span(1, 2000), All(*index));
    index->Close();
    volume->Close();
}

TEST_F(IndexInVolume, LoadingAnotherPageLeavesTheWorkPageOnItsOwn)
{
    const uint64_t name = test::EmbName(4, 3);
    smart_ptr<I_Volume> volume = NewVolume(PathOf("pointers"), 0x8000, true);
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
    smart_ptr<test::TestKindIndex> index(new test::TestKindIndex(file));
    index->Create();
    AddScrambled(*index, 3000);
    // Closing and opening again leaves the data pages to be loaded afresh; otherwise the read
    // below could find its page in memory and convert nothing.
    index->Close();
    index->Open();
    // The test needs logical pages 2 and 3, which are the first two data pages.
    ASSERT_GE(index->get_DataPageCount(), 2u);

    test::TestKindPage& page = index->DataPage();
    ASSERT_TRUE(page.GoToLogicalPage(2));
    const char* const positioned = page.get_Data();
    const uint32_t n = page.N();
    const uint32_t toNative = index->get_Swapper()->toNative;
    // The cache loads the next data page, and converts it, for this read.
    const uint64_t offset = index->get_PageOffset(index->get_IndexInventory()->get_LogicalToPhysical(3));
    char bytes[4];
    index->Read(bytes, offset, 4);
    // One more conversion proves that the read really loaded another page. The work page must
    // meanwhile keep the same buffer address and the same pair count.
    EXPECT_EQ(toNative + 1, index->get_Swapper()->toNative);
    EXPECT_EQ(positioned, page.get_Data());
    EXPECT_EQ(n, page.N());
    index->Close();
    volume->Close();
}

} // namespace
} // namespace qmx
