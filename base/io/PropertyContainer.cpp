/*
 * Keeps properties in an array of smart pointers addressed from 1 and finds them by name without
 * regard to letter case. Name look-ups and Add share FindName, whose 0 means no match, which works
 * because no item has position 0. Removal by name does its own scan over zero-terminated text.
 */
#include "base/io/PropertyContainer.h"

#include <string>

#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

PropertyContainer::PropertyContainer() : mItems(new ArrayOfSmartPtrs<smart_ptr<I_Property>>(1, true)) {}

const INTERFACE_ITEM* PropertyContainer::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_PropertyContainer, OffsetOf<I_PropertyContainer>(this)}, {0, 0}};
    return table;
}

uint32_t PropertyContainer::FindName(const UChar* name, int32_t length) const
{
    // The index is unsigned and counts down to 1, so the loop ends at 0 without wrapping, and an
    // empty list yields 0 at once.
    for (uint32_t i = mItems->get_Count(); i > 0; --i)
    {
        if (mItems->get_ItemAt(i)->get_Name().caseCompare(name, length, 0) == 0)
            return i;
    }
    return 0;
}

smart_ptr<I_Property> PropertyContainer::get_Property(uint32_t index) const
{
    if (index == 0 || index > mItems->get_Count())
        return nullptr;
    return mItems->get_ItemAt(index);
}

smart_ptr<I_Property> PropertyContainer::get_Property(const UChar* name) const
{
    if (!name)
        return nullptr;
    const uint32_t position = FindName(name, static_cast<int32_t>(std::char_traits<UChar>::length(name)));
    return position ? mItems->get_ItemAt(position) : nullptr;
}

smart_ptr<I_Property> PropertyContainer::get_Property(const String& name) const
{
    const uint32_t position = FindName(name.getBuffer(), name.length());
    return position ? mItems->get_ItemAt(position) : nullptr;
}

void PropertyContainer::Add(smart_ptr<I_Property> property)
{
    if (!property)
        return;
    const uint32_t position = FindName(property->get_Name().getBuffer(), property->get_Name().length());
    if (position)
    {
        // The count drops by one first, so the insertion never needs more room.
        mItems->RemoveItemAt(position);
        // Inserting after the preceding position puts the new object where the old one was:
        // replacing item 3 of 5 leaves 4, and insertion after 2 makes it item 3 again. For the
        // first item the insertion is after 0.
        mItems->InsertAfterAt(property, position - 1);
    }
    else
    {
        mItems->AddItem(property);
    }
}

void PropertyContainer::Remove(smart_ptr<I_Property> property)
{
    if (!property)
        return;
    for (uint32_t i = mItems->get_Count(); i > 0; --i)
    {
        if (mItems->get_ItemAt(i) == property)
        {
            mItems->RemoveItemAt(i);
            return;
        }
    }
}

void PropertyContainer::Remove(const UChar* name)
{
    if (!name)
        return;
    for (uint32_t i = mItems->get_Count(); i > 0; --i)
    {
        const UChar* held = mItems->get_ItemAt(i)->get_Name().c_str();
        // A name without text is passed over, so the comparison gets two non-null texts.
        if (held && pzu_stricmp_uu(held, name) == 0)
        {
            mItems->RemoveItemAt(i);
            return;
        }
    }
}

void PropertyContainer::Remove(const String& name)
{
    Remove(name.c_str());
}

} // namespace qmx
