// The result table over one original table: its cloned and calculated columns, the
// selection with WHERE, DISTINCT, LIMIT and OFFSET, positions and navigation, the
// record changes it passes on to the original table and the original's lifetime.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/I_Localizable.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/ENode_Str.h"
#include "engine/schema/SortOrder.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeString = 19;

// A database that records the tables it is asked to drop.
class DroppingDatabase : public test::FakeDatabaseEx
{
public:
    void DropTable(smart_ptr<I_Table> table) override { dropped.push_back(table); }
    std::vector<smart_ptr<I_Table>> dropped;
};

class TableIndirectTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        original = MakeTable(u"T");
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
        smart_ptr<Table_Indirect> result(
            new Table_Indirect(smart_ptr<I_TableEx>(original.get()), u"R", -5, 4, orderBy));
        result->AppendAllOriginalFields();
        result->Refresh(nullptr);
        return result;
    }

    // The original RecIDs of the result in its order.
    static std::vector<uint32_t> RecIDs(const Table_Indirect& result)
    {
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

    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(result->get_RecordCount(), 3u);
    EXPECT_EQ(result->get_FieldCount(), 2u);
    EXPECT_EQ(result->get_Name(), original->get_Name());

    // Positions in, original RecIDs out.
    EXPECT_TRUE(result->put_RecID(2));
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

    EXPECT_FALSE(result->put_Position(0));
    EXPECT_EQ(result->get_Record()->get_RecID(), 0u);
}

TEST_F(TableIndirectTest, NavigationWalksThePositions)
{
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    std::vector<int64_t> seen;
    for (bool more = result->FirstRecord(); more; more = result->NextRecord())
        seen.push_back(ValueOf(*result->get_Field(String(u"a"))));
    EXPECT_EQ(seen, (std::vector<int64_t>{10, 20, 30}));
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
        uint32_t count;
        uint32_t skip;
        std::vector<uint32_t> kept;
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
        result->put_Position(7);
        result->ReduceSelection(c.count, c.skip);
        EXPECT_EQ(RecIDs(*result), c.kept);
        if (c.kept.size() == 10)
            continue; // nothing changed, the current record stays
        EXPECT_EQ(result->get_Record()->get_RecID(), c.current);
        if (c.current != 0)
        {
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
        result->put_Distinct(false);
        EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 2, 4}));
    }

    const smart_ptr<SortOrder> orderBy(new SortOrder(2));
    orderBy->AddItem(new SortItem(nullptr, 2, kOrderDescending));
    const smart_ptr<Table_Indirect> ordered = MakeResult(orderBy);
    ordered->put_Distinct(true);
    EXPECT_EQ(RecIDs(*ordered), (std::vector<uint32_t>{2, 4, 1}));
}

TEST_F(TableIndirectTest, AnOrderByColumnTheResultLacksFailsDistinct)
{
    Fill(2);
    const smart_ptr<SortOrder> orderBy(new SortOrder(2));
    orderBy->AddItem(new SortItem(nullptr, 7, kOrderAscending));
    const smart_ptr<Table_Indirect> result = MakeResult(orderBy);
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
    result->get_Field(String(u"a"))->get_Value(kPlain)->put_Long(77);
    result->get_Field(String(u"b"))->get_Value(kPlain)->put_Long(8);

    EXPECT_EQ(result->AddRecord(), 3u);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(result->get_Position(), 3u);
    EXPECT_FALSE(result->get_Field(String(u"a"))->get_IsDirty());
    a->ReadValue(3);
    EXPECT_EQ(ValueOf(*a), 77);
}

TEST_F(TableIndirectTest, AFailingOriginalAddRecordLeavesTheOriginalFieldsClean)
{
    Fill(2);
    const smart_ptr<Table_Indirect> result = MakeResult();
    const smart_ptr<test::RecordingTrigger> refusal = Register(*original, "before", 1, 1, true);
    refusal->onExecute = [](uint32_t) { throw xTableError(0x70504, "refused"); };
    result->get_Field(String(u"a"))->get_Value(kPlain)->put_Long(77);

    EXPECT_THROW(result->AddRecord(), xTableError);
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_EQ(result->get_RecordCount(), 2u);
    EXPECT_EQ(original->get_RecordCount(), 2u);
}

