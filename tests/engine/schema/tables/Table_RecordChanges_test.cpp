#include <functional>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "engine/diagnostics/Statistics.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "engine/schema/tables/TableStorage_Separate.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{
namespace
{

// A storage that refuses every change by being read-only; nothing else may be asked.
class ReadOnlyStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The table is built once, at the first call, from the object asked first. That works for all
    // later objects because the offset of a base is the same in each object of the class. The
    // entry {0, 0} ends the list.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        return table;
    }
    bool get_IsReadOnly() const override { return true; }
};

// A field that fails to write while `failing` is set.
class FailingField : public StubField
{
public:
    explicit FailingField(CallLog& log) : StubField("bad", 8, log) {}
    bool failing = true;
    using StubField::WriteValue;
    // The using line above keeps the other overloads of WriteValue visible, which this override
    // would otherwise hide.
    void WriteValue(uint32_t recId) override
    {
        // The base class notes the call first, so the log shows the write that failed. Throwing
        // before it would leave only the undo in the log.
        StubField::WriteValue(recId);
        if (failing)
            throw xFieldError(0x80505, "bad");
    }
};

// A disk table storage whose deletions fail.
class FailingDeleteStorage : public TableStorage_Separate
{
public:
    using TableStorage_Separate::TableStorage_Separate;
    // Throws at the moment the storage is told of the deletion, when the table has already taken
    // the record out of the indexes. Everything else, constructors included, is that of the base
    // class.
    uint32_t OnDeleteRecord(uint32_t) override { throw xTableError(0x70500); }
};

using RecordChangesTest = TableFixture;

TEST_F(RecordChangesTest, AddRecordFiresTheInsertTriggersInOrderAndCounts)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    // The first number is 1 for triggers before the change and 2 for those after it, the second
    // selects the kind of change, and true makes a trigger run per row. The list holds the
    // returned pointers until the end of the test.
    const auto keep = {Register(*table, "BIS", 1, 1, false), Register(*table, "BIR", 1, 1, true),
                       Register(*table, "AIR", 2, 1, true), Register(*table, "AIS", 2, 1, false)};
    Set(*a, 10);
    EXPECT_EQ(1u, table->AddRecord());
    Set(*a, 20);
    EXPECT_EQ(2u, table->AddRecord());
    // The number behind a name is the record the trigger is given. Statement triggers get 0, and
    // so does the row trigger before an insert, since the record has no id yet; the one after it
    // gets the new id.
    EXPECT_EQ((CallLog{"BIS 0", "BIR 0", "AIR 1", "AIS 0", "BIS 0", "BIR 0", "AIR 2", "AIS 0"}), mLog);
    EXPECT_EQ(2, table->get_Statistics()->Get(Table_Statistics::kAddRecord));
    EXPECT_EQ(2u, mDatabase->get_LastInserted_RecID());
    EXPECT_EQ(2u, table->get_RecID());
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(10, ValueOf(*a));

    mLog.clear();
    Set(*a, 30);
    // The argument 0 lets the table choose the id. The first call still fires the row triggers,
    // the second none, so record 4 leaves no trace in the log.
    EXPECT_EQ(3u, table->AddRecord_WithOut_OnEachStatement_Triggers_ex(0));
    EXPECT_EQ(4u, table->AddRecord_WithOut_Triggers_ex(0));
    EXPECT_EQ((CallLog{"BIR 0", "AIR 3"}), mLog);
    EXPECT_EQ(2, table->get_Statistics()->Get(Table_Statistics::kAddRecord)) << "only AddRecord counts";
}

// The record id a host reads back after its INSERT is that of a record it added: the
// tables a query makes for its answer (grouping, sorting, joins, SHOW) add records
// without changing it.
TEST_F(RecordChangesTest, AResultTableLeavesTheLastInsertedRecIDAlone)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    Set(*a, 10);
    table->AddRecord();
    Set(*a, 20);
    EXPECT_EQ(2u, table->AddRecord());

    const smart_ptr<Table> answer = MakeTable(u"answer", 1, kTblResultTable);
    const smart_ptr<I_FieldEx> count = AddLong(*answer, u"count");
    Set(*count, 2);
    // The answer table numbers its own records from 1. The other table got to 2 beforehand, so an
    // answer that wrongly updated the last inserted id would show up as 1.
    EXPECT_EQ(1u, answer->AddRecord());
    EXPECT_EQ(2u, mDatabase->get_LastInserted_RecID());
}

