// Doubles and helpers of the table, table-storage and record tests:
// - RecordingFldStorage: a field storage that logs the table storage's calls on it
//   ("Create", "SetRecordCount 4", ...) and whether the table's own file was open at
//   the time ("+" open, "-" not);
// - StubField: a field with a name, type, ID, column index, join column index and
//   calculated flag, that logs the record operations on it;
// - StubMethod: a method that reads the fields it is given and counts its compiles;
// - StubConstraint: a temporary constraint of a kind over the field it is given, without
//   a link, that needs nothing when it joins or leaves its table;
// - IndexStubField and IndexStubStorage: a field whose index upkeep, UndoDelete,
//   Reindex, Diagnose, Compact, Defragment and Repair are logged and can be made to fail,
//   over a storage that logs its index being thrown out and hands out the index a
//   test gives;
// - RecordingTrigger: a trigger of a time, level and events that logs its runs as
//   "<label> <RecID>" and notes its destruction;
// - the text of the warnings log of this process.
#pragma once

#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/schema/fields/I_Method.h"
#include "tests/support/FieldExStubs.h"
#include "tests/support/FldStorageStubs.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace test
{

using CallLog = std::vector<std::string>;

// Puts the calls of several field storages and the state of the table storage into one log, so a
// test can check the order between them. It stores no data.
class RecordingFldStorage : public FldStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    RecordingFldStorage(CallLog& log, const I_TableStorage* table) : mLog(log), mTable(table) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Pairs of interface id and offset, ended by a zero pair. The table is built once, by the
        // first object that asks, and then shared, because the offset of a base is the same in
        // every object of the class.
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
        return table;
    }

    // Fixed answers: the storage counts as existing and open even before Create and after Close,
    // so a caller that passes over closed storages still reaches it.
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void Create() override { Note("Create"); }
    void Open() override { Note("Open"); }
    void Close() override { Note("Close"); }
    void Flush() override { Note("Flush"); }
    void ThrowOut() override { Note("ThrowOut"); }
    // Also notes how many records the table still had then.
    void SetRecordCount(uint32_t count) override
    {
        // A cut from five to three reads "SetRecordCount 3 of 5" when the table storage lowers its
        // own count afterwards; the other order would read "3 of 3".
        mLog.push_back("SetRecordCount " + std::to_string(count) + " of " +
                       std::to_string(mTable->get_PhysicalRecordCount()));
    }
    void OnDropField() override { Note("OnDropField"); }

private:
    // Asks the table storage at the time of the call, so "Close +" proves that the table's file
    // was not closed yet.
    void Note(const char* call) { mLog.push_back(std::string(call) + (mTable->get_IsOpen() ? " +" : " -")); }

    CallLog& mLog;
    // Not counted: the table storage must live as long as calls on this object are logged.
    const I_TableStorage* mTable;
};

