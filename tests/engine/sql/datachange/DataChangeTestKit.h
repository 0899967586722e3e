// Shared pieces of the INSERT, UPDATE and DELETE tests: query and cursor doubles
// over given rows, row builders, and the check of a thrown code and text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_QueryValues.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FldBlobStubs.h"
#include "tests/support/RecordingTable.h"
#include "tests/support/SelectTestTable.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace test
{
// The doubles of the data-change tests, apart from those of other suites.
namespace dml
{

// A cursor over rows of values: its fields' current values follow the current row.
class RowsCursor : public FakeCursor
{
public:
    // One field per value of the first row, each with that value's class.
    explicit RowsCursor(std::vector<std::vector<smart_ptr<I_Value>>> rows) : FakeCursor(u"c"), mRows(std::move(rows)) {}

    // Adds the field and nothing else. mCurrent is filled separately and needs an entry at a
    // CursorColumn's index before that column is asked for its value.
    void AddColumn(const smart_ptr<I_Field>& field) { AddField(field); }
    uint32_t get_RecordCount() const override { return static_cast<uint32_t>(mRows.size()); }
    bool FirstRecord() override { return Move(0); }
    bool NextRecord() override { return Move(mRow + 1); }

    // The value objects the fields answer, one per column.
    std::vector<smart_ptr<I_Value>> mCurrent;

private:
    // The position is stored even when it lies past the end, but mCurrent then keeps the last
    // row's values. With two rows, the second NextRecord after FirstRecord sets mRow to 2 and
    // returns false, and the fields still answer row 1, counted from 0.
    bool Move(size_t row)
    {
        mRow = row;
        if (row >= mRows.size())
            return false;
        // Copying stops at the shorter of the two lists: a short row leaves the columns beyond it
        // with the previous row's values, and an empty mCurrent receives nothing.
        for (size_t i = 0; i < mCurrent.size() && i < mRows[row].size(); ++i)
            mCurrent[i] = mRows[row][i];
        return true;
    }

    std::vector<std::vector<smart_ptr<I_Value>>> mRows;
    size_t mRow = 0;
};

// A field whose value is the cursor's current one of its column.
class CursorColumn : public FakeField
{
public:
    CursorColumn(const char* name, uint32_t type, RowsCursor& cursor, size_t column)
        : FakeField(String(name), type), mCursor(cursor), mColumn(column)
    {
    }
    // Looks the value up at each call instead of keeping it, so a move of the cursor shows at
    // once. The column index counts from 0, unlike field positions in the table double.
    smart_ptr<I_Value> get_Value() const override { return mCursor.mCurrent[mColumn]; }
    using FakeField::get_Value;

private:
    // Held by reference and not owned, so the cursor must live for as long as the column is read.
    RowsCursor& mCursor;
    size_t mColumn;
};

// A query whose execution leaves the given cursor; it counts its preparations.
class CursorQuery : public zsql::Node_QueryExpr
{
public:
    explicit CursorQuery(smart_ptr<zsql::I_Cursor> cursor) : mResult(std::move(cursor)) {}
    void PreprocessSql(zsql::SqlEnvironment&) override { ++mPrepared; }
    // Each execution hands out the same cursor object without rewinding it, so a reader has to
    // start with FirstRecord.
    void ExecuteSql(zsql::SqlEnvironment&, smart_ptr<Node_Explain>) override { mCursor = mResult; }
    void Dump(I_OStream& stream) override { print(stream, "SelectQuery"); }

    smart_ptr<zsql::I_Cursor> mResult;
    int32_t mPrepared = 0;
};

inline smart_ptr<I_Value> Long(int32_t v)
{
    smart_ptr<I_Value> value(CreateValueLong(true));
    value->put_Long(v);
    return value;
}

inline smart_ptr<I_Value> Text(const char* text)
{
    smart_ptr<I_Value> value(CreateValueString(true));
    value->put_String(String(text));
    return value;
}

// Each raw node is wrapped in a smart pointer here, so a test can write `new` directly in the list
// and must not delete the nodes itself.
inline smart_ptr<zsql::ValueRow> Row(std::initializer_list<I_ENode*> nodes)
{
    smart_ptr<zsql::ValueRow> row(new zsql::ValueRow(10, true));
    for (I_ENode* node : nodes)
        row->AddItem(smart_ptr<I_ENode>(node));
    return row;
}

inline smart_ptr<zsql::Node_QueryValues> Values(std::initializer_list<smart_ptr<zsql::ValueRow>> rows)
{
    smart_ptr<zsql::Node_QueryValues::RowArray> all(new zsql::Node_QueryValues::RowArray(10, true));
    for (const smart_ptr<zsql::ValueRow>& row : rows)
        all->AddItem(row);
    return smart_ptr<zsql::Node_QueryValues>(new zsql::Node_QueryValues(all));
}

inline smart_ptr<ENodeArray> Columns(std::initializer_list<const char*> names)
{
    smart_ptr<ENodeArray> columns(new ENodeArray(10, true));
    for (const char* name : names)
        columns->AddItem(smart_ptr<I_ENode>(new ENode_Field_Desc(std::string(name))));
    return columns;
}

// Runs `call`, which must throw an exception of class E with the code and, when
// given, the first text.
template <class E> void ExpectThrow(const std::function<void()>& call, uint32_t code, const char* text = nullptr)
{
    try
    {
        // Only E and classes derived from it are caught below. Another exception leaves this
        // function, and the test framework reports it instead.
        call();
        // Reached when the call returns normally. The failure is recorded without stopping the
        // test, so later checks still run.
        ADD_FAILURE() << "nothing thrown, expected 0x" << std::hex << code;
    }
    catch (const E& e)
    {
        EXPECT_EQ(code, e.get_ErrorCode()) << std::hex << e.get_ErrorCode();
        if (text)
        {
            // Parameters are counted from 1. The comparison is by content, because Narrow gives a
            // string object and not a bare pointer.
            EXPECT_EQ(text, Narrow(e.get_Param(1)));
        }
    }
}

// A trigger that logs its runs as "<label> <RecID>" and then does what a test asks.
class RecordingTrigger : public test::TriggerStubs<>, public Goods_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The log belongs to the caller. Passing a DataChangeTable's mLog puts trigger runs and table
    // calls into one sequence, which lets a test check their order against each other.
    RecordingTrigger(const char* label, uint32_t time, uint32_t events, bool forEachRow, std::vector<std::string>& log)
        : mName(label), mLabel(label), mLog(log), mTime(time), mEvents(events), mForEachRow(forEachRow)
    {
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is built once, on the first call, and shared by all objects of the class; this
        // works because it holds offsets within the object and not addresses.
        static const INTERFACE_ITEM table[] = {
            {IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {IID_I_Goods, OffsetOf<I_Goods>(this)}, {0, 0}};
        return table;
    }
    const String& get_Name() const override { return mName; }
    bool get_ForEachRow() const override { return mForEachRow; }
    uint32_t get_TriggerTime() const override { return mTime; }
    uint32_t get_TriggerEvents() const override { return mEvents; }
    smart_ptr<I_Table> get_TriggeringTable() const override { return nullptr; }
    void EraseTree() override {}
    void Execute(uint32_t recId) override
    {
        // The run is logged before the callback, so the entry is there even if the callback
        // throws, and whatever the callback logs comes after it. Label "row" with record 3 gives
        // "row 3".
        mLog.push_back(mLabel + " " + std::to_string(recId));
        if (onExecute)
            onExecute(recId);
    }

    std::function<void(uint32_t)> onExecute;

private:
    String mName;
    std::string mLabel;
    // A reference to the caller's vector, which must outlive the trigger.
    std::vector<std::string>& mLog;
    uint32_t mTime;
    uint32_t mEvents;
    bool mForEachRow;
};

// A constraint of a kind over given fields; its record checks are not called.
class FieldsConstraint : public I_Constraint
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FieldsConstraint(EConstraintKind kind, std::vector<smart_ptr<I_FieldEx>> fields)
        : mKind(kind), mFields(std::move(fields))
    {
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Constraint, OffsetOf<I_Constraint>(this)}, {0, 0}};
        return table;
    }
    EConstraintKind get_Kind() const override { return mKind; }
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
    // Positions count from 1, so position 1 reads mFields[0]. Position 0 or one past the count
    // makes at() throw std::out_of_range.
    smart_ptr<I_FieldEx> get_Field(uint16_t i) const override { return mFields.at(i - 1); }
    void Check_OnAddRecord() override { UnexpectedCall("FieldsConstraint::Check_OnAddRecord"); }
    void Check_OnUpdateRecord(uint32_t) override { UnexpectedCall("FieldsConstraint::Check_OnUpdateRecord"); }
    void Check_OnUpdateAllRecords(const BitSet&) override { UnexpectedCall("FieldsConstraint::Check"); }
    void Check_OnDeleteRecord(uint32_t) override { UnexpectedCall("FieldsConstraint::Check_OnDeleteRecord"); }
    void OnUpdateRecord(uint32_t) override { UnexpectedCall("FieldsConstraint::OnUpdateRecord"); }
    void OnDeleteRecord(uint32_t) override { UnexpectedCall("FieldsConstraint::OnDeleteRecord"); }
    EConstraintLevel get_Level() const override { return kConstraintLevel_Field; }
    bool get_IsTemporary() const override { return true; }
    const String& get_Name() const override { return mName; }
    void put_Name(const UChar*) override { UnexpectedCall("FieldsConstraint::put_Name"); }
    void put_Name(const String&) override { UnexpectedCall("FieldsConstraint::put_Name"); }
    bool get_DependOn(smart_ptr<const I_FieldEx>) const override { UnexpectedCall("FieldsConstraint::get_DependOn"); }
    bool get_DependOnLink(smart_ptr<I_Link>) const override { return false; }
    smart_ptr<I_Link> get_Link() const override { return nullptr; }
    void OnAddToOwner() override {}
    void OnDropFromOwner() override {}
    void FinishInitSelf() override {}

