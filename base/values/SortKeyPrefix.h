// qmx::SortKeyPrefix: the first 16 bytes of a collation sort key, zero-padded, as
// two big-endian numbers; compared as numbers they compare as the bytes do. Made by
// Value_string from I_Collator::getPrimaryRanks where the text's characters have
// ranks, else from I_Collator::getSortKeyPrefix; the two kinds order nothing between
// each other.
#pragma once

#include <cstdint>

namespace qmx
{

struct SortKeyPrefix
{
    static constexpr uint8_t kSortKey = 0;     // bytes of getSortKeyPrefix
    static constexpr uint8_t kPrimaryRanks = 1; // bytes of getPrimaryRanks

    uint64_t high = 0;
    uint64_t low = 0;
    uint8_t kind = kSortKey;

    bool operator==(const SortKeyPrefix& other) const
    {
        return high == other.high && low == other.low && kind == other.kind;
    }
    bool operator!=(const SortKeyPrefix& other) const { return !(*this == other); }
    // The order of the texts, meaningful only where Orders holds.
    bool operator<(const SortKeyPrefix& other) const
    {
        return high < other.high || (high == other.high && low < other.low);
    }
    // True when the two prefixes decide the order of their texts: of one kind and
    // different.
    bool Orders(const SortKeyPrefix& other) const { return kind == other.kind && !(*this == other); }
};

} // namespace qmx
