// The join table: its rows are the rows of its join storage, read through fields
// cloned from the joined tables; it refuses or ignores changes, sorts every row and
// locks the joined tables' records row by row, giving back what it took on a
// refusal.
#include "engine/schema/tables/Table_Join.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

constexpr uint8_t kShared = 1;
constexpr uint8_t kExclusive = 2;

class TableJoinTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        first = MakeTable(u"A");
        second = MakeTable(u"B");
        a = AddLong(*first, u"a");
        b = AddLong(*second, u"b");
        // a = 10·r and b = 100·r for records 1 .. 6.
        AddRecords(*first, *a, {10, 20, 30, 40, 50, 60});
        AddRecords(*second, *b, {100, 200, 300, 400, 500, 600});
        join = new Table_Join(mDatabase.get(), String(u"J"), -3, 5);
    }

    // The join table over `rows` of (A, B) RecIDs, with a clone of a and of b.
    void Attach(std::initializer_list<std::pair<uint32_t, uint32_t>> rows)
    {
        storage = new TableStorage_Join_Array(smart_ptr<I_TableEx>(join.get()), 2);
        for (const auto& row : rows)
            storage->AddPair(row.first, row.second);
        storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(first.get()))));
        storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(second.get()))));
        join->put_Storage(smart_ptr<I_TableStorage>(storage.get()));
        uint32_t column = 1;
        for (const smart_ptr<I_FieldEx>& field : {a, b})
        {
            Field_Imp* clone = CloneField(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(join.get()));
            const smart_ptr<I_FieldEx> held(clone);
            clone->put_JoinColumnIndex(column++);
            // As the join builder makes them: a row without a record reads NULL.
            clone->MakeValue(clone->get_Type(), static_cast<uint16_t>(clone->get_Storage()->get_Flags() | 1),
                             clone->get_Properties());
        }
    }

    int64_t Value(const char16_t* name) const { return join->get_Field(String(name))->get_Value()->get_Long(); }
    bool IsNull(const char16_t* name) const { return join->get_Field(String(name))->get_Value()->get_IsNull(); }

    smart_ptr<Table> first;
    smart_ptr<Table> second;
    smart_ptr<I_FieldEx> a;
    smart_ptr<I_FieldEx> b;
    smart_ptr<Table_Join> join;
    smart_ptr<TableStorage_Join_Array> storage;
};

TEST_F(TableJoinTest, RecordsAreTheRowsReadFromTheJoinedTables)
{
    Attach({{4, 1}, {4, 2}, {5, 0}});
    EXPECT_EQ(kTblResultTable, join->get_Storage()->get_TableKind());
    EXPECT_EQ(join->get_JoinStorage().get(), static_cast<TableStorage_Join*>(storage.get()));
    EXPECT_EQ(3u, join->get_RecordCount());
    EXPECT_EQ(3u, join->get_PhysicalRecordCount());
    EXPECT_EQ(2u, join->get_FieldCount());

    std::vector<std::pair<int64_t, int64_t>> seen;
    for (bool more = join->FirstRecord(); more; more = join->NextRecord())
        seen.emplace_back(Value(u"a"), IsNull(u"b") ? -1 : Value(u"b"));
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{40, 100}, {40, 200}, {50, -1}}), seen);
    EXPECT_TRUE(join->put_RecID(2));
    EXPECT_EQ(200, Value(u"b"));
}

TEST_F(TableJoinTest, ChangesAreIgnoredOrRefused)
{
    Attach({{4, 1}, {4, 2}});
    EXPECT_EQ(0u, join->AddRecord());
    EXPECT_EQ(2u, join->get_RecordCount());
    EXPECT_FALSE(join->CreateField(String(u"c"), 8, 0, nullptr));
    EXPECT_EQ(2u, join->get_FieldCount());
    const smart_ptr<I_Field> field = join->get_Field(1);
    join->DropField(field);
    EXPECT_EQ(2u, join->get_FieldCount());
    EXPECT_EQ(field.get(), join->ConvertField(field, 19, 0, nullptr).get());
    EXPECT_FALSE(join->CanModifyRecord(1));
    EXPECT_FALSE(join->get_Locked_Set(nullptr, kShared, 1));

    // A write through the clones would land in A's and B's records 1 and 2.
    join->put_RecID(1);
    join->get_Field(String(u"a"))->get_Value(kForUpdate)->put_Long(7);
    const struct
    {
        const char* what;
        std::function<void()> change;
        const char* text;
    } cases[] = {
        {"DeleteAllRecords", [&] { join->DeleteAllRecords(nullptr); }, "Delete record using join-table"},
        {"DeleteAllRecords with a set",
         [&] { join->DeleteAllRecords(smart_ptr<qmx::Set>(join->SelectAllRecords().get())); },
         "Delete record using join-table"},
        {"DeleteRecord", [&] { join->DeleteRecord(1); }, "Delete record using join-table"},
        {"UpdateRecord", [&] { join->UpdateRecord(0); }, "Update record using join-table"},
        {"UpdateAllRecords", [&] { join->UpdateAllRecords(nullptr); }, "Update record using join-table"},
    };
    for (const auto& c : cases)
    {
        const test::Thrown thrown = test::ThrownBy(c.change);
        EXPECT_EQ(0xA000u, thrown.code) << c.what;
        EXPECT_EQ(c.text, thrown.param) << c.what;
    }
    EXPECT_EQ(2u, join->get_RecordCount());
    first->put_RecID(1);
    EXPECT_EQ(10, ValueOf(*a));
}

