/*
 * Pins how numbers are read from and written to 8-bit and UTF-16 text: where readers stop, which
 * limit an overflow clamps to, and where writers leave their terminator. The static assertions fix
 * the signatures at compile time, so the 32-bit limits below hold even where the platform's long
 * has 64 bits. Plain tests call the 8-bit functions directly. The UTF-16 tests run on a fixture
 * that installs the test services first, because narrowing goes through the installed converter.
 */
#include "base/text/NumberConversions.h"

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "base/text/TextRoutines.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The writers take the 32-bit alias of "long": a 64-bit value can never reach the
// 12-byte buffer that "%ld" is given.
static_assert(std::is_same_v<decltype(&za_ltoa), char* (*)(int32_t, char*)>);
static_assert(std::is_same_v<decltype(&za_ultoa), char* (*)(uint32_t, char*)>);
static_assert(std::is_same_v<decltype(&u_ltou), UChar* (*)(int32_t, UChar*)>);
static_assert(std::is_same_v<decltype(&u_ultous), UChar* (*)(uint32_t, UChar*)>);
static_assert(std::is_same_v<decltype(&za_atol), int32_t (*)(const char*)>);
static_assert(std::is_same_v<decltype(&za_atoul), uint32_t (*)(const char*)>);

constexpr int32_t kLongMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kLongMin = std::numeric_limits<int32_t>::min();
constexpr uint32_t kULongMax = std::numeric_limits<uint32_t>::max();

