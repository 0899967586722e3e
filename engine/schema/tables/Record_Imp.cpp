#include "engine/schema/tables/Record_Imp.h"

#include <vector>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/text/UChar.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDataCorrupted = 0x99501; // ERR_INTERNAL_DATA_CORRUPTED

// The first unit of the name in ASCII lower case, or 0 when the name is empty or starts
// with any other unit. An ASCII unit folds to one ASCII unit, so two names whose first
// letters give two different nonzero answers here cannot be equal ignoring case; any
// other pair is left to the full comparison.
UChar AsciiFirstLetter(const String& name)
{
    if (name.isEmpty())
        return 0;
    const UChar first = name.getBuffer()[0];
    if (first >= 0x80)
        return 0;
    return first >= u'A' && first <= u'Z' ? static_cast<UChar>(first + 0x20) : first;
}

} // namespace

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

smart_ptr<I_Field> Record_Imp::get_FieldInterface(uint16_t position) const
{
    return smart_ptr<I_Field>(FieldInterfaceAt(position));
}

smart_ptr<I_FieldEx> Record_Imp::get_Field(const String& name) const
{
    // Most fields of a table differ from the name at their first letter, and the full
    // comparison costs far more than that test.
    const UChar wanted = AsciiFirstLetter(name);
    for (uint32_t i = 1; i <= mFields.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = mFields.get_ItemAt(i);
        const String& fieldName = field->get_Name();
        if (wanted != 0)
        {
            const UChar first = AsciiFirstLetter(fieldName);
            if (first != 0 && first != wanted)
                continue;
        }
        if (fieldName.caseCompare(name) == 0)
            return field;
    }
    return smart_ptr<I_FieldEx>();
}

void Record_Imp::AddField(smart_ptr<I_FieldEx> field)
{
    mFields.AddItem(field);
    FieldsChangedFrom(mFields.get_Count());
}

void Record_Imp::AddFieldAt(smart_ptr<I_FieldEx> field, uint32_t position)
{
    if (position == 0 || position > mFields.get_Count())
        return;
    mFields.RemoveItemAt(position);
    mFields.InsertAfterAt(field, position - 1);
    FieldsChangedFrom(position);
}

uint32_t Record_Imp::RemoveField(smart_ptr<I_FieldEx> field)
{
    const uint32_t position = mFields.FindIndex(field);
    if (position == 0)
        return 0;
    // The list holds a reference; the caller's keeps the field alive past the removal.
    mFields.RemoveItemAt(position);
    FieldsChangedFrom(position);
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

void Record_Imp::SortFields()
{
    const uint32_t count = mFields.get_Count();
    std::vector<smart_ptr<I_FieldEx>> sorted(count);
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx>& field = mFields.get_ItemAt(i);
        const uint16_t column = field->get_ColumnIndex();
        if (column == 0 || column > count || sorted[column - 1])
            throw xInternalError(kErrDataCorrupted, mTable ? mTable->get_Name().c_str() : nullptr);
        sorted[column - 1] = field;
    }
    mFields.DisposeItems();
    for (const smart_ptr<I_FieldEx>& field : sorted)
        mFields.AddItem(field);
    FieldsChangedFrom(1);
}

void Record_Imp::SetBlank(EValueAccess access)
{
    for (uint32_t i = get_InternalFieldCount() + 1u; i <= mFields.get_Count(); ++i)
        mFields.get_ItemAt(i)->SetBlank(access);
}

void Record_Imp::FieldsChangedFrom(uint32_t position)
{
    ++mFieldsVersion;
    const uint32_t count = mFields.get_Count();
    mInterfaces.resize(count);
    for (uint32_t i = position; i <= count; ++i)
        mInterfaces[i - 1] = smart_ptr<I_Field>(mFields.get_ItemAt(i)).get();
}

uint16_t Record_Imp::get_InternalFieldCount() const
{
    return mTable ? mTable->get_InternalFieldCount() : 0;
}

} // namespace qmx
