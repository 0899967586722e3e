// The result table over one original table: its cloned and calculated columns, the
// selection with WHERE, DISTINCT, LIMIT and OFFSET, positions and navigation, the
// record changes it passes on to the original table and the original's lifetime.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/I_Localizable.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/schema/tables/Table_Join.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

// The column types expected in the calculated columns test: 9 for a column over the RecID field,
// 19 for one over a string node.
constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeString = 19;

// A database that records the tables it is asked to drop.
class DroppingDatabase : public test::FakeDatabaseEx
{
public:
    // Notes the table and drops nothing, so a test can go on using the table afterwards.
    void DropTable(smart_ptr<I_Table> table) override { dropped.push_back(table); }
    std::vector<smart_ptr<I_Table>> dropped;
};

// One original table T with the long columns a and b, and results built over it. Fill() gives the
// records values that follow from their RecIDs, so a value read through a result tells which
// original record it came from.
class TableIndirectTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        original = MakeTable(u"T");
        // The order makes a column 1 and b column 2. The sort items below name their columns by
        // these numbers.
        a = AddLong(*original, u"a");
        b = AddLong(*original, u"b");
    }

    // Original records 1 .. n with a = 10·i and b = i.
    void Fill(uint32_t n)
    {
        for (uint32_t i = 1; i <= n; ++i)
        {
            Set(*a, static_cast<int32_t>(10 * i));
            Set(*b, static_cast<int32_t>(i));
            original->AddRecord();
        }
    }

    smart_ptr<Table_Indirect> MakeResult(smart_ptr<SortOrder> orderBy = nullptr)
    {
        // The result starts without columns and rows: the first call clones the original's
        // columns, and Refresh() with null, meaning no WHERE, selects the records. An order given
        // here is not checked yet; a bad column in it shows up in put_Distinct().
        smart_ptr<Table_Indirect> result(
            new Table_Indirect(smart_ptr<I_TableEx>(original.get()), u"R", -5, 4, orderBy));
        result->AppendAllOriginalFields();
        result->Refresh(nullptr);
        return result;
    }

    // The original RecIDs of the result in its order.
    static std::vector<uint32_t> RecIDs(const Table_Indirect& result)
    {
        // Copied into a vector, so that the order is compared too and the array need not outlive
        // the call.
        const smart_ptr<ArraySet> array = result.ToArraySet();
        return std::vector<uint32_t>(array->get_Begin(), array->get_End());
    }

    smart_ptr<Table> original;
    smart_ptr<I_FieldEx> a;
    smart_ptr<I_FieldEx> b;
};

TEST_F(TableIndirectTest, WithoutWhereTheSelectionIsEveryOriginalRecordInRecIDOrder)
{
    Fill(4);
    original->DeleteRecord(2);
    const smart_ptr<Table_Indirect> result = MakeResult();

    // RecID 2 is gone, so from position 2 on the positions and the RecIDs differ, and the checks
    // below can tell them apart.
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(result->get_RecordCount(), 3u);
    EXPECT_EQ(result->get_FieldCount(), 2u);
    EXPECT_EQ(result->get_Name(), original->get_Name());

    // Positions in, original RecIDs out.
    EXPECT_TRUE(result->put_RecID(2));
    // put_RecID() on a result takes a position, while get_RecID() answers with the original's
    // RecID: 2 goes in, 3 comes out, and a reads 10 * 3 = 30.
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(result->get_Position(), 2u);
    EXPECT_EQ(result->get_Field(String(u"a"))->get_Value()->get_Long(), 30);
    EXPECT_TRUE(result->put_Position(3));
    EXPECT_EQ(result->get_RecID(), 4u);
    EXPECT_EQ(result->get_Field(String(u"b"))->get_Value()->get_Long(), 4);

    // Past the end: false, the current record kept.
    EXPECT_FALSE(result->put_Position(4));
    EXPECT_FALSE(result->put_RecID(9));
    EXPECT_EQ(result->get_RecID(), 4u);
    EXPECT_EQ(result->get_Field(String(u"a"))->get_Value()->get_Long(), 40);

    // Position 0 also answers false, but unlike a position past the end it gives up the current
    // record, whose RecID is then 0.
    EXPECT_FALSE(result->put_Position(0));
    EXPECT_EQ(result->get_Record()->get_RecID(), 0u);
}

// Only a result that is its original as it is may be searched through the
// original's indexes (by a join, say); every narrowing or reordering says no.
TEST_F(TableIndirectTest, HoldsItsOriginalAsItIsOnlyWithEveryRecordInRecIDOrder)
{
    Fill(4);
    original->DeleteRecord(2);
    EXPECT_TRUE(MakeResult()->get_HoldsOriginalAsIs()) << "a gap in the RecIDs is still the original";
    // The item has no field pointer and names column 2, which is b. Descending, the records 1, 3,
    // 4 come out as 4, 3, 1.
    const smart_ptr<SortOrder> byB(new SortOrder(2));
    byB->AddItem(new SortItem(nullptr, 2, kOrderDescending));
    const struct
    {
        const char* what;
        std::function<void(Table_Indirect&)> change;
    } cases[] = {
        {"DISTINCT", [](Table_Indirect& r) { r.put_Distinct(true); }},
        {"a LIMIT", [](Table_Indirect& r) { r.ReduceSelection(2, 0); }},
        {"another order", [&](Table_Indirect& r) { r.Sort(nullptr, byB); }},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh result, since these changes narrow or reorder the selection for
        // good.
        const smart_ptr<Table_Indirect> result = MakeResult();
        c.change(*result);
        EXPECT_FALSE(result->get_HoldsOriginalAsIs()) << c.what;
    }
    // The inner result is a temporary, so after this statement it lives on just through the
    // reference that overResult holds. It has every record in order, and being a result is reason
    // enough for the answer no.
    const smart_ptr<Table_Indirect> overResult(
        new Table_Indirect(smart_ptr<I_TableEx>(MakeResult().get()), u"S", -6, 4, nullptr));
    overResult->AppendAllOriginalFields();
    overResult->Refresh(nullptr);
    EXPECT_FALSE(overResult->get_HoldsOriginalAsIs()) << "a result over a result";
}

