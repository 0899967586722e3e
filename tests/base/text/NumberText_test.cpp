/*
 * Checks the objects that format an integer into storage of their own and then serve as a text
 * pointer; one helper sends the same value through the 8-bit and the UTF-16 form, so both are held
 * to the same digits.
 */
#include "base/text/NumberText.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

template <class T>
void ExpectText(T value, const char* expected)
{
    SCOPED_TRACE(expected);
    const ToCharPtr text(value);
    EXPECT_STREQ(text, expected);
    const ToUCharPtr units(value);
    const std::u16string wide(expected, expected + std::strlen(expected));
    EXPECT_EQ(std::u16string(static_cast<const UChar*>(units)), wide);
}

TEST(NumberTextTest, HoldsTheDecimalTextOfEveryWidth)
{
    ExpectText(INT64_MIN, "-9223372036854775808");
    // long long and the type behind int64_t can be distinct types of one width, so both spellings
    // have to find a constructor.
    ExpectText(static_cast<long long>(INT64_MIN), "-9223372036854775808");
    ExpectText(UINT64_MAX, "18446744073709551615");
    ExpectText(static_cast<unsigned long long>(UINT64_MAX), "18446744073709551615");
    ExpectText(INT32_MIN, "-2147483648");
    ExpectText(UINT32_MAX, "4294967295");
    ExpectText(int32_t(-3), "-3");
    ExpectText(uint16_t(65535), "65535");
    ExpectText(0, "0");
}

TEST(NumberTextTest, LongestNumberFitsWithItsTerminator)
{
    static_assert(sizeof(ToCharPtr) == 21, "20 characters and a zero");
    static_assert(sizeof(ToUCharPtr) == 21 * sizeof(UChar), "20 units and a zero");
    const ToCharPtr text(INT64_MIN);
    EXPECT_EQ(std::strlen(text), 20u);
}

} // namespace
} // namespace qmx
