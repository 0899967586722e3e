/*
 * Walks the entries from place 1 upward, passing over null ones, and stops at the first match, so
 * a name that occurs twice gives the lower place.
 */
#include "engine/startup/FindTableEx.h"

namespace qmx
{

smart_ptr<I_TableEx> FindTableEx(smart_ptr<TableOrAliasArray> entries, const String& name, uint32_t& place)
{
    place = 0;
    if (!entries)
        return nullptr;
    const uint32_t count = entries->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = entries->get_ItemAt(i);
        if (entry && entry->get_Name().caseCompare(name) == 0)
        {
            place = i;
            return entry->get_Table();
        }
    }
    return nullptr;
}

} // namespace qmx
