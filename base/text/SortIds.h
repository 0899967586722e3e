// In-place sort of record ids.
#pragma once

#include <cstdint>

namespace qmx
{

// Sorts the values from `first` to `last`, both included, in ascending unsigned
// order: an introspective sort, so it allocates nothing and needs no more than
// n log n steps; it is not stable. Nothing happens when `last` is not after `first`.
void qsort_long(uint32_t* first, uint32_t* last);

} // namespace qmx
