/*
 * Checks that escaping puts a backslash before apostrophes and backslashes, in the 8-bit and the
 * 16-bit form. Each result is a separate string that the caller hands to the matching free
 * function.
 */
#include "base/text/Escape.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(Escape, BackslashGoesBeforeEveryApostropheAndBackslash)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"it's a\\b", "it\\'s a\\\\b"}, {"''", "\\'\\'"}, {"\\\\", "\\\\\\\\"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& c : cases)
    {
        // The flag must make no difference to these texts, so both values share one expectation.
        for (bool flag : {false, true})
        {
            char* escaped = EscapeStringA(c.text, flag);
            EXPECT_STREQ(escaped, c.expected) << c.text;
            FreeStringA(escaped);
        }
    }
}

TEST(Escape, UnicodeFormEscapesTheSameUnits)
{
    // The accented letter lies outside ASCII and must pass through unchanged.
    UChar* escaped = EscapeStringU(u"\u00e9'\\x", true);
    EXPECT_EQ(std::u16string(escaped), u"\u00e9\\'\\\\x");
    FreeStringU(escaped);
}

TEST(Escape, NullGivesNullAndFreeIgnoresNull)
{
    EXPECT_EQ(EscapeStringA(nullptr, false), nullptr);
    EXPECT_EQ(EscapeStringU(nullptr, false), nullptr);
    FreeStringA(nullptr);
    FreeStringU(nullptr);
}

} // namespace
} // namespace qmx
