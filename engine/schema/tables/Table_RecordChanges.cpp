// Adding, updating and deleting one record of a qmx::Table, with the calculated
// fields. The order of the steps is what triggers, constraints, links and indexes
// see, and is kept exactly.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_DatabaseVolumes.h"
#include "engine/schema/fields/FieldValueMoves.h"
#include "engine/schema/tables/IdentityField.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;        // ERR_INTERNAL_ERROR
constexpr uint32_t kErrDbReadOnly = 0x51503;           // ERR_DB_READ_ONLY
constexpr uint32_t kErrTableRecordNotFound = 0x70504;  // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrUniqueViolation = 0x23503;      // ERR_CONSTRAINT_UNIQUE_VIOLATION
constexpr uint32_t kErrInvalidParameter = 0x99513;     // ERR_INTERNAL_INVALID_PARAMETER

// The most ids without a record that a given id may leave a table: each is a slot
// in every field's files, and a given id comes from a statement or a dump file.
constexpr uint32_t kMaxHolesForGivenRecID = 1u << 24;

[[noreturn]] void ThrowRecordNotFound(uint32_t recId, const String& table)
{
    String text;
    text.addUInt(recId);
    throw xTableError(kErrTableRecordNotFound, text.c_str(), table.c_str());
}

// The refusal of a record id that a record holds: a duplicate of the table's
// identity field, whose values are the record ids.
[[noreturn]] void ThrowRecIDTaken(uint32_t recId, const I_Table& table)
{
    const smart_ptr<I_Field> identity = IdentityFieldOf(table);
    const String key = identity ? identity->get_Name() : String("RecID");
    String text;
    text.addUInt(recId);
    throw xConstraintError(kErrUniqueViolation, table.get_Name().c_str(), key.c_str(), text.c_str());
}

// A given id past the last slot is refused when the slots before it that would
// hold no record are too many.
void CheckHolesBefore(uint32_t recId, const I_TableStorage& storage, const String& table)
{
    if (recId <= storage.get_PhysicalRecordCount() ||
        uint64_t(recId) - 1 - storage.get_RecordCount() <= kMaxHolesForGivenRecID)
        return;
    String text("record id ");
    text.addUInt(recId);
    text += " of table \"";
    text += table;
    text += "\": more than ";
    text.addUInt(kMaxHolesForGivenRecID);
    text += " ids without a record before it";
    throw xInternalError(kErrInvalidParameter, text.c_str());
}

} // namespace

// ---- Guards and helpers ----

I_TableStorage& Table::StorageFor(const char* operation) const
{
    if (!mStorage)
        throw xInternalError(kErrInternalError, operation);
    return *mStorage;
}

I_Record& Table::RecordFor(const char* operation) const
{
    if (!mRecord)
        throw xInternalError(kErrInternalError, operation);
    return *mRecord;
}

void Table::CheckWritable() const
{
    if (mStorage && mStorage->get_IsReadOnly())
        throw xDBError(kErrDbReadOnly);
    const smart_ptr<I_DatabaseStorage> storage = mDatabase ? mDatabase->get_Storage() : smart_ptr<I_DatabaseStorage>();
    if (const I_DatabaseVolumes* volumes = dynamic_cast<const I_DatabaseVolumes*>(storage.get()))
        volumes->ThrowIfWritesFailed();
}

void Table::CheckGuards() const
{
    CheckEncryptionKey_();
    CheckWritable();
}

void Table::Fire(ETriggerEvent event, ETriggerActionTime time, bool forEachRow, uint32_t recId)
{
    // The reference keeps the trigger alive should it unregister itself while it runs.
    if (const smart_ptr<I_Trigger> trigger = get_Trigger(event, time, forEachRow))
        trigger->Execute(recId);
}

// ---- Adding ----

uint32_t Table::AddRecord()
{
    return AddRecordFiringStatementTriggers(0);
}

uint32_t Table::AddRecordAt(uint32_t recId)
{
    // A table of another kind adds its records its own way.
    return recId == 0 ? AddRecord() : AddRecordFiringStatementTriggers(recId);
}

uint32_t Table::AddRecordFiringStatementTriggers(uint32_t given)
{
    CheckGuards();
    Fire(kTriggerEvent_Insert, kTriggerTime_Before, false, 0);
    const uint32_t recId = AddRecord_WithOut_OnEachStatement_Triggers_ex(given);
    Fire(kTriggerEvent_Insert, kTriggerTime_After, false, 0);
    mStatistics.Increment(Table_Statistics::kAddRecord);
    return recId;
}

