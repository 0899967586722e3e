/*
 * Pins down how an ArraySet, a growable array of 32-bit ids with repeats allowed, stores, sorts,
 * searches, combines and serialises its ids. Its sorted flag links these parts: Sort and the
 * algebra set it, adding ids clears it, and Sort relies on it without looking at the ids. The
 * algebra may sort its operands in place and mostly answers null instead of an empty set. Stream
 * and packet forms start with a kind byte that To writes but From doesn't expect, so the reading
 * tests cut it off.
 */
#include "base/sets/ArraySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/text/String.h"
#include "tests/base/sets/SetTestKit.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Ids;
using test::Items;
using test::MakeArray;
using test::MakeBits;

class ArraySetTest : public ::testing::Test
{
protected:
    // Runs once before the first test. The exceptions checked below carry text parameters, which
    // need the string services.
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

// ---- growth and storage ----------------------------------------------------

TEST_F(ArraySetTest, AppendDoublesAFullArrayAndStartsAt100)
{
    smart_ptr<ArraySet> set(new ArraySet(0));
    // A capacity of 0 means that there is no buffer at all.
    EXPECT_EQ(nullptr, set->get_Begin());
    // The first append makes room for 100 ids, the next 99 fit, and the 101st finds the array full
    // and doubles it to 200.
    for (uint32_t id = 1; id <= 100; ++id)
        set->Append(id);
    EXPECT_EQ(100u, set->get_Capacity());
    set->Append(101);
    EXPECT_EQ(200u, set->get_Capacity());
    EXPECT_EQ(101u, set->get_Count());
    EXPECT_EQ(test::Range(1, 101), Items(*set));

    // Ten ids in a capacity of 10 make the set full, so the next append must double it.
    smart_ptr<ArraySet> ten = MakeArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10);
    EXPECT_EQ(10u, ten->get_Capacity());
    ten->Append(0); // 0 and repeats are accepted
    EXPECT_EQ(20u, ten->get_Capacity());
    EXPECT_EQ(0u, Items(*ten).back());
}

TEST_F(ArraySetTest, TuneResizesOnlyAFullSet)
{
    struct Case
    {
        uint32_t capacity;
        uint32_t count;
        uint32_t limit;
        uint32_t capacityAfter;
        uint32_t countAfter;
    };
    // A full set gets the smaller of 2 x count and the limit, with 10 in place of 2 x 0. A limit
    // of 4 for ten ids gives min(20, 4) = 4, so six ids are lost.
    const Case cases[] = {
        {10, 10, 15, 15, 10}, // full: min(2 x 10, 15)
        {10, 10, 99, 20, 10}, // full: 2 x count
        {12, 10, 15, 12, 10}, // not full: nothing
        {10, 10, 4, 4, 4},    // a limit below the count cuts the set
        {0, 0, 99, 10, 0},    // empty and without buffer counts as full: 10
    };
    for (const Case& c : cases)
    {
        smart_ptr<ArraySet> set(new ArraySet(c.capacity));
        // The count stays within the capacity in each case, so these appends don't grow the array
        // before Tune sees it.
        for (uint32_t id = 1; id <= c.count; ++id)
            set->Append(id);
        set->Tune(c.limit);
        EXPECT_EQ(c.capacityAfter, set->get_Capacity()) << c.capacity << "/" << c.count << "/" << c.limit;
        EXPECT_EQ(test::Range(1, c.countAfter), Items(*set));
    }
}

TEST_F(ArraySetTest, AppendItemsGrowsWhenTheBatchWouldReachTheCapacity)
{
    const uint32_t ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    struct Case
    {
        uint32_t capacity;
        uint32_t count;
        uint32_t capacityAfter;
    };
    // The capacity doubles as long as the ids would reach it: 25 ids take 10 to 20 and then to 40.
    // Unlike with Append, an exact fit isn't accepted, so four ids in a capacity of 4 give 8.
    const Case cases[] = {
        {4, 3, 4},    // fits with room to spare
        {4, 4, 8},    // would exactly fill: grows first
        {10, 25, 40}, // doubles while it would still reach the capacity
        {0, 1, 100},  // no buffer: 100
    };
    for (const Case& c : cases)
    {
        smart_ptr<ArraySet> set(new ArraySet(c.capacity));
        set->AppendItems(ids, c.count);
        EXPECT_EQ(c.capacityAfter, set->get_Capacity()) << c.capacity << "/" << c.count;
        EXPECT_EQ(Ids(ids, ids + c.count), Items(*set));
    }

    smart_ptr<ArraySet> reverse(new ArraySet(0));
    // The pointer names the first id to take and the walk goes down in memory: ids[2], ids[1],
    // ids[0]. The caller must have count - 1 ids in front of it.
    reverse->AppendItemsReverse(ids + 2, 3);
    EXPECT_EQ((Ids{3, 2, 1}), Items(*reverse));
}

