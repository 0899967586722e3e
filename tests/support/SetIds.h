// The members of a record-id set as a plain list, for comparing answers in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"

namespace qmx
{
namespace test
{

// The ids of a set in its order; empty for a null set.
inline std::vector<uint32_t> IdsOf(const smart_ptr<Set>& set)
{
    std::vector<uint32_t> ids;
    if (!set)
        return ids;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
        ids.push_back(id);
    return ids;
}

} // namespace test
} // namespace qmx
