/*
 * Checks the exchange text, a form of numbers, dates and times that does not depend on a value's
 * display format or on the process locale and that reads back to the same value. Most tests write
 * a value with ExchangeText, compare the text, and feed it through PutExchangeText into a fresh
 * value. HasExchangeForm judges only the shape of a text, so a text can pass it and still be
 * refused for its range when it is read. Texts of another shape are read in the value's own
 * format.
 */
#include "base/values/ExchangeText.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/Value_approximate.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"
#include "tests/base/values/ValueTextKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Narrow;

template <class T> uint64_t Bits(T number)
{
    // The zero start matters for a float, which fills only four of the eight bytes. Comparing bits
    // also tells -0 from 0, which == would not.
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof number);
    return bits;
}

// The value read back from `text` through the value's own reader.
template <class Value, class T> T ReadBack(const String& text)
{
    Value value;
    PutExchangeText(value, text.begin(), text.end());
    // A float is fetched as a float, so the bits compared are the ones the reader stored and no
    // widening comes between.
    if constexpr (std::is_same_v<T, float>)
        return value.get_Float();
    else
        return value.get_Double();
}

class ExchangeTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(ExchangeTextTest, NumbersReadBackToTheSameBits)
{
    // Each text is the shortest that leads back to the same double: 0.1 + 0.2 needs 17 digits,
    // while the smallest denormal needs only one. 2^64 is written out in full, without an
    // exponent.
    const struct
    {
        double number;
        const char* text;
    } doubles[] = {
        {144241.87, "144241.87"},
        {1234567.891, "1234567.891"},
        {0.1 + 0.2, "0.30000000000000004"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {-0.0, "-0"},
        {18446744073709551616.0, "18446744073709551616"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& row : doubles)
    {
        Value_double value;
        value.put_Double(row.number);
        const String text = ExchangeText(value);
        EXPECT_EQ(row.text, Narrow(text));
        EXPECT_EQ(Bits(row.number), Bits(ReadBack<Value_double, double>(text))) << row.text;
    }
    const float floats[] = {144241.87f,
                            0.1f + 0.2f,
                            FLT_MIN,
                            std::numeric_limits<float>::denorm_min(),
                            FLT_MAX,
                            -0.0f,
                            16777217.0f,
                            std::numeric_limits<float>::infinity()};
    for (const float number : floats)
    {
        Value_float value;
        value.put_Float(number);
        const String text = ExchangeText(value);
        EXPECT_EQ(Bits(number), Bits(ReadBack<Value_float, float>(text))) << Narrow(text);
        // A float needs at most nine significant digits. Text made from the widened double would
        // be longer: 0.1f + 0.2f would become 0.30000001192092896, which has 19 characters.
        EXPECT_LE(text.length(), 15) << Narrow(text);
    }
    Value_double nan;
    nan.put_Double(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ("nan", Narrow(ExchangeText(nan)));
    // NaN is unequal to itself, and the text "nan" carries no sign or payload, so only its being a
    // NaN is checked.
    EXPECT_TRUE(std::isnan(ReadBack<Value_double, double>(ExchangeText(nan))));
}

// A float read through a double would round twice: this text lies just above the
// midpoint of 1 and the next float, and the double nearest it is that midpoint,
// which the second rounding takes down to 1.
TEST_F(ExchangeTextTest, FloatTextIsReadStraightToTheNearestFloat)
{
    // The midpoint is 1 + 2^-24 = 1.000000059604644775..., and the text lies about 2.5e-17 above
    // it. That is less than half a double's step near 1, so a double cannot hold the difference.
    const String text("1.0000000596046448");
    EXPECT_EQ(Bits(std::nextafter(1.0f, 2.0f)), Bits(ReadBack<Value_float, float>(text)));
}

TEST_F(ExchangeTextTest, NumbersReadTheSameInAnyProcessLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The second name is tried only if the first is not installed. A failed setlocale leaves the
    // locale unchanged, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    // Both reads happen while the decimal comma is in force, and the old locale is back before
    // anything is compared. A reader built on strtod would stop at the point and return 144241.
    const double read = ReadBack<Value_double, double>(String("144241.87"));
    const float readFloat = ReadBack<Value_float, float>(String("0.5"));
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(144241.87, read);
    EXPECT_EQ(0.5f, readFloat);
}

TEST_F(ExchangeTextTest, DatesAndTimesAreWrittenAndReadInOneFormWhateverTheirFormat)
{
    DTFormat dayFirst;
    dayFirst.DateFormat = kDMY;
    dayFirst.DateSep = u'.';
    dayFirst.TimeSep = u'.';
    DTFormat monthFirst;
    monthFirst.DateFormat = kMDY;

    const Value_date date(-1, 6, 15, &dayFirst);
    // The sign comes in addition to the four year digits, so year -1 becomes -0001.
    EXPECT_EQ("-0001-06-15", Narrow(ExchangeText(date)));
    const Value_datetime stamp(9999, 12, 31, 23, 59, 59, 999, &dayFirst);
    EXPECT_EQ("9999-12-31 23:59:59:999", Narrow(ExchangeText(stamp)));
    const Value_time time(7, 30, 5, 250, &dayFirst);
    EXPECT_EQ("07:30:05:250", Narrow(ExchangeText(time)));
    // The display text keeps its own format.
    EXPECT_EQ("15.06.-0001", Narrow(date.get_String(-1)));

    Value_date readDate(&monthFirst);
    const String dateText = ExchangeText(date);
    PutExchangeText(readDate, dateText.begin(), dateText.end());
    EXPECT_EQ(date.get_Long(), readDate.get_Long());
    Value_datetime readStamp(&monthFirst);
    const String stampText = ExchangeText(stamp);
    PutExchangeText(readStamp, stampText.begin(), stampText.end());
    EXPECT_EQ(stamp.get_LLong(), readStamp.get_LLong());
    // This target's own separator is a dot, yet the text with colons must be read, so the exchange
    // form has to be recognised without regard to the format.
    Value_time readTime(&dayFirst);
    const String timeText = ExchangeText(time);
    PutExchangeText(readTime, timeText.begin(), timeText.end());
    EXPECT_EQ(time.get_ULong(), readTime.get_ULong());

    // A text in the value's own format is read in it.
    const String own("06/15/2005");
    PutExchangeText(readDate, own.begin(), own.end());
    EXPECT_EQ(EncodeDate(2005, 6, 15), readDate.get_Long());
}

TEST_F(ExchangeTextTest, OnlyTheExactFormCounts)
{
    // A year takes four to seven digits after an optional minus sign, so 12345 passes while 05 and
    // 12345678 do not. Time parts need two digits each plus milliseconds, nothing may follow the
    // text, and a string type has no exchange form.
    const struct
    {
        uint32_t type;
        const char* text;
        bool exchange;
    } rows[] = {
        {kTypeDate, "2005-12-31", true},   {kTypeDate, "-0001-01-01", true}, {kTypeDate, "05-12-31", false},
        {kTypeDate, "12345-12-31", true},  {kTypeDate, "12345678-12-31", false},
        {kTypeDate, "2005-12-31 ", false}, {kTypeDate, "2005/12/31", false}, {kTypeTime, "07:30:05:250", true},
        {kTypeTime, "07:30:05", false},    {kTypeTime, "7:30:05:250", false},
        {kTypeDateTime, "2005-12-31 07:30:05:250", true},
        {kTypeDateTime, "2005-12-31", false},
        {kTypeString, "2005-12-31", false},
    };
    for (const auto& row : rows)
    {
        const String text(row.text);
        EXPECT_EQ(row.exchange, HasExchangeForm(row.type, text.begin(), text.end())) << row.text;
    }
}

// The display text cuts a year to its last four digits; the exchange text keeps
// every year a date holds, and refuses a year beyond them.
TEST_F(ExchangeTextTest, YearsBeyondFourDigitsAreWrittenWholeAndReadBack)
{
    DTFormat monthFirst;
    monthFirst.DateFormat = kMDY;
    // 4194303 and -4194304 are the last years that fit the encoding's 23-bit signed year field.
    // Year 0 is included because it is written with four zeros.
    const struct
    {
        int32_t year;
        const char* date;
    } years[] = {{9999, "9999-06-15"},         {10000, "10000-06-15"},    {12345, "12345-06-15"},
                 {4194303, "4194303-06-15"},   {-9999, "-9999-06-15"},    {-10000, "-10000-06-15"},
                 {-4194304, "-4194304-06-15"}, {0, "0000-06-15"}};
    for (const auto& row : years)
    {
        SCOPED_TRACE(row.year);
        const Value_date date(row.year, 6, 15, &monthFirst);
        const String dateText = ExchangeText(date);
        EXPECT_EQ(row.date, Narrow(dateText));
        Value_date readDate(&monthFirst);
        PutExchangeText(readDate, dateText.begin(), dateText.end());
        EXPECT_EQ(date.get_Long(), readDate.get_Long());
        EXPECT_FALSE(readDate.get_IsNull());

        const Value_datetime stamp(row.year, 6, 15, 1, 2, 3, 4, &monthFirst);
        const String stampText = ExchangeText(stamp);
        EXPECT_EQ(std::string(row.date) + " 01:02:03:004", Narrow(stampText));
        Value_datetime readStamp(&monthFirst);
        PutExchangeText(readStamp, stampText.begin(), stampText.end());
        EXPECT_EQ(stamp.get_LLong(), readStamp.get_LLong());
    }
    // These texts have the right shape but hold a year outside the field or a month 13. The error
    // code follows the type of the target, not the part that failed.
    const struct
    {
        uint32_t type;
        const char* text;
        uint32_t code;
    } refused[] = {{kTypeDate, "4194304-01-01", 0x62502},
                   {kTypeDate, "-4194305-01-01", 0x62502},
                   {kTypeDate, "12345-13-01", 0x62502},
                   {kTypeDateTime, "9999999-01-01 00:00:00:000", 0x62506}};
    for (const auto& row : refused)
    {
        SCOPED_TRACE(row.text);
        const String text(row.text);
        // Makes sure the refusal below comes from reading the exchange form and not from a text
        // that was taken for the value's own format.
        ASSERT_TRUE(HasExchangeForm(row.type, text.begin(), text.end()));
        Value_date date(&monthFirst);
        Value_datetime stamp(&monthFirst);
        I_Value& value = row.type == kTypeDate ? static_cast<I_Value&>(date) : static_cast<I_Value&>(stamp);
        try
        {
            PutExchangeText(value, text.begin(), text.end());
            ADD_FAILURE() << "read";
        }
        catch (const xValueError& error)
        {
            EXPECT_EQ(row.code, error.get_ErrorCode());
            // Parameter 1 of the error carries the whole refused text.
            EXPECT_EQ(row.text, Narrow(error.get_Param(1)));
        }
    }
}

} // namespace
} // namespace qmx