TEST_F(ArraySetTest, InsertRemoveAtResizeAndItemsCountStayInsideTheArray)
{
    smart_ptr<ArraySet> set = MakeArray({10, 20, 30}, 3);
    set->InsertItem(0, 5); // full: grows like Append
    EXPECT_EQ(6u, set->get_Capacity());
    // InsertItem counts positions from 0: index 2 of {5, 10, 20, 30} puts 15 before the 20.
    set->InsertItem(2, 15);
    set->InsertItem(99, 40); // beyond the count: at the end
    EXPECT_EQ((Ids{5, 10, 15, 20, 30, 40}), Items(*set));

    // RemoveAt counts from 1, unlike InsertItem: position 2 and a length of 2 take 10 and 15.
    set->RemoveAt(2, 2);
    EXPECT_EQ((Ids{5, 20, 30, 40}), Items(*set));
    set->RemoveAt(4, 10); // the window is cut at the count
    EXPECT_EQ((Ids{5, 20, 30}), Items(*set));
    // Position 0 comes before the first id and position 4 after the last of three, so both calls
    // change nothing.
    set->RemoveAt(0, 1);
    set->RemoveAt(4, 1);
    EXPECT_EQ((Ids{5, 20, 30}), Items(*set));

    // A smaller size cuts the ids as well as the room: 30 is lost.
    set->Resize(2);
    EXPECT_EQ(2u, set->get_Capacity());
    EXPECT_EQ((Ids{5, 20}), Items(*set));
    set->get_Begin()[1] = 21;
    // The count can't go beyond the capacity of 2, so no memory outside the array becomes visible.
    set->SetItemsCount(99);
    EXPECT_EQ((Ids{5, 21}), Items(*set));
    set->SetItemsCount(1);
    EXPECT_EQ((Ids{5}), Items(*set));

    // Size 0 gives up the buffer, which leaves the same state as a set made with capacity 0.
    set->Resize(0);
    EXPECT_EQ(nullptr, set->get_Begin());
    EXPECT_EQ(0u, set->get_Count());
    EXPECT_EQ(0u, set->get_Capacity());
}

TEST_F(ArraySetTest, SortedFlagFollowsEachOperation)
{
    // Gives the calls that append no ids a valid pointer.
    const uint32_t one = 1;
    struct Case
    {
        const char* name;
        std::function<void(ArraySet&)> operation;
        bool sortedAfter;
    };
    // Adding clears the flag without a look at the ids: 9 after {1, 2, 3} would still be in order,
    // and a batch of none clears it too. Operations that just remove ids or change the room can't
    // break the order, so they keep it.
    const Case cases[] = {
        {"Append", [](ArraySet& s) { s.Append(9); }, false},
        {"AppendItems of none", [&](ArraySet& s) { s.AppendItems(&one, 0); }, false},
        {"AppendItemsReverse of none", [&](ArraySet& s) { s.AppendItemsReverse(&one, 0); }, false},
        {"InsertItem", [](ArraySet& s) { s.InsertItem(0, 0); }, false},
        {"InitSelf", [](ArraySet& s) { s.InitSelf(5); }, false},
        {"put_IsSorted false", [](ArraySet& s) { s.put_IsSorted(false); }, false},
        {"Remove", [](ArraySet& s) { s.Remove(2); }, true},
        {"RemoveAt", [](ArraySet& s) { s.RemoveAt(1, 1); }, true},
        {"Resize", [](ArraySet& s) { s.Resize(1); }, true},
        {"Tune", [](ArraySet& s) { s.Tune(100); }, true},
        {"SetItemsCount", [](ArraySet& s) { s.SetItemsCount(1); }, true},
    };
    for (const Case& c : cases)
    {
        smart_ptr<ArraySet> set = MakeArray({1, 2, 3});
        set->Sort();
        // Without this, a case that expects the flag to be cleared could pass because it was never
        // set.
        ASSERT_TRUE(set->get_IsSorted());
        c.operation(*set);
        EXPECT_EQ(c.sortedAfter, set->get_IsSorted()) << c.name;
    }
}

