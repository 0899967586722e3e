/*
 * Checks that a fresh counter's first value is 1 and that one started at 0xFFFFFFFF goes on to
 * 0x100000000.
 */
#include "engine/database/Clocks.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(Clocks, CountsUpAndCarriesIntoTheHighHalf)
{
    Clocks fresh;
    EXPECT_EQ(1u, fresh.get_Next());
    EXPECT_EQ(2u, fresh.get_Next());
    Clocks full(0xFFFFFFFFu);
    EXPECT_EQ(uint64_t(0x100000000), full.get_Next());
    EXPECT_EQ(uint64_t(0x100000001), full.get_Next());
}

} // namespace
} // namespace qmx