TEST_F(TableIndirectTest, NavigationWalksThePositions)
{
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    std::vector<int64_t> seen;
    for (bool more = result->FirstRecord(); more; more = result->NextRecord())
        seen.push_back(ValueOf(*result->get_Field(String(u"a"))));
    EXPECT_EQ(seen, (std::vector<int64_t>{10, 20, 30}));
    // The NextRecord() that answered false has left the last record current, so PrevRecord() goes
    // to record 2. A sorted join behaves differently: there the walk ends one past the last row.
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_TRUE(result->PrevRecord());
    EXPECT_EQ(result->get_RecID(), 2u);
    EXPECT_TRUE(result->LastRecord());
    EXPECT_EQ(result->get_RecID(), 3u);
}

TEST_F(TableIndirectTest, ReduceSelectionKeepsTheLimitAfterTheOffset)
{
    const struct
    {
        // The LIMIT, that is, how many rows may stay. It may exceed what is there, as 15 does with
        // 10 rows.
        uint32_t count;
        // The OFFSET, the number of rows dropped from the front before the count applies: count 5
        // with skip 8 of 10 rows leaves just 9 and 10.
        uint32_t skip;
        std::vector<uint32_t> kept;
        // The RecID that is current afterwards: the first row kept, or 0 when none is left. It is
        // not looked at in the cases that keep all ten rows.
        uint32_t current;
    } cases[] = {
        {0, 0, {}, 0},
        {10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
        {15, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
        {3, 2, {3, 4, 5}, 3},
        {5, 8, {9, 10}, 9},
        // An offset at or past the end leaves no row.
        {3, 10, {}, 0},
        {3, 12, {}, 0},
    };
    Fill(10);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("count " + std::to_string(c.count) + " skip " + std::to_string(c.skip));
        const smart_ptr<Table_Indirect> result = MakeResult();
        // Starts away from the first row, so a current record that was never moved would show up
        // as RecID 7.
        result->put_Position(7);
        result->ReduceSelection(c.count, c.skip);
        EXPECT_EQ(RecIDs(*result), c.kept);
        if (c.kept.size() == 10)
            continue; // nothing changed, the current record stays
        EXPECT_EQ(result->get_Record()->get_RecID(), c.current);
        if (c.current != 0)
        {
            // Fill() sets b to the RecID, so this shows that the record's values were loaded and
            // not just its number.
            EXPECT_EQ(ValueOf(*result->get_Field(String(u"b"))), c.current);
        }
    }
}

TEST_F(TableIndirectTest, DistinctKeepsTheLowestRecIDOfEachGroupInTheOrderByOrder)
{
    // Records 1 and 3 agree in every column.
    for (const auto& row : std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {2, 7}, {1, 5}, {3, 6}})
    {
        Set(*a, row.first);
        Set(*b, row.second);
        original->AddRecord();
    }
    {
        const smart_ptr<Table_Indirect> result = MakeResult();
        result->put_Distinct(true);
        EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 2, 4}));
        EXPECT_TRUE(result->get_SortedByDistinct());
        // Switching DISTINCT off does not bring the dropped record 3 back.
        result->put_Distinct(false);
        EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 2, 4}));
    }

    const smart_ptr<SortOrder> orderBy(new SortOrder(2));
    // Descending by b, the kept records 2, 4 and 1 have the values 7, 6 and 5. The duplicate is
    // still resolved to record 1, not 3.
    orderBy->AddItem(new SortItem(nullptr, 2, kOrderDescending));
    const smart_ptr<Table_Indirect> ordered = MakeResult(orderBy);
    ordered->put_Distinct(true);
    EXPECT_EQ(RecIDs(*ordered), (std::vector<uint32_t>{2, 4, 1}));
}

TEST_F(TableIndirectTest, AnOrderByColumnTheResultLacksFailsDistinct)
{
    Fill(2);
    const smart_ptr<SortOrder> orderBy(new SortOrder(2));
    // Column 7 is one past the six columns the result will have. Building the result with this
    // order succeeds, and the error comes with put_Distinct().
    orderBy->AddItem(new SortItem(nullptr, 7, kOrderAscending));
    const smart_ptr<Table_Indirect> result = MakeResult(orderBy);
    // Four more clones of a under other names, which makes six columns together with a and b.
    for (const char16_t* name : {u"c", u"d", u"e", u"f"})
        result->AppendField(String(u"a"), name);
    ASSERT_EQ(result->get_FieldCount(), 6u);

    const test::Thrown thrown = test::ThrownBy([&] { result->put_Distinct(true); });
    EXPECT_EQ(thrown.code, 0x8050Bu);
    EXPECT_EQ(thrown.param, "7");
}