TEST_F(ArraySetTest, SortKeepsRepeatsAndTrustsTheFlag)
{
    smart_ptr<ArraySet> set = MakeArray({5, 3, 5, 1});
    set->Sort();
    EXPECT_TRUE(set->get_IsSorted());
    EXPECT_EQ((Ids{1, 3, 5, 5}), Items(*set));

    smart_ptr<ArraySet> flagged = MakeArray({2, 1});
    // The flag is a promise by the caller. With it set, Sort leaves 2 before 1, so it must not be
    // set on ids that aren't in order.
    flagged->put_IsSorted(true);
    flagged->Sort();
    EXPECT_EQ((Ids{2, 1}), Items(*flagged));

    smart_ptr<ArraySet> empty(new ArraySet(4));
    empty->Sort();
    // An empty set isn't marked as sorted, so a caller can't expect the flag after each Sort.
    EXPECT_FALSE(empty->get_IsSorted());
}

TEST_F(ArraySetTest, CopiesAndClones)
{
    smart_ptr<ArraySet> source = MakeArray({4, 2}, 50);
    smart_ptr<ArraySet> copy(new ArraySet(*source));
    // The copy has room for just its two ids and doesn't take over the spare room of 50.
    EXPECT_EQ(2u, copy->get_Capacity());
    EXPECT_EQ((Ids{4, 2}), Items(*copy));
    EXPECT_FALSE(copy->get_IsSorted());

    source->Sort();
    // Clone(true) copies the ids with their flag, while Clone(false) below gives an empty set with
    // the same capacity.
    smart_ptr<ArraySet> sortedCopy(source->Clone(true));
    EXPECT_TRUE(sortedCopy->get_IsSorted());
    EXPECT_EQ((Ids{2, 4}), Items(*sortedCopy));

    smart_ptr<ArraySet> blank(source->Clone(false));
    EXPECT_EQ(50u, blank->get_Capacity());
    EXPECT_TRUE(blank->get_IsEmpty());

    smart_ptr<ArraySet> ofEmpty(new ArraySet(*blank));
    // Copying a set that has room but no ids allocates nothing.
    EXPECT_EQ(nullptr, ofEmpty->get_Begin());
}

// ---- searching -------------------------------------------------------------

TEST_F(ArraySetTest, RemoveTakesOneOccurrence)
{
    struct Case
    {
        std::initializer_list<uint32_t> ids;
        bool sorted;
        uint32_t id;
        Ids after;
    };
    // One call takes one occurrence and keeps the order of the rest. In {7, 1, 7} the first 7
    // goes, which leaves {1, 7}. An id that isn't there changes nothing.
    const Case cases[] = {
        {{3, 5}, true, 4, {3, 5}},
        {{5, 4, 4}, false, 4, {5, 4}},
        {{3, 4, 4, 5}, true, 4, {3, 4, 5}},
        {{7, 1, 7}, false, 7, {1, 7}},
        {{}, false, 1, {}},
    };
    for (const Case& c : cases)
    {
        smart_ptr<ArraySet> set = MakeArray(c.ids);
        // The flag is set by hand, which is allowed here because the lists marked as sorted are in
        // ascending order.
        set->put_IsSorted(c.sorted);
        set->Remove(c.id);
        EXPECT_EQ(c.after, Items(*set));
    }
}