private:
    EConstraintKind mKind;
    std::vector<smart_ptr<I_FieldEx>> mFields;
    String mName{"c"};
};

// A BLOB-like field double whose data is the bytes last written.
class BlobColumn : public FakeFieldEx, public FldBlobStubs<I_FldBlob>
{
public:
    BlobColumn(const char* name, uint32_t type, I_Table* table)
        : FakeFieldEx(String(name), type, smart_ptr<I_Value>(CreateValueULong(true)), table)
    {
    }
    // The class has two base branches, and both counting methods go to the FakeFieldEx one, so a
    // pointer held as I_FldBlob and one held as a field keep the same object alive through one
    // count.
    int32_t AddRef() const override { return FakeFieldEx::AddRef(); }
    int32_t Release() const override { return FakeFieldEx::Release(); }
    void* QueryInterface(uint32_t id) const override
    {
        // The static_cast comes before the conversion to void* because the I_FldBlob part need not
        // start at the object's own address; without it the caller would use a wrong pointer. This
        // branch adds no reference.
        if (id == IID_I_FldBlob)
            return const_cast<I_FldBlob*>(static_cast<const I_FldBlob*>(this));
        return FakeFieldEx::QueryInterface(id);
    }
    uint32_t get_DataSize() const override { return static_cast<uint32_t>(mData.size()); }
    // Every read starts at the first byte, since no position is kept, and no terminating zero is
    // added to the buffer.
    uint32_t ReadData(char* buffer, uint32_t size) const override
    {
        mData.copy(buffer, size);
        return size;
    }
    // Replaces the whole content instead of appending. The explicit size keeps zero bytes inside
    // the data.
    void WriteData(const char* data, uint32_t size) override { mData.assign(data, size); }

