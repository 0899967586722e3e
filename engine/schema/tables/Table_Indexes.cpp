// The index entries of a qmx::Table's records: which fields keep an index current,
// and how a failing index is kept from failing the change of a record. An index
// that fails is thrown out, so that it is built again from the stored values rather
// than answer searches with a missing or stale entry.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"

namespace qmx
{

namespace
{

// DeleteRecordFromIndex compares against this code to decide whether a failure is logged
// regardless of gWarningsMode.
constexpr uint32_t kErrIndexCorrupted = 0x83500; // ERR_INDEX_CORRUPTED

// ".<field>[. RecID: <id>][. Msg: <error text>]", the argument of the index warnings.
String WarningArgument(const I_FieldEx& field, const uint32_t* recId, const xException* error)
{
    String text(".");
    text << field.get_Name();
    if (recId)
    {
        text << String(". RecID: ");
        text.addUInt(*recId);
    }
    if (error)
        text << String(". Msg: ") << error->get_ErrorString();
    return text;
}

// The mode is tested before the text is built, so a mode other than 1 costs no string work here.
void WarnIfOn(const char* title, const I_FieldEx& field, uint32_t recId, const xException* error)
{
    if (gWarningsMode == 1)
        LogWarning(title, WarningArgument(field, &recId, error).c_str(), true);
}

// Drops the field's index for a later rebuild; a failure here changes nothing more.
void ThrowOutIndexOf(I_FieldEx& field)
{
    // The callers include catch handlers that shield a record change and a loop over several
    // fields. An exception leaving here would fail that change or leave the remaining fields
    // untreated.
    try
    {
        if (const smart_ptr<I_FldStorage> storage = field.get_Storage())
            storage->ThrowOutIndexFile();
    }
    catch (...)
    {
    }
}

} // namespace

// While index changes are off, only unique fields are still kept current; put_IndexChanges leaves
// their indexes in place for that reason.
bool Table::TakesPartInIndexes(const I_FieldEx& field) const
{
    return mIndexChanges ? field.get_Indexed() : field.get_Unique();
}

// Calls step for the fields whose index must be kept current. A null set means all user fields,
// not none; a given set holds field positions as UserField counts them.
template <class Step> void Table::ForEachIndexField(const smart_ptr<BitSet>& fields, Step step) const
{
    const auto offer = [&](uint32_t position) {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(position));
        if (field && TakesPartInIndexes(*field))
            step(*field);
    };
    if (fields)
    {
        const smart_ptr<SetIterator> positions = fields->get_Iterator();
        for (bool more = positions->First(); more; more = positions->Next())
            offer(**positions);
        return;
    }
    if (!mRecord)
        return;
    // Index upkeep changes no field list, so the list is walked without a counted
    // copy of each field.
    const FieldExArray& all = mRecord->get_Fields();
    // The record's list is 1-based with the internal fields at its front: with 3 of them the walk
    // starts at item 4.
    for (uint32_t at = mInternalFieldCount + 1u; at <= all.get_Count(); ++at)
    {
        I_FieldEx* field = all.get_ItemAt(at).get();
        if (field && TakesPartInIndexes(*field))
            step(*field);
    }
}

// Each field has its own try block, so a failing index costs only itself and the fields after it
// still get their entry. The index that missed the entry is thrown out, since it would no longer
// match the records.
void Table::AddRecordToIndex(uint32_t recId, const smart_ptr<BitSet>& fields)
{
    ForEachIndexField(fields, [recId](I_FieldEx& field) {
        try
        {
            field.AddToIndex(recId);
        }
        catch (const xException& error)
        {
            WarnIfOn("Eat throw from AddRecordToIndex()", field, recId, &error);
            ThrowOutIndexOf(field);
        }
        catch (...)
        {
            WarnIfOn("Eat unknown throw from AddRecordToIndex()", field, recId, nullptr);
            ThrowOutIndexOf(field);
        }
    });
}

// Works like AddRecordToIndex, field by field; here an entry that could not be removed would go on
// pointing at a record that has changed or gone.
void Table::DeleteRecordFromIndex(uint32_t recId, const smart_ptr<BitSet>& fields, bool previous)
{
    ForEachIndexField(fields, [recId, previous](I_FieldEx& field) {
        try
        {
            field.DeleteFromIndex(recId, previous);
        }
        catch (const xException& error)
        {
            ThrowOutIndexOf(field);
            // A corrupted index is reported whatever gWarningsMode says; other errors go through
            // WarnIfOn and stay silent unless the mode is 1.
            if (error.get_ErrorCode() == kErrIndexCorrupted)
                LogWarning("Catched ERR_INDEX_CORRUPTED. Throwing the index file for future rebuild.",
                           WarningArgument(field, &recId, &error).c_str(), true);
            else
                WarnIfOn("Eat throw from DeleteRecordFromIndex()", field, recId, &error);
        }
        catch (...)
        {
            ThrowOutIndexOf(field);
            WarnIfOn("Eat unknown throw from DeleteRecordFromIndex()", field, recId, nullptr);
        }
    });
}

// The choice of fields follows TakesPartInIndexes, so with index changes off this reaches the
// unique fields only.
void Table::ThrowOutIndexes(const smart_ptr<BitSet>& fields)
{
    ForEachIndexField(fields, [](I_FieldEx& field) { ThrowOutIndexOf(field); });
}

void Table::put_IndexChanges(bool on)
{
    // Setting the state already in force does nothing, which spares a repeated call the rebuild of
    // all indexes.
    if (on == mIndexChanges)
        return;
    mIndexChanges = on;
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        // Unique indexes were maintained in both states and need neither a rebuild nor a removal.
        if (!field || !field->get_Indexed() || field->get_Unique())
            continue;
        try
        {
            // Indexes that are no longer maintained would go stale, so switching off discards
            // their files and switching on builds them again from the fields.
            if (on)
                field->Reindex();
            else if (const smart_ptr<I_FldStorage> storage = field->get_Storage())
                storage->ThrowOutIndexFile();
        }
        catch (const xException& error)
        {
            // The failure of one field is logged without a RecID, as no single record is involved,
            // and the loop goes on. The new state of mIndexChanges stays in force.
            LogWarning("Eat throw from put_IndexChanges()", WarningArgument(*field, nullptr, &error).c_str(), true);
        }
        catch (...)
        {
            LogWarning("Eat unknown throw from put_IndexChanges()", WarningArgument(*field, nullptr, nullptr).c_str(),
                       true);
        }
    }
}

// Compares counts, not contents: with 100 records, an index that reports 99 gives false. Fields
// without a storage or an index file are passed over.
bool Table::CheckTableIndexRecCount() const
{
    const uint32_t records = get_RecordCount();
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        const smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : smart_ptr<I_FldStorage>();
        const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(false) : smart_ptr<I_Index>();
        if (index && index->get_RecordCount() != records)
            return false;
    }
    return true;
}

// Counts by the fields' own Indexed flag, whatever the state of mIndexChanges.
uint16_t Table::get_IndexCount() const
{
    uint16_t indexed = 0;
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_FieldEx> field = UserField(i))
            if (field->get_Indexed())
                ++indexed;
    return indexed;
}

} // namespace qmx
