/*
 * Pins down the integer layouts of dates, times and date-times, the rule that expands two-digit
 * years, and the form texts used in messages. The packing tests encode parts, read them back and
 * compare whole encodings, since the rest of the code may order dates by comparing plain integers.
 * Expected values are written out as numbers or shifts, so a change of field widths or order fails
 * here.
 */
#include "base/values/DateTimeEncoding.h"

#include <cstring>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(DateTimeEncoding_Test, CenturyRule)
{
    // Years 0 to 99 are expanded: up to the bound they go to Century2, above it to Century1, so
    // with bound 20 the year 20 gives 2020 and 21 gives 1921. Negative years and those from 100 on
    // stay as they are, and bound 0 switches the rule off, so 5 stays 5.
    const struct
    {
        uint16_t bound;
        int32_t year;
        int32_t expected;
    } cases[] = {
        {0, 5, 5},        {50, 50, 2050}, {50, 51, 1951}, {20, 0, 2000}, {20, 20, 2020},
        {20, 21, 1921},   {20, 99, 1999}, {20, 100, 100}, {20, -1, -1},  {20, -50, -50},
        {50, 2005, 2005}, {99, 99, 2099}, {0, 99, 99},
    };
    for (const auto& c : cases)
    {
        DTFormat format;
        format.CenturyBound = c.bound;
        EXPECT_EQ(ApplyCenturyRule(c.year, format), c.expected) << "bound " << c.bound << ", year " << c.year;
    }
}

TEST(DateTimeEncoding_Test, CenturyRuleUsesTheFormatsCenturies)
{
    DTFormat format;
    format.Century1 = 1800;
    format.Century2 = 2100;
    EXPECT_EQ(ApplyCenturyRule(30, format), 1830);
    EXPECT_EQ(ApplyCenturyRule(10, format), 2110);
}

TEST(DateTimeEncoding_Test, DefaultsOfANewFormat)
{
    const DTFormat format;
    EXPECT_EQ(format.DateSep, u'/');
    EXPECT_EQ(format.TimeSep, u':');
    EXPECT_EQ(format.DateFormat, kMDY);
    EXPECT_EQ(format.CenturyBound, 20);
    EXPECT_EQ(format.Century1, 1900);
    EXPECT_EQ(format.Century2, 2000);
    // Two calls with null must return the same object, so the reference does not point to a
    // temporary.
    EXPECT_EQ(&DTFormatOrDefault(nullptr), &DTFormatOrDefault(nullptr));
    EXPECT_EQ(&DTFormatOrDefault(&format), &format);
}

TEST(DateTimeEncoding_Test, DatePacking)
{
    // The year sits above 4 bits of month and 5 bits of day: 2005 * 512 + 12 * 32 + 31 = 1026975.
    EXPECT_EQ(EncodeDate(2005, 12, 31), 1026975); // 000FAB9F
    const DateEncoded negative = EncodeDate(-5, 12, 31);
    EXPECT_LT(negative, 0);
    EXPECT_EQ(DateYear(negative), -5);
    EXPECT_EQ(DateMonth(negative), 12);
    EXPECT_EQ(DateDay(negative), 31);
    // Parts are cut to their fields.
    EXPECT_EQ(EncodeDate(2005, 17, 33), EncodeDate(2005, 1, 1));
    // The year has 23 bits with a sign, which gives the range -4194304 to 4194303 tested here.
    EXPECT_EQ(DateYear(EncodeDate(4194303, 1, 1)), 4194303);
    EXPECT_EQ(DateYear(EncodeDate(-4194304, 1, 1)), -4194304);
}

TEST(DateTimeEncoding_Test, EncodingsCompareAsPlainIntegers)
{
    // A negative year sorts before year 0 and later; within a year, month then day.
    EXPECT_LT(EncodeDate(-1, 12, 31), 0);
    EXPECT_LT(EncodeDate(-1, 12, 31), EncodeDate(1, 1, 1));
    EXPECT_LT(EncodeDate(2005, 1, 31), EncodeDate(2005, 2, 1));
    EXPECT_LT(EncodeTime(7, 59, 59, 999), EncodeTime(8, 0, 0, 0));
    EXPECT_LT(EncodeTime(23, 0, 0, 0), EncodeTime(24, 0, 0, 0));
    EXPECT_LT(EncodeDateTime(EncodeDate(2005, 1, 1), EncodeTime(24, 0, 0, 0)),
              EncodeDateTime(EncodeDate(2005, 1, 2), 0));
    EXPECT_LT(EncodeDateTime(EncodeDate(-1, 1, 1), EncodeTime(24, 0, 0, 0)), EncodeDateTime(EncodeDate(0, 1, 1), 0));
}

TEST(DateTimeEncoding_Test, TimeAndDateTimePacking)
{
    const TimeEncoded time = EncodeTime(24, 59, 59, 999);
    EXPECT_EQ(time, (24u << 27) | (59u << 21) | (59u << 15) | 999u);
    EXPECT_EQ(TimeHours(time), 24);
    EXPECT_EQ(TimeMinutes(time), 59);
    EXPECT_EQ(TimeSeconds(time), 59);
    EXPECT_EQ(TimeMilliseconds(time), 999);

    const DateEncoded date = EncodeDate(-5, 12, 31);
    const DateTimeEncoded dateTime = EncodeDateTime(date, time);
    // Hour 24 sets the top bit of the time word, so the time must be joined to the date as an
    // unsigned number; a sign extension would overwrite the date's half.
    EXPECT_EQ(DateOf(dateTime), date);
    EXPECT_EQ(TimeOf(dateTime), time);
    // In memory the time word comes first.
    uint32_t words[2];
    std::memcpy(words, &dateTime, sizeof words);
    // This order holds on a little-endian machine, where the low half of the 64-bit number is
    // stored first.
    EXPECT_EQ(words[0], time);
    EXPECT_EQ(static_cast<int32_t>(words[1]), date);
}

// The forms that the "does not match" messages name.
TEST(DateTimeEncoding_Test, FormTexts)
{
    DTFormat format;
    EXPECT_EQ(DateFormText(format), "MM/DD/YYYY");
    EXPECT_EQ(TimeFormText(format), "HH:MM:SS");
    const struct
    {
        EDateFormat order;
        char16_t separator;
        const char* expected;
    } cases[] = {{kDMY, u'.', "DD.MM.YYYY"}, {kYMD, u'-', "YYYY-MM-DD"}, {kMYD, u'/', "MM/YYYY/DD"},
                 {kDYM, u'/', "DD/YYYY/MM"}, {kYDM, u'/', "YYYY/DD/MM"}, {static_cast<EDateFormat>(6), u'/', "MM/DD/YYYY"}};
    for (const auto& c : cases)
    {
        format.DateFormat = c.order;
        format.DateSep = c.separator;
        EXPECT_EQ(DateFormText(format), c.expected) << c.expected;
    }
    format.TimeSep = u'.';
    // The last row of the table left the slash and an order outside the enum in the format, and
    // that order falls back to month, day, year.
    EXPECT_EQ(DateTimeFormText(format), "MM/DD/YYYY HH.MM.SS");
}

} // namespace
} // namespace qmx