TEST_F(TableIndirectTest, AddRecordAppendsTheNewOriginalRecordAndMakesItCurrent)
{
    Fill(2);
    const smart_ptr<Table_Indirect> result = MakeResult();
    // The values go into the result's own columns. AddRecord() carries them over to the original
    // table.
    result->get_Field(String(u"a"))->get_Value(kPlain)->put_Long(77);
    result->get_Field(String(u"b"))->get_Value(kPlain)->put_Long(8);

    // The returned number is the new RecID in the original, here equal to the position because no
    // record is missing.
    EXPECT_EQ(result->AddRecord(), 3u);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(result->get_Position(), 3u);
    EXPECT_FALSE(result->get_Field(String(u"a"))->get_IsDirty());
    // Read back through the original's own field, so the check does not depend on what the result
    // has in memory.
    a->ReadValue(3);
    EXPECT_EQ(ValueOf(*a), 77);
}

TEST_F(TableIndirectTest, AFailingOriginalAddRecordLeavesTheOriginalFieldsClean)
{
    Fill(2);
    const smart_ptr<Table_Indirect> result = MakeResult();
    const smart_ptr<test::RecordingTrigger> refusal = Register(*original, "before", 1, 1, true);
    // The trigger refuses the record while the original's AddRecord() is running, with the new
    // value already set in the result.
    refusal->onExecute = [](uint32_t) { throw xTableError(0x70504, "refused"); };
    result->get_Field(String(u"a"))->get_Value(kPlain)->put_Long(77);

    EXPECT_THROW(result->AddRecord(), xTableError);
    // The refused record leaves no trace: the original's field is not left dirty with the 77, and
    // both tables still count 2 records.
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_EQ(result->get_RecordCount(), 2u);
    EXPECT_EQ(original->get_RecordCount(), 2u);
}

TEST_F(TableIndirectTest, UpdateAndDeleteActOnTheRecordAtAPosition)
{
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    // Record 1 is current while position 2 is updated, so the test can tell the position passed in
    // from the current record.
    result->put_Position(1);
    result->get_Field(String(u"b"))->get_Value(kPlain)->put_Long(99);
    result->UpdateRecord(2);
    b->ReadValue(2);
    EXPECT_EQ(ValueOf(*b), 99);
    a->ReadValue(2);
    // A write of all columns would have put the current record's 10 here.
    EXPECT_EQ(ValueOf(*a), 20); // a clean column is not written

    // Position 0: the current record; the record that followed becomes current.
    result->put_Position(2);
    result->DeleteRecord(0);
    EXPECT_FALSE(original->get_RecordExists(2));
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(ValueOf(*result->get_Field(String(u"a"))), 30);

    // The last one: the new last becomes current.
    result->DeleteRecord(2);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1}));
    EXPECT_EQ(result->get_RecID(), 1u);

    for (const auto& change : {std::function<void()>([&] { result->UpdateRecord(5); }),
                               std::function<void()>([&] { result->DeleteRecord(5); })})
    {
        const test::Thrown thrown = test::ThrownBy(change);
        EXPECT_EQ(thrown.code, 0x70504u);
        // The error carries 0, not the 5 that was asked for, and the name of the original table.
        EXPECT_EQ(thrown.param, "0");
        EXPECT_EQ(thrown.param2, "T");
    }
}

TEST_F(TableIndirectTest, UpdateAllRecordsWithASetActsOnPositions)
{
    Fill(4);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->ReduceSelection(2, 2); // positions 1 and 2 are RecIDs 3 and 4
    // One value set for update, which UpdateAllRecords() writes to all the records it is given.
    result->get_Field(String(u"b"))->get_Value(kForUpdate)->put_Long(99);

    const smart_ptr<BitSet> positions(new BitSet(4));
    positions->Append(1);
    positions->Append(2);
    // The name needs qmx:: because plain Set finds the fixture's helper of that name.
    result->UpdateAllRecords(smart_ptr<qmx::Set>(positions.get()));

    std::vector<int64_t> values;
    for (uint32_t recId = 1; recId <= 4; ++recId)
    {
        b->ReadValue(recId);
        values.push_back(ValueOf(*b));
    }
    // Had the set been taken as RecIDs, records 1 and 2 would hold the 99s.
    EXPECT_EQ(values, (std::vector<int64_t>{1, 2, 99, 99}));
}