TEST_F(ArraySetTest, FindIndexAndIncludeAgreeSortedOrNot)
{
    struct Case
    {
        uint32_t id, first, last, expected;
    };
    // FindIndex answers with a position counted from 1 within the window, and 0 means not found. A
    // first or last of 0 leaves that end open. So 7 in {1, 4, 7, 9} is at 3 in the whole set, but
    // at 1 when the window starts at position 3.
    const Case cases[] = {
        {7, 3, 0, 1},                                            // the hit is the first position searched
        {7, 0, 0, 3}, {8, 0, 0, 0}, {1, 0, 0, 1}, {9, 0, 99, 4}, // last is cut to the count
        {9, 0, 3, 0},                                            // outside the window
        {4, 5, 0, 0},                                            // empty window
    };
    // The ids are in order in both rounds and just the flag differs, so any difference in the
    // answers comes from the way of searching.
    for (bool sorted : {true, false})
    {
        smart_ptr<ArraySet> set = MakeArray({1, 4, 7, 9});
        set->put_IsSorted(sorted);
        for (const Case& c : cases)
            EXPECT_EQ(c.expected, set->FindIndex(c.id, c.first, c.last))
                << sorted << ": " << c.id << " in " << c.first << ".." << c.last;
        EXPECT_TRUE(set->Include(9));
        EXPECT_FALSE(set->Include(5));
    }
    smart_ptr<ArraySet> empty(new ArraySet(0));
    EXPECT_EQ(0u, empty->FindIndex(1, 0, 0));
    // 0 is an ordinary id here, so an empty set must not claim to hold it.
    EXPECT_FALSE(empty->Include(0));
}

// ---- algebra ---------------------------------------------------------------

struct AlgebraCase
{
    Ids a;
    SetOperation op;
    Ids b;
    Ids expected; // empty: the result is null
};

smart_ptr<ArraySet> FromIds(const Ids& ids)
{
    smart_ptr<ArraySet> set(new ArraySet(0));
    // AppendItems keeps the given order and leaves the flag unset, so the operations under test
    // have to do the sorting.
    set->AppendItems(ids.data(), static_cast<uint32_t>(ids.size()));
    return set;
}

TEST_F(ArraySetTest, TypedAlgebraIsMultisetAlgebraAndEmptyIsNull)
{
    // For each id the intersection keeps the smaller number of occurrences, the union the larger,
    // the difference a's less b's, and the symmetric difference the distance between them. With
    // {3, 3, 5} and {3, 5, 5} the intersection takes min(2, 1) = 1 of id 3 and min(1, 2) = 1 of id
    // 5.
    const AlgebraCase cases[] = {
        {{3, 3, 5}, kSetIntersection, {3, 5, 5}, {3, 5}},
        {{3, 3, 5}, kSetUnion, {3}, {3, 3, 5}},
        {{3, 3, 5}, kSetDifference, {3}, {3, 5}},
        {{3, 3, 5}, kSetSymmetricDifference, {3, 5, 5}, {3, 5}},
        {{9, 1}, kSetUnion, {}, {1, 9}},
        {{1, 2}, kSetIntersection, {3, 4}, {}},
        {{1, 2}, kSetIntersection, {}, {}},
        {{3}, kSetDifference, {3, 3}, {}},
        {{2, 2}, kSetSymmetricDifference, {2, 2}, {}},
        {{}, kSetUnion, {}, {}},
    };
    for (const AlgebraCase& c : cases)
    {
        smart_ptr<ArraySet> result = ArraySet::MakeOperation(FromIds(c.a), c.op, FromIds(c.b));
        if (c.expected.empty())
        {
            // Null is the whole answer for an empty result, so there is no set to compare and the
            // loop goes on.
            EXPECT_EQ(nullptr, result) << c.op;
            continue;
        }
        ASSERT_NE(nullptr, result) << c.op;
        EXPECT_TRUE(result->get_IsSorted());
        EXPECT_EQ(c.expected, Items(*result)) << c.op;
    }
    // Operation codes 0 and 5 give null, although two equal sets have ids in common.
    EXPECT_EQ(nullptr, ArraySet::MakeOperation(FromIds({1}), SetOperation(0), FromIds({1})));
    EXPECT_EQ(nullptr, ArraySet::MakeOperation(FromIds({1}), SetOperation(5), FromIds({1})));
}