// Most record operations only write a log line and leave the field as it was. A test sets up the
// rest through the public members, which the getters hand out unchanged.
class StubField : public FieldExStubs<I_FieldEx>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Both values are made with the same fixed arguments whatever `type` is, so `type` changes
    // only what get_Type answers. The standard values have to be registered before this runs.
    StubField(const char* name, uint32_t type, CallLog& log, uint16_t id = 0)
        : mName(name), mType(type), mID(id), mLog(log), mValue(internal::CreateValue(8, 1)),
          mPrevious(internal::CreateValue(8, 1))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The field can be asked for as I_Field or as I_FieldEx, so each interface has its own
        // offset.
        static const INTERFACE_ITEM table[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)}, {0, 0}};
        return table;
    }

    // Null until a test sets it, and get_Storage then answers null too.
    smart_ptr<I_FldStorage> storage;
    smart_ptr<I_Method> method;
    bool isMethod = false;
    uint32_t joinColumn = 0;
    bool dirty = false;
    // The field that owns the storage; the field itself when null.
    I_FieldEx* brother = nullptr;
    // Not counted.
    I_Table* table = nullptr;
    bool throwOnDatabaseDestroy = false;

    const String& get_Name() const override { return mName; }
    uint32_t get_Type() const override { return mType; }
    uint16_t get_ID() const override { return mID; }
    bool get_IsMethod() const override { return isMethod; }
    // Fixed to false here; IndexStubField overrides this and get_Unique with flags that a test can
    // set.
    bool get_Indexed() const override { return false; }
    bool get_Unique() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    // The access asked for makes no difference: the same value object answers, and it is the one
    // that the const overload returns.
    smart_ptr<I_Value> get_Value(EValueAccess) override { return mValue; }
    bool get_IsNull() const override { return mValue->get_IsNull(); }
    // Unlike most of the logged calls, this one also changes the value. The flag is logged as a
    // number, as in "put_IsNull 1 f1".
    void put_IsNull(bool isNull, EValueAccess) override
    {
        Note("put_IsNull", isNull);
        mValue->put_IsNull(isNull);
    }
    bool get_IsDirty() const override { return dirty; }
    void put_IsDirty(bool value) override { dirty = value; }
    // Leaves the value alone; the 0 only fills the argument place of the log line.
    void SetBlank(EValueAccess) override { Note("SetBlank", 0); }
    void OnDatabaseDestroy() override
    {
        // Logged before the failure, so the entry is there even when the call throws.
        Note("OnDatabaseDestroy", 0);
        if (throwOnDatabaseDestroy)
            UnexpectedCall("StubField::OnDatabaseDestroy");
    }
    // The caller gets a counted reference, although the field itself keeps only a plain pointer.
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(table); }

    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    smart_ptr<I_Method> get_Method() const override { return method; }
    void put_ColumnIndex(uint16_t index) override { mColumnIndex = index; }
    uint16_t get_ColumnIndex() const override { return mColumnIndex; }
    uint32_t get_JoinColumnIndex() const override { return joinColumn; }
    // Does not return null: a field without a brother names itself as the owner of its storage.
    smart_ptr<I_FieldEx> get_Brother() const override { return smart_ptr<I_FieldEx>(brother ? brother : this); }
    void ReadValue(uint32_t recId) override { Note("ReadValue", recId); }
    void WriteValue(uint32_t recId) override { Note("WriteValue", recId); }
    // The log line is the same as that of the overload without a value; the value's text goes to
    // mWritten, so a test compares calls and texts separately.
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override
    {
        Note("WriteValue", recId);
        mWritten.push_back(value->get_String(-1));
    }
    void ReadPrevValue(uint32_t recId) override { Note("ReadPrevValue", recId); }
    void UndoInsert(uint32_t recId) override { Note("UndoInsert", recId); }
    void OnDeleteRecord(uint32_t recId) override { Note("OnDeleteRecord", recId); }

    // The texts of the values given to WriteValue(recId, value), in order.
    const std::vector<String>& get_Written() const { return mWritten; }

private:
    // Writes "<call> <argument> <name>", such as "OnDeleteRecord 3 f1". The name is copied unit by
    // unit into chars, so field names in these tests are to be plain ASCII.
    void Note(const char* call, uint32_t argument)
    {
        mLog.push_back(std::string(call) + " " + std::to_string(argument) + " " +
                       std::string(mName.begin(), mName.end()));
    }

    String mName;
    uint32_t mType;
    uint16_t mID;
    uint16_t mColumnIndex = 0;
    CallLog& mLog;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mPrevious;
    std::vector<String> mWritten;
};

// Only the members a table needs for tracking dependencies and compiling give an answer; the rest
// report an unexpected call, which makes a test fail as soon as code starts to use them.
class StubMethod : public I_Method
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Method, OffsetOf<I_Method>(this)}, {0, 0}};
        return table;
    }

    // The fields this method is said to depend on. DependOn looks them up by address and does not
    // follow the pointers.
    std::set<const I_Field*> reads;
    int32_t compiles = 0;

    const String& get_Text() const override { UnexpectedCall("StubMethod::get_Text"); }
    void put_Text(const UChar*) override { UnexpectedCall("StubMethod::put_Text"); }
    void put_Text(const String&) override { UnexpectedCall("StubMethod::put_Text"); }
    // Correct and never dirty, before and after Compile alike, so the number of compiles depends
    // on the caller alone.
    bool get_IsCorrect() const override { return true; }
    uint32_t get_Language() const override { return 1; }
    void put_Language(uint32_t) override { UnexpectedCall("StubMethod::put_Language"); }
    void Compile() override { ++compiles; }
    void Evaluate(uint32_t, const smart_ptr<I_Value>&) override { UnexpectedCall("StubMethod::Evaluate"); }
    bool get_IsDirty() const override { return false; }
    bool DependOn(smart_ptr<const I_Field> field) const override { return reads.count(field.get()) != 0; }
    void FinishCreate(I_Field*) override { UnexpectedCall("StubMethod::FinishCreate"); }
    void UsePrevValues(bool) override { UnexpectedCall("StubMethod::UsePrevValues"); }
};