    std::string mData;
};

// A table double that keeps its records in its fields' stored values and logs the
// record calls a statement makes: "SetBlank <access>", "AddRecord",
// "AddRecordRow", "put_RecID <id>", "put_RecID_ex <id> <field names>", "FirstRecord",
// "NextRecord", "FirstRecord_ex <field names>", "NextRecord_ex <field names>",
// "UpdateRecordRow", "UpdateAllRecords <count or all>", "DeleteAllRecords <count
// or all>". Its statement and row triggers are the ones a test gives; it answers
// I_Goods and I_Constrainable (with the constraints a test gives) besides its table
// interfaces.
class DataChangeTable : public SelectTestTable, public Goods_Imp, public I_Constrainable
{
public:
    explicit DataChangeTable(const UChar* name) : SelectTestTable(name, false) {}

    // A BLOB-like column after the Long ones.
    smart_ptr<BlobColumn> AddBlobColumn(const char* name, uint32_t type)
    {
        smart_ptr<BlobColumn> column(new BlobColumn(name, type, this));
        mBlobs.push_back(column);
        AddField(smart_ptr<I_FieldEx>(column.get()));
        return column;
    }
    // The default value that SetBlank gives the Long column at the position.
    void put_Default(uint16_t position, int32_t value) { Stored(position).put_Default(Long(value)); }
    uint16_t get_FieldCount() const override
    {
        return static_cast<uint16_t>(SelectTestTable::get_FieldCount() + mBlobs.size());
    }
    smart_ptr<I_Field> get_Field(uint16_t position) const override
    {
        // BLOB columns are numbered after the base class's fields. With two base fields and one
        // BLOB column, position 3 gives mBlobs[0], and position 4 is left to the base class. A
        // base field added later moves the BLOB columns up by one.
        const uint16_t longs = SelectTestTable::get_FieldCount();
        if (position > longs && position <= get_FieldCount())
            return smart_ptr<I_Field>(mBlobs[position - longs - 1].get());
        return SelectTestTable::get_Field(position);
    }
    using SelectTestTable::get_Field;