TEST_F(RecordChangesTest, AReadOnlyStorageRefusesEveryChangeBeforeAnyTriggerFires)
{
    // The table is empty, so updating or deleting record 1 would also fail for want of that
    // record. Getting the read-only error instead shows that the storage is asked about it before
    // the record is looked for.
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> cases = {
        {"AddRecord", [](Table& t) { t.AddRecord(); }},
        {"AddRecord without statement triggers", [](Table& t) { t.AddRecord_WithOut_OnEachStatement_Triggers_ex(0); }},
        {"UpdateRecord", [](Table& t) { t.UpdateRecord(1); }},
        {"UpdateRecord without statement triggers",
         [](Table& t) { t.UpdateRecord_WithOut_OnEachStatement_Triggers_ex(1); }},
        {"DeleteRecord", [](Table& t) { t.DeleteRecord(1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const smart_ptr<Table> table = MakeTable();
        // 7 is 1 + 2 + 4, the kinds used for insert, delete and update in the other tests. One
        // statement and one row trigger therefore cover all five calls.
        const auto keep = {Register(*table, "every", 1, 7, false), Register(*table, "row", 1, 7, true)};
        table->put_Storage(smart_ptr<I_TableStorage>(new ReadOnlyStorage()));
        mLog.clear();
        const Thrown thrown = ThrownBy([&] { c.second(*table); });
        EXPECT_EQ(0x51503u, thrown.code);
        EXPECT_EQ("database", thrown.kind);
        EXPECT_EQ("", thrown.param);
        EXPECT_TRUE(mLog.empty());
    }
}

TEST_F(RecordChangesTest, AFailedWriteLeavesTheRecIDFreeForTheNextRecord)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    // Added after "a", whose value may already be written when this field throws. The failure thus
    // strikes in the middle of a record.
    const smart_ptr<FailingField> bad(new FailingField(mLog));
    table->get_Record()->AddField(bad);
    Set(*a, 5);

    EXPECT_EQ(0x80505u, ThrownBy([&] { table->AddRecord(); }).code);
    EXPECT_FALSE(table->get_RecordExists(1));
    EXPECT_EQ(0u, table->get_RecordCount());
    EXPECT_EQ(0u, mDatabase->get_LastInserted_RecID());
    // The field whose write failed is asked to undo as well, so an UndoInsert must cope with a
    // value that was written in part or not at all.
    EXPECT_EQ((CallLog{"WriteValue 1 bad", "UndoInsert 1 bad"}), mLog);

    bad->failing = false;
    // The same field values are still set, and the second attempt gets RecID 1 again: the failed
    // one used up no id and left no hole.
    EXPECT_EQ(1u, table->AddRecord());
    EXPECT_TRUE(table->get_RecordExists(1));
    EXPECT_EQ(1u, table->get_RecordCount());
}

// A record added under a given id keeps it: the ids before it that no record holds
// are holes the table fills first, as after a deletion. A taken id is refused and
// writes nothing; a failed write gives the holes it made back.
TEST_F(RecordChangesTest, ARecordAddedAtAnIdKeepsItAndATakenIdIsRefused)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    const auto keep = {Register(*table, "BIS", 1, 1, false), Register(*table, "AIR", 2, 1, true)};
    Set(*a, 30);
    // The table is empty, so ids 1 and 2 become holes. The call fires triggers, counts and sets
    // the last inserted id just as AddRecord does.
    EXPECT_EQ(3u, table->AddRecordAt(3));
    EXPECT_EQ((CallLog{"BIS 0", "AIR 3"}), mLog);
    EXPECT_EQ(3u, mDatabase->get_LastInserted_RecID());
    EXPECT_EQ(1, table->get_Statistics()->Get(Table_Statistics::kAddRecord));
    Set(*a, 10);
    EXPECT_EQ(1u, table->AddRecord()) << "the lowest hole";
    Set(*a, 50);
    // Here the argument is the wanted id instead of 0. Records 1, 3 and 5 now exist with holes at
    // 2 and 4, which gives three records in five slots.
    EXPECT_EQ(5u, table->AddRecord_WithOut_Triggers_ex(5));
    EXPECT_EQ(3u, table->get_RecordCount());
    EXPECT_EQ(5u, table->get_PhysicalRecordCount());
    ASSERT_TRUE(table->put_RecID(3));
    EXPECT_EQ(30, ValueOf(*a));
    ASSERT_TRUE(table->put_RecID(5));
    EXPECT_EQ(50, ValueOf(*a));

    // A value that differs from the stored 30, so that an overwrite of record 3 by the refused
    // call would be seen when it is read again.
    Set(*a, 99);
    const Thrown taken = ThrownBy([&] { table->AddRecordAt(3); });
    EXPECT_EQ(0x23503u, taken.code);
    EXPECT_EQ("constraint", taken.kind);
    EXPECT_EQ("T", taken.param);
    EXPECT_EQ("RecID", taken.param2);
    EXPECT_EQ("3", taken.param3);
    ASSERT_TRUE(table->put_RecID(3));
    EXPECT_EQ(30, ValueOf(*a));
    EXPECT_EQ(3u, table->get_RecordCount());

    // 3 records: an id leaving 2^24 + 1 ids without one is refused, a hole is not.
    const Thrown far = ThrownBy([&] { table->AddRecordAt((1u << 24) + 5); });
    EXPECT_EQ(0x99513u, far.code);
    EXPECT_EQ("record id 16777221 of table \"T\": more than 16777216 ids without a record before it", far.param);
    EXPECT_EQ(5u, table->get_PhysicalRecordCount());

    const smart_ptr<FailingField> bad(new FailingField(mLog));
    table->get_Record()->AddField(bad);
    // Id 9 would have made holes of 6, 7 and 8. After the failed write the physical count is 5
    // again, so these ids are gone along with the record.
    EXPECT_EQ(0x80505u, ThrownBy([&] { table->AddRecordAt(9); }).code);
    EXPECT_FALSE(table->get_RecordExists(9));
    EXPECT_EQ(5u, table->get_PhysicalRecordCount());
    bad->failing = false;
    // The old holes 2 and 4 are filled first, then the table grows by one to 6. Had the holes of
    // the failed call survived, the count above would differ.
    EXPECT_EQ(2u, table->AddRecord());
    EXPECT_EQ(4u, table->AddRecord());
    EXPECT_EQ(6u, table->AddRecord());
}

TEST_F(RecordChangesTest, AnUpdateWritesOnlyChangedValuesAndFiresTheRowTriggersOnlyThen)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {1, 2, 3});
    const auto keep = {Register(*table, "BUS", 1, 4, false), Register(*table, "BUR", 1, 4, true),
                       Register(*table, "AUR", 2, 4, true), Register(*table, "AUS", 2, 4, false)};
    ASSERT_TRUE(table->put_RecID(2));
    // Taken after the three inserts, which write to the field too. Only writes made by the update
    // can change it from here on.
    const int64_t writesBefore = a->get_Statistics()->Get(Field_Statistics::kWriteValue);

    // kForUpdate loads the field in a way that lets the table compare old and new value. Setting
    // it plainly is refused, as the next test shows.
    Set(*a, 2, kForUpdate);
    // 0 means the current record, here 2, and the row trigger is given that resolved id. The
    // trigger before the update fires even if nothing changes, because the comparison comes after
    // it; the call is counted in either case.
    table->UpdateRecord(0);
    EXPECT_EQ((CallLog{"BUS 0", "BUR 2", "AUS 0"}), mLog) << "the same value: no AFTER UPDATE row trigger";
    EXPECT_EQ(writesBefore, a->get_Statistics()->Get(Field_Statistics::kWriteValue)) << "nothing written";
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_EQ(1, table->get_Statistics()->Get(Table_Statistics::kUpdateRecord));

    mLog.clear();
    Set(*a, 22, kForUpdate);
    table->UpdateRecord(2);
    EXPECT_EQ((CallLog{"BUS 0", "BUR 2", "AUR 2", "AUS 0"}), mLog);
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_EQ(2, table->get_Statistics()->Get(Table_Statistics::kUpdateRecord));
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(1, ValueOf(*a));
    ASSERT_TRUE(table->put_RecID(2));
    EXPECT_EQ(22, ValueOf(*a));

    mLog.clear();
    Set(*a, 33, kForUpdate);
    // Record 2 is still current, so the id passed decides which record is written, not the current
    // one.
    table->UpdateRecord_WithOut_OnEachStatement_Triggers_ex(3);
    EXPECT_EQ((CallLog{"BUR 3", "AUR 3"}), mLog);
    ASSERT_TRUE(table->put_RecID(3));
    EXPECT_EQ(33, ValueOf(*a));
}