TEST(NumberConversions, LongReaderGivesThe32BitResults)
{
    // Overflow clamps to the nearest limit instead of wrapping, so 3000000000 gives 2147483647.
    // Base ten is fixed: "0x10" stops at the x and gives 0, and "010" is 10, not octal 8. Text
    // without leading digits and a null pointer both give 0.
    const struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"3000000000", kLongMax},
        {"-3000000000", kLongMin},
        {"99999999999999999999999", kLongMax},
        {"2147483647", kLongMax},
        {"-2147483648", kLongMin},
        {"  -42", -42},
        {"+7", 7},
        {"12abc", 12},
        {"0x10", 0},
        {"010", 10},
        {"", 0},
        {"abc", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(za_atol(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(NumberConversions, UnsignedLongReaderGivesThe32BitResults)
{
    // A minus sign negates modulo 2^32 once the magnitude fits: 4294967295 becomes 4294967296 -
    // 4294967295 = 1, and 1 becomes 4294967295. A magnitude of 4294967296 does not fit, so it
    // clamps to the maximum even with the sign. A blank or a second sign after the first sign
    // leaves no digits, hence 0.
    const struct
    {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"4294967296", kULongMax},
        {"-1", kULongMax},
        {"4294967295", kULongMax},
        {"-4294967295", 1},
        {"-4294967296", kULongMax},
        {"99999999999999999999999", kULongMax},
        {" \t17x", 17},
        {"+5", 5},
        {"- 5", 0},
        {"--5", 0},
        {"abc", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(za_atoul(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(NumberConversions, SixtyFourBitAndDoubleReaders)
{
    // Unlike za_atol, this reader takes the base from the prefix, so the same two texts give 16
    // and 8 here instead of 0 and 10.
    EXPECT_EQ(za_atoll("0x10"), 16);
    EXPECT_EQ(za_atoll("010"), 8);
    EXPECT_EQ(za_atoll("-0x10"), -16);
    EXPECT_EQ(za_atoll("  -9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(za_atoll("abc"), 0);
    EXPECT_EQ(za_atoll(nullptr), 0);

    EXPECT_EQ(za_atoull("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    // The unsigned 64-bit reader stays in base ten, so a leading zero does not mean octal as it
    // does for za_atoll.
    EXPECT_EQ(za_atoull("010"), 10u);
    EXPECT_EQ(za_atoull(nullptr), 0u);

    EXPECT_DOUBLE_EQ(za_atof(" 1.5e3x"), 1500.0);
    EXPECT_EQ(za_atof(nullptr), 0.0);
}

// Writes into a buffer filled with '#', checks the text, the returned end and
// that nothing beyond the documented size was touched.
template <class T> void ExpectWritten(char* (*writer)(T, char*), T value, const char* expected, int size)
{
    // The bytes from size up to 64 are a guard zone: an overrun lands inside the array and shows
    // as a changed '#'.
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    char* end = writer(value, buffer);
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(end, buffer + std::strlen(expected)) << expected;
    EXPECT_EQ(*end, 0);
    for (int i = size; i < static_cast<int>(sizeof buffer); ++i)
        ASSERT_EQ(buffer[i], '#') << expected << " wrote at " << i;
}

TEST(NumberConversions, WritersReturnTheTerminatorAndStayInTheirBuffers)
{
    ExpectWritten<int32_t>(za_ltoa, -42, "-42", kLongTextSize);
    ExpectWritten<int32_t>(za_ltoa, kLongMin, "-2147483648", kLongTextSize);
    ExpectWritten<int32_t>(za_ltoa, 0, "0", kLongTextSize);
    // T is spelled out because deduction would fail: the writer makes it uint32_t while the
    // literal 0 makes it int.
    ExpectWritten<uint32_t>(za_ultoa, 0, "0", kULongTextSize);
    ExpectWritten<uint32_t>(za_ultoa, 1000000, "1000000", kULongTextSize);
    ExpectWritten<uint32_t>(za_ultoa, kULongMax, "4294967295", kULongTextSize);
    ExpectWritten<int64_t>(za_lltoa, -100, "-100", kLLongTextSize);
    // The sign and 19 digits take 20 characters, as many as the 20 digits of the unsigned maximum,
    // so one size constant serves both writers.
    ExpectWritten<int64_t>(za_lltoa, std::numeric_limits<int64_t>::min(), "-9223372036854775808", kLLongTextSize);
    ExpectWritten<uint64_t>(za_ulltoa, std::numeric_limits<uint64_t>::max(), "18446744073709551615", kLLongTextSize);
    ExpectWritten<double>(za_ftoa, 0.5, "0.5", kDoubleTextSize);
    // min() is the smallest positive normal value, so its negative has a sign, six digits and a
    // three-digit exponent: 13 characters before the terminator.
    ExpectWritten<double>(za_ftoa, -std::numeric_limits<double>::min(), "-2.22507e-308", kDoubleTextSize);
}

class UnicodeNumbers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(UnicodeNumbers, ReadersLookOnlyAtTheFirstCharactersOfTheirType)
{
    // Ten units are read, the length of 4294967295: the 12 digits are cut to 1234567890 rather
    // than clamped, while 4294967296 fits the ten units and clamps.
    EXPECT_EQ(u_ustoul(u"123456789012"), 1234567890u);
    EXPECT_EQ(u_ustoul(u"4294967296"), kULongMax);
    EXPECT_EQ(u_utol(u"-2147483648"), kLongMin);
    EXPECT_EQ(u_utol(u"3000000000"), kLongMax);
    // Leading blanks count against the 11 characters.
    EXPECT_EQ(u_utol(u"     12345678"), 123456);
    EXPECT_EQ(u_utol(u"  -42"), -42);
    EXPECT_EQ(u_utoll(u"0x10"), 16);
    EXPECT_EQ(u_utoll(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(u_ustoull(u"184467440737095516159"), std::numeric_limits<uint64_t>::max());
    EXPECT_DOUBLE_EQ(u_utof(u"2.5"), 2.5);
    EXPECT_EQ(u_utol(u"abc"), 0);
}

// u_utol reads plain digits without narrowing them: its answer is still that of the
// narrowed text, also where the installed converter narrows a unit beyond ASCII to
// a digit (the test converter keeps the low byte: U+0133 reads as '3').
TEST_F(UnicodeNumbers, LongReaderAnswersAsTheNarrowedText)
{
    const char16_t* const texts[] = {u"42",          u"-7",           u"+5",          u"0",
                                     u"00000000042", u"2147483647",   u"-2147483648", u"2147483648",
                                     u"-2147483649", u"99999999999",  u"123456789012", u"-9999999999",
                                     u"12abc",       u"7#",           u"4\v5",        u"-",
                                     u"+-3",         u"  12",         u"\v12",        u"12\u0133",
                                     u"-\u0135",     u"\u0131",       u"1234567890\u0133"};
    for (const char16_t* text : texts)
    {
        char narrow[kLongParsedUnits + 1];
        int32_t count = 0;
        while (count < kLongParsedUnits && text[count] != 0)
            ++count;
        pzu_u2a(text, narrow, count, true);
        EXPECT_EQ(u_utol(text), za_atol(narrow)) << narrow;
    }
    // Fixed answers back up the comparison above, which would also pass if both paths were wrong
    // in the same way.
    EXPECT_EQ(u_utol(u"12\u0133"), 123) << "the low byte narrows to a digit";
    EXPECT_EQ(u_utol(u"-2147483649"), kLongMin);
    EXPECT_EQ(u_utol(u"99999999999"), kLongMax);
}

TEST_F(UnicodeNumbers, NullTextReadsAsZero)
{
    EXPECT_EQ(u_utol(nullptr), 0);
    EXPECT_EQ(u_ustoul(nullptr), 0u);
    EXPECT_EQ(u_utof(nullptr), 0.0);
    EXPECT_EQ(u_utoll(nullptr), 0);
    EXPECT_EQ(u_ustoull(nullptr), 0u);
}

TEST_F(UnicodeNumbers, WritersWidenAndReturnTheTerminator)
{
    UChar buffer[32];
    UChar* end = u_ltou(-42, buffer);
    EXPECT_EQ(std::u16string(buffer), u"-42");
    EXPECT_EQ(end, buffer + 3);
    EXPECT_EQ(*end, 0);

    // The buffer is reused, so a result has to end at its own terminator: "0.25" leaves digits of
    // the 20-digit number behind it.
    EXPECT_EQ(u_ultous(kULongMax, buffer), buffer + 10);
    EXPECT_EQ(std::u16string(buffer), u"4294967295");
    EXPECT_EQ(u_lltou(std::numeric_limits<int64_t>::min(), buffer), buffer + 20);
    EXPECT_EQ(std::u16string(buffer), u"-9223372036854775808");
    EXPECT_EQ(u_ulltous(std::numeric_limits<uint64_t>::max(), buffer), buffer + 20);
    EXPECT_EQ(std::u16string(buffer), u"18446744073709551615");
    EXPECT_EQ(u_ftos(0.25, buffer), buffer + 4);
    EXPECT_EQ(std::u16string(buffer), u"0.25");
}

} // namespace
} // namespace qmx