TEST_F(ArraySetTest, TypedAlgebraMatchesTheStandardMultisetOperations)
{
    // The fixed seed repeats the same 200 rounds in each run, so the round number in a failure
    // message leads back to its ids.
    std::mt19937 random(8);
    for (int round = 0; round < 200; ++round)
    {
        // Up to 39 ids are drawn from the 30 values 0 to 29, so repeats are frequent and empty
        // operands can occur as well.
        Ids a(random() % 40), b(random() % 40);
        for (uint32_t& id : a)
            id = random() % 30;
        for (uint32_t& id : b)
            id = random() % 30;
        // The standard algorithms need sorted input. The copies are sorted and a and b stay as
        // drawn, so that ArraySet gets unsorted operands.
        Ids sa = a, sb = b;
        std::sort(sa.begin(), sa.end());
        std::sort(sb.begin(), sb.end());
        using Std = std::function<void(const Ids&, const Ids&, Ids&)>;
        const std::pair<SetOperation, Std> ops[] = {
            {kSetIntersection, [](const Ids& x, const Ids& y, Ids& o)
             { std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(o)); }},
            {kSetUnion, [](const Ids& x, const Ids& y, Ids& o)
             { std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(o)); }},
            {kSetDifference, [](const Ids& x, const Ids& y, Ids& o)
             { std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(o)); }},
            {kSetSymmetricDifference, [](const Ids& x, const Ids& y, Ids& o)
             { std::set_symmetric_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(o)); }},
        };
        for (const auto& [op, reference] : ops)
        {
            Ids expected;
            reference(sa, sb, expected);
            smart_ptr<ArraySet> result = ArraySet::MakeOperation(FromIds(a), op, FromIds(b));
            // A null result stands for the empty list that the reference gives.
            EXPECT_EQ(expected, result ? Items(*result) : Ids()) << "round " << round << " op " << op;
        }
    }
}

TEST_F(ArraySetTest, NullOperandAndInPlaceSortingOfOperands)
{
    smart_ptr<ArraySet> empty(new ArraySet(0));
    // A null operand counts as a set without ids. The union is then a copy, and it exists even
    // when it is empty, unlike the null that two empty sets give.
    smart_ptr<ArraySet> copy = empty->Union(smart_ptr<ArraySet>());
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(empty, copy);
    EXPECT_TRUE(copy->get_IsEmpty());

    smart_ptr<ArraySet> a = MakeArray({5, 1});
    // With nothing to subtract the result is a copy in the order of a, so 5 stays before 1.
    EXPECT_EQ((Ids{5, 1}), Items(*a->Difference(smart_ptr<ArraySet>())));
    EXPECT_EQ((Ids{5, 1}), Items(*a->SymmetricDifference(smart_ptr<ArraySet>())));
    EXPECT_EQ(nullptr, a->Intersection(smart_ptr<ArraySet>()));
    EXPECT_FALSE(a->get_IsSorted()); // a null operand sorts nothing

    smart_ptr<ArraySet> b = MakeArray({9, 2});
    // The result is dropped because the effect on the operands is what counts: both are sorted in
    // place, so a caller loses the order it had put its ids in.
    a->Union(b);
    EXPECT_TRUE(a->get_IsSorted());
    EXPECT_TRUE(b->get_IsSorted());
    EXPECT_EQ((Ids{1, 5}), Items(*a));
    EXPECT_EQ((Ids{2, 9}), Items(*b));

    // The intersection sorts only when both operands have ids.
    smart_ptr<ArraySet> c = MakeArray({3, 1});
    // An empty operand already decides the result, so the order of c is left alone.
    c->Intersection(smart_ptr<ArraySet>(new ArraySet(0)));
    EXPECT_FALSE(c->get_IsSorted());
}