TEST_F(RecordChangesTest, AnUpdateRefusesAFieldNotPreparedForUpdateAndAMissingRecord)
{
    struct Case
    {
        const char* name;
        uint32_t current; // made current first; 0 leaves no current record
        uint32_t updated;
        EValueAccess access;
        uint32_t code;
        const char* kind;
        const char* param;
    };
    // The ids cover each way a record can be missing: none current, a hole at 2, and 9 behind the
    // last slot. The first case names an existing record, so only the missing preparation can be
    // the cause of its error.
    const std::vector<Case> cases = {
        {"changed without preparation", 1, 1, kPlain, 0x8050E, "field", "a"},
        {"no current record", 0, 0, kForUpdate, 0x70504, "table", "0"},
        {"a deleted record", 1, 2, kForUpdate, 0x70504, "table", "2"},
        {"beyond the last record", 1, 9, kForUpdate, 0x70504, "table", "9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<Table> table = MakeTable(u"Orders");
        const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
        AddRecords(*table, *a, {1, 2, 3});
        table->DeleteRecord(2);
        // The deletion above has moved the current record, so every case sets its own. 0 leaves
        // none.
        table->put_RecID(c.current);
        Set(*a, 99, c.access);

        const Thrown thrown = ThrownBy([&] { table->UpdateRecord(c.updated); });
        EXPECT_EQ(c.code, thrown.code);
        EXPECT_EQ(c.kind, thrown.kind);
        EXPECT_EQ(c.param, thrown.param);
        // Only the missing-record error carries the table name as its second parameter; its first
        // is the requested id. The field error names the field instead.
        if (c.code == 0x70504)
        {
            EXPECT_EQ("Orders", thrown.param2);
        }
        EXPECT_EQ(3u, table->get_PhysicalRecordCount()) << "nothing written into a hole";
        EXPECT_EQ(2u, table->get_RecordCount());
        EXPECT_FALSE(table->get_RecordExists(2));
    }
}

TEST_F(RecordChangesTest, DeletingMakesTheNextRecordCurrent)
{
    struct Case
    {
        const char* name;
        uint32_t records;
        uint32_t deleted;
        uint32_t current;
        int32_t value; // of the current record afterwards
    };
    // The next existing record becomes current, or the one before if the last was deleted:
    // deleting 3 of 3 leads to 2 with the value 20. Without any record left the current id is 0
    // and the value is not checked.
    const std::vector<Case> cases = {
        {"a middle record", 3, 2, 3, 30},
        {"the last record", 3, 3, 2, 20},
        {"the only record", 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mLog.clear();
        const smart_ptr<Table> table = MakeTable();
        const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
        for (uint32_t i = 1; i <= c.records; ++i)
            AddRecords(*table, *a, {static_cast<int32_t>(i * 10)});
        const auto keep = {Register(*table, "BDS", 1, 2, false), Register(*table, "BDR", 1, 2, true),
                           Register(*table, "ADR", 2, 2, true), Register(*table, "ADS", 2, 2, false)};

        table->DeleteRecord(c.deleted);
        // The two row triggers are given different ids: the one before gets the deleted record,
        // the one after the record that has become current. Deleting 2 of 3 logs "BDR 2" and then
        // "ADR 3".
        EXPECT_EQ((CallLog{"BDS 0", "BDR " + std::to_string(c.deleted), "ADR " + std::to_string(c.current),
                           "ADS 0"}),
                  mLog);
        EXPECT_EQ(c.current, table->get_RecID());
        EXPECT_FALSE(table->get_RecordExists(c.deleted));
        EXPECT_EQ(c.records - 1, table->get_RecordCount());
        if (c.current != 0)
        {
            EXPECT_EQ(c.value, ValueOf(*a));
        }
        EXPECT_EQ(1, table->get_Statistics()->Get(Table_Statistics::kDeleteRecord));
    }
}

TEST_F(RecordChangesTest, DeletingWithoutACurrentRecordFailsAfterTheStatementTrigger)
{
    const smart_ptr<Table> table = MakeTable(u"Orders");
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {1});
    // Adding made the record current, so it has to be unset for DeleteRecord(0) to find nothing.
    table->put_RecID(0);
    const auto keep = {Register(*table, "BDS", 1, 2, false), Register(*table, "BDR", 1, 2, true),
                       Register(*table, "ADS", 2, 2, false)};

    const Thrown thrown = ThrownBy([&] { table->DeleteRecord(0); });
    EXPECT_EQ(0x70504u, thrown.code);
    EXPECT_EQ("table", thrown.kind);
    EXPECT_EQ("0", thrown.param);
    EXPECT_EQ("Orders", thrown.param2);
    // The statement trigger runs before the table looks for a record, so it has fired when the
    // error comes. The row trigger and the closing statement trigger do not run, and the deletion
    // is not counted.
    EXPECT_EQ((CallLog{"BDS 0"}), mLog);
    EXPECT_EQ(1u, table->get_RecordCount());
    EXPECT_EQ(0, table->get_Statistics()->Get(Table_Statistics::kDeleteRecord));
}

TEST_F(RecordChangesTest, AFailedDeletionIsUndoneByEveryFieldAndPutsTheIndexEntriesBack)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_TableStorage> storage(new FailingDeleteStorage(table.get(), kTblPermanent, kStorage_RAM));
    // The storage is created before the table gets it, and replaced before any record exists, so
    // both records below are added through it.
    storage->Create();
    table->put_Storage(storage);
    const smart_ptr<IndexStubField> field(new IndexStubField("f", mLog, true));
    table->get_Record()->AddField(field);
    table->AddRecord();
    table->AddRecord();
    mLog.clear();

    EXPECT_EQ(0x70500u, ThrownBy([&] { table->DeleteRecord(1); }).code);
    // The value of record 1 is read first, since record 2 was current and the index entry cannot
    // be found without the value. After the storage throws, the field undoes its deletion and only
    // then is the index entry put back.
    EXPECT_EQ((CallLog{"ReadValue 1 f", "DeleteFromIndex current 1 f", "UndoDelete 1 f", "AddToIndex 1 f"}), mLog);
    EXPECT_TRUE(table->get_RecordExists(1));
    EXPECT_EQ(2u, table->get_RecordCount());
    EXPECT_EQ(0, table->get_Statistics()->Get(Table_Statistics::kDeleteRecord));
}