// Depends on one field at most. The record checks report an unexpected call, so a test that passes
// with this constraint in its table has also shown that no check was run.
class StubConstraint : public I_Constraint
{
    QMX_IMPLEMENT_UNKNOWN

public:
    StubConstraint(const char* name, EConstraintKind kind, const I_Field* field)
        : mName(name), mKind(kind), mField(field)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Constraint, OffsetOf<I_Constraint>(this)}, {0, 0}};
        return table;
    }

    const String& get_Name() const override { return mName; }
    EConstraintKind get_Kind() const override { return mKind; }
    bool get_DependOn(smart_ptr<const I_FieldEx> field) const override
    {
        // Compares the identity of the object, not its name: another field with the same name does
        // not match. The cast brings the argument to I_Field, the type the constructor took.
        return static_cast<const I_Field*>(field.get()) == mField;
    }

    void Check_OnAddRecord() override { UnexpectedCall("StubConstraint::Check_OnAddRecord"); }
    void Check_OnUpdateRecord(uint32_t) override { UnexpectedCall("StubConstraint::Check_OnUpdateRecord"); }
    void Check_OnUpdateAllRecords(const BitSet&) override
    {
        UnexpectedCall("StubConstraint::Check_OnUpdateAllRecords");
    }
    void Check_OnDeleteRecord(uint32_t) override { UnexpectedCall("StubConstraint::Check_OnDeleteRecord"); }
    void OnUpdateRecord(uint32_t) override { UnexpectedCall("StubConstraint::OnUpdateRecord"); }
    void OnDeleteRecord(uint32_t) override { UnexpectedCall("StubConstraint::OnDeleteRecord"); }
    EConstraintLevel get_Level() const override { UnexpectedCall("StubConstraint::get_Level"); }
    bool get_IsTemporary() const override { return true; }
    void put_Name(const UChar*) override { UnexpectedCall("StubConstraint::put_Name"); }
    void put_Name(const String&) override { UnexpectedCall("StubConstraint::put_Name"); }
    smart_ptr<I_FieldEx> get_Field(uint16_t) const override { UnexpectedCall("StubConstraint::get_Field"); }
    uint16_t get_FieldCount() const override { UnexpectedCall("StubConstraint::get_FieldCount"); }
    bool get_DependOnLink(smart_ptr<I_Link>) const override { UnexpectedCall("StubConstraint::get_DependOnLink"); }
    smart_ptr<I_Link> get_Link() const override { return nullptr; }
    void OnAddToOwner() override { UnexpectedCall("StubConstraint::OnAddToOwner"); }
    // This and FinishInitSelf may run and do nothing, while OnAddToOwner above counts as an
    // unexpected call.
    void OnDropFromOwner() override {}
    void FinishInitSelf() override {}

private:
    String mName;
    EConstraintKind mKind;
    const I_Field* mField;
};

// Gives an IndexStubField something to answer with when its index is asked for or thrown out.
class IndexStubStorage : public FldStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    IndexStubStorage(const char* name, CallLog& log) : mName(name), mLog(log) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
        return table;
    }

    smart_ptr<I_Index> index;

    // The flag is ignored and nothing is made on demand: without an index from the test the answer
    // is null.
    smart_ptr<I_Index> get_IndexFile(bool) const override { return index; }
    // The field keeps no values.
    void SetRecordCount(uint32_t) override {}
    // Once this has run get_IndexFile answers null, as after a real removal, until a test sets an
    // index again.
    void ThrowOutIndexFile() override
    {
        mLog.push_back("ThrowOutIndexFile " + mName);
        index = nullptr;
    }

private:
    std::string mName;
    CallLog& mLog;
};

