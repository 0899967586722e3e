/*
 * Checks the block copy and fill for UTF-16 units, whose counts are units, not bytes.
 */
#include "base/text/UnitBlocks.h"

#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(UnitBlocks, CopyAndFillTouchExactlyCountUnits)
{
    UChar target[6] = {u'#', u'#', u'#', u'#', u'#', 0};
    EXPECT_EQ(zu_memcpy(target, u"abcdef", 3), target);
    EXPECT_EQ(std::u16string(target), u"abc##");

    EXPECT_EQ(zu_memset(target + 1, u'\u00e9', 2), target + 1);
    EXPECT_EQ(std::u16string(target), u"a\u00e9\u00e9##");

    // Zero and negative counts write nothing; -1 must not turn into a huge unsigned size.
    zu_memcpy(target, u"zz", 0);
    zu_memset(target, u'z', -1);
    EXPECT_EQ(std::u16string(target), u"a\u00e9\u00e9##");
}

} // namespace
} // namespace qmx