    int32_t AddRef() const override { return SelectTestTable::AddRef(); }
    int32_t Release() const override { return SelectTestTable::Release(); }
    void* QueryInterface(uint32_t id) const override
    {
        if (id == IID_I_Goods)
            return const_cast<I_Goods*>(static_cast<const I_Goods*>(this));
        if (id == IID_I_Constrainable)
            return const_cast<I_Constrainable*>(static_cast<const I_Constrainable*>(this));
        return SelectTestTable::QueryInterface(id);
    }

    // A field given a value in each of `count` records: the record's number times `step`.
    void Fill(uint32_t count, int32_t step = 1)
    {
        // Values go straight into storage, with no trigger run and no log entry. Fill(3, 10)
        // stores 10, 20 and 30 in every field of records 1, 2 and 3 and makes 4 the next free
        // number.
        for (uint32_t id = 1; id <= count; ++id)
        {
            for (uint16_t f = 1; f <= get_FieldCount(); ++f)
                Stored(f).put_Stored(id, *Long(static_cast<int32_t>(id) * step));
            mRecords.insert(id);
        }
        // The counter is set outright and not just raised, so Fill belongs before any record is
        // added under a higher number.
        mNextId = count + 1;
    }
    // The cast to a reference throws std::bad_cast for a field that is not a FakeFieldEx. The
    // smart pointer from get_Field is temporary, so the returned reference relies on the table
    // still holding the field.
    FakeFieldEx& Stored(uint16_t position) const { return dynamic_cast<FakeFieldEx&>(*get_Field(position)); }
    // The stored value of the field in the record.
    smart_ptr<I_Value> ValueOf(uint16_t position, uint32_t recId) const
    {
        // Reads into a new value object, so a check does not go through the field's current value,
        // and it leaves no entry in the log.
        smart_ptr<I_Value> value(CreateValueLong(true));
        Stored(position).ReadValue(recId, value);
        return value;
    }
    void put_Trigger(ETriggerActionTime time, bool forEachRow, smart_ptr<I_Trigger> trigger)
    {
        // The key is time and row level without the event; a second trigger for the same pair
        // replaces the first.
        mTriggers[{time, forEachRow}] = trigger;
    }
    void AddConstraint(smart_ptr<I_Constraint> constraint) override { mConstraints.push_back(constraint); }

    std::vector<std::string> mLog;
    std::set<uint32_t> mRecords;