TEST_F(RecordChangesTest, RowDeleteTriggersSeeTheDeletedRecordAsPreviousValues)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {10, 20});
    ASSERT_TRUE(table->put_RecID(2));
    // No record holds -1, so the check also fails if the trigger never runs.
    int64_t seen = -1;
    const smart_ptr<RecordingTrigger> before = Register(*table, "BDR", 1, 2, true);
    // Record 2 is current with the value 20 when record 1 is deleted. The old value seen by the
    // trigger has to be 10, that of the record being deleted and not of the one current before.
    before->onExecute = [&](uint32_t) { seen = a->LoadOldValue(0)->get_Long(); };
    table->DeleteRecord(1);
    EXPECT_EQ(10, seen);
}

TEST_F(RecordChangesTest, MethodFieldsAreReEvaluatedAllAtOnceOrOnlyWhenDirty)
{
    const smart_ptr<Table> table = MakeTable();
    AddLong(*table, u"a");
    std::vector<smart_ptr<StubField>> methods;
    for (const char* name : {"m1", "m2", "m3"})
    {
        methods.emplace_back(new StubField(name, 8, mLog));
        methods.back()->isMethod = true;
        // Each field goes into the record, which gives it its position, and into the list of
        // method fields, which ReEvaluateMethods works from. The first is at 2 because "a" is at
        // 1.
        table->get_Record()->AddField(methods.back());
        table->AddMethodField(methods.back());
    }
    struct Case
    {
        std::vector<uint32_t> dirty; // user field positions: 1 is "a", 2 to 4 are m1 to m3
        CallLog evaluated;
    };
    // A dirty set with as many positions as there are methods, here three, has them all evaluated:
    // {1, 3, 4} includes m1, though its position 2 is not in the set. With fewer positions only
    // the methods named are read, so {1, 3} gives m2 alone, and "a" by itself gives none.
    const std::vector<Case> cases = {
        {{2, 3, 4}, {"ReadValue 5 m1", "ReadValue 5 m2", "ReadValue 5 m3"}},
        {{1, 3, 4}, {"ReadValue 5 m1", "ReadValue 5 m2", "ReadValue 5 m3"}},
        {{1, 3}, {"ReadValue 5 m2"}},
        {{2, 4}, {"ReadValue 5 m1", "ReadValue 5 m3"}},
        {{1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dirty.size());
        mLog.clear();
        smart_ptr<BitSet> dirty(new BitSet(4));
        for (const uint32_t position : c.dirty)
            dirty->Append(position);
        // The 5 is only handed on to ReadValue of the stub fields, which note it. No record with
        // that id has to exist.
        table->ReEvaluateMethods(5, dirty);
        EXPECT_EQ(c.evaluated, mLog);
    }
}

} // namespace
} // namespace test
} // namespace qmx