TEST_F(ArraySetTest, VirtualAlgebraWithOtherKinds)
{
    smart_ptr<ArraySet> array = MakeArray({9, 2, 40});
    // A second smart pointer to the same object, made from the raw pointer. This works only if the
    // count of references is kept in the object itself.
    smart_ptr<Set> asSet(array.get());
    smart_ptr<Set> bits(MakeBits(20, {2, 3, 9}).get());

    // Between an array and a bit set just the array's own intersection gives a result. The other
    // operations answer null, as does the bit set when it is asked about an array.
    EXPECT_EQ(nullptr, array->Union(bits));
    EXPECT_EQ(nullptr, array->Difference(bits));
    EXPECT_EQ(nullptr, array->SymmetricDifference(bits));
    smart_ptr<Set> common = array->Intersection(bits);
    const ArraySet* commonArray = dynamic_cast<const ArraySet*>(common.get());
    ASSERT_NE(nullptr, commonArray);
    EXPECT_TRUE(commonArray->get_IsSorted());
    // 40 lies beyond the 20 ids of the bit set and must be skipped, not looked up outside it. The
    // result is in order although the array held 9 before 2.
    EXPECT_EQ((Ids{2, 9}), Items(*commonArray));
    EXPECT_EQ(nullptr, array->Intersection(smart_ptr<Set>(MakeBits(20, {1}).get())));

    // This set holds all the ids from 1 to 5, of which the array has just 2.
    smart_ptr<Set> withAll = array->Intersection(smart_ptr<Set>(new BitSet_01(true, 5)));
    ASSERT_NE(nullptr, dynamic_cast<const ArraySet*>(withAll.get()));
    EXPECT_EQ((Ids{2}), Items(*dynamic_cast<const ArraySet*>(withAll.get())));

    EXPECT_EQ(nullptr, bits->Union(asSet));
    EXPECT_EQ(nullptr, bits->Intersection(asSet));

    // Both operands are arrays behind Set pointers, so the union works as it does for typed
    // pointers.
    smart_ptr<Set> viaSet = array->Union(smart_ptr<Set>(MakeArray({1}).get()));
    ASSERT_NE(nullptr, dynamic_cast<const ArraySet*>(viaSet.get()));
    EXPECT_EQ((Ids{1, 2, 9, 40}), Items(*dynamic_cast<const ArraySet*>(viaSet.get())));
    smart_ptr<Set> copy = asSet->Union(smart_ptr<Set>());
    ASSERT_NE(nullptr, dynamic_cast<const ArraySet*>(copy.get()));
    EXPECT_NE(asSet, copy);
    EXPECT_EQ(Items(*array), Items(*dynamic_cast<const ArraySet*>(copy.get())));
}

// ---- conversion from a bit set ---------------------------------------------

TEST_F(ArraySetTest, ConversionFromABitSetTakesLimitPlusOneIds)
{
    smart_ptr<BitSet> five = MakeBits(40, {3, 8, 9, 31, 33});
    struct Case
    {
        uint32_t limit;
        Ids ids;
    };
    // The limit is the index of the last id to take, so 0 gives one id and 2 gives three.
    // 0xFFFFFFFF must mean no limit: adding 1 to it in 32 bits would wrap to 0 and take none.
    const Case cases[] = {{0, {3}}, {2, {3, 8, 9}}, {0xFFFFFFFF, {3, 8, 9, 31, 33}}, {0xFFFFFFFE, {3, 8, 9, 31, 33}}};
    for (const Case& c : cases)
    {
        smart_ptr<ArraySet> set(new ArraySet(*five, c.limit));
        EXPECT_EQ(c.ids, Items(*set)) << c.limit;
        // The room follows the five ids in the bit set, even where the limit lets just one
        // through.
        EXPECT_EQ(5u, set->get_Capacity());
        EXPECT_TRUE(set->get_IsSorted());
    }

    smart_ptr<ArraySet> none(new ArraySet(BitSet(100), 0xFFFFFFFF));
    EXPECT_TRUE(none->get_IsEmpty());
    // As after Sort, a set that ends up without ids isn't marked as sorted.
    EXPECT_FALSE(none->get_IsSorted());

    // With all ids set, the result must stop at 10, whatever the bit set keeps in storage beyond
    // its size.
    smart_ptr<BitSet> stray(new BitSet(10));
    stray->SetAll();
    EXPECT_EQ(test::Range(1, 10), Items(ArraySet(*stray, 0xFFFFFFFF)));
    EXPECT_EQ(test::Range(1, 4), Items(ArraySet(BitSet_01(true, 4), 0xFFFFFFFF)));
    EXPECT_TRUE(ArraySet(BitSet_01(false, 4), 0xFFFFFFFF).get_IsEmpty());
}

// ---- stream and packet forms -----------------------------------------------

