// Deleting and updating many records of a qmx::Table at once. The table's triggers
// choose the road: with row triggers every record goes through the single-record
// steps; with statement triggers only, or none, the work runs in bulk, after one
// check pass over the whole set, so that a refusal leaves the table unchanged.
//
// The working set of every road holds only records that exist: a set given by the
// caller may name records deleted since it was made, and those are left out.
#include "engine/schema/tables/Table.h"

#include <utility>
#include <vector>

#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/ApplyFormula.h"
#include "engine/schema/fields/FieldValueMoves.h"
#include "engine/schema/fields/ReplaceFormula.h"

namespace qmx
{

namespace
{

// Whether the table has a row (or statement) trigger of the event, BEFORE or AFTER.
bool HasTriggers(const Table& table, ETriggerEvent event, bool forEachRow)
{
    return table.get_Trigger(event, kTriggerTime_Before, forEachRow) ||
           table.get_Trigger(event, kTriggerTime_After, forEachRow);
}

// The existing records among `records` (every record for null), never the caller's
// own set object; null when none is left.
smart_ptr<BitSet> WorkingSet(const Table& table, const smart_ptr<Set>& records)
{
    const smart_ptr<BitSet> adopted = table.AdoptSet(records);
    if (!records || !adopted)
        return adopted;
    const smart_ptr<BitSet> existing = table.SelectAllRecords();
    if (!existing)
        return existing;
    existing->Intersection(*adopted);
    return existing->get_IsEmpty() ? smart_ptr<BitSet>() : existing;
}

// Each member of the set from the highest down.
template <class Step> void ForEachFromLast(const BitSet& records, Step step)
{
    const smart_ptr<SetIterator> ids = records.get_Iterator();
    for (uint32_t recId = ids->LastItem(); recId != 0; recId = ids->PrevItem())
        step(recId);
}

template <class Step> void ForEachFromFirst(const BitSet& records, Step step)
{
    const smart_ptr<SetIterator> ids = records.get_Iterator();
    for (uint32_t recId = ids->FirstItem(); recId != 0; recId = ids->NextItem())
        step(recId);
}

} // namespace

// ---- Deleting ----

void Table::DeleteAllRecords(smart_ptr<Set> records)
{
    CheckGuards();
    if (HasTriggers(*this, kTriggerEvent_Delete, true))
        DeleteAllRecords_With_Any_Triggers(records);
    else if (HasTriggers(*this, kTriggerEvent_Delete, false))
        DeleteAllRecords_With_OnEachStatement_Triggers(records);
    else
        DeleteAllRecords_NoTriggers(records);
}

void Table::DeleteAllRecords_With_Any_Triggers(const smart_ptr<Set>& records)
{
    Fire(kTriggerEvent_Delete, kTriggerTime_Before, false, 0);
    if (const smart_ptr<BitSet> set = WorkingSet(*this, records))
    {
        I_Record& record = RecordFor("Table::DeleteAllRecords");
        ForEachFromLast(*set,
                        [&](uint32_t recId)
                        {
                            // The row triggers see the record being deleted as the previous values.
                            record.put_RecID(recId);
                            record.ReadRecord_Into_PrevValues(smart_ptr<FieldExArray>());
                            DeleteRecord_(recId);
                        });
    }
    put_RecID(0);
    Fire(kTriggerEvent_Delete, kTriggerTime_After, false, 0);
}

void Table::DeleteAllRecords_With_OnEachStatement_Triggers(const smart_ptr<Set>& records)
{
    Fire(kTriggerEvent_Delete, kTriggerTime_Before, false, 0);
    DeleteAllRecords_NoTriggers(records);
    Fire(kTriggerEvent_Delete, kTriggerTime_After, false, 0);
}

void Table::DeleteAllRecords_NoTriggers(const smart_ptr<Set>& records)
{
    const smart_ptr<BitSet> set = WorkingSet(*this, records);
    if (!set)
        return;
    // Only existing records are in the set: the same count means every record.
    if (set->get_Count() == get_RecordCount())
    {
        DeleteAllRecordsFast(set);
        return;
    }
    Check_OnDeleteAllRecords(*set);
    ForEachFromLast(*set, [this](uint32_t recId) { DoDeleteRecord(recId); });
    put_RecID(0);
}

void Table::Check_OnDeleteAllRecords(const BitSet& records)
{
    ForEachFromFirst(records, [this](uint32_t recId) { Check_OnDeleteRecord(recId); });
}

void Table::DeleteAllRecordsFast(const smart_ptr<BitSet>& records)
{
    Check_OnDeleteAllRecords(*records);
    const smart_ptr<const I_Table> self(this);
    for (uint16_t i = 1; i <= get_LinkCount(); ++i)
        get_Link(i)->DeleteAllLinkedRecords(self, false, kToChild);
    // One build of each index afterwards instead of one entry removed per record.
    const uint16_t fields = get_FieldCount();
    for (uint16_t i = 1; i <= fields; ++i)
    {
        const smart_ptr<I_FldStorage> storage = UserField(i)->get_Storage();
        if (storage && storage->get_IndexFile(true))
            storage->ThrowOutIndexFile();
    }
    ForEachFromLast(*records, [this](uint32_t recId) { DoDeleteRecordFast(recId); });
    for (uint16_t i = 1; i <= fields; ++i)
        if (const smart_ptr<I_FldStorage> storage = UserField(i)->get_Storage())
            storage->get_IndexFile(true);
    put_RecID(0);
}

uint32_t Table::DoDeleteRecordFast(uint32_t recId)
{
    I_TableStorage& storage = StorageFor("Table::DeleteAllRecords");
    put_RecID(recId);
    const uint32_t next = storage.get_RecordExists(recId) ? storage.OnDeleteRecord(recId) : 0;
    mLocker.OnDeleteRecord(recId);
    return next;
}

// ---- Updating ----

void Table::UpdateAllRecords(smart_ptr<Set> records)
{
    CheckGuards();
    if (HasTriggers(*this, kTriggerEvent_Update, true))
        UpdateAllRecords_With_Any_Triggers(records);
    else if (HasTriggers(*this, kTriggerEvent_Update, false))
        UpdateAllRecords_With_OnEachStatement_Triggers(records);
    else
        UpdateAllRecords_NoTriggers(records);
}

void Table::UpdateAllRecords_With_OnEachStatement_Triggers(const smart_ptr<Set>& records)
{
    Fire(kTriggerEvent_Update, kTriggerTime_Before, false, 0);
    UpdateAllRecords_NoTriggers(records);
    Fire(kTriggerEvent_Update, kTriggerTime_After, false, 0);
}

void Table::UpdateAllRecords_NoTriggers(const smart_ptr<Set>& records)
{
    const smart_ptr<BitSet> set = WorkingSet(*this, records);
    if (!set)
        return;
    const smart_ptr<BitSet> dirty = GetDirtyFields(*this, true);
    if (!dirty)
        return;
    CheckConstraintsAndUpdateLinkedRecords_FieldByField_(*dirty, *set);
    ForEachFromFirst(*dirty,
                     [&](uint32_t position)
                     {
                         const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(position));
                         const smart_ptr<ModifyFormula> formula(new ReplaceFormula(field->get_Value()));
                         RunApplyFormula(field, formula, set);
                     });
}