uint32_t Table::AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t given)
{
    CheckWritable();
    // The RecID is not known before the record is written.
    Fire(kTriggerEvent_Insert, kTriggerTime_Before, true, 0);
    const uint32_t recId = AddRecord_WithOut_Triggers_ex(given);
    Fire(kTriggerEvent_Insert, kTriggerTime_After, true, recId);
    return recId;
}

uint32_t Table::AddRecord_WithOut_Triggers_ex(uint32_t given)
{
    I_TableStorage& storage = StorageFor("Table::AddRecord");
    I_Record& record = RecordFor("Table::AddRecord");
    Check_OnAddRecord();
    // Not marked used until OnAddRecord: a failed write leaves it free for the next
    // one, and takes back the holes a given id past the last slot made.
    const uint32_t physical = storage.get_PhysicalRecordCount();
    if (given != 0)
    {
        CheckHolesBefore(given, storage, mName);
        if (!storage.AllocateRecord(given))
            ThrowRecIDTaken(given, *this);
    }
    const uint32_t recId = given != 0 ? given : storage.AllocateFreeRecord();
    record.put_RecID(recId);
    try
    {
        record.WriteRecord();
    }
    catch (...)
    {
        record.UndoInsert();
        if (storage.get_PhysicalRecordCount() > physical)
            storage.put_RecordCount(physical);
        throw;
    }
    if (mMethodFields->get_Count() > 0)
        ReEvaluateAllMethods(recId);
    storage.OnAddRecord(recId);
    mLocker.OnAddRecord(recId);
    AddRecordToIndex(recId, smart_ptr<BitSet>());
    // The last inserted record id is the host's: the tables a query makes for its
    // answer add records without changing it.
    if (mDatabase && storage.get_TableKind() != kTblResultTable)
        mDatabase->put_LastInserted_RecID(recId);
    return recId;
}

// ---- Updating ----

void Table::UpdateRecord(uint32_t recId)
{
    CheckGuards();
    Fire(kTriggerEvent_Update, kTriggerTime_Before, false, 0);
    UpdateRecord_WithOut_OnEachStatement_Triggers_ex(recId);
    Fire(kTriggerEvent_Update, kTriggerTime_After, false, 0);
    mStatistics.Increment(Table_Statistics::kUpdateRecord);
}

void Table::UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId)
{
    CheckWritable();
    const I_TableStorage& storage = StorageFor("Table::UpdateRecord");
    if (recId == 0)
        recId = get_RecID();
    // Writing into a record that does not exist would fill a hole, or for RecID 0
    // address the slot before the first one.
    if (recId == 0 || !storage.get_RecordExists(recId))
        ThrowRecordNotFound(recId, mName);
    ReadUnchangedFieldsForRowTriggers(recId);
    // The trigger may still set field values; they count below.
    Fire(kTriggerEvent_Update, kTriggerTime_Before, true, recId);
    UpdateDirtyFields(recId);
}

void Table::ReadUnchangedFieldsForRowTriggers(uint32_t recId)
{
    if (!get_Trigger(kTriggerEvent_Update, kTriggerTime_Before, true) &&
        !get_Trigger(kTriggerEvent_Update, kTriggerTime_After, true))
        return;
    // The caller may have read only some fields of the record, or none.
    const FieldExArray& fields = RecordFor("Table::UpdateRecord").get_Fields();
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        I_FieldEx& field = *fields.get_ItemAt(i);
        if (field.get_IsDirty())
            continue;
        field.ReadValue(recId);
        field.ReadPrevValue(recId);
    }
}

void Table::UpdateDirtyFields(uint32_t recId)
{
    const smart_ptr<BitSet> dirty = GetDirtyFields(*this, false);
    if (!dirty)
        return;
    const smart_ptr<BitSet> dependent = get_DependentConstraints(*dirty);
    CheckConstraintsAndUpdateLinkedRecords_RowByRow_(dirty, dependent, recId);
    // The fields' current values are the new ones: the old entries go by the previous values.
    DeleteRecordFromIndex(recId, dirty, true);
    try
    {
        WriteValues(recId, *this, *dirty);
    }
    catch (...)
    {
        // The entries of the dirty fields are gone while some of their values were not
        // written: their indexes are rebuilt from what is stored rather than left short.
        ThrowOutIndexes(dirty);
        throw;
    }
    ReEvaluateMethods(recId, dirty);
    AddRecordToIndex(recId, dirty);
    Fire(kTriggerEvent_Update, kTriggerTime_After, true, recId);
}

