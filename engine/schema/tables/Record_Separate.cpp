#include "engine/schema/tables/Record_Separate.h"

namespace qmx
{

void Record_Separate::ReadRecord(const smart_ptr<FieldExArray>& fields)
{
    const FieldExArray& list = FieldsToRead(fields);
    const uint32_t recId = get_RecID();
    // Each field keeps its values in a file of its own: the record's fields lie on as
    // many pages, which the reads would reach one after another. Announced first, the
    // pages come from memory together.
    if (list.get_Count() > 1)
        for (uint32_t i = 1; i <= list.get_Count(); ++i)
            list.get_ItemAt(i)->PrefetchValues(&recId, 1);
    for (uint32_t i = 1; i <= list.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = list.get_ItemAt(i);
        field->ReadValue(recId);
        field->put_IsDirty(false);
    }
}

void Record_Separate::ReadRecord_Into_PrevValues(const smart_ptr<FieldExArray>& fields)
{
    const FieldExArray& list = FieldsToRead(fields);
    for (uint32_t i = 1; i <= list.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = list.get_ItemAt(i);
        if (!field->get_IsDirty())
            field->ReadPrevValue(get_RecID());
    }
}

void Record_Separate::WriteRecord()
{
    // Writing a value changes neither the field list nor the record id.
    const FieldExArray& fields = get_Fields();
    const uint32_t recId = get_RecID();
    for (uint32_t i = get_InternalFieldCount() + 1u; i <= fields.get_Count(); ++i)
    {
        I_FieldEx& field = *fields.get_ItemAt(i);
        field.WriteValue(recId);
        field.put_IsDirty(false);
    }
}

void Record_Separate::UndoInsert()
{
    for (uint16_t i = get_InternalFieldCount() + 1u; i <= get_FieldCount(); ++i)
    {
        const smart_ptr<I_FieldEx> field = get_Field(i);
        if (field->get_IsDirty())
            continue;
        field->UndoInsert(get_RecID());
        field->put_IsDirty(true);
    }
}

} // namespace qmx
