// qmx::TableOnValues: a small read-only table over rows of expressions, such as the
// rows of a VALUES list or the one row of a SELECT without FROM. It has no storage,
// no files, indexes, links, constraints or triggers: only a record whose fields are
// made from the first row (their types as the expressions define them, nullable),
// and one value per row and column.
//
// Every row is evaluated once, when the table is made: a result does not change
// while it is read, however often a row becomes current, and an earlier table keeps
// its values when the same expressions are evaluated again (a statement run again
// with other bound values). Navigation copies the current row's values into the
// fields. The table does not keep the rows.
//
// Edits of records or structure change nothing. Record locks are kept in a lock
// file of its own in RAM, made on the first lock operation that needs one.
//
// Interface table: 2001 I_Table and 2051 I_TableEx; one reference count from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/locks/RecordLocker.h"

namespace qmx
{

class I_ENode;
class I_Value;

class TableOnValues : public I_TableEx, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Row = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using Rows = ArrayOfSmartPtrs<smart_ptr<Row>>;
    using Names = ArrayOfPtrs<String*>;

    // The columns are those of the first row: column i is named by the i-th name when
    // one is given, else "No_name" and i in decimal; its type is what the first
    // row's expression defines (Long when it defines none), and a text column is as long as
    // the longest text of the column in any row. A row shorter than the first is
    // refused with xCardinalitySQLError ERR_TOO_FEW_VALUES (0x21501) before anything
    // is evaluated; the expressions a longer row has beyond them are not read.
    // Errors of the evaluation and of field creation (ERR_FIELD_NAME_NOT_UNIQUE,
    // 0x80501, for two columns of one name) pass on. The database is not counted.
    TableOnValues(const smart_ptr<I_Database>& database, const Rows& rows, const UChar* name, const smart_ptr<Names>& names);
    ~TableOnValues() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Table ----
    int32_t get_ID() const override { return 0; }
    const String& get_Name() const override { return mName ? *mName : String::sEmpty(); }
    void put_Name(const String& name) override { mName.reset(new String(name)); }
    // Null once the database has gone.
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    bool get_RecordExists(uint32_t recID) override { return recID >= 1 && recID <= mRecordCount; }
    uint64_t get_Size() const override { return 0; }
    uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override { return mRecordCount; }
    uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
    bool get_EOF() const override { return mRecID > mRecordCount; }
    bool get_BOF() const override { return mRecID == 0; }
    uint32_t get_RecID() const override { return mRecID; }
    // A RecID of a row becomes current and its values are loaded; any other number
    // answers false and changes nothing.
    bool put_RecID(uint32_t recID) override;
    int64_t get_OID() const override { return 0; }
    bool put_OID(int64_t) override { return true; }
    bool get_ForceRead() const override { return false; }
    void put_ForceRead(bool) override {}
    uint32_t get_MaxRecordCount() const override { return 0xFFFFFFFF; }
    void put_MaxRecordCount(uint32_t) override {}
    bool get_IndexChanges() const override { return true; }
    void put_IndexChanges(bool) override {}
    // Makes no field: null.
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override;
    void DropField(smart_ptr<I_Field>) override {}
    // The field unchanged.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override;
    void SetBlank(EValueAccess) override {}
    uint32_t AddRecord() override { return 0; }
    uint32_t AddRecordAt(uint32_t) override { return 0; }
    void DeleteRecord(uint32_t) override {}
    void UpdateRecord(uint32_t) override {}
    void DeleteAllRecords(smart_ptr<Set>) override {}
    void UpdateAllRecords(smart_ptr<Set>) override {}
    void Flush() override {}
    // Without rows First and Last leave no current row and answer false; Next and
    // Prev answer false at the ends and change nothing.
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void put_RecordBufferSize(uint32_t) override {}
    uint32_t get_RecordBufferSize() const override { return 0; }
    // Sets over the rows' RecIDs 1 .. record count.
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    // Every row not in the selection (every row for null).
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    // The fields have no stored values to sort by: null.
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override;
    uint16_t get_LinkCount() const override { return 0; }
    smart_ptr<I_Link> get_Link(uint16_t) const override;
    smart_ptr<I_Link> get_Link(const String&) const override;
    void Defragment() override {}
    // Nothing is written: true.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { return true; }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { return true; }
    void Compact() override {}
    void Reindex() override {}
    void Repair() override {}
    // Forgets the database.
    void OnDatabaseDestroy() override { mDatabase = nullptr; }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override {}
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override {}
    // Through the exchange layer with this table, as an ordinary table's.
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override;
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override;

