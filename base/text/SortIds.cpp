#include "base/text/SortIds.h"

#include <cstddef>
#include <utility>

namespace qmx
{

namespace
{

// Restores the max-heap order below `p` in the heap values[0, size).
void SiftDown(uint32_t* values, size_t p, size_t size)
{
    for (;;)
    {
        size_t child = 2 * p + 1;
        if (child >= size)
            return;
        if (child + 1 < size && values[child + 1] > values[child])
            ++child;
        if (values[p] >= values[child])
            return;
        std::swap(values[p], values[child]);
        p = child;
    }
}

} // namespace

void qsort_long(uint32_t* first, uint32_t* last)
{
    if (!first || !last || last <= first)
        return;
    const size_t count = static_cast<size_t>(last - first) + 1;
    for (size_t p = count / 2; p-- > 0;)
        SiftDown(first, p, count);
    for (size_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end);
    }
}

} // namespace qmx
