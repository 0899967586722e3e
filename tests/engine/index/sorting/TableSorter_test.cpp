/*
 * Checks the sorter that orders a table's records, or a join's rows, by the keys of sort maps, one
 * field after another. A sorter is created with its table and sort order, Sort does the work, and
 * MakeResult and MakeGroupMap are then asked for the ordered ids and for the positions, counted
 * from 1, where a new group starts. The fields come from a test kit that counts index reads and
 * reindexing and can be told to fail, so the tests also see which maps were built, reused or never
 * needed.
 */
#include "engine/index/sorting/TableSorter.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/index/sorting/I_SM.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/SortTestKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Numbers;
using test::SortField;
using Ids = std::vector<uint32_t>;

// Builds a sort order from fields and plain direction numbers. The cast lets a test pass a number
// such as 7 that stands for neither direction by name. The item's field index stays 0, as the
// field itself is given.
smart_ptr<SortOrder> OrderOf(std::initializer_list<std::pair<I_Field*, int32_t>> keys)
{
    smart_ptr<SortOrder> order(new SortOrder);
    for (const auto& key : keys)
        order->AddItem(new SortItem(key.first, 0, static_cast<EOrder>(key.second)));
    return order;
}

// Keeps the ids in the order given, so a test can hand the sorter unsorted input. An empty list
// makes an empty set, not a null one.
smart_ptr<Set> Records(const Ids& ids)
{
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (uint32_t id : ids)
        set->Append(id);
    return smart_ptr<Set>(set.get());
}

Ids BitsOf(const smart_ptr<BitSet>& bits)
{
    return IdsOf(smart_ptr<Set>(bits.get()));
}

class TableSorterTest : public test::SortFixture
{
protected:
    // Sorts at once and returns the sorter for the result calls. An error from Sort passes through
    // to the test, so a test that expects one creates its sorter itself.
    smart_ptr<I_TableSorter> Sorted(const smart_ptr<Set>& set, const smart_ptr<SortOrder>& order,
                                    bool makeGroups = false)
    {
        smart_ptr<I_TableSorter> sorter(CreateSorter(smart_ptr<I_Table>(table.get()), set, order, makeGroups));
        sorter->Sort();
        return sorter;
    }

    static Ids ResultOf(const smart_ptr<I_TableSorter>& sorter)
    {
        return IdsOf(smart_ptr<Set>(sorter->MakeResult().get()));
    }
};