void Table::CheckConstraintsAndUpdateLinkedRecords_FieldByField_(const BitSet& dirty, const BitSet& records)
{
    const smart_ptr<SetIterator> ids = records.get_Iterator();
    if (ids->FirstItem() == 0)
        return;
    if (const smart_ptr<BitSet> dependent = get_DependentConstraints(dirty))
    {
        const smart_ptr<BitSet> toRead = Check_OnUpdateRecords(records, *dependent, dirty);
        UpdateLinkedRecords(*ids, *dependent, toRead);
        return;
    }
    // No constraint depends on the fields, but a link may still refuse the change of
    // a record: every record is asked before any link passes the update on.
    ForEachFromFirst(records, [this](uint32_t recId) { Check_LinksAllowUpdateEx(recId); });
    ForEachFromFirst(records, [this](uint32_t recId) { UpdateLinkedRecords(recId); });
}

void Table::UpdateAllRecords_With_Any_Triggers(const smart_ptr<Set>& records)
{
    Fire(kTriggerEvent_Update, kTriggerTime_Before, false, 0);
    if (const smart_ptr<BitSet> set = WorkingSet(*this, records))
        UpdateAllRecords_RowByRow(set->get_Iterator());
    Fire(kTriggerEvent_Update, kTriggerTime_After, false, 0);
}