TEST_F(TableIndirectTest, UpdateAndDeleteActOnTheRecordAtAPosition)
{
    Fill(3);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->put_Position(1);
    result->get_Field(String(u"b"))->get_Value(kPlain)->put_Long(99);
    result->UpdateRecord(2);
    b->ReadValue(2);
    EXPECT_EQ(ValueOf(*b), 99);
    a->ReadValue(2);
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
        EXPECT_EQ(thrown.param, "0");
        EXPECT_EQ(thrown.param2, "T");
    }
}

TEST_F(TableIndirectTest, UpdateAllRecordsWithASetActsOnPositions)
{
    Fill(4);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->ReduceSelection(2, 2); // positions 1 and 2 are RecIDs 3 and 4
    result->get_Field(String(u"b"))->get_Value(kForUpdate)->put_Long(99);

    const smart_ptr<BitSet> positions(new BitSet(4));
    positions->Append(1);
    positions->Append(2);
    result->UpdateAllRecords(smart_ptr<qmx::Set>(positions.get()));

    std::vector<int64_t> values;
    for (uint32_t recId = 1; recId <= 4; ++recId)
    {
        b->ReadValue(recId);
        values.push_back(ValueOf(*b));
    }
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
    EXPECT_EQ(std::vector<uint32_t>(sorted->get_Begin(), sorted->get_End()), (std::vector<uint32_t>{2, 4, 3, 1}));
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{2, 4, 3, 1}));
    EXPECT_EQ(result->get_RecID(), 2u);

    // A caller's empty order comes back filled, one ascending item per column.
    const smart_ptr<SortOrder> order(new SortOrder(2));
    result->Sort(nullptr, order);
    ASSERT_EQ(order->get_Count(), 2u);
    EXPECT_EQ(order->get_ItemAt(1)->field, result->get_Field(uint16_t(1)).get());
    EXPECT_EQ(order->get_ItemAt(2)->field, result->get_Field(uint16_t(2)).get());
    EXPECT_EQ(order->get_ItemAt(2)->direction, kOrderAscending);
}

TEST_F(TableIndirectTest, DeleteAllRecordsTakesOriginalRecIDsOrTheWholeSelection)
{
    Fill(5);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->Sort(nullptr, nullptr);
    result->ReduceSelection(4, 1); // RecIDs 2, 3, 4, 5
    const smart_ptr<BitSet> ids(new BitSet(5));
    ids->Append(1);
    ids->Append(2);
    result->DeleteAllRecords(smart_ptr<qmx::Set>(ids.get()));
    EXPECT_FALSE(original->get_RecordExists(1));
    EXPECT_FALSE(original->get_RecordExists(2));
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(result->get_RecID(), 3u);
    EXPECT_EQ(ValueOf(*result->get_Field(String(u"a"))), 30);

    result->ReduceSelection(2, 0);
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
    EXPECT_FALSE(result->LockRecord(2, kExclusive, 5));
    EXPECT_EQ(original->get_LockType(2), kExclusive);
    EXPECT_EQ(result->get_LockType(2), kExclusive);
    EXPECT_TRUE(original->LockRecord(2, kExclusive, 6)) << "another owner is refused";

    // Dropping the record from the result with its owner unlocks it.
    result->put_Position(2);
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
    result->DropRecord(0);
    EXPECT_EQ(RecIDs(*result), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(result->get_RecID(), 2u);
    EXPECT_TRUE(original->get_RecordExists(1));
}

TEST_F(TableIndirectTest, CalculatedColumnsOverExpressions)
{
    Fill(2);
    const smart_ptr<Table_Indirect> result = MakeResult();
    result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"x\u00e9"))), String(u"label"));
    const smart_ptr<I_Field> label = result->get_Field(String(u"label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_Type(), kTypeString);
    EXPECT_TRUE(label->get_IsMethod());
    const I_Localizable* localizable = static_cast<I_Localizable*>(label->QueryInterface(IID_I_Localizable));
    ASSERT_TRUE(localizable);
    EXPECT_FALSE(localizable->get_Parent());

    const smart_ptr<I_FieldEx> recId = FieldEx(original->get_Field(String(u"RecID")));
    result->AppendField(smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, recId, kTriggerRef_None).get()),
                        String(u"id"));
    const smart_ptr<I_Field> id = result->get_Field(String(u"id"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->get_Type(), kTypeULong);

    const test::Thrown duplicate = test::ThrownBy(
        [&] { result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"y"))), String(u"label")); });
    EXPECT_EQ(duplicate.code, 0x80501u);
    const test::Thrown missing = test::ThrownBy([&] { result->AppendField(String(u"nope"), nullptr); });
    EXPECT_EQ(missing.code, 0x8050Bu);
    EXPECT_EQ(missing.param, "nope");
}