TEST_F(TableIndirectTest, SortWithoutAnOrderSortsAscendingByEveryColumn)
{
    for (const auto& row : std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {1, 9}, {3, 0}, {2, 4}})
    {
        Set(*a, row.first);
        Set(*b, row.second);
        original->AddRecord();
    }
    const smart_ptr<Table_Indirect> result = MakeResult();
    const smart_ptr<ArraySet> sorted = result->Sort(nullptr, nullptr);
    ASSERT_TRUE(sorted);
    // Sorted by a first and by b where a is equal: (1, 9), (2, 4), (3, 0), (3, 1), which are the
    // records 2, 4, 3, 1. Sort() returns the same order that the result then has.
    EXPECT_EQ(std::vector<uint32_t>(sorted->get_Begin(), sorted->get_End()), (std::vector<uint32_t>{2, 4, 3, 1}));
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{2, 4, 3, 1}));
    // Sorting makes the first record of the new order current.
    EXPECT_EQ(result->get_RecID(), 2u);

    // A caller's empty order comes back filled, one ascending item per column.
    const smart_ptr<SortOrder> order(new SortOrder(2));
    result->Sort(nullptr, order);
    ASSERT_EQ(order->get_Count(), 2u);
    // The items point to the result's own columns, not to the fields of the original table.
    EXPECT_EQ(order->get_ItemAt(1)->field, result->get_Field(uint16_t(1)).get());
    EXPECT_EQ(order->get_ItemAt(2)->field, result->get_Field(uint16_t(2)).get());
    EXPECT_EQ(order->get_ItemAt(2)->direction, kOrderAscending);
}

TEST_F(TableIndirectTest, DeleteAllRecordsTakesOriginalRecIDsOrTheWholeSelection)
{
    Fill(5);
    const smart_ptr<Table_Indirect> result = MakeResult();
    // The values already ascend with the RecIDs, so the order stays the same; the deletion then
    // runs on a result that has been sorted.
    result->Sort(nullptr, nullptr);
    result->ReduceSelection(4, 1); // RecIDs 2, 3, 4, 5
    const smart_ptr<BitSet> ids(new BitSet(5));
    ids->Append(1);
    ids->Append(2);
    // The set holds RecIDs here, unlike the positions that UpdateAllRecords() takes. Record 1 is
    // outside the selection after the OFFSET and is deleted from the original all the same.
    result->DeleteAllRecords(smart_ptr<qmx::Set>(ids.get()));
    EXPECT_FALSE(original->get_RecordExists(1));
    EXPECT_FALSE(original->get_RecordExists(2));
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(ValueOf(*result->get_Field(String(u"a"))), 30);

    result->ReduceSelection(2, 0);
    // Null takes the whole selection, by now records 3 and 4. Record 5 was cut off by the LIMIT
    // before and therefore survives.
    result->DeleteAllRecords(nullptr);
    EXPECT_EQ(result->get_RecordCount(), 0u);
    EXPECT_EQ(result->get_Record()->get_RecID(), 0u);
    EXPECT_EQ(original->get_RecordCount(), 1u);
    EXPECT_TRUE(original->get_RecordExists(5));
}

TEST_F(TableIndirectTest, RecordLocksAreHeldByTheOriginalTable)
{
    constexpr uint8_t kExclusive = 2;
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    // False means that the lock was granted, and true that it was refused, as the second owner
    // below finds out. UnlockSet() answers the other way round, with true for success.
    EXPECT_FALSE(result->LockRecord(2, kExclusive, 5));
    EXPECT_EQ(original->get_LockType(2), kExclusive);
    EXPECT_EQ(result->get_LockType(2), kExclusive);
    EXPECT_TRUE(original->LockRecord(2, kExclusive, 6)) << "another owner is refused";

    // Dropping the record from the result with its owner unlocks it.
    result->put_Position(2);
    // The argument is the lock's owner, 5 as in LockRecord() above, and the record dropped is the
    // current one.
    result->DropRecord(5);
    EXPECT_EQ(original->get_LockType(2), 0u);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 3}));

    // A set lock without a set takes every selected record.
    EXPECT_FALSE(result->LockSet(nullptr, kExclusive, 7, false));
    EXPECT_EQ(original->get_LockType(1), kExclusive);
    EXPECT_EQ(original->get_LockType(2), 0u);
    EXPECT_EQ(original->get_LockType(3), kExclusive);
    EXPECT_TRUE(result->UnlockSet(nullptr, 7, false));
    EXPECT_EQ(original->get_LockType(3), 0u);
}

TEST_F(TableIndirectTest, DropRecordLeavesTheOriginalAlone)
{
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->put_Position(1);
    // Takes the current record out of the selection, and the one that followed becomes current.
    // DeleteRecord() would remove it from the original as well.
    result->DropRecord(0);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(result->get_RecID(), 2u);
    EXPECT_TRUE(original->get_RecordExists(1));
}

TEST_F(TableIndirectTest, CalculatedColumnsOverExpressions)
{
    Fill(2);
    const smart_ptr<Table_Indirect> result = MakeResult();
    // AppendField() with a node makes a calculated column, while with a name it clones a column of
    // the original. The type of the calculated column comes from the node.
    result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"x\u00e9"))), String(u"label"));
    const smart_ptr<I_Field> label = result->get_Field(String(u"label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_Type(), kTypeString);
    EXPECT_TRUE(label->get_IsMethod());
    const I_Localizable* localizable = static_cast<I_Localizable*>(label->QueryInterface(IID_I_Localizable));
    ASSERT_TRUE(localizable);
    EXPECT_FALSE(localizable->get_Parent());

    // RecID can be looked up by name like the other fields, although the fixture never added it.
    const smart_ptr<I_FieldEx> recId = FieldEx(original->get_Field(String(u"RecID")));
    result->AppendField(smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, recId, kTriggerRef_None).get()),
                        String(u"id"));
    const smart_ptr<I_Field> id = result->get_Field(String(u"id"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->get_Type(), kTypeULong);

    // A column name may occur once in a result, whatever expression stands behind it.
    const test::Thrown duplicate =
        test::ThrownBy([&] { result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"y"))), String(u"label")); });
    EXPECT_EQ(duplicate.code, 0x80501u);
    const test::Thrown missing = test::ThrownBy([&] { result->AppendField(String(u"nope"), nullptr); });
    EXPECT_EQ(missing.code, 0x8050Bu);
    // The error names the column that was not found in the original.
    EXPECT_EQ(missing.param, "nope");
}

