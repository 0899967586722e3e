// qmx::SortKeyPrefix: the first 16 bytes of a collation sort key, zero-padded, as
// two big-endian numbers; compared as numbers they compare as the bytes do. Made by
// Value_string from I_Collator::getSortKeyPrefix.
#pragma once

#include <cstdint>

namespace qmx
{

struct SortKeyPrefix
{
    uint64_t high = 0;
    uint64_t low = 0;

    bool operator==(const SortKeyPrefix& other) const { return high == other.high && low == other.low; }
    bool operator!=(const SortKeyPrefix& other) const { return !(*this == other); }
    bool operator<(const SortKeyPrefix& other) const
    {
        return high < other.high || (high == other.high && low < other.low);
    }
};

} // namespace qmx