void Table::CheckConstraintsAndUpdateLinkedRecords_RowByRow_(const smart_ptr<BitSet>& dirty,
                                                              const smart_ptr<BitSet>& dependent, uint32_t recId)
{
    // The registered links are asked whether or not a constraint depends on the dirty
    // fields: a key change under Restrict, or a pointer set to a key that does not
    // exist, is refused before anything is written.
    Check_OnUpdateRecord(recId, dependent.get(), *dirty);
    if (dependent)
    {
        // Each dependent constraint takes the update, in increasing position.
        const smart_ptr<SetIterator> positions = dependent->get_Iterator();
        for (bool more = positions->First(); more; more = positions->Next())
            if (const smart_ptr<I_Constraint> constraint = get_Constraint(static_cast<uint16_t>(**positions)))
                constraint->OnUpdateRecord(recId);
    }
    UpdateLinkedRecords(recId);
}

// ---- Deleting ----

void Table::DeleteRecord(uint32_t recId)
{
    CheckGuards();
    const bool rowTriggers = get_Trigger(kTriggerEvent_Delete, kTriggerTime_Before, true) ||
                             get_Trigger(kTriggerEvent_Delete, kTriggerTime_After, true);
    if (rowTriggers && mStorage && mRecord && mStorage->get_RecordExists(recId))
    {
        // The row triggers see the record being deleted as the previous values.
        mRecord->put_RecID(recId);
        mRecord->ReadRecord_Into_PrevValues(smart_ptr<FieldExArray>());
    }
    Fire(kTriggerEvent_Delete, kTriggerTime_Before, false, 0);
    DeleteRecord_(recId);
    Fire(kTriggerEvent_Delete, kTriggerTime_After, false, 0);
    mStatistics.Increment(Table_Statistics::kDeleteRecord);
}

uint32_t Table::DeleteRecord_(uint32_t recId)
{
    I_Record& record = RecordFor("Table::DeleteRecord");
    if (recId == 0)
        recId = get_RecID();
    if (recId == 0)
        ThrowRecordNotFound(0, mName);
    Fire(kTriggerEvent_Delete, kTriggerTime_Before, true, recId);
    Check_OnDeleteRecord(recId);
    const uint32_t next = DoDeleteRecord(recId);
    // The deleted record is gone: the trigger gets the record that becomes current.
    Fire(kTriggerEvent_Delete, kTriggerTime_After, true, next);
    record.put_RecID(next);
    if (next != 0)
        ReadRecord(smart_ptr<FieldExArray>());
    return next;
}

uint32_t Table::DoDeleteRecord(uint32_t recId)
{
    I_TableStorage& storage = StorageFor("Table::DeleteRecord");
    put_RecID(recId);
    DeleteLinkedRecords(recId);
    DeleteRecordFromIndex(recId, smart_ptr<BitSet>(), false);
    uint32_t next = 0;
    try
    {
        if (storage.get_RecordExists(recId))
            next = storage.OnDeleteRecord(recId);
    }
    catch (...)
    {
        // What the links did to other tables stays; this table's record comes back.
        ForEachFieldEx(*this, [recId](I_FieldEx& field) { field.UndoDelete(recId); });
        AddRecordToIndex(recId, smart_ptr<BitSet>());
        throw;
    }
    mLocker.OnDeleteRecord(recId);
    return next;
}

// ---- Calculated fields ----

void Table::ReEvaluateAllMethods(uint32_t recId)
{
    for (uint32_t i = 1; i <= mMethodFields->get_Count(); ++i)
        mMethodFields->get_ItemAt(i)->ReadValue(recId);
}

void Table::ReEvaluateMethods(uint32_t recId, const smart_ptr<BitSet>& dirty)
{
    const uint32_t methods = mMethodFields->get_Count();
    if (methods == 0 || !dirty)
        return;
    if (dirty->get_Count() >= methods)
    {
        ReEvaluateAllMethods(recId);
        return;
    }
    const smart_ptr<SetIterator> positions = dirty->get_Iterator();
    for (bool more = positions->First(); more; more = positions->Next())
    {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(**positions));
        if (field && mMethodFields->FindIndex(field) != 0)
            field->ReadValue(recId);
    }
}

} // namespace qmx
