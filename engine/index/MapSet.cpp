/*
 * Turns sort keys back into field values and allocates the zeroed pair array.
 */
#include "engine/index/MapSet.h"

#include "base/values/I_Value.h"

namespace qmx
{

bool IsUnsignedKeyType(uint32_t type)
{
    switch (type)
    {
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 17:
        return true;
    default:
        return false;
    }
}

void PutKeyIntoValue(uint32_t key, I_Value& value)
{
    // For the biased types the subtraction wraps modulo 2^32: key 0x80000005 gives 5, and key
    // 0x7FFFFFFF gives 0xFFFFFFFF, which is stored as -1.
    if (IsUnsignedKeyType(value.get_Type()))
        value.put_ULong(key);
    else
        value.put_Long(static_cast<int32_t>(key - kSignedKeyBias));
}

MapSet::MapSet(uint32_t count) : mItems(count != 0 ? new Item[count]() : nullptr), mCount(count) {}

MapSet::~MapSet() = default;

const INTERFACE_ITEM* MapSet::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
