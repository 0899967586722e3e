/*
 * Runs a table of cases through BinSearch for ascending arrays and BinSearchDesc for descending
 * ones. The expected result is an index from 0 to the element count, where the count means the
 * value belongs after all elements.
 */
#include "engine/index/pages/BinSearch.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

struct SearchCase
{
    const char* what;
    bool descending;
    std::vector<uint32_t> array;
    uint32_t value;
    uint32_t expected;
};

// In {1, 3, 5, 7} the value 4 gives 2, the place of 5; among equals the first counts, so 5 in {1,
// 5, 5, 5, 9} gives 1.
TEST(BinSearch, GivesTheFirstPlaceTheValueCanTake)
{
    const SearchCase cases[] = {
        {"ascending, present", false, {1, 3, 5, 7}, 5, 2},
        {"ascending, above all", false, {1, 3, 5, 7}, 8, 4},
        {"ascending, between", false, {1, 3, 5, 7}, 4, 2},
        {"ascending, below all", false, {1, 3, 5, 7}, 0, 0},
        {"ascending, first of equals", false, {1, 5, 5, 5, 9}, 5, 1},
        {"ascending, unsigned order", false, {1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, 0x80000000, 2},
        {"ascending, empty", false, {}, 5, 0},
        {"descending, between", true, {7, 5, 3, 1}, 4, 2},
        {"descending, present", true, {7, 5, 3, 1}, 3, 2},
        {"descending, above all", true, {7, 5, 3, 1}, 9, 0},
        {"descending, below all", true, {7, 5, 3, 1}, 0, 4},
        {"descending, first of equals", true, {9, 5, 5, 5, 1}, 5, 1},
        {"descending, unsigned order", true, {0xFFFFFFFF, 0x80000000, 1}, 0x80000001, 1},
        {"descending, empty", true, {}, 5, 0},
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t count = static_cast<uint32_t>(c.array.size());
        // The empty cases pass a null array, so the searches must not read it when count is 0.
        const uint32_t* array = c.array.empty() ? nullptr : c.array.data();
        EXPECT_EQ(c.expected, c.descending ? BinSearchDesc(c.value, array, count) : BinSearch(c.value, array, count));
    }
}

} // namespace
} // namespace qmx