    uint32_t get_RecordCount() const override { return static_cast<uint32_t>(mRecords.size()); }
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        // Record numbers stay below mNextId, so this size has room for each of them: records 1, 2
        // and 5 leave mNextId at 6 and give a set made with 7.
        smart_ptr<BitSet> all(new BitSet(mNextId + 1));
        for (uint32_t id : mRecords)
            all->Append(id);
        return all;
    }
    void SetBlank(EValueAccess access) override
    {
        mLog.push_back("SetBlank " + std::to_string(static_cast<int32_t>(access)));
        for (uint16_t f = 1; f <= get_FieldCount(); ++f)
            Stored(f).SetBlank(access);
    }
    // Both run the insert triggers the way a table does; a given id is logged.
    uint32_t AddRecord() override { return AddRecordAt(0); }
    // Number 0 asks for the next free one and adds nothing to the log line, so AddRecord logs
    // plain "AddRecord", while AddRecordAt(7) logs "AddRecord at 7".
    uint32_t AddRecordAt(uint32_t recId) override
    {
        mLog.push_back("AddRecord" + At(recId));
        // The statement triggers enclose AddRow, which fires the row triggers itself. The order is
        // before statement, before row, record stored, after row, after statement; the statement
        // triggers get record number 0.
        Fire(kTriggerTime_Before, false, 0);
        const uint32_t id = AddRow(recId);
        Fire(kTriggerTime_After, false, 0);
        return id;
    }
    // Fires the row triggers but not the statement ones, so a statement that adds several rows
    // this way has to run those itself.
    uint32_t AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId) override
    {
        mLog.push_back("AddRecordRow" + At(recId));
        return AddRow(recId);
    }
    bool put_RecID(uint32_t recId) override
    {
        mLog.push_back("put_RecID " + std::to_string(recId));
        return Read(recId, nullptr);
    }
    bool put_RecID_ex(uint32_t recId, smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) override
    {
        std::string line = "put_RecID_ex " + std::to_string(recId);
        // A null field list adds no names to the line, and Read then loads every field.
        for (uint32_t i = 1; fields && i <= fields->get_Count(); ++i)
            line += " " + Narrow(fields->get_ItemAt(i)->get_Name());
        mLog.push_back(line);
        return Read(recId, fields.get());
    }
    // Record order; the _ex forms log the fields they read.
    bool FirstRecord() override { return Visit("FirstRecord", mRecords.begin(), nullptr); }
    // Searching for the first number above mCurrent works even when the current record has been
    // deleted: with records 1 and 3 left and mCurrent at 2, the next one is 3.
    bool NextRecord() override { return Visit("NextRecord", mRecords.upper_bound(mCurrent), nullptr); }
    bool FirstRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) override
    {
        return Visit("FirstRecord_ex", mRecords.begin(), fields.get());
    }
    bool NextRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) override
    {
        return Visit("NextRecord_ex", mRecords.upper_bound(mCurrent), fields.get());
    }
    // The number passed in is not used: the write goes to the record last made current, so the
    // caller must have moved to the row first. No trigger is fired here.
    void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t) override
    {
        mLog.push_back("UpdateRecordRow");
        WriteDirty(mCurrent);
    }
    void UpdateAllRecords(smart_ptr<Set> records) override
    {
        // A null set stands for all records. The logged count is the size of the set, which can be
        // larger than the number of records changed if it names numbers the table does not have.
        mLog.push_back("UpdateAllRecords " + (records ? std::to_string(records->get_Count()) : std::string("all")));
        for (uint32_t id : mRecords)
            if (!records || records->Include(id))
                WriteDirty(id);
    }
    void DeleteAllRecords(smart_ptr<Set> records) override
    {
        mLog.push_back("DeleteAllRecords " + (records ? std::to_string(records->get_Count()) : std::string("all")));
        // erase returns the following iterator, which keeps the loop valid after a removal. Only
        // the number leaves mRecords: the stored values stay in the fields, and mNextId is not
        // lowered, so deleted numbers are not handed out again.
        for (auto it = mRecords.begin(); it != mRecords.end();)
            it = !records || records->Include(*it) ? mRecords.erase(it) : std::next(it);
    }
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent, ETriggerActionTime time, bool forEachRow) const override
    {
        // The event is ignored, so a trigger given for a time and level answers for insert, update
        // and delete alike. Null means there is none.
        const auto found = mTriggers.find({time, forEachRow});
        return found == mTriggers.end() ? nullptr : found->second;
    }

    // I_Constrainable: what the update reads.
    uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints.size()); }
    // Counted from 1 like the fields; an index outside the range makes at() throw.
    smart_ptr<I_Constraint> get_Constraint(uint16_t index) const override { return mConstraints.at(index - 1); }
    smart_ptr<I_Constraint> get_Constraint(const String&) const override { UnexpectedCall("get_Constraint"); }
    void Block_ConstraintsArray(bool) override { UnexpectedCall("Block_ConstraintsArray"); }
    void AppendConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("AppendConstraint"); }
    void DropConstraint(const String&) override { UnexpectedCall("DropConstraint"); }
    void DropConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("DropConstraint"); }
    void Refresh() override { UnexpectedCall("Refresh"); }