// Its operations go through Run, which logs first and then calls the test's hook. A hook that
// throws therefore still leaves its entry, and the log shows how far the caller got and what it
// undid afterwards.
class IndexStubField : public StubField
{
public:
    IndexStubField(const char* name, CallLog& log, bool indexed, bool unique = false)
        : StubField(name, 8, log), indexed(indexed), unique(unique), mName(name), mLog(log)
    {
        // One object under two counted pointers: `storage` is what the caller sees through the
        // interface, and mStorage keeps the concrete type for Storage(). Replacing `storage` in a
        // test does not change what Storage() returns.
        storage = mStorage = new IndexStubStorage(name, log);
    }

    bool indexed;
    bool unique;
    bool nullable = false;
    // The answer of Diagnose; set to false, it plays a damaged field.
    bool diagnoseResult = true;
    // Run after the call is logged: a test's throw.
    std::function<void()> onAddToIndex;
    std::function<void()> onDeleteFromIndex;
    std::function<void()> onReindex;
    std::function<void()> onWriteValue;
    std::function<void()> onRepair;
    // What FindNotNulls answers.
    smart_ptr<BitSet> notNulls;

    IndexStubStorage& Storage() { return *mStorage; }

    using StubField::Diagnose;
    using StubField::WriteValue;

    bool get_Indexed() const override { return indexed; }
    bool get_Unique() const override { return unique; }
    bool get_Nullable() const override { return nullable; }
    uint32_t get_ValueMode() const override { return 2; }
    // Claims a difference without comparing any values.
    bool CheckIfNewValueDiffer() const override { return true; }
    void AddToIndex(uint32_t recId) override { Run("AddToIndex", recId, onAddToIndex); }
    // The two forms are told apart in the log, as in "DeleteFromIndex previous 3 f1" for the old
    // value and "DeleteFromIndex current 3 f1" for the present one.
    void DeleteFromIndex(uint32_t recId, bool previous) override
    {
        Run(previous ? "DeleteFromIndex previous" : "DeleteFromIndex current", recId, onDeleteFromIndex);
    }
    // Operations on the whole field have no record, so they log 0 in its place.
    void Reindex() override { Run("Reindex", 0, onReindex); }
    void UndoDelete(uint32_t recId) override { Run("UndoDelete", recId, nullptr); }
    void Compact() override { Run("Compact", 0, nullptr); }
    void Defragment() override { Run("Defragment", 0, nullptr); }
    void Repair() override { Run("Repair", 0, onRepair); }
    // Logs the same line as the base class but can also run a hook. The overload that takes a
    // value remains the base's; the using-declaration above keeps it visible, as this override
    // would otherwise hide it.
    void WriteValue(uint32_t recId) override { Run("WriteValue", recId, onWriteValue); }
    // Nothing is written to the stream. The level is logged as a number, so a test can see whether
    // it was passed on.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel level) override
    {
        mLog.push_back("Diagnose " + std::to_string(level) + " " + mName);
        return diagnoseResult;
    }
    // The given set and the search mode are ignored, and the answer is null unless a test has set
    // notNulls.
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet>, ESearch) const override { return notNulls; }

private:
    void Run(const char* call, uint32_t recId, const std::function<void()>& then)
    {
        mLog.push_back(std::string(call) + " " + std::to_string(recId) + " " + mName);
        // An empty hook means that the operation succeeds; nullptr passed by the callers above
        // becomes such an empty function.
        if (then)
            then();
    }

    smart_ptr<IndexStubStorage> mStorage;
    // A name and a log reference of its own, since those of StubField are private.
    std::string mName;
    CallLog& mLog;
};

// Serves as a trigger and as goods, so it can be asked for through either interface.
class RecordingTrigger : public test::TriggerStubs<>, public Goods_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The label is used twice: as the trigger's name and as the first word of its log entries.
    RecordingTrigger(const char* label, uint32_t time, uint32_t events, bool forEachRow, CallLog& log)
        : mName(label), mLabel(label), mLog(log), time(time), events(events), forEachRow(forEachRow)
    {
    }
    ~RecordingTrigger() override
    {
        if (destroyed)
            *destroyed = true;
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {IID_I_Goods, OffsetOf<I_Goods>(this)}, {0, 0}};
        return table;
    }

    const String& get_Name() const override { return mName; }
    bool get_ForEachRow() const override { return forEachRow; }
    uint32_t get_TriggerTime() const override { return time; }
    uint32_t get_TriggerEvents() const override { return events; }
    smart_ptr<I_Table> get_TriggeringTable() const override { UnexpectedCall("RecordingTrigger::get_TriggeringTable"); }
    void EraseTree() override { UnexpectedCall("RecordingTrigger::EraseTree"); }
    void Execute(uint32_t recId) override
    {
        // Logged before onExecute runs, so when that action fires another trigger the entries
        // stand in the order in which the runs started.
        mLog.push_back(mLabel + " " + std::to_string(recId));
        if (onExecute)
            onExecute(recId);
    }

    // What a run does after it is logged (a test's field change, a throw).
    std::function<void(uint32_t)> onExecute;
    // Set to true by the destructor if given. The flag belongs to the test and must outlive the
    // trigger.
    bool* destroyed = nullptr;