TEST_F(TableIndirectTest, DroppingAColumnDropsOnlyTheOriginalFieldItClones)
{
    Fill(1);
    // Built without MakeResult(), so the result begins with no columns and holds just the two
    // added below.
    smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(original.get()), u"R", -5, 4, nullptr));
    // The alias "b" of column a, and a calculated column named "a".
    result->AppendField(String(u"a"), u"b");
    result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"z"))), String(u"a"));

    // The calculated column shares its name with an original field but does not clone it, so the
    // original's a has to stay.
    result->DropField(result->get_Field(String(u"a")));
    EXPECT_TRUE(original->get_Field(String(u"a")));
    EXPECT_EQ(result->get_FieldCount(), 1u);

    // Dropping a cloned column also drops its source from the original. The source is the field
    // that was cloned, a, and not the field that happens to have the alias's name, b.
    result->DropField(result->get_Field(String(u"b")));
    EXPECT_FALSE(original->get_Field(String(u"a")));
    EXPECT_TRUE(original->get_Field(String(u"b")));
    EXPECT_EQ(result->get_FieldCount(), 0u);
}

TEST_F(TableIndirectTest, TheOriginalIsInUseOnceAndANonTemporaryOneIsNotDropped)
{
    EXPECT_FALSE(original->get_InUse());
    {
        // Building the result marks the original as in use, and the end of this scope takes the
        // mark back.
        smart_ptr<Table_Indirect> result = MakeResult();
        EXPECT_TRUE(original->get_InUse());
        // The original is not temporary, so the call changes nothing: the result keeps its table,
        // and the table stays in use.
        result->DropOriginalTable();
        EXPECT_TRUE(result->get_OriginalTable());
        EXPECT_TRUE(original->get_InUse());
    }
    EXPECT_FALSE(original->get_InUse());
}

TEST_F(TableIndirectTest, ATemporaryOriginalIsDroppedOnceAndTheResultAnswersEmpty)
{
    // Declared before the table, which is given a plain pointer to it, so that it is destroyed
    // after the table.
    const smart_ptr<DroppingDatabase> database(new DroppingDatabase());
    const smart_ptr<Table> temporary(new Table(database.get(), String(u"Tmp"), -3, kTblPermanent, kStorage_RAM, 1));
    // The storage is created before the first field and record go in.
    temporary->get_Storage()->Create();
    const smart_ptr<I_FieldEx> column = AddLong(*temporary, u"c");
    AddRecords(*temporary, *column, {4, 5});
    {
        smart_ptr<Table_Indirect> result(
            new Table_Indirect(smart_ptr<I_TableEx>(temporary.get()), u"R", -4, 4, nullptr));
        result->AppendAllOriginalFields();
        result->Refresh(nullptr);
        EXPECT_TRUE(result->get_IsTemporary());
        EXPECT_TRUE(temporary->get_InUse());

        result->DropOriginalTable();
        ASSERT_EQ(database->dropped.size(), 1u);
        // Both sides are compared as I_Table pointers, the type under which the database noted the
        // table.
        EXPECT_EQ(database->dropped[0].get(), static_cast<I_Table*>(temporary.get()));
        EXPECT_FALSE(temporary->get_InUse());
        EXPECT_FALSE(result->get_OriginalTable());

        // Without its original the result still answers: an empty name, no records, and 0 from
        // AddRecord(). Deleting a record throws, as there is none to delete.
        EXPECT_EQ(result->get_Name(), String());
        EXPECT_FALSE(result->get_IsTemporary());
        EXPECT_EQ(result->get_PhysicalRecordCount(), 0u);
        EXPECT_EQ(result->AddRecord(), 0u);
        EXPECT_THROW(result->DeleteRecord(1), xTableError);
        // A second call finds no original any more and must not ask the database again.
        result->DropOriginalTable();
        EXPECT_EQ(database->dropped.size(), 1u);
        // Another user of the table: the result's destruction must not lower it again.
        temporary->put_InUse(true);
    }
    EXPECT_TRUE(temporary->get_InUse()) << "lowered once only";
}

// ---- Results over a join

class TableIndirectJoinTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        first = MakeTable(u"A");
        second = MakeTable(u"B");
        a = AddLong(*first, u"a");
        b = AddLong(*second, u"b");
        // a = 10·r, b = 100·r for records 1 .. 6.
        AddRecords(*first, *a, {10, 20, 30, 40, 50, 60});
        AddRecords(*second, *b, {100, 200, 300, 400, 500, 600});
    }

    // A join table over (A, B) rows, its fields the clones of a and b a join makes.
    void Rows(std::initializer_list<std::pair<uint32_t, uint32_t>> rows)
    {
        // Each call replaces both the join and its storage, so a result over the new rows has to
        // be made after it.
        join = new Table_Join(mDatabase.get(), String(u"J"), -3, 5);
        storage = new TableStorage_Join_Array(smart_ptr<I_TableEx>(join.get()), 2);
        // A pair holds one RecID of A and one of B. A 0 means that the side has no record, and its
        // column then reads as NULL.
        for (const auto& row : rows)
            storage->AddPair(row.first, row.second);
        // The tables are appended in the order of the pair's two numbers: A for the first and B
        // for the second.
        storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(first.get()))));
        storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(second.get()))));
        join->put_Storage(smart_ptr<I_TableStorage>(storage.get()));
        uint32_t column = 1;
        for (const smart_ptr<I_FieldEx>& field : {a, b})
        {
            Field_Imp* clone = CloneField(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(join.get()));
            // CloneField() returns a plain pointer. This reference keeps the clone alive while it
            // is being set up.
            const smart_ptr<I_FieldEx> held(clone);
            // The clone of a gets column 1 and the clone of b column 2, matching the order of the
            // tables in the storage.
            clone->put_JoinColumnIndex(column++);
            clone->MakeValue(clone->get_Type(), static_cast<uint16_t>(clone->get_Storage()->get_Flags() | 1),
                             clone->get_Properties());
        }
    }

    // No Refresh() is needed, as the rows come straight from the join storage. With allFields
    // false the result has no columns, and the test appends the ones it wants.
    smart_ptr<Table_Indirect> Result(smart_ptr<SortOrder> orderBy = nullptr, bool allFields = true)
    {
        smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(join.get()), u"R", -6, 5, orderBy));
        if (allFields)
            result->AppendAllOriginalFields();
        return result;
    }

    // "a/b" of every row in result order, "-" for NULL.
    static std::vector<std::string> Walk(Table_Indirect& result)
    {
        std::vector<std::string> seen;
        // This moves the result to its end. A test that looks at the position or the RecID after a
        // walk sees where the walk stopped.
        for (bool more = result.FirstRecord(); more; more = result.NextRecord())
            seen.push_back(Current(result));
        return seen;
    }

    // Reads the current row without moving. The row (4, 0) gives "40/-", for example, as a is 40
    // and B has no record there.
    static std::string Current(const Table_Indirect& result)
    {
        std::string text;
        for (uint16_t i = 1; i <= result.get_FieldCount(); ++i)
        {
            const smart_ptr<I_Value> value = result.get_Field(i)->get_Value();
            text += (i > 1 ? "/" : "") + (value->get_IsNull() ? std::string("-") : std::to_string(value->get_Long()));
        }
        return text;
    }

    // Names the sort column by its number, counted from 1, with no field pointer. Tests that sort
    // by a field pointer pass 0 as the column instead.
    static smart_ptr<SortOrder> By(uint16_t column, EOrder direction)
    {
        smart_ptr<SortOrder> order(new SortOrder(2));
        order->AddItem(new SortItem(nullptr, column, direction));
        return order;
    }

    smart_ptr<Table> first;
    smart_ptr<Table> second;
    smart_ptr<I_FieldEx> a;
    smart_ptr<I_FieldEx> b;
    smart_ptr<Table_Join> join;
    // The same object that the join holds, kept here so that the tests can count and read the
    // stored rows directly.
    smart_ptr<TableStorage_Join_Array> storage;
};

TEST_F(TableIndirectJoinTest, DistinctKeepsTheFirstRowOfEachGroupInTheJoinStorage)
{
    Rows({{1, 1}, {2, 2}, {3, 1}, {1, 3}, {4, 0}});
    {
        // Over column a alone, rows 1 and 4 agree.
        const smart_ptr<Table_Indirect> result = Result(nullptr, false);
        // With a as the one column, the values are 10, 20, 30, 10, 40, and row 4 goes. Over both
        // columns (1, 1) and (1, 3) would differ and both stay.
        result->AppendField(String(u"a"), nullptr);
        result->put_Distinct(true);
        EXPECT_TRUE(result->get_SortedByDistinct());
        EXPECT_EQ(4u, result->get_RecordCount());
        // For a join the result has no row list of its own to shorten, so the duplicates leave the
        // storage.
        EXPECT_EQ(4u, storage->get_RecordCount()) << "the join storage itself keeps the rows";
        EXPECT_EQ((std::vector<std::string>{"10", "20", "30", "40"}), Walk(*result));
    }
    // A new join, because DISTINCT has reduced the old one. Now rows 1 and 4 are equal in both
    // columns.
    Rows({{1, 1}, {2, 2}, {3, 1}, {1, 1}, {4, 0}});
    const smart_ptr<Table_Indirect> ordered = Result(By(1, kOrderDescending));
    ordered->put_Distinct(true);
    EXPECT_EQ((std::vector<std::string>{"40/-", "30/100", "20/200", "10/100"}), Walk(*ordered));

    // Column 7 does not exist among the two, and as with a single table this is first noticed by
    // put_Distinct().
    const smart_ptr<Table_Indirect> bad = Result(By(7, kOrderAscending));
    EXPECT_EQ(0x8050Bu, test::ThrownBy([&] { bad->put_Distinct(true); }).code);
}

