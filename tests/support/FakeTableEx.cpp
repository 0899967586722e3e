/*
 * Gives the engine table double its lookups by name and its list of links. Both field lookups by
 * name run through get_FieldEx, which notes the call before it searches. Links are told apart by
 * address when added or removed, but found by caseCompare on their names.
 */
#include "tests/support/FakeTableEx.h"

#include "engine/diagnostics/WarningLog.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeTableEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_TableEx, OffsetOf<I_TableEx>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_FieldEx> FakeTableEx::get_FieldEx(const String& name) const
{
    // Noted before the search, so a lookup that finds nothing counts too.
    ++mFieldLookups;
    mWarningsModeAtLookup = gWarningsMode;
    for (uint32_t i = 1; i <= mFields.get_Count(); ++i)
    {
        if (mFields.get_ItemAt(i)->get_Name().caseCompare(name) == 0)
            return mFields.get_ItemAt(i);
    }
    return nullptr;
}

smart_ptr<I_Field> FakeTableEx::get_Field(const String& name) const
{
    // The temporary lives until the whole expression ends, so the field is still held while the
    // new smart pointer takes its address.
    return smart_ptr<I_Field>(get_FieldEx(name).get());
}

void FakeTableEx::AddLink(const smart_ptr<I_Link>& link)
{
    for (uint32_t i = 1; i <= mLinks.get_Count(); ++i)
        if (mLinks.get_ItemAt(i).get() == link.get())
            return;
    mLinks.AddItem(link);
}

void FakeTableEx::RemoveLink(const smart_ptr<I_Link>& link)
{
    for (uint32_t i = 1; i <= mLinks.get_Count(); ++i)
        if (mLinks.get_ItemAt(i).get() == link.get())
        {
            // One removal is enough, since AddLink does not keep the same link twice.
            mLinks.RemoveItemAt(i);
            return;
        }
}

smart_ptr<I_Link> FakeTableEx::get_Link(uint16_t position) const
{
    if (position == 0 || position > mLinks.get_Count())
        return nullptr;
    return mLinks.get_ItemAt(position);
}

smart_ptr<I_Link> FakeTableEx::get_Link(const String& name) const
{
    for (uint32_t i = 1; i <= mLinks.get_Count(); ++i)
    {
        if (mLinks.get_ItemAt(i)->get_LinkName().caseCompare(name) == 0)
            return mLinks.get_ItemAt(i);
    }
    return nullptr;
}

} // namespace test
} // namespace qmx
