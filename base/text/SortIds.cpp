/*
 * Turns the inclusive range into the half-open one std::sort expects.
 */
#include "base/text/SortIds.h"

#include <algorithm>

namespace qmx
{

void qsort_long(uint32_t* first, uint32_t* last)
{
    if (!first || !last || last <= first)
        return;
    std::sort(first, last + 1);
}

} // namespace qmx