private:
    String mName;
    std::string mLabel;
    CallLog& mLog;

public:
    uint32_t time;
    uint32_t events;
    bool forEachRow;
};

// The code, kind and parameters of what an action threw (code 0: nothing).
struct Thrown
{
    uint32_t code = 0;
    // The word that ThrownBy picks for the class of the error; empty when nothing was thrown.
    std::string kind;
    std::string param;
    std::string param2;
    std::string param3;
};

// The text in UTF-8.
inline std::string Narrow(const String& text)
{
    std::string result;
    // Takes one UTF-16 unit at a time and writes one, two or three bytes for it, depending on its
    // size.
    for (int32_t i = 0; i < text.length(); ++i)
    {
        const uint32_t unit = text.charAt(i);
        if (unit < 0x80)
        {
            result += static_cast<char>(unit);
        }
        else if (unit < 0x800)
        {
            // The shift binds tighter than the OR. Unit 0xE9 gives 0xC0 | 3 = 0xC3, and its low
            // six bits give 0x80 | 0x29 = 0xA9.
            result += static_cast<char>(0xC0 | unit >> 6);
            result += static_cast<char>(0x80 | (unit & 0x3F));
        }
        else
        {
            // Four bits, then six, then six: unit 0x20AC becomes E2 82 AC.
            result += static_cast<char>(0xE0 | unit >> 12);
            result += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return result;
}

// Turns an expected error into a value that a test can compare field by field. Only an xException
// is caught; anything else passes through to the test.
inline Thrown ThrownBy(const std::function<void()>& action)
{
    Thrown thrown;
    try
    {
        action();
    }
    catch (const xException& e)
    {
        thrown.code = e.get_ErrorCode();
        // Parameters are numbered from 1.
        thrown.param = Narrow(e.get_Param(1));
        thrown.param2 = Narrow(e.get_Param(2));
        thrown.param3 = Narrow(e.get_Param(3));
        // The first cast that fits decides the kind, so a class derived from another one in this
        // chain has to be tested before it.
        if (dynamic_cast<const xTableError*>(&e))
            thrown.kind = "table";
        else if (dynamic_cast<const xFieldError*>(&e))
            thrown.kind = "field";
        else if (dynamic_cast<const xConstraintError*>(&e))
            thrown.kind = "constraint";
        else if (dynamic_cast<const xDBError*>(&e))
            thrown.kind = "database";
        else if (dynamic_cast<const xTriggerError*>(&e))
            thrown.kind = "trigger";
        else if (dynamic_cast<const xLinkError*>(&e))
            thrown.kind = "link";
        else
            thrown.kind = "other";
    }
    return thrown;
}

// The text of this process's warnings log (UTF-16 units narrowed), found among the
// open files of the process; empty when no warning was logged yet.
inline std::string WarningsLogText()
{
    std::string text;
    // Linux lists the open descriptors of the process here as links to their files; without that
    // directory the text is empty.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return text;
    while (dirent* entry = readdir(dir))
    {
        // readlink adds no terminator, so the buffer starts as zeros and one byte is held back
        // from the call.
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        // Passes over entries that are not links, such as "." and "..", for which readlink fails,
        // and descriptors of other files. If several files match, their texts follow one another.
        if (length <= 0 || std::string(target).find("/Warnings_") == std::string::npos)
            continue;
        // Through the descriptor: another process may have made a new file of the same name.
        std::ifstream in(link, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Skips the first two bytes, which come before the text, then keeps the low byte of each
        // unit: after those two, 41 00 42 00 gives "AB". The bound leaves out an odd byte at the
        // end.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
    }
    closedir(dir);
    return text;
}

} // namespace test
} // namespace qmx
