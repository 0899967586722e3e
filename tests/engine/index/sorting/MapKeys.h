// The keys of a sort map as the sorting tests compare them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/index/sorting/I_SM.h"

namespace qmx
{
namespace test
{

// The key of every record of the map, record 1 first; none for a null map.
inline std::vector<uint32_t> KeysOf(const smart_ptr<I_SM>& map)
{
    std::vector<uint32_t> keys;
    if (!map)
        return keys;
    for (uint32_t id = 1; id <= map->get_ItemCount(); ++id)
        keys.push_back(map->Get(id));
    return keys;
}

} // namespace test
} // namespace qmx