void Table::UpdateAllRecords_RowByRow(const smart_ptr<SetIterator>& records)
{
    // The caller's dirty fields and their values are the change every record takes.
    // What a BEFORE UPDATE row trigger sets belongs to its own record: each record's
    // NEW starts again from its own stored values with the caller's values, so that a
    // field the trigger set on one record, or a value it made of the caller's, never
    // passes into the next one.
    const smart_ptr<BitSet> given = GetDirtyFields(*this, true);
    std::vector<std::pair<smart_ptr<I_FieldEx>, smart_ptr<I_Value>>> givenValues;
    // The other fields: those only a trigger makes dirty.
    std::vector<smart_ptr<I_FieldEx>> others;
    for (uint16_t position = 1; position <= get_FieldCount(); ++position)
    {
        const smart_ptr<I_FieldEx> field = UserField(position);
        if (!field)
            continue;
        if (given && given->Include(position))
        {
            if (!field->get_IsMethod())
                givenValues.emplace_back(field, field->get_Value()->Clone(true));
        }
        else
        {
            others.push_back(field);
        }
    }
    const auto triggerSetOthers = [&others]
    {
        for (const smart_ptr<I_FieldEx>& field : others)
            if (field->get_IsDirty())
                return true;
        return false;
    };
    smart_ptr<BitSet> dirty;
    bool dirtyIsGiven = false;
    smart_ptr<SetIterator> dirtyFields;
    smart_ptr<IndexArray> indexes;
    smart_ptr<BitSet> dependent;
    for (uint32_t recId = records->FirstItem(); recId != 0; recId = records->NextItem())
    {
        for (const auto& change : givenValues)
            change.first->put_Value(change.second);
        if (given)
            ReadPrevValuesAndMakeIndexArray(*given, recId, nullptr);
        ReadUnchangedFieldsForRowTriggers(recId);
        Fire(kTriggerEvent_Update, kTriggerTime_Before, true, recId);
        // The fields to write, their indexes and the constraints depending on them are
        // taken again only when the trigger left other fields dirty than the last time.
        const bool onlyGiven = given && !triggerSetOthers();
        if (!onlyGiven || !dirtyIsGiven)
        {
            const smart_ptr<BitSet> written = onlyGiven ? given : GetDirtyFields(*this, true);
            // Nothing to write: as with one record, no AFTER UPDATE row trigger follows.
            if (!written)
                continue;
            dirtyIsGiven = onlyGiven;
            if (!dirty || !dirty->IsEqual(*written))
            {
                dirty = written;
                dirtyFields = dirty->get_Iterator();
                indexes = new IndexArray(10, true);
                ReadPrevValuesAndMakeIndexArray(*dirty, recId, indexes.get());
                bool anyIndex = false;
                for (uint32_t k = 1; k <= indexes->get_Count(); ++k)
                    anyIndex = anyIndex || indexes->get_ItemAt(k);
                if (!anyIndex)
                    indexes = nullptr;
                dependent = get_DependentConstraints(*dirty);
            }
        }
        CheckConstraintsAndUpdateLinkedRecords_RowByRow_(dirty, dependent, recId);
        if (indexes)
            Do_Index_UpdateRecord_RowByRow(*dirtyFields, recId, *indexes);
        else
            Do_NoIndex_UpdateRecord_RowByRow(*dirtyFields, recId);
        ReEvaluateMethods(recId, dirty);
        Fire(kTriggerEvent_Update, kTriggerTime_After, true, recId);
        // The fields only the trigger set go clean, so that the next record reads its own.
        if (!dirtyIsGiven)
            for (const smart_ptr<I_FieldEx>& field : others)
                field->put_IsDirty(false);
    }
    if (given)
        ForEachFromFirst(*given,
                         [this](uint32_t position) { UserField(static_cast<uint16_t>(position))->put_IsDirty(false); });
}

void Table::ReadPrevValuesAndMakeIndexArray(const BitSet& dirty, uint32_t recId, IndexArray* indexes)
{
    ForEachFromFirst(dirty,
                     [&](uint32_t position)
                     {
                         const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(position));
                         if (!field->get_IsMethod())
                             field->ReadPrevValue(recId);
                         if (indexes)
                         {
                             const smart_ptr<I_FldStorage> storage = field->get_Storage();
                             indexes->AddItem(storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>());
                         }
                     });
}

void Table::Do_Index_UpdateRecord_RowByRow(SetIterator& dirty, uint32_t recId, const IndexArray& indexes)
{
    uint32_t k = 0;
    for (uint32_t position = dirty.FirstItem(); position != 0; position = dirty.NextItem())
    {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(position));
        const smart_ptr<I_Index> index = indexes.get_ItemAt(++k);
        smart_ptr<I_Value> old;
        if (index)
        {
            old = field->LoadOldValue(recId);
            index->DeletePair(old, recId);
        }
        const smart_ptr<I_Value> value = field->get_Value();
        try
        {
            field->WriteValue(recId, value);
        }
        catch (...)
        {
            // The record keeps its stored value: so does the index.
            if (index)
                index->AddPair(old, recId);
            throw;
        }
        if (index)
            index->AddPair(value, recId);
    }
}

void Table::Do_NoIndex_UpdateRecord_RowByRow(SetIterator& dirty, uint32_t recId)
{
    for (uint32_t position = dirty.FirstItem(); position != 0; position = dirty.NextItem())
    {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(position));
        field->WriteValue(recId, field->get_Value());
    }
}

} // namespace qmx
