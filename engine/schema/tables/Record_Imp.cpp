#include "engine/schema/tables/Record_Imp.h"

#include "base/text/String.h"
#include "engine/schema/I_TableEx.h"

namespace qmx
{

const INTERFACE_ITEM* Record_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Record, OffsetOf<I_Record>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_TableEx> Record_Imp::get_Table() const
{
    return smart_ptr<I_TableEx>(mTable);
}

smart_ptr<I_FieldEx> Record_Imp::get_Field(uint16_t position) const
{
    if (position == 0 || position > mFields.get_Count())
        return smart_ptr<I_FieldEx>();
    return mFields.get_ItemAt(position);
}

smart_ptr<I_FieldEx> Record_Imp::get_Field(const String& name) const
{
    for (uint32_t i = 1; i <= mFields.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = mFields.get_ItemAt(i);
        if (field->get_Name().caseCompare(name) == 0)
            return field;
    }
    return smart_ptr<I_FieldEx>();
}

void Record_Imp::AddFieldAt(smart_ptr<I_FieldEx> field, uint32_t position)
{
    if (position == 0 || position > mFields.get_Count())
        return;
    mFields.RemoveItemAt(position);
    mFields.InsertAfterAt(field, position - 1);
}

uint32_t Record_Imp::RemoveField(smart_ptr<I_FieldEx> field)
{
    const uint32_t position = mFields.FindIndex(field);
    if (position == 0)
        return 0;
    // The list holds a reference; the caller's keeps the field alive past the removal.
    mFields.RemoveItemAt(position);
    for (uint32_t i = position; i <= mFields.get_Count(); ++i)
        mFields.get_ItemAt(i)->put_ColumnIndex(static_cast<uint16_t>(i));
    return position;
}

uint32_t Record_Imp::RemoveField(uint32_t position)
{
    if (position == 0 || position > mFields.get_Count())
        return position;
    RemoveField(smart_ptr<I_FieldEx>(mFields.get_ItemAt(position)));
    return position;
}

uint16_t Record_Imp::FindField(smart_ptr<I_FieldEx> field) const
{
    return static_cast<uint16_t>(mFields.FindIndex(field));
}

} // namespace qmx