TEST_F(TableIndirectTest, DroppingAColumnDropsOnlyTheOriginalFieldItClones)
{
    Fill(1);
    smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(original.get()), u"R", -5, 4, nullptr));
    // The alias "b" of column a, and a calculated column named "a".
    result->AppendField(String(u"a"), u"b");
    result->AppendField(smart_ptr<I_ENode>(new ENode_Str(String(u"z"))), String(u"a"));

    result->DropField(result->get_Field(String(u"a")));
    EXPECT_TRUE(original->get_Field(String(u"a")));
    EXPECT_EQ(result->get_FieldCount(), 1u);

    result->DropField(result->get_Field(String(u"b")));
    EXPECT_FALSE(original->get_Field(String(u"a")));
    EXPECT_TRUE(original->get_Field(String(u"b")));
    EXPECT_EQ(result->get_FieldCount(), 0u);
}

TEST_F(TableIndirectTest, TheOriginalIsInUseOnceAndANonTemporaryOneIsNotDropped)
{
    EXPECT_FALSE(original->get_InUse());
    {
        smart_ptr<Table_Indirect> result = MakeResult();
        EXPECT_TRUE(original->get_InUse());
        result->DropOriginalTable();
        EXPECT_TRUE(result->get_OriginalTable());
        EXPECT_TRUE(original->get_InUse());
    }
    EXPECT_FALSE(original->get_InUse());
}

TEST_F(TableIndirectTest, ATemporaryOriginalIsDroppedOnceAndTheResultAnswersEmpty)
{
    const smart_ptr<DroppingDatabase> database(new DroppingDatabase());
    const smart_ptr<Table> temporary(new Table(database.get(), String(u"Tmp"), -3, kTblPermanent, kStorage_RAM, 1));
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
        EXPECT_EQ(database->dropped[0].get(), static_cast<I_Table*>(temporary.get()));
        EXPECT_FALSE(temporary->get_InUse());
        EXPECT_FALSE(result->get_OriginalTable());

        EXPECT_EQ(result->get_Name(), String());
        EXPECT_FALSE(result->get_IsTemporary());
        EXPECT_EQ(result->get_PhysicalRecordCount(), 0u);
        EXPECT_EQ(result->AddRecord(), 0u);
        EXPECT_THROW(result->DeleteRecord(1), xTableError);
        result->DropOriginalTable();
        EXPECT_EQ(database->dropped.size(), 1u);
        // Another user of the table: the result's destruction must not lower it again.
        temporary->put_InUse(true);
    }
    EXPECT_TRUE(temporary->get_InUse()) << "lowered once only";
}

TEST_F(TableIndirectTest, OverAJoinTheChangesThatNeedASelectionAreRefused)
{
    const smart_ptr<Table> join = MakeTable(u"J", 5);
    const smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(smart_ptr<I_TableEx>(join.get()), 2));
    for (uint32_t row = 1; row <= 4; ++row)
        rows->AddPair(row, 10 * row);
    join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
    const smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(join.get()), u"R", -6, 5, nullptr));

    EXPECT_EQ(result->get_Storage().get(), static_cast<I_TableStorage*>(rows.get()));
    EXPECT_EQ(result->get_RecordCount(), 4u);
    EXPECT_EQ(result->AddRecord(), 0u);
    EXPECT_FALSE(result->ToArraySet());
    EXPECT_TRUE(result->IsOriginalField(nullptr));
    for (const auto& change : {std::function<void()>([&] { result->UpdateRecord(1); }),
                               std::function<void()>([&] { result->DeleteRecord(1); }),
                               std::function<void()>([&] { result->UpdateAllRecords(nullptr); })})
        EXPECT_EQ(test::ThrownBy(change).code, 0xA000u);

    // Without a sort the rows are the positions: LIMIT and OFFSET reduce the join rows.
    result->ReduceSelection(2, 1);
    EXPECT_EQ(result->get_RecordCount(), 2u);
    EXPECT_EQ(result->get_RecID(), 1u);
}

} // namespace
} // namespace qmx
