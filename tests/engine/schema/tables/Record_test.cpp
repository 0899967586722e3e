/*
 * Tests the two record kinds, one over a single table's fields and one over a join's row of record
 * ids. Each test builds a record on a table double, fills it with stub fields that append their
 * calls to one shared log, drives the record, then compares the log or the field order with an
 * exact expectation. The fixture keeps its own references to the stubs, so a test can set a
 * field's state directly and still reach it after the record has dropped it. Record positions
 * count from 1, the fixture's list from 0.
 */
#include "engine/schema/tables/Record_Join.h"
#include "engine/schema/tables/Record_Separate.h"

#include <functional>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/ValueFactory.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/JoinStorageStubs.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr EValueAccess kAccessPlain = kValueAccess_Completion;

// The table as its record sees it: a name and a number of built-in fields.
class RecordTable : public FakeTableEx
{
public:
    // The count covers the leading positions: with 2, fields f1 and f2 are the built-in ones.
    explicit RecordTable(uint16_t internal) : FakeTableEx(u"T"), mInternal(internal) {}
    uint16_t get_InternalFieldCount() const override { return mInternal; }

private:
    uint16_t mInternal;
};

// A join storage over one row of record ids, logging its GoTo calls.
class RowStorage : public JoinStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // One static table serves all instances, because an interface's offset from this is the
        // same in each object of the class.
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage_Join, OffsetOf<I_TableStorage_Join>(this)},
                                               {0, 0}};
        return table;
    }

    uint32_t get_ColumnCount() const override { return static_cast<uint32_t>(row.size()); }
    // Copies the whole row without a bound, so out must have room for get_ColumnCount() ids.
    void Read(uint32_t* out) const override { std::copy(row.begin(), row.end(), out); }
    uint32_t GetRowColumn(uint32_t, uint32_t) const override { UnexpectedCall("RowStorage::GetRowColumn"); }
    // Accepts any id and hands it back, since the single row stands for whichever record is asked
    // for.
    uint32_t GoTo(uint32_t recId) override
    {
        goTo.push_back(recId);
        return recId;
    }

    std::vector<uint32_t> row;
    std::vector<uint32_t> goTo;
};

// Turns a thrown engine error into its code, with 0 for a normal return. Exceptions of other types
// pass through and fail the test.
uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

class RecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestServices();
        internal::RegisterStandardValues();
    }

    // Fields f1 .. fn, in place, with their column indexes.
    template <class Record> void Fill(Record& record, int count)
    {
        // Column indexes start at 1 to match record positions, so f1 has index 1 but is fields[0]
        // when the list was empty before.
        for (int i = 1; i <= count; ++i)
        {
            smart_ptr<StubField> field(new StubField(("f" + std::to_string(i)).c_str(), 8, mLog));
            field->put_ColumnIndex(static_cast<uint16_t>(i));
            fields.push_back(field);
            record.AddField(field);
        }
    }

    // Walks the record by position and writes name:index with a space after each entry, the last
    // included; expected strings must end in a space too. The cast to char suits ASCII names.
    std::string Order(const I_Record& record) const
    {
        std::string order;
        for (uint16_t i = 1; i <= record.get_FieldCount(); ++i)
        {
            const smart_ptr<I_FieldEx> field = record.get_Field(i);
            for (int32_t k = 0; k < field->get_Name().length(); ++k)
                order += static_cast<char>(field->get_Name().charAt(k));
            order += ":" + std::to_string(field->get_ColumnIndex()) + " ";
        }
        return order;
    }

    // Keeps the order of creation and does not follow removals, replacements or sorting in the
    // record.
    std::vector<smart_ptr<StubField>> fields;
    CallLog mLog;
};

TEST_F(RecordTest, RemovingAFieldMovesTheLaterOnesUp)
{
    smart_ptr<RecordTable> table(new RecordTable(0));
    smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
    Fill(*record, 5);
    // Returns the position the field had, 2 for f2. The fields behind it also get new column
    // indexes: f3 goes from 3 to 2.
    EXPECT_EQ(2u, record->RemoveField(smart_ptr<I_FieldEx>(fields[1].get())));
    EXPECT_EQ("f1:1 f3:2 f4:3 f5:4 ", Order(*record));
    EXPECT_FALSE(record->get_Field(String(u"f2")));
    EXPECT_FALSE(record->get_Field(uint16_t(0)));
    EXPECT_FALSE(record->get_Field(uint16_t(5)));
    EXPECT_EQ(0u, record->RemoveField(smart_ptr<I_FieldEx>(fields[1].get()))) << "no longer there";
    // Removal by position: the list is now f1 f3 f4 f5, so 4 takes out f5.
    EXPECT_EQ(4u, record->RemoveField(uint32_t(4)));
    EXPECT_EQ("f1:1 f3:2 f4:3 ", Order(*record));
}

