// Binary searches over sorted arrays of unsigned 32-bit values (record-id lists of
// index pages). Comparisons are unsigned; an empty array gives 0.
#pragma once

#include <cstdint>

namespace qmx
{

// For an ascending array: the 0-based index of the first element not less than
// `value`, or `count` when every element is less.
uint32_t BinSearch(uint32_t value, const uint32_t* array, uint32_t count);

// For a descending array: the 0-based index of the first element not greater than
// `value`, or `count` when every element is greater.
uint32_t BinSearchDesc(uint32_t value, const uint32_t* array, uint32_t count);

} // namespace qmx
