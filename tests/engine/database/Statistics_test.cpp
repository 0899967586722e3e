/*
 * Checks a block of 64-bit counters addressed by index, then the kernel's shared block together
 * with the dictionary that names each of its counters.
 */
#include "engine/database/Statistics.h"

#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(Statistics, CountersStartAtZeroAndCarryIntoTheHighHalf)
{
    Statistics block(3);
    EXPECT_EQ(3, block.get_Count());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, block.Get(i));
    // One step past the largest 32-bit value must give 4294967296; a counter that wrapped at 32
    // bits would read 0.
    block.Set(1, 0xFFFFFFFF);
    block.Increment(1);
    EXPECT_EQ(int64_t(1) << 32, block.Get(1));
    EXPECT_EQ(uint64_t(1) << 32, *block.get_Statistics(1));
    EXPECT_EQ(0, block.Get(0));
    EXPECT_EQ(0, Statistics(0).get_Count());
}

TEST(Statistics, TheKernelBlockNamesItsTenCounters)
{
    const char* const names[] = {"CACHE DIRTY PAGES", "CACHE FLUSH",      "CACHE FOUND PAGES",  "CACHE LOCKED PAGES",
                                 "CACHE NEW PAGES",   "CACHE READ PAGES", "CACHE REQUEST READ", "CACHE REQUEST WRITE",
                                 "CACHE WRITE PAGES", "WARNINGS"};
    ASSERT_EQ(10u, Kernel_Statistics::sElementCount);
    EXPECT_EQ(10, gKernelStatistics.get_Count());
    for (uint32_t i = 0; i < 10; ++i)
    {
        EXPECT_STREQ(names[i], Kernel_Statistics::sStatistics_Dict[i].name);
        EXPECT_EQ(0, Kernel_Statistics::sStatistics_Dict[i].level);
    }
    // The constants index the dictionary: 4 is "CACHE NEW PAGES" and 9 is "WARNINGS", so names and
    // constants must be reordered together.
    EXPECT_EQ(4u, Kernel_Statistics::kCacheNewPages);
    EXPECT_EQ(9u, Kernel_Statistics::kWarnings);
}

} // namespace
} // namespace qmx