// Names compared with the engine's ICU strings, as a database compares them.
class RecordNamesTest : public RecordTest
{
protected:
    void SetUp() override
    {
        // The base set-up installs the plain test services, so the ICU ones must come after it or
        // they would be replaced.
        RecordTest::SetUp();
        InstallIcuServices();
    }
    // Puts the plain services back so that the ICU comparison does not carry over into later
    // tests.
    void TearDown() override { InstallTestServices(); }
};

TEST_F(RecordNamesTest, AFieldIsFoundByItsNameInAnyLetterCaseAndOnlyByIt)
{
    smart_ptr<RecordTable> table(new RecordTable(0));
    smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
    // ColumnName and ColumnType share their length and first six letters, and two names begin with
    // k in different cases, so a match on length, first letter or prefix alone would pick wrongly.
    for (const char* name : {"ColumnName", "ColumnType", "kelvin", "Kind", "s"})
    {
        smart_ptr<StubField> field(new StubField(name, 8, mLog));
        fields.push_back(field);
        record->AddField(field);
    }
    const struct
    {
        const UChar* name;
        int found; // 1-based position of the field found, 0 for none
    } cases[] = {
        {u"COLUMNTYPE", 2}, {u"columnname", 1}, {u"Column", 0}, {u"ColumnNames", 0}, {u"KIND", 4},
        {u"S", 5},          {u"t", 0},          {u"", 0},
        // The Kelvin sign folds to an ASCII 'k': a non-ASCII first letter is not a difference.
        {u"\u212AELVIN", 3}, {u"\u212Aind", 4}, {u"\u212A", 0},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<I_FieldEx> found = record->get_Field(String(c.name));
        EXPECT_EQ(c.found == 0 ? nullptr : fields[c.found - 1].get(), found.get()) << String(c.name).length();
    }
}

TEST_F(RecordTest, WritesAndBlanksLeaveTheBuiltInFieldsAloneWhileReadsReachThem)
{
    smart_ptr<RecordTable> table(new RecordTable(2));
    smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
    Fill(*record, 4);
    record->put_RecID(9);

    record->SetBlank(kAccessPlain);
    EXPECT_EQ((CallLog{"SetBlank 0 f3", "SetBlank 0 f4"}), mLog);
    mLog.clear();
    fields[2]->dirty = fields[3]->dirty = true;
    record->WriteRecord();
    EXPECT_EQ((CallLog{"WriteValue 9 f3", "WriteValue 9 f4"}), mLog);
    EXPECT_FALSE(fields[2]->dirty);
    mLog.clear();
    // A null list means every field, built-in ones included; the list passed further down narrows
    // the read to f4.
    record->ReadRecord(smart_ptr<FieldExArray>());
    EXPECT_EQ((CallLog{"ReadValue 9 f1", "ReadValue 9 f2", "ReadValue 9 f3", "ReadValue 9 f4"}), mLog);
    mLog.clear();
    smart_ptr<FieldExArray> only(new FieldExArray(1, true));
    only->AddItem(smart_ptr<I_FieldEx>(fields[3].get()));
    record->ReadRecord(only);
    EXPECT_EQ((CallLog{"ReadValue 9 f4"}), mLog);
}

TEST_F(RecordTest, UndoAndPreviousValuesTouchOnlyTheCleanFields)
{
    smart_ptr<RecordTable> table(new RecordTable(2));
    smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
    Fill(*record, 4);
    record->put_RecID(3);
    // The dirty mark tells written fields from unwritten ones: f4 is clean, so its value reached
    // storage and must be undone, while f3 is skipped.
    fields[2]->dirty = true; // written last time: not reached by the failure

    record->UndoInsert();
    EXPECT_EQ((CallLog{"UndoInsert 3 f4"}), mLog);
    EXPECT_TRUE(fields[3]->dirty) << "unsaved again";
    mLog.clear();
    // The undo has just marked f4 dirty; it has to be clean again for its previous value to be
    // read.
    fields[3]->dirty = false;
    record->ReadRecord_Into_PrevValues(smart_ptr<FieldExArray>());
    EXPECT_EQ((CallLog{"ReadPrevValue 3 f1", "ReadPrevValue 3 f2", "ReadPrevValue 3 f4"}), mLog);
}

