/*
 * Both searches halve a half-open range and return the place where the value is or would be
 * inserted; they differ only in the direction of the comparison.
 */
#include "engine/index/pages/BinSearch.h"

namespace qmx
{

uint32_t BinSearch(uint32_t value, const uint32_t* array, uint32_t count)
{
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        // Written this way, the midpoint cannot overflow as low + high could.
        const uint32_t mid = low + (high - low) / 2;
        // For 7 in {3, 7, 9} the range shrinks from [0,3) to [0,1) to [1,1), giving 1.
        if (array[mid] < value)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

uint32_t BinSearchDesc(uint32_t value, const uint32_t* array, uint32_t count)
{
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        const uint32_t mid = low + (high - low) / 2;
        if (array[mid] > value)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace qmx