TEST_F(ArraySetTest, StreamFormGoldenBytes)
{
    // A set that has lost its buffer must write the same bytes as one that never had any.
    smart_ptr<ArraySet> resized = MakeArray({1, 2});
    resized->Resize(0);
    smart_ptr<ArraySet> sorted = MakeArray({3, 7}, 2);
    sorted->Sort();
    struct Case
    {
        const char* name;
        smart_ptr<ArraySet> set;
        Bytes form;
    };
    // After the kind byte come the capacity and the used length, both in bytes, then the ids and
    // one byte for the sorted flag, with numbers low byte first. Two ids give 8, 8, 7, 3 and the
    // flag. A capacity of 0 ends the form, and a used length of 0 ends it without a flag.
    const Case cases[] = {
        {"no buffer", smart_ptr<ArraySet>(new ArraySet(0)), {0x01, 0, 0, 0, 0}},
        {"resized to 0", resized, {0x01, 0, 0, 0, 0}},
        {"room for two, empty", smart_ptr<ArraySet>(new ArraySet(2)), {0x01, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"7 and 3", MakeArray({7, 3}, 2), {0x01, 8, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0x00}},
        {"sorted", sorted, {0x01, 8, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 0x01}},
        {"an id's bytes", MakeArray({0x0A0B0C0D}, 1), {0x01, 4, 0, 0, 0, 4, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.form, test::StreamForm(*c.set)) << c.name;
}

TEST_F(ArraySetTest, StreamFormReadsBackCapacityIdsAndFlag)
{
    smart_ptr<ArraySet> sorted = MakeArray({30, 10, 20}, 8);
    sorted->Sort();
    // The four sets cover sorted ids with spare room, repeats in a full array, room without ids,
    // and no buffer.
    for (const smart_ptr<ArraySet>& original :
         {sorted, MakeArray({5, 5, 1}, 3), smart_ptr<ArraySet>(new ArraySet(6)), smart_ptr<ArraySet>(new ArraySet(0))})
    {
        const Bytes form = test::StreamForm(*original);
        smart_ptr<ArraySet> read = MakeArray({99}); // replaced entirely
        // From starts after the kind byte, so that byte is left out.
        read->From(test::Reading(Bytes(form.begin() + 1, form.end())), true);
        EXPECT_EQ(Items(*original), Items(*read));
        EXPECT_EQ(original->get_Capacity(), read->get_Capacity());
        EXPECT_EQ(original->get_IsSorted(), read->get_IsSorted());
        // Writing the set again must give the same bytes, which shows that reading lost nothing.
        EXPECT_EQ(form, test::StreamForm(*read));
    }
}

// Capacity beyond the ids is honoured up to 2^20 ids, so that a short form cannot
// make the reader allocate what it claims.
TEST_F(ArraySetTest, StreamFormCapacityBeyondTheIdsIsCapped)
{
    // The capacity is in bytes, low byte first: 0, 0, 0x40, 0 is 0x400000 = 4 x 2^20, the largest
    // that is kept. A first byte of 4 asks for one id more and is cut back.
    const struct
    {
        const char* name;
        Bytes form; // without the kind byte
        uint32_t capacity;
    } cases[] = {
        {"2^20 ids, kept", {0, 0, 0x40, 0, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0}, 1u << 20},
        {"one id more, cut", {4, 0, 0x40, 0, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0}, 1u << 20},
        {"427 million ids claimed", {0x10, 0, 0, 0x66, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0}, 1u << 20},
        {"empty, 2^30 ids claimed", {0xFC, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 1u << 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<ArraySet> read(new ArraySet(0));
        read->From(test::Reading(c.form), true);
        EXPECT_EQ(c.capacity, read->get_Capacity());
        // Byte 4 is the low byte of the used length, which is 0 just in the empty case and 8 in
        // the others.
        EXPECT_EQ(c.form[4] == 0 ? Ids{} : Ids({7, 3}), Items(*read));
        EXPECT_FALSE(read->get_IsSorted());
    }
}

struct MalformedCase
{
    const char* name;
    Bytes form; // without the kind byte
};

// Both lengths must be multiples of 4, the used length must not exceed the capacity, and the data
// must hold the lengths, the ids and the flag byte. The huge length meets the first two rules, so
// it has to fail on the data.
const MalformedCase kMalformedArrayForms[] = {
    {"used above capacity", {4, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}},
    {"used not a multiple of 4", {8, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}},
    {"capacity not a multiple of 4", {6, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"ids beyond the data", {0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
    {"huge length, no data", {0xFC, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
    {"used missing", {8, 0, 0, 0}},
    {"used cut short", {8, 0, 0, 0, 4, 0}},
    {"sorted flag missing", {4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}},
};

TEST_F(ArraySetTest, MalformedStreamFormsThrowAndLeaveAnEmptySet)
{
    for (const MalformedCase& c : kMalformedArrayForms)
    {
        // Starts with ids, so that the empty set at the end shows what the failed read has done.
        smart_ptr<ArraySet> set = MakeArray({1, 2, 3});
        try
        {
            set->From(test::Reading(c.form), true);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const xExternalError& e)
        {
            EXPECT_EQ(0x89000u, e.get_ErrorCode()) << c.name;
            EXPECT_TRUE(e.get_Param(1) == "ArraySet::From") << c.name;
        }
        // The former ids and their buffer are gone after the exception. A caller who still needs
        // them must read into another set.
        EXPECT_TRUE(set->get_IsEmpty()) << c.name;
        EXPECT_EQ(0u, set->get_Capacity()) << c.name;
    }
}

TEST_F(ArraySetTest, PacketFormGoldenBytesCountAsOneParameter)
{
    test::TestPacketSnd packet;
    packet.put_ParamCount(3);
    MakeArray({7, 3}, 2)->To(&packet, true);
    // In a packet the two lengths have the high byte first, while the ids keep the low byte first
    // as in the stream.
    EXPECT_EQ((Bytes{0x01, 0, 0, 0, 8, 0, 0, 0, 8, 7, 0, 0, 0, 3, 0, 0, 0, 0x00}), packet.get_Bytes());
    // The kind, lengths, ids and flag together count as one parameter, so 3 becomes 4.
    EXPECT_EQ(4, packet.get_ParamCount());

    test::TestPacketSnd empty;
    smart_ptr<ArraySet>(new ArraySet(0))->To(&empty, true);
    EXPECT_EQ((Bytes{0x01, 0, 0, 0, 0}), empty.get_Bytes());
    EXPECT_EQ(1, empty.get_ParamCount());

    test::TestPacketRcv in(Bytes(packet.get_Bytes().begin() + 1, packet.get_Bytes().end()));
    smart_ptr<ArraySet> read(new ArraySet(0));
    read->From(&in, true);
    EXPECT_EQ((Ids{7, 3}), Items(*read));
    EXPECT_EQ(2u, read->get_Capacity());
    // The sorted flag must be consumed as well, or whatever is read next from the packet would
    // start one byte early.
    EXPECT_EQ(0u, in.get_Remaining());
}

// A packet whose binary writer fails, as a connection that drops would.
class FailingPacketSnd : public test::TestPacketSnd
{
public:
    // Fails where the ids are written, when the kind byte and the lengths have already gone out.
    void put_BinaryParam(const void*, uint32_t) override { throw std::runtime_error("connection lost"); }
};

TEST_F(ArraySetTest, PacketWriterRestoresTheCountWhenItThrows)
{
    FailingPacketSnd packet;
    packet.put_ParamCount(7);
    EXPECT_THROW(MakeArray({1})->To(&packet, true), std::runtime_error);
    // The count ends at 7 + 1, as after a complete write, and not at what the single writes had
    // made of it.
    EXPECT_EQ(8, packet.get_ParamCount());
}

TEST_F(ArraySetTest, MalformedPacketFormsThrow)
{
    // Two lengths with the high byte first, then one id and the flag. The body is the same in each
    // case, so the lengths alone make a form invalid.
    const auto packetForm = [](uint32_t capacity, uint32_t used) {
        return test::Concat({test::BigEndian(capacity), test::BigEndian(used), {1, 0, 0, 0, 1}});
    };
    // In turn, the used length exceeds the capacity, the used length isn't a multiple of 4, and
    // the capacity isn't.
    for (const Bytes& form : {packetForm(4, 8), packetForm(8, 6), packetForm(6, 4)})
    {
        test::TestPacketRcv in(form);
        smart_ptr<ArraySet> set(new ArraySet(0));
        EXPECT_THROW(set->From(&in, true), xExternalError);
    }
    // Ids beyond the body: the packet's own reader refuses, nothing is kept.
    test::TestPacketRcv shortBody(packetForm(0x100, 0x100));
    smart_ptr<ArraySet> set = MakeArray({4});
    // 256 bytes used of 256 keep the rules for lengths, but just five bytes follow. The exception
    // of the packet's reader comes through with its own type, so callers must expect more than
    // xExternalError.
    EXPECT_THROW(set->From(&shortBody, true), std::out_of_range);
    EXPECT_TRUE(set->get_IsEmpty());
}

} // namespace
} // namespace qmx