TEST_F(RecordTest, SortFieldsOrdersByColumnIndexAndRefusesAnythingButAPermutation)
{
    struct Case
    {
        const char* name;
        // Entry i becomes the column index of the field at position i + 1: {3, 1, 2} gives f1 3,
        // f2 1 and f3 2, which sorts to f2 f3 f1.
        std::vector<uint16_t> columns;
        uint32_t code;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"permutation", {3, 1, 2}, 0, "f2:1 f3:2 f1:3 "},
        {"in order", {1, 2, 3}, 0, "f1:1 f2:2 f3:3 "},
        {"a repeated index", {1, 1, 3}, 0x99501, "f1:1 f2:1 f3:3 "},
        {"index 0", {0, 1, 2}, 0x99501, "f1:0 f2:1 f3:2 "},
        {"beyond the count", {1, 2, 9}, 0x99501, "f1:1 f2:2 f3:9 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fill appends, so without this the indexes below would be set on the fields of the
        // previous case.
        fields.clear();
        smart_ptr<RecordTable> table(new RecordTable(0));
        smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
        Fill(*record, 3);
        for (size_t i = 0; i < 3; ++i)
            fields[i]->put_ColumnIndex(c.columns[i]);
        EXPECT_EQ(c.code, CodeOf([&] { record->SortFields(); }));
        // After a refusal the fields stand in their old order with the rejected indexes still on
        // them.
        EXPECT_EQ(c.order, Order(*record));
    }
}

// The interface a host reads columns through is kept per position: it must name the
// field that stands there after every change of the list.
TEST_F(RecordTest, EachPositionsFieldInterfaceFollowsTheListThroughEveryChange)
{
    smart_ptr<RecordTable> table(new RecordTable(0));
    smart_ptr<Record_Separate> record(new Record_Separate(table.get()));
    const auto expectFollowing = [&](const char* step) {
        SCOPED_TRACE(step);
        const uint16_t count = record->get_FieldCount();
        for (uint16_t i = 1; i <= count; ++i)
        {
            const smart_ptr<I_Field> kept = record->get_FieldInterface(i);
            EXPECT_EQ(smart_ptr<I_Field>(record->get_Field(i)).get(), kept.get()) << "position " << i;
        }
        // Positions just outside the list yield null. For the empty record these two checks, at 0
        // and 1, are all that runs.
        EXPECT_FALSE(record->get_FieldInterface(0));
        EXPECT_FALSE(record->get_FieldInterface(static_cast<uint16_t>(count + 1)));
    };
    expectFollowing("empty");
    Fill(*record, 4);
    expectFollowing("added");
    smart_ptr<StubField> other(new StubField("g", 8, mLog));
    // Replaces f2 instead of shifting it: the list becomes f1 g f3 f4, and g f3 f4 once the first
    // is removed.
    record->AddFieldAt(smart_ptr<I_FieldEx>(other.get()), 2);
    expectFollowing("put in place of the second");
    EXPECT_EQ(1u, record->RemoveField(uint32_t(1)));
    expectFollowing("the first taken out");
    const uint16_t count = record->get_FieldCount();
    // Reverses the indexes through the record, as the fixture's list no longer matches it: g gets
    // 3, f3 gets 2 and f4 gets 1.
    for (uint16_t i = 1; i <= count; ++i)
        record->get_Field(i)->put_ColumnIndex(static_cast<uint16_t>(count + 1 - i));
    record->SortFields();
    EXPECT_EQ("f4:1 f3:2 g:3 ", Order(*record));
    expectFollowing("reordered");
}

TEST_F(RecordTest, AJoinRecordReadsEachFieldFromItsTablesRecordOfTheRow)
{
    smart_ptr<RecordTable> table(new RecordTable(0));
    smart_ptr<Record_Join> record(new Record_Join(table.get()));
    smart_ptr<RowStorage> storage(new RowStorage());
    // Column 1 holds record 5 of its table; the 0 in column 2 means that table has no record in
    // this row.
    storage->row = {5, 0};
    record->put_JoinStorage(storage);
    Fill(*record, 3);
    // joinColumn counts from 1 into the row. f3, with 0, belongs to no column and is passed over
    // by the read.
    fields[0]->joinColumn = 1;
    fields[1]->joinColumn = 2;
    fields[2]->joinColumn = 0;

    // Moves the storage to row 2. The fields are then read with the id found in their column, 5,
    // and not with the row's own id.
    record->put_RecID(2);
    EXPECT_EQ(std::vector<uint32_t>{2}, storage->goTo);
    EXPECT_EQ(2u, record->get_RecID());
    record->ReadRecord(smart_ptr<FieldExArray>());
    EXPECT_EQ((CallLog{"ReadValue 5 f1", "put_IsNull 1 f2"}), mLog) << "no record on the outer side: NULL";

    mLog.clear();
    // The row has two columns, so 3 is out of range. The read raises the error on reaching f3,
    // after f1 and f2 have been handled.
    fields[2]->joinColumn = 3;
    EXPECT_EQ(0x99501u, CodeOf([&] { record->ReadRecord(smart_ptr<FieldExArray>()); }));
    record->WriteRecord();
    record->UndoInsert();
    EXPECT_EQ((CallLog{"ReadValue 5 f1", "put_IsNull 1 f2"}), mLog) << "nothing past the row, nothing written";
}

} // namespace
} // namespace test
} // namespace qmx
