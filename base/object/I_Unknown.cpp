/*
 * Finds an object's sub-object for an interface id by scanning a zero-terminated offset table.
 */
#include "base/object/I_Unknown.h"

namespace qmx
{

void* InterfaceTableQueryInterface(const void* object, const INTERFACE_ITEM* table, uint32_t id)
{
    const char* base = static_cast<const char*>(object);
    // Reads row 0 before any end test, so even an otherwise empty table needs it.
    if (id == IID_I_Unknown)
        return const_cast<char*>(base + table[0].offset);

    for (const INTERFACE_ITEM* row = table; row->id != 0; ++row)
    {
        if (row->id == id)
            return const_cast<char*>(base + row->offset);
    }
    return nullptr;
}

} // namespace qmx
