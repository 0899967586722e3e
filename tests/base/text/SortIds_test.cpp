/*
 * Checks an in-place sort of 32-bit ids against fixed tables and against std::sort. The sort takes
 * pointers to the first and the last element, not to one past the end, so the helper has to
 * subtract one and skip empty input.
 */
#include "base/text/SortIds.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using Ids = std::vector<uint32_t>;

Ids Sorted(Ids ids)
{
    if (!ids.empty())
        qsort_long(ids.data(), ids.data() + ids.size() - 1);
    return ids;
}

TEST(SortIds, SortsAscendingInUnsignedOrder)
{
    const struct
    {
        Ids input;
        Ids expected;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{42}, {42}},
        {{0xFFFFFFFF, 1}, {1, 0xFFFFFFFF}},
        {{2, 1}, {1, 2}},
        {{5, 5, 1, 5, 0}, {0, 1, 5, 5, 5}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {{6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6}},
        {{0x80000000, 0x7FFFFFFF, 0}, {0, 0x7FFFFFFF, 0x80000000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sorted(c.input), c.expected);
}

TEST(SortIds, AgreesWithStdSortOnManyRandomIds)
{
    std::mt19937 random(12345);
    for (size_t size : {10000u, 257u, 3u})
    {
        Ids ids(size);
        // Values below twice the size make duplicates likely, and the fixed seed repeats the same
        // ids in each run.
        for (uint32_t& id : ids)
            id = static_cast<uint32_t>(random()) % (size * 2);
        Ids expected = ids;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Sorted(ids), expected) << size;
    }
}

TEST(SortIds, LeavesValuesOutsideTheRangeAlone)
{
    Ids ids = {9, 3, 2, 1, 0};
    // Indexes 1 to 3 are sorted; the 9 and the 0 would both move if the range were overrun.
    qsort_long(ids.data() + 1, ids.data() + 3);
    EXPECT_EQ(ids, (Ids{9, 1, 2, 3, 0}));
    // last before first: nothing happens.
    qsort_long(ids.data() + 3, ids.data() + 1);
    EXPECT_EQ(ids, (Ids{9, 1, 2, 3, 0}));
}

} // namespace
} // namespace qmx
