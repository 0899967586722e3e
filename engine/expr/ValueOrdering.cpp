/*
 * Orders arrays of value pointers through I_Value::Compare with kCompareCollate and finds values
 * in arrays ordered that way. The sort builds a max-heap, then keeps moving the root behind the
 * shrinking heap. The search uses the same comparison, so a range sorted by another rule can hide
 * an element that is present.
 */
#include "engine/expr/ValueOrdering.h"

#include <cstddef>
#include <utility>

#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

bool Less(const I_Value* a, const I_Value* b)
{
    return a->Compare(*b, kCompareCollate) < 0;
}

// Moves heap[k] down the max-heap of `count` elements until neither child is greater.
void SiftDown(I_Value** heap, size_t k, size_t count)
{
    for (;;)
    {
        size_t child = 2 * k + 1;
        if (child >= count)
            return;
        if (child + 1 < count && Less(heap[child], heap[child + 1]))
            ++child;
        if (!Less(heap[k], heap[child]))
            return;
        std::swap(heap[k], heap[child]);
        k = child;
    }
}

} // namespace

void QuickSort(I_Value** first, I_Value** last)
{
    if (!first || !last || last <= first)
        return;
    const size_t count = static_cast<size_t>(last - first) + 1;
    // Starts at the last parent, since leaves are heaps already: with 5 elements k takes 1, then
    // 0.
    for (size_t k = count / 2; k-- > 0;)
        SiftDown(first, k, count);
    for (size_t heapSize = count; heapSize > 1; --heapSize)
    {
        std::swap(first[0], first[heapSize - 1]);
        SiftDown(first, 0, heapSize - 1);
    }
}

uint32_t BinarySearch(I_Value* const* first, I_Value* const* last, const I_Value& value)
{
    if (!first || !last || last < first)
        return 0;
    size_t lo = 0;
    // The index of the last element, not one past it, so lo never passes it and first[lo] stays in
    // range.
    size_t hi = static_cast<size_t>(last - first);
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        const int32_t c = value.Compare(*first[mid], kCompareCollate);
        if (c == 0)
            return static_cast<uint32_t>(mid + 1);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The loop can end on an element it has not compared; with a single element it never runs.
    return value.Compare(*first[lo], kCompareCollate) == 0 ? static_cast<uint32_t>(lo + 1) : 0;
}

} // namespace qmx