    // ---- I_TableEx ----
    smart_ptr<I_TableStorage> get_Storage() const override;
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override;
    // Without a set, every row.
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                          bool pointed) override;
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) override;
    I_Record* get_Record() const override { return mRecord.get(); }
    // The IDs of the fields the constructor makes, from 1.
    uint16_t GetNextFieldID() override { return ++mLastFieldID; }
    bool get_IsStatic() const override { return false; }
    // Null without a database.
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override;
    void AddLink(const smart_ptr<I_Link>&) override {}
    void RemoveLink(const smart_ptr<I_Link>&) override {}
    void RemoveAllLinks() override {}
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const override;
    uint16_t get_InternalFieldCount() const override { return 0; }
    uint16_t get_MethodCount() const override { return 0; }
    void put_Storage(smart_ptr<I_TableStorage>) override {}
    bool get_InUse() const override { return false; }
    void put_InUse(bool) override {}
    Table_Statistics* get_Statistics() override { return &mStatistics; }
    smart_ptr<I_FieldEx> get_FieldEx(uint16_t position) const override;
    smart_ptr<I_FieldEx> GetFieldByID(uint16_t) const override;
    smart_ptr<I_FieldEx> CreateFieldEx(const String&, uint32_t, uint16_t,
                                       smart_ptr<const I_PropertyContainer>) override;
    void CopyEncryptorsTo(Field_Imp&) override {}
    // The field array is not needed: every field is loaded.
    bool put_RecID_ex(uint32_t recId, smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        return put_RecID(recId);
    }
    void CheckTrigger(smart_ptr<I_Trigger>) override {}
    void RegisterTrigger(smart_ptr<I_Trigger>) override {}
    void UnRegisterTrigger(smart_ptr<I_Trigger>) override {}
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent, ETriggerActionTime, bool) const override;
    uint16_t get_TriggerCount() const override { return 0; }
    uint32_t AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t) override { return 0; }
    void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t) override {}
    uint32_t AddRecord_WithOut_Triggers_ex(uint32_t) override { return 0; }
    // 0 without a lock file (none is made for the question).
    uint8_t get_LockType(uint32_t recId) const override;
    // A RecID that is no row is refused.
    std::unique_ptr<LockConflict> LockRecord(uint32_t recId, uint8_t kind, uint16_t owner) override;
    bool UnlockRecord(uint32_t recId, uint16_t owner) override;
    bool CanModifyRecord(uint32_t recId) override;
    // Null without a lock file; without a set, every row.
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner) override;
    // No calculated field reaches another table.
    std::unique_ptr<LockConflict> Lock_PointedSet(const smart_ptr<Set>&, uint8_t, uint16_t) override;
    bool Unlock_PointedSet(const smart_ptr<Set>&, uint16_t) override { return true; }
    bool FirstRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override { return FirstRecord(); }
    bool LastRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override { return LastRecord(); }
    bool NextRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override { return NextRecord(); }
    bool PrevRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override { return PrevRecord(); }
    bool get_NeedSwap() const override { return false; }

private:
    // One field per column of the first row, then the values of every row.
    void MakeFields(const Rows& rows, const smart_ptr<Names>& names);
    void EvaluateRows(const Rows& rows);
    // The current row's values into the fields.
    void LoadRecord();
    // The lock file over RAM, one free word per row.
    void MakeCreateLock();
    // The set given, or every row for none.
    smart_ptr<Set> RowsOrAll(const smart_ptr<Set>& records) const;

    I_Database* mDatabase; // not counted
    // Null while the table has no name of its own: a cursor's table is made without
    // one at every statement, and a String costs an allocation.
    std::unique_ptr<String> mName;
    smart_ptr<I_Record> mRecord;
    uint32_t mRecID = 0;
    uint32_t mRecordCount = 0;
    uint16_t mColumnCount = 0;
    uint16_t mLastFieldID = 0;
    // Row by row, one value of its field's type per column.
    std::vector<smart_ptr<I_Value>> mCells;
    // get_LockType asks it from a const table.
    mutable RecordLocker mLocker;
    Table_Statistics mStatistics;
};

} // namespace qmx
