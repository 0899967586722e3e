#include "base/io/SmallCopy.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every count a column value takes and those around the bounds of the ways the copy
// is made: exactly the count's bytes arrive, and none around them is touched.
TEST(SmallCopy, CopiesExactlyTheCountAtEveryWidth)
{
    std::string source(64, '\0');
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>('A' + i % 50);
    for (uint32_t count = 0; count <= 40; ++count)
    {
        std::string target(48, '.');
        qmx::CopySmall(&target[4], source.data() + 3, count);
        const std::string expected = std::string(4, '.') + source.substr(3, count) + std::string(44 - count, '.');
        EXPECT_EQ(expected, target) << "count " << count;
    }
}

} // namespace
