/*
 * Moves the values of one record between a table's fields and their storage for an update.
 * GetDirtyFields first works out which fields changed; its set of positions then drives the
 * writing and, after a failure, the undoing. The set forms share ForEachListed, and the BitSet
 * overloads only supply the iterator.
 */
#include "engine/schema/fields/FieldValueMoves.h"

#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldNotPreparedForUpdate = 0x8050E; // ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE
constexpr uint32_t kValueModeKeepsPrevious = 2;

// The engine side of user field `position`, or null.
smart_ptr<I_FieldEx> FieldAt(const I_Table& table, uint32_t position)
{
    const smart_ptr<I_Field> field = table.get_Field(static_cast<uint16_t>(position));
    return field ? smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)))
                 : smart_ptr<I_FieldEx>();
}

template <class Move> void ForEachListed(const I_Table& table, SetIterator& fields, Move move)
{
    // A position without a field, or whose field has no engine side, is passed over silently.
    for (bool more = fields.First(); more; more = fields.Next())
        if (const smart_ptr<I_FieldEx> field = FieldAt(table, *fields))
            move(*field);
}

} // namespace

smart_ptr<BitSet> GetDirtyFields(I_TableEx& table, bool force)
{
    smart_ptr<BitSet> dirty;
    const uint16_t count = table.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = table.get_FieldEx(i);
        if (!field || !field->get_IsDirty())
            continue;
        // Calculated fields skip both checks: their dirtiness can come from the method, not from a
        // value handed out for change. With force the other fields skip them too.
        if (!force && !field->get_IsMethod())
        {
            // The comparison below needs the previous value, which is saved only by access with
            // mode 2.
            if (field->get_ValueMode() != kValueModeKeepsPrevious)
                throw xFieldError(kErrFieldNotPreparedForUpdate, field->get_Name().c_str());
            if (!field->CheckIfNewValueDiffer())
            {
                field->put_IsDirty(false);
                continue;
            }
        }
        // Made at the first dirty field, so null and not an empty set says that nothing changed.
        if (!dirty)
            dirty = new BitSet(count);
        dirty->Append(i);
    }
    return dirty;
}

void ReadValues(uint32_t recId, SetIterator& fields, const I_Table& table)
{
    ForEachListed(table, fields, [recId](I_FieldEx& field) { field.ReadValue(recId); });
}

void ReadValues(uint32_t recId, const BitSet& fields, const I_Table& table)
{
    ReadValues(recId, *fields.get_Iterator(), table);
}

void WriteValues(uint32_t recId, const I_Table& table, SetIterator& fields)
{
    ForEachListed(table, fields, [recId](I_FieldEx& field) {
        field.WriteValue(recId);
        // Field_Imp's WriteValue leaves the dirty flag alone, so it is cleared here, once the
        // write has succeeded.
        field.put_IsDirty(false);
    });
}

void WriteValues(uint32_t recId, const I_Table& table, const BitSet& fields)
{
    WriteValues(recId, table, *fields.get_Iterator());
}

void UndoUpdate(uint32_t recId, const I_Table& table, SetIterator& fields)
{
    ForEachListed(table, fields, [recId](I_FieldEx& field) {
        if (!field.get_IsDirty())
            return;
        field.UndoUpdate(recId);
        // Set again after the field's own undo, so the new value still counts as a pending change
        // and can be corrected and written again.
        field.put_IsDirty(true);
    });
}

void UndoUpdate(uint32_t recId, const I_Table& table, const BitSet& fields)
{
    UndoUpdate(recId, table, *fields.get_Iterator());
}

} // namespace qmx