TEST_F(TableJoinTest, SortOrdersEveryRowWhateverTheSet)
{
    Attach({{1, 2}, {2, 5}, {3, 1}, {4, 3}});
    const smart_ptr<SortOrder> order(new SortOrder(2));
    order->AddItem(new SortItem(join->get_Field(String(u"b")).get(), 0, kOrderDescending));
    smart_ptr<BitSet> two(new BitSet(4));
    two->Append(1);
    two->Append(2);
    const smart_ptr<ArraySet> sorted = join->Sort(smart_ptr<qmx::Set>(two.get()), order);
    ASSERT_TRUE(sorted);
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 1, 3}), std::vector<uint32_t>(sorted->get_Begin(), sorted->get_End()));
}

TEST_F(TableJoinTest, AStorageThatIsNoJoinStorageLeavesTheJoinStorageEmpty)
{
    Attach({{1, 1}});
    join->put_Storage(first->get_Storage());
    EXPECT_FALSE(join->get_JoinStorage());
    EXPECT_EQ(join->get_Storage().get(), first->get_Storage().get());
}

TEST_F(TableJoinTest, ARecordSharedByConsecutiveRowsIsLockedOnce)
{
    Attach({{4, 1}, {4, 2}, {5, 0}});
    EXPECT_FALSE(join->LockAllRecords(kShared, 1));
    for (uint32_t recId : {4u, 5u})
        EXPECT_EQ(kShared, first->get_LockType(recId)) << recId;
    for (uint32_t recId : {1u, 2u})
        EXPECT_EQ(kShared, second->get_LockType(recId)) << recId;
    EXPECT_EQ(0, second->get_LockType(3));
    EXPECT_EQ(kShared, join->get_LockType(3));
    EXPECT_EQ(0, join->get_LockType(9));

    // One unlock each: a second shared hold on A:4 would keep it locked.
    EXPECT_TRUE(join->UnlockAllRecords(1));
    for (uint32_t recId : {4u, 5u})
        EXPECT_EQ(0, first->get_LockType(recId)) << recId;
    for (uint32_t recId : {1u, 2u})
        EXPECT_EQ(0, second->get_LockType(recId)) << recId;

    // A row of an outer join locks only the record it has.
    EXPECT_FALSE(join->LockRecord(3, kExclusive, 1));
    EXPECT_EQ(kExclusive, first->get_LockType(5));
    EXPECT_TRUE(join->UnlockRecord(3, 1));
    EXPECT_EQ(0, first->get_LockType(5));

    // No row: nothing locked, an empty answer.
    EXPECT_FALSE(join->LockRecord(4, kExclusive, 1));
    EXPECT_FALSE(join->UnlockRecord(4, 1));
}

TEST_F(TableJoinTest, ARefusalGivesBackEveryLockTheCallTook)
{
    Attach({{4, 1}, {4, 2}, {5, 3}});
    ASSERT_FALSE(second->LockRecord(2, kExclusive, 2));

    const auto unlockedByOwner1 = [&]
    {
        EXPECT_EQ(0, first->get_LockType(4));
        EXPECT_EQ(0, first->get_LockType(5));
        EXPECT_EQ(0, second->get_LockType(1));
        EXPECT_EQ(kExclusive, second->get_LockType(2)) << "owner 2's lock stays";
    };
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<LockConflict>()> lock;
    } cases[] = {
        {"one row", [&] { return join->LockRecord(2, kExclusive, 1); }},
        {"every row", [&] { return join->LockAllRecords(kExclusive, 1); }},
        {"a set",
         [&]
         {
             smart_ptr<BitSet> rows(new BitSet(3));
             rows->Append(1);
             rows->Append(2);
             rows->Append(3);
             return join->LockSet(smart_ptr<qmx::Set>(rows.get()), kExclusive, 1, false);
         }},
        {"table by table", [&] { return join->LockSet_TableByTable(kExclusive, 1, false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<LockConflict> conflict = c.lock();
        ASSERT_TRUE(conflict);
        EXPECT_EQ(static_cast<I_TableEx*>(second.get()), conflict->get_Table());
        EXPECT_EQ(2u, conflict->get_RecID());
        unlockedByOwner1();
    }

    // A set without the refused row locks its rows; the last member decides the
    // answer of the unlock.
    smart_ptr<BitSet> rows(new BitSet(9));
    rows->Append(1);
    rows->Append(3);
    EXPECT_FALSE(join->LockSet(smart_ptr<qmx::Set>(rows.get()), kExclusive, 1, false));
    EXPECT_EQ(kExclusive, first->get_LockType(4));
    EXPECT_EQ(kExclusive, second->get_LockType(3));
    rows->Append(9);
    EXPECT_FALSE(join->UnlockSet(smart_ptr<qmx::Set>(rows.get()), 1, false)) << "9 is no row";
    EXPECT_EQ(0, first->get_LockType(4));
    EXPECT_EQ(0, second->get_LockType(3));
}

TEST_F(TableJoinTest, TableByTableLocksEachTablesRecordsOnce)
{
    Attach({{4, 1}, {4, 0}, {5, 1}});
    EXPECT_FALSE(join->LockSet_TableByTable(kShared, 1, false));
    EXPECT_EQ(kShared, first->get_LockType(4));
    EXPECT_EQ(kShared, second->get_LockType(1));
    EXPECT_TRUE(join->UnlockSet_TableByTable(1, false, 2));
    EXPECT_EQ(0, first->get_LockType(4));
    EXPECT_EQ(0, second->get_LockType(1));
    EXPECT_TRUE(join->UnlockSet_TableByTable(1, false, 0));
}

} // namespace
} // namespace qmx