TEST_F(TableIndirectJoinTest, ASortedJoinIsReadInSortOrderAndReducedToIt)
{
    Rows({{1, 1}, {2, 2}, {3, 1}, {1, 3}});
    const smart_ptr<Table_Indirect> result = Result();
    const smart_ptr<SortOrder> order(new SortOrder(2));
    // Sorts by the result's own column b, given as a field pointer.
    order->AddItem(new SortItem(result->get_Field(2).get(), 0, kOrderDescending));
    const smart_ptr<ArraySet> sorted = result->Sort(nullptr, order);
    // The rows hold 100, 200, 100 and 300 in b. Descending, that gives rows 4, 2, 1, 3, where the
    // equal rows 1 and 3 keep their storage order.
    EXPECT_EQ((std::vector<uint32_t>{4, 2, 1, 3}), std::vector<uint32_t>(sorted->get_Begin(), sorted->get_End()));
    // The join storage is left as it was: its fourth row is still (1, 3).
    EXPECT_EQ(4u, storage->get_RecordCount());
    // Both arguments count from 0: row 3 is the fourth row, and column 1 is its RecID in B.
    EXPECT_EQ(3u, storage->GetRowColumn(3, 1));

    EXPECT_EQ((std::vector<std::string>{"10/300", "20/200", "10/100", "30/100"}), Walk(*result));
    EXPECT_EQ(5u, result->get_Position()) << "past the last row";
    // From one past the end, one step back reaches the last row in sort order.
    EXPECT_TRUE(result->PrevRecord());
    EXPECT_EQ("30/100", Current(*result));
    // After a sort, RecID and position part ways: the row at position 4 is the third row of the
    // storage.
    EXPECT_EQ(3u, result->get_RecID()) << "the row";
    EXPECT_TRUE(result->put_Position(2));
    EXPECT_EQ(2u, result->get_Position());
    EXPECT_EQ("20/200", Current(*result));
    // A position past the end is refused, and the current one stays.
    EXPECT_FALSE(result->put_Position(5));
    EXPECT_EQ(2u, result->get_Position());
    EXPECT_TRUE(result->LastRecord());
    EXPECT_EQ(4u, result->get_Position());
    EXPECT_TRUE(result->FirstRecord());
    // Stepping back from the first row leaves position 0, before the rows, just as a walk forward
    // ends one past them.
    EXPECT_FALSE(result->PrevRecord());
    EXPECT_EQ(0u, result->get_Position());

    // LIMIT 2 OFFSET 1 of the sort order: the join storage keeps those rows.
    result->ReduceSelection(2, 1);
    EXPECT_EQ(2u, storage->get_RecordCount());
    EXPECT_EQ((std::vector<std::string>{"20/200", "10/100"}), Walk(*result));
    // The walk ended on the second stored row. A sort order still in use would have answered 1
    // here, the old number of that row.
    EXPECT_EQ(2u, result->get_RecID()) << "rows and positions are one again";
}

TEST_F(TableIndirectJoinTest, DroppingARowOfASortedJoinKeepsTheSortOrder)
{
    Rows({{1, 1}, {2, 2}, {3, 1}, {1, 3}});
    const smart_ptr<Table_Indirect> result = Result();
    const smart_ptr<SortOrder> order(new SortOrder(2));
    order->AddItem(new SortItem(result->get_Field(2).get(), 0, kOrderDescending));
    result->Sort(nullptr, order);
    // The sort order is rows 4, 2, 1, 3, so position 2 is the row 20/200.
    ASSERT_TRUE(result->put_Position(2));
    result->DropRecord(0);
    EXPECT_EQ("10/100", Current(*result)) << "the row that followed";
    // The remaining rows must still come out by b descending. Falling back to the storage order
    // would put 10/100 first.
    EXPECT_EQ((std::vector<std::string>{"10/300", "10/100", "30/100"}), Walk(*result));
    // Moves the table A itself to the record of the dropped row, which reads the value back from
    // the table.
    first->put_RecID(2);
    EXPECT_EQ(20, ValueOf(*a)) << "the joined tables are untouched";
}

TEST_F(TableIndirectJoinTest, WithoutASortTheRowsAreThePositions)
{
    Rows({{1, 1}, {2, 2}, {3, 1}, {1, 3}});
    const smart_ptr<Table_Indirect> result = Result();
    // The result shares the storage of the join. This is why reducing the result also changes the
    // number of rows in the join.
    EXPECT_EQ(result->get_Storage().get(), static_cast<I_TableStorage*>(storage.get()));
    EXPECT_EQ(4u, result->get_RecordCount());
    // As long as no sort is in force, the row number and the position are the same number.
    EXPECT_TRUE(result->put_RecID(3));
    EXPECT_EQ("30/100", Current(*result));
    EXPECT_EQ(3u, result->get_Position());

    // LIMIT and OFFSET reduce the join rows; the first row kept becomes current.
    result->ReduceSelection(2, 1);
    EXPECT_EQ(2u, storage->get_RecordCount());
    // The stored rows are renumbered: the row kept first was row 2 and is row 1 now.
    EXPECT_EQ(1u, result->get_RecID());
    EXPECT_EQ("20/200", Current(*result));
    EXPECT_EQ((std::vector<std::string>{"20/200", "30/100"}), Walk(*result));
}