// The ranks are 2, 1, 2, 3. Any direction other than 1 sorts downwards, as 0 and 7 show. Records 1
// and 3 tie and stay in id order both ways, though the set lists 3 before 1.
TEST_F(TableSorterTest, OneFieldSortsByRankInItsDirection)
{
    const smart_ptr<SortField> field = AddField(13, {20, 10, 20, 30});
    const struct
    {
        int32_t direction;
        Ids result;
    } cases[] = {
        {1, {2, 1, 3, 4}},
        {0, {4, 1, 3, 2}},
        {7, {4, 1, 3, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        const smart_ptr<I_TableSorter> sorter = Sorted(Records({4, 3, 2, 1}), OrderOf({{field.get(), c.direction}}));
        EXPECT_EQ(c.result, ResultOf(sorter));
        // The tie fills the second and third place in both directions, so groups start at 1, 2 and
        // 4.
        EXPECT_EQ((Ids{1, 2, 4}), BitsOf(sorter->MakeGroupMap()));
        EXPECT_FALSE(sorter->GetAllGroups());
    }
}

// A descending order turns the ranks round but not the ids of equal records. A NULL record has key
// 0, below every rank: with 20, NULL, 10 it comes first ascending and last descending, in a group
// of its own.
TEST_F(TableSorterTest, TiesEndInIdOrderAndRecordsWithoutRankAtTheLowEnd)
{
    const smart_ptr<SortField> same1 = AddField(13, {5, 5, 5});
    const smart_ptr<SortField> same2 = AddField(13, {7, 7, 7});
    const smart_ptr<SortField> withNull = AddField(13, {20, std::nullopt, 10});
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<I_Field*, int32_t>> keys;
        Ids set;
        Ids result;
        Ids groups;
    } cases[] = {
        {"one record", {{same1.get(), 1}}, {3}, {3}, {1}},
        {"equal on every field, ascending", {{same1.get(), 1}, {same2.get(), 1}}, {3, 1, 2}, {1, 2, 3}, {1}},
        {"equal on every field, descending", {{same1.get(), 0}, {same2.get(), 0}}, {3, 1, 2}, {1, 2, 3}, {1}},
        {"NULL first ascending", {{withNull.get(), 1}}, {1, 2, 3}, {2, 3, 1}, {1, 2, 3}},
        {"NULL last descending", {{withNull.get(), 0}}, {1, 2, 3}, {1, 3, 2}, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<I_TableSorter> sorter = Sorted(Records(c.set), OrderOf(c.keys));
        EXPECT_EQ(c.result, ResultOf(sorter));
        EXPECT_EQ(c.groups, BitsOf(sorter->MakeGroupMap()));
    }
}

// Integers of up to 4 bytes key by their own values, which leave no key free for NULL:
// a NULL record, whatever number it holds, still sorts below every value and groups
// only with the other NULL records, on the first level and on a further one.
TEST_F(TableSorterTest, NullIntegersSortBelowEveryValueAndGroupApartFromZero)
{
    // In the first case records 1 and 4 are NULL. Ascending they lead in id order, then come -3, 0
    // and 1, with groups at 1, 3, 4 and 5. If NULL were keyed as the number 0, records 1 and 4
    // would share a group with record 3.
    const struct
    {
        uint32_t type;
        Numbers numbers;
        int32_t direction;
        Ids result;
        Ids groups;
    } cases[] = {
        {8, {std::nullopt, -3, 0, std::nullopt, 1}, 1, {1, 4, 2, 3, 5}, {1, 3, 4, 5}},
        {8, {std::nullopt, -3, 0, std::nullopt, 1}, 0, {5, 3, 2, 1, 4}, {1, 2, 3, 4}},
        {4, {0, std::nullopt, 0, -3, std::nullopt}, 1, {2, 5, 4, 1, 3}, {1, 3, 4}},
        {3, {1, std::nullopt, 0, std::nullopt, 0}, 1, {2, 4, 3, 5, 1}, {1, 3, 5}},
        {9, {std::nullopt, 4000000000.0, 0, std::nullopt, 1}, 0, {2, 5, 3, 1, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " direction " << c.direction);
        table = new test::SortTable;
        const smart_ptr<SortField> field = AddField(c.type, c.numbers, false);
        // Seven in every record: as the first key it leaves all five tied, so the second sorter
        // has to order the NULLs on its second level and must reach the same result.
        const smart_ptr<SortField> tied = AddField(8, Numbers(c.numbers.size(), 7.0), false);
        const Ids all = {5, 4, 3, 2, 1};
        const smart_ptr<I_TableSorter> first = Sorted(Records(all), OrderOf({{field.get(), c.direction}}));
        EXPECT_EQ(c.result, ResultOf(first));
        EXPECT_EQ(c.groups, BitsOf(first->MakeGroupMap()));
        const smart_ptr<I_TableSorter> second =
            Sorted(Records(all), OrderOf({{tied.get(), 1}, {field.get(), c.direction}}));
        EXPECT_EQ(c.result, ResultOf(second));
        EXPECT_EQ(c.groups, BitsOf(second->MakeGroupMap()));
    }
}

// The major field leaves the pairs 1, 2 and 3, 4 tied, and the minor one orders each pair
// downwards: 2, 1, 4, 3. Sorting by the minor field alone would give 4, 3, 2, 1.
TEST_F(TableSorterTest, FurtherFieldsBreakOnlyTheRemainingTies)
{
    const smart_ptr<SortField> major = AddField(13, {1, 1, 2, 2});
    const smart_ptr<SortField> minor = AddField(13, {5, 6, 7, 8});
    const smart_ptr<I_TableSorter> sorter =
        Sorted(Records({1, 2, 3, 4}), OrderOf({{major.get(), 1}, {minor.get(), 0}}), true);
    EXPECT_EQ((Ids{2, 1, 4, 3}), ResultOf(sorter));
    EXPECT_EQ((Ids{1, 2, 3, 4}), BitsOf(sorter->MakeGroupMap()));
    // With two keys this holds one map, counted from 1: the groups of the major field, starting at
    // places 1 and 3. The group map above covers both keys, and there every record stands alone.
    const smart_ptr<ArrayOfBitSets> groups = sorter->GetAllGroups();
    ASSERT_EQ(1u, groups->get_Count());
    EXPECT_EQ((Ids{1, 3}), BitsOf(groups->get_ItemAt(1)));
}

// The first field leaves no ties, so the order 2, 3, 1 is final. The second field must then cost
// nothing: no value read and no index made for it, although it was added without one.
TEST_F(TableSorterTest, ADistinctFirstFieldLeavesTheSecondUnread)
{
    const smart_ptr<SortField> distinct = AddField(13, {3, 1, 2});
    const smart_ptr<SortField> second = AddField(13, {9, 9, 9}, false);
    const smart_ptr<I_TableSorter> sorter =
        Sorted(Records({1, 2, 3}), OrderOf({{distinct.get(), 1}, {second.get(), 1}}), true);
    EXPECT_EQ((Ids{2, 3, 1}), ResultOf(sorter));
    EXPECT_EQ(0u, second->readCount);
    EXPECT_FALSE(second->get_Index());
    // The groups of the first level are still delivered, although the sort ended before the last
    // key.
    const smart_ptr<ArrayOfBitSets> groups = sorter->GetAllGroups();
    ASSERT_EQ(1u, groups->get_Count());
    EXPECT_EQ((Ids{1, 2, 3}), BitsOf(groups->get_ItemAt(1)));
}

// A field that cannot be indexed gets no ranks, and the sort ends there without an error, leaving
// ties in id order. In the second case the values 4, 4, 1 put record 3 last; the unmapped field
// would set record 2 before record 1, but the result keeps 1, 2.
TEST_F(TableSorterTest, AFieldWithoutSortMapEndsTheSortingAtItsLevel)
{
    const smart_ptr<SortField> unmapped = AddField(13, {3, 1, 2}, false);
    unmapped->indexable = false;
    const smart_ptr<SortField> tied = AddField(13, {4, 4, 1});
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<I_Field*, int32_t>> keys;
        Ids result;
    } cases[] = {
        {"first field", {{unmapped.get(), 0}}, {1, 2, 3}},
        {"second field", {{tied.get(), 0}, {unmapped.get(), 1}}, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, ResultOf(Sorted(Records({3, 2, 1}), OrderOf(c.keys))));
    }
}

// Sort must accept a missing or empty set or order. Afterwards both results are null pointers
// rather than empty sets, so callers have to check them.
TEST_F(TableSorterTest, NothingToSortBuildsNoResult)
{
    const smart_ptr<SortField> field = AddField(13, {1, 2});
    const struct
    {
        const char* what;
        smart_ptr<Set> set;
        smart_ptr<SortOrder> order;
    } cases[] = {
        {"no set", nullptr, OrderOf({{field.get(), 1}})},
        {"empty set", Records({}), OrderOf({{field.get(), 1}})},
        {"no sort order", Records({1, 2}), nullptr},
        {"empty sort order", Records({1, 2}), OrderOf({})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<I_TableSorter> sorter = Sorted(c.set, c.order);
        EXPECT_FALSE(sorter->MakeResult());
        EXPECT_FALSE(sorter->MakeGroupMap());
    }
}

// The index counts from 1, so 2 means the second field added. Its values 30, 10, 20 give 2, 3, 1,
// while the first field would give 1, 2, 3.
TEST_F(TableSorterTest, AnItemWithoutFieldTakesTheTablesFieldAtItsIndex)
{
    AddField(13, {1, 2, 3});
    const smart_ptr<SortField> second = AddField(13, {30, 10, 20});
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddItem(new SortItem(nullptr, 2, kOrderAscending));
    const smart_ptr<I_TableSorter> sorter = Sorted(Records({1, 2, 3}), order);
    // The sorter writes the field it found back into the caller's sort order.
    EXPECT_EQ(static_cast<I_Field*>(second.get()), order->get_ItemAt(1)->field);
    EXPECT_EQ((Ids{2, 3, 1}), ResultOf(sorter));
}

// A Double has to be ranked, so sorting gives the field an index and leaves it there. A Long is
// keyed by its own value and sorts without one.
TEST_F(TableSorterTest, OnlyFieldsThatNeedRanksGetAnIndexToSortBy)
{
    const smart_ptr<SortField> real = AddField(13, {2.5, 1.5}, false);
    const smart_ptr<SortField> integer = AddField(8, {-3, 7}, false);
    EXPECT_EQ((Ids{2, 1}), ResultOf(Sorted(Records({1, 2}), OrderOf({{real.get(), 1}}))));
    EXPECT_TRUE(real->get_Index());
    EXPECT_EQ((Ids{2, 1}), ResultOf(Sorted(Records({1, 2}), OrderOf({{integer.get(), 0}}))));
    EXPECT_FALSE(integer->get_Index());
}

// A new value can move the ranks of others, so adding drops the map. A deleted record only leaves
// its rank unused, which does not disturb the order of the rest.
TEST_F(TableSorterTest, AddedRecordsMakeTheMapStaleAndDeletedOnesDoNot)
{
    const smart_ptr<SortField> field = AddField(13, {20, 10, 20, 30});
    const smart_ptr<SortOrder> order = OrderOf({{field.get(), 1}});
    EXPECT_EQ((Ids{2, 1, 3, 4}), ResultOf(Sorted(Records({1, 2, 3, 4}), order)));
    const smart_ptr<I_SM> first(field->get_Index()->get_Index2());
    ASSERT_TRUE(first);

    field->AddRecord(test::Number(13, 15));
    // The added 15 falls between 10 and 20, so the old ranks of 20 and 30 are one too low; the
    // index has already let go of its map.
    EXPECT_FALSE(field->get_Index()->get_Index2());
    EXPECT_EQ((Ids{2, 5, 1, 3, 4}), ResultOf(Sorted(Records({1, 2, 3, 4, 5}), order)));
    const smart_ptr<I_SM> second(field->get_Index()->get_Index2());
    EXPECT_NE(first.get(), second.get());
    // One walk through the index for each map built. The count stays at 2 after the deletion
    // below, where the second map is used again.
    EXPECT_EQ(2u, field->Memory()->get_IteratorsMade());

    field->DeleteRecord(2);
    EXPECT_EQ((Ids{5, 1, 3, 4}), ResultOf(Sorted(Records({1, 3, 4, 5}), order)));
    EXPECT_EQ(second.get(), smart_ptr<I_SM>(field->get_Index()->get_Index2()).get());
    EXPECT_EQ(2u, field->Memory()->get_IteratorsMade());
}

// Each failed read of the index is answered by reindexing the field and trying again, up to the
// third attempt. Two failures therefore cost two reindexings and still sort; after a third the
// error goes to the caller without another reindexing.
TEST_F(TableSorterTest, AFirstFieldWhoseMapFailsIsReindexedUpToThreeAttempts)
{
    const struct
    {
        uint32_t failures;
        bool sorted;
        uint32_t reindexed;
    } cases[] = {
        {0, true, 0},
        {2, true, 2},
        {3, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failures);
        table = new test::SortTable;
        const smart_ptr<SortField> field = AddField(13, {3, 1, 2});
        // Makes that many walks through the index fail before one succeeds.
        field->failingIterations = c.failures;
        smart_ptr<I_TableSorter> sorter(
            CreateSorter(smart_ptr<I_Table>(table.get()), Records({1, 2, 3}), OrderOf({{field.get(), 1}}), false));
        const uint32_t code = test::ErrorCodeOf([&] { sorter->Sort(); });
        EXPECT_EQ(c.sorted ? 0u : 0x99501u, code);
        if (c.sorted)
        {
            EXPECT_EQ((Ids{2, 3, 1}), ResultOf(sorter));
        }
        EXPECT_EQ(c.reindexed, field->reindexCount);
    }
}

// Sorts the rows of a join, whose fields take their values from the records of two other tables.
class JoinSorterTest : public test::SortFixture
{
protected:
    // Table A holds a = 1, 2, 3 and table B holds b = 5, 1; the join's rows hold
    // (A, B) = (1, 2), (2, 1), (3, none), (1, 1).
    JoinSorterTest()
    {
        a = maker.Add(*tableA, 13, {1, 2, 3}, true);
        b = maker.Add(*tableB, 13, {5, 1}, true);
        table->physicalCount = 4;
        // One entry per row with the record ids of A and B; 0 means the row has no record of that
        // table.
        table->Storage().rows = {{1, 2}, {2, 1}, {3, 0}, {1, 1}};
        joinA = maker.Add(*table, 13, {}, false);
        // The number is the table's place in the join, counted from 1, and so selects which id of
        // each row is looked up.
        joinA->MakeJoinField(a.get(), 1);
        joinB = maker.Add(*table, 13, {}, false);
        joinB->MakeJoinField(b.get(), 2);
    }

    smart_ptr<I_TableSorter> Sorted(const smart_ptr<SortOrder>& order)
    {
        smart_ptr<I_TableSorter> sorter(CreateJoinSorter(smart_ptr<I_Table>(table.get()), order, false));
        sorter->Sort();
        return sorter;
    }

    smart_ptr<test::SortTable> tableA{new test::SortTable};
    smart_ptr<test::SortTable> tableB{new test::SortTable};
    smart_ptr<SortField> a, b, joinA, joinB;
};

// The rows lead to the B values 1, 5, none, 5, so their ranks are 1, 2, 0, 2. The row without a B
// record sorts first like a NULL, and rows 2 and 4 share the last group.
TEST_F(JoinSorterTest, AKeyOfTheSecondTableReadsTheRecordEachRowHoldsForIt)
{
    const smart_ptr<I_TableSorter> sorter = Sorted(OrderOf({{joinB.get(), 1}}));
    EXPECT_EQ((Ids{3, 1, 2, 4}), IdsOf(smart_ptr<Set>(sorter->MakeResult().get())));
    // The sorter asks for the B id of every row just once and in row order. Rows and columns count
    // from 0 here, so column 1 is the second table.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}),
              table->Storage().rowColumnCalls);
    EXPECT_EQ((Ids{1, 2, 3}), BitsOf(sorter->MakeGroupMap()));
}

// Only rows 2 and 4 tie on B, and they hold the A values 2 and 1. Descending gives 2 before 4,
// which id order would give as well; the ascending run, with 4 before 2, proves that the second
// key is read.
TEST_F(JoinSorterTest, AFurtherKeyReadsItsOwnTable)
{
    const smart_ptr<I_TableSorter> sorter = Sorted(OrderOf({{joinB.get(), 1}, {joinA.get(), 0}}));
    EXPECT_EQ((Ids{3, 1, 2, 4}), IdsOf(smart_ptr<Set>(sorter->MakeResult().get())));
    const smart_ptr<I_TableSorter> ascending = Sorted(OrderOf({{joinB.get(), 1}, {joinA.get(), 1}}));
    EXPECT_EQ((Ids{3, 1, 4, 2}), IdsOf(smart_ptr<Set>(ascending->MakeResult().get())));
}

// Unlike the sorter of a plain table, which falls back to id order, the join sorter gives no
// result when its first key has no map. An empty join gives none either, and without a table there
// is not even a sorter.
TEST_F(JoinSorterTest, AnEmptyJoinOrAMissingMapBuildsNoResult)
{
    // The field was made with an index, so that has to go as well as the means to make a new one.
    b->indexable = false;
    b->put_Indexed(false);
    EXPECT_FALSE(Sorted(OrderOf({{joinB.get(), 1}}))->MakeResult());

    table->physicalCount = 0;
    EXPECT_FALSE(Sorted(OrderOf({{joinA.get(), 1}}))->MakeResult());
    EXPECT_FALSE(CreateJoinSorter(nullptr, OrderOf({{joinA.get(), 1}}), false));
}

} // namespace
} // namespace qmx
