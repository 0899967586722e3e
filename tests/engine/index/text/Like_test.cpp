/*
 * Checks the LIKE matcher, in which '%' stands for a run of units, '_' for exactly one, and an
 * optional escape makes the next unit literal. The result has three values: 1 is a match, 0 a
 * mismatch that more text could not mend, and -1 means the text ran out while the pattern still
 * wanted something. Like compares exact units, Like_Collator asks a collator, and DoLike picks
 * between the two behaviours by whether its collator is null.
 */
#include "engine/index/text/Like.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/database/Locale_ICU.h"

namespace qmx
{
namespace
{

struct LikeCase
{
    std::u16string text, pattern;
    int32_t result;
};

int32_t RunLike(const LikeCase& c, UChar escape)
{
    return Like(c.text.data(), int32_t(c.text.size()), c.pattern.data(), int32_t(c.pattern.size()), escape);
}

TEST(LikeTest, PatternTable)
{
    // "abcbc" under "a%bc" needs a retry: the first "bc" leaves text over, so '%' grows until the
    // second one ends the text. "abcd" under "a%c" finds no later 'c' and gives -1, while "abc"
    // under "ab" has no '%' to grow and gives 0.
    const LikeCase cases[] = {
        {u"abc", u"a%", 1},
        {u"abc", u"%c", 1},
        {u"abc", u"%", 1},
        {u"abc", u"a_c", 1},
        {u"abc", u"%%", 1},
        {u"abc", u"ab", 0},
        {u"abc", u"abcd", -1},
        {u"", u"%", 1},
        {u"", u"_", -1},
        {u"abcbc", u"a%bc", 1},
        {u"abc", u"abc%", 1},
        {u"abc", u"%b%", 1},
        {u"abc", u"%x%", -1},
        {u"abc", u"_", 0},
        {u"abc", u"___", 1},
        {u"aXbXc", u"a%b%c", 1},
        {u"abcd", u"a%c", -1},
        {u"Abc", u"a%", 0},
        {u"", u"", 1},
        {u"abc", u"", 0},
        {u"mississippi", u"%iss%pi", 1},
        {u"mississippi", u"%iss%px", -1},
    };
    for (const LikeCase& c : cases)
        EXPECT_EQ(c.result, RunLike(c, 0))
            << std::string(c.text.begin(), c.text.end()) << " LIKE " << std::string(c.pattern.begin(), c.pattern.end());
}

TEST(LikeTest, EscapeMakesTheNextUnitLiteral)
{
    // An escaped escape is a literal backslash, and a pattern may end in a lone escape, which does
    // not match the 'b' here.
    const LikeCase cases[] = {
        {u"a%", u"a\\%", 1},   {u"ab", u"a\\%", 0}, {u"a_c", u"a\\_c", 1}, {u"abc", u"a\\_c", 0},
        {u"a\\", u"a\\\\", 1}, {u"ab", u"a\\", 0},  {u"x%y", u"%\\%%", 1},
    };
    for (const LikeCase& c : cases)
        EXPECT_EQ(c.result, RunLike(c, u'\\')) << std::string(c.pattern.begin(), c.pattern.end());
}

TEST(LikeTest, LengthsOfMinusOneAndLongInputs)
{
    EXPECT_EQ(1, Like(u"abc", -1, u"a%", -1, 0));
    // A null text counts as the empty one, which "%" matches.
    EXPECT_EQ(1, Like(nullptr, -1, u"%", -1, 0));
    // Many runs of "%" on a long text: a loop with one remembered position, no deep
    // recursion and no exponential retrying.
    std::u16string pattern;
    // Each "%a" can settle for the next 'a', which uses 20000 of the 40000 units; the rest is
    // scanned once for the missing 'b'.
    for (int i = 0; i < 20000; ++i)
        pattern += u"%a";
    pattern += u"%b";
    const std::u16string text(40000, u'a');
    EXPECT_EQ(-1, Like(text.data(), int32_t(text.size()), pattern.data(), int32_t(pattern.size()), 0));
    EXPECT_EQ(1, Like((text + u"b").data(), -1, pattern.data(), int32_t(pattern.size()), 0));
}

TEST(LikeTest, CollatorDecidesWhichUnitsMatch)
{
    std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
    int32_t status = 0;
    collator->setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    const I_Collator* caseless = collator.get();

    EXPECT_EQ(1, Like_Collator(u"ABC", -1, u"a%c", -1, 0, caseless));
    EXPECT_EQ(1, Like_Collator(u"ABC", -1, u"%b%", -1, 0, caseless));
    // '_' takes the 'B', then 'D' meets 'c' and differs even with case ignored.
    EXPECT_EQ(0, Like_Collator(u"ABD", -1, u"a_c", -1, 0, caseless));
    EXPECT_EQ(1, Like_Collator(u"A%", -1, u"a\\%", -1, u'\\', caseless));
    EXPECT_EQ(1, Like_Collator(u"a%", -1, u"a\\%", -1, u'\\', caseless));
    EXPECT_EQ(1, Like_Collator(u"xQ", -1, u"x\\q", -1, u'\\', caseless)) << "escaped units match by lower case";

    EXPECT_EQ(1, DoLike(u"ABC", -1, u"a%c", -1, 0, caseless));
    EXPECT_EQ(0, DoLike(u"ABC", -1, u"a%c", -1, 0, nullptr)) << "exact units without a collator";
}

} // namespace
} // namespace qmx