TEST_F(TableIndirectJoinTest, ToBitSetGivesAJoinedTablesRecords)
{
    Rows({{1, 1}, {2, 2}, {3, 1}, {4, 0}});
    const smart_ptr<Table_Indirect> result = Result();
    // The argument is the number of the joined table, from 1, and the set holds that table's
    // RecIDs. The rows name the records 1 to 4 of A.
    const smart_ptr<BitSet> persons = result->ToBitSet(1);
    ASSERT_TRUE(persons);
    EXPECT_EQ(4u, persons->get_Count());
    // The set is sized for the whole table and not for the records in it, so it can be combined
    // with the table's own sets.
    EXPECT_EQ(first->SelectNoneRecords()->get_MaxValue(), persons->get_MaxValue());
    const smart_ptr<BitSet> phones = result->ToBitSet(2);
    ASSERT_TRUE(phones);
    // The B side of the rows is 1, 2, 1, 0: the repeated 1 counts once, and the 0 adds nothing.
    EXPECT_EQ(2u, phones->get_Count()) << "no record for the missing side";
    EXPECT_TRUE(phones->Include(2));
    // There is no third table, and the answer is null, not an error.
    EXPECT_FALSE(result->ToBitSet(3));
    // A join row has no single original RecID to list, so there is no array either. The other
    // fixture's RecIDs() would therefore not work on a join.
    EXPECT_FALSE(result->ToArraySet());
}

TEST_F(TableIndirectJoinTest, RecordChangesGoToTheReadOnlyJoinTable)
{
    Rows({{1, 1}, {2, 2}});
    const smart_ptr<Table_Indirect> result = Result();
    // Adding reports 0 and does not throw, unlike the updates and deletions below.
    EXPECT_EQ(0u, result->AddRecord());
    EXPECT_TRUE(result->IsOriginalField(nullptr));
    result->put_Position(1);
    // Gives the updates a changed value to write, one that would show up as 7 in table A if it got
    // through.
    result->get_Field(1)->get_Value(kForUpdate)->put_Long(7);
    const auto positions = [](std::initializer_list<uint32_t> ids)
    {
        // Large enough for the positions used below, the highest of which is 2.
        smart_ptr<BitSet> set(new BitSet(9));
        for (const uint32_t id : ids)
            set->Append(id);
        return smart_ptr<qmx::Set>(set.get());
    };
    const struct
    {
        const char* what;
        std::function<void()> change;
        // The expected error code, where 0 stands for a call that throws nothing. A position past
        // the rows fails with its own code before the join table is asked, and an empty set leaves
        // nothing to ask it for.
        uint32_t code;
        const char* text;
    } cases[] = {
        {"UpdateRecord at the current row", [&] { result->UpdateRecord(0); }, 0xA000, "Update record using join-table"},
        {"UpdateRecord at a position", [&] { result->UpdateRecord(2); }, 0xA000, "Update record using join-table"},
        {"UpdateRecord past the rows", [&] { result->UpdateRecord(3); }, 0x70504, "0"},
        {"DeleteRecord at a position", [&] { result->DeleteRecord(2); }, 0xA000, "Delete record using join-table"},
        {"DeleteRecord past the rows", [&] { result->DeleteRecord(9); }, 0x70504, "0"},
        {"UpdateAllRecords", [&] { result->UpdateAllRecords(nullptr); }, 0xA000, "Update record using join-table"},
        {"UpdateAllRecords at positions",
         [&] {
             result->UpdateAllRecords(positions({1, 2}));
         },
         0xA000, "Update record using join-table"},
        {"UpdateAllRecords of no position", [&] { result->UpdateAllRecords(positions({})); }, 0, ""},
        {"DeleteAllRecords", [&] { result->DeleteAllRecords(nullptr); }, 0xA000, "Delete record using join-table"},
        {"DeleteAllRecords of a set", [&] { result->DeleteAllRecords(positions({1})); }, 0xA000,
         "Delete record using join-table"},
        {"DeleteAllRecords of no record", [&] { result->DeleteAllRecords(positions({})); }, 0, ""},
    };
    // The cases share one result and run one after the other. That works because none of them
    // changes a row, which the count below confirms.
    for (const auto& c : cases)
    {
        const test::Thrown thrown = test::ThrownBy(c.change);
        EXPECT_EQ(c.code, thrown.code) << c.what;
        EXPECT_EQ(c.text, thrown.param) << c.what;
    }
    EXPECT_EQ(2u, result->get_RecordCount());
    // Reads record 1 again from table A, so the 7 set in the result's column cannot hide a write.
    first->put_RecID(1);
    EXPECT_EQ(10, ValueOf(*a)) << "nothing was written into the joined tables";
    EXPECT_EQ(6u, first->get_RecordCount());
}

TEST_F(TableIndirectJoinTest, AppendFieldTakesTheJoinTablesCloneOfAField)
{
    Rows({{1, 1}, {2, 2}});
    const smart_ptr<Table_Indirect> result = Result(nullptr, false);
    // The field passed in belongs to table B. The result finds the join table's clone of it and
    // takes that one, so its values follow the join's rows.
    result->AppendField(smart_ptr<I_Field>(b.get()), u"phone", 0);
    // The join has one clone of b, found with 0 as the last argument. With 1 there is none, and
    // the call adds no column and does not throw.
    result->AppendField(smart_ptr<I_Field>(b.get()), u"none", 1);
    ASSERT_EQ(1u, result->get_FieldCount());
    EXPECT_EQ(String(u"phone"), result->get_Field(1)->get_Name());
    EXPECT_EQ((std::vector<std::string>{"100", "200"}), Walk(*result));
}

} // namespace
} // namespace qmx
