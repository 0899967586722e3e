/*
 * Gives the set kinds their common interface table and a bulk append that goes through each kind's
 * own Append.
 */
#include "base/sets/Set.h"

namespace qmx
{

Set::~Set() = default;

const INTERFACE_ITEM* Set::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {0, 0}};
    return table;
}

void AppendItems(const smart_ptr<Set>& set, const uint32_t* ids, uint32_t count, bool forward)
{
    if (!set)
        return;
    // Backward, `ids` points at the highest address read: count 3 takes ids[0], ids[-1], ids[-2].
    for (uint32_t i = 0; i < count; ++i)
        set->Append(forward ? ids[i] : *(ids - i));
}

} // namespace qmx
