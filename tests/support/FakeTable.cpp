/*
 * Implements field creation and lookup for a table double over one vector, which CreateField
 * extends and both get_Field forms read.
 */
#include "tests/support/FakeTable.h"

#include "tests/support/FakeField.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeTable::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Table, OffsetOf<I_Table>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Field> FakeTable::get_Field(uint16_t position) const
{
    if (position == 0 || position > mFields.size())
        return nullptr;
    // Positions start at 1, so position 1 is mFields[0].
    return mFields[position - 1];
}

smart_ptr<I_Field> FakeTable::get_Field(const String& name) const
{
    for (const smart_ptr<I_Field>& field : mFields)
    {
        if (field->get_Name() == name)
            return field;
    }
    return nullptr;
}

smart_ptr<I_Field> FakeTable::CreateField(const String& name, uint32_t type, uint16_t flags,
                                          smart_ptr<const I_PropertyContainer> properties)
{
    // Recorded first, so the call stays on record even if making the field throws.
    mCreateFieldCalls.push_back({name, type, flags, properties.get()});
    mFields.emplace_back(new FakeField(name, type, this));
    return mFields.back();
}

} // namespace test
} // namespace qmx
