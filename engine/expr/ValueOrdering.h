// Sorting and searching arrays of value pointers by the values' own Compare (text
// under the value's collator). Both take the first and the last element of the
// range, the last included.
#pragma once

#include <cstdint>

namespace qmx
{

class I_Value;

// Puts the pointers into ascending order of their values. A heap sort in place: no
// recursion and no quadratic case, so a range of any size and order is safe; equal
// values end in no particular order. A null or empty range is left alone.
void QuickSort(I_Value** first, I_Value** last);

// The 1-based position of an element equal to `value` in a range sorted ascending,
// 0 when none is (and for a null or empty range).
uint32_t BinarySearch(I_Value* const* first, I_Value* const* last, const I_Value& value);

} // namespace qmx
