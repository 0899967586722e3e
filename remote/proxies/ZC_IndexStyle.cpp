/*
 * Counts the references to an index-style proxy, deletes it on the release that brings the count
 * to 0, and answers interface queries from a table of ids and offsets.
 */
#include "remote/proxies/ZC_IndexStyle.h"

namespace qmx
{

int32_t ZC_IndexStyle::Release() const
{
    if (--mRefCount == 0)
    {
        delete this;
        // The count died with the object, so 0 is returned as a constant.
        return 0;
    }
    return int32_t(mRefCount);
}

void* ZC_IndexStyle::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* ZC_IndexStyle::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {IID_I_IndexStyle, OffsetOf<I_IndexStyle>(this)},
                                           {IID_I_PropertyContainer, OffsetOf<I_PropertyContainer>(this)},
                                           {0, 0}};
    return table;
}

} // namespace qmx