private:
    bool Visit(const char* call, std::set<uint32_t>::const_iterator at,
               const ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>* fields)
    {
        std::string line = call;
        for (uint32_t i = 1; fields && i <= fields->get_Count(); ++i)
            line += " " + Narrow(fields->get_ItemAt(i)->get_Name());
        // Logged before the end is tested, so the call that finds no more records appears too: a
        // full pass over two records leaves one FirstRecord and two NextRecord lines. At the end
        // mCurrent stays on the last record.
        mLog.push_back(line);
        if (at == mRecords.end())
            return false;
        Read(*at, fields);
        return true;
    }
    void Fire(ETriggerActionTime time, bool forEachRow, uint32_t recId) const
    {
        // Asks for the insert event only; the update and delete methods of this double do not come
        // through here, so their triggers are left to the statement under test.
        if (const smart_ptr<I_Trigger> trigger = get_Trigger(kTriggerEvent_Insert, time, forEachRow))
            trigger->Execute(recId);
    }
    static std::string At(uint32_t recId) { return recId == 0 ? std::string() : " at " + std::to_string(recId); }
    uint32_t AddRow(uint32_t recId)
    {
        // The record has no number yet, so the trigger gets 0. It runs before Add copies the
        // fields' current values, so values it changes in them are what gets stored; the after
        // trigger gets the real number.
        Fire(kTriggerTime_Before, true, 0);
        const uint32_t id = Add(recId);
        Fire(kTriggerTime_After, true, id);
        return id;
    }
    uint32_t Add(uint32_t recId)
    {
        const uint32_t id = recId != 0 ? recId : mNextId++;
        // Keeps the counter above every number in use. With mNextId at 3, Add(0) takes 3 and
        // leaves 4, whereas Add(7) takes 7 and raises the counter to 8, so 3 to 6 are skipped.
        mNextId = std::max(mNextId, id + 1);
        for (uint16_t f = 1; f <= get_FieldCount(); ++f)
            Stored(f).put_Stored(id, *Stored(f).get_Value());
        mRecords.insert(id);
        return id;
    }
    bool Read(uint32_t recId, const ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>* fields)
    {
        // The record becomes current even if it does not exist; the return value is what tells the
        // caller whether it does.
        mCurrent = recId;
        for (uint16_t f = 1; f <= get_FieldCount(); ++f)
        {
            smart_ptr<I_FieldEx> field(&Stored(f));
            // FindIndex counts from 1 and gives 0 for a field not in the list. Such a field is not
            // read and keeps the value of an earlier record, which shows up a statement that asks
            // for too few fields.
            if (!fields || fields->FindIndex(field) != 0)
                field->ReadValue(recId);
        }
        return mRecords.count(recId) != 0;
    }
    void WriteDirty(uint32_t recId)
    {
        // Only fields marked dirty are written, so the others keep their stored values. The mark
        // is not cleared here, which lets UpdateAllRecords write the same new values to one record
        // after another.
        for (uint16_t f = 1; f <= get_FieldCount(); ++f)
            if (Stored(f).get_IsDirty())
                Stored(f).put_Stored(recId, *Stored(f).get_Value());
    }

    uint32_t mNextId = 1;
    uint32_t mCurrent = 0;
    std::map<std::pair<uint32_t, bool>, smart_ptr<I_Trigger>> mTriggers;
    std::vector<smart_ptr<I_Constraint>> mConstraints;
    std::vector<smart_ptr<BlobColumn>> mBlobs;
};

} // namespace dml
} // namespace test
} // namespace qmx
