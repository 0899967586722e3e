// The clock functions and the conversions between dates, times and numbers.
#include "engine/expr/functions/ENode_Func_DateConvert.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/text/DateTimeHelpers.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/functions/DateTimeFuncTestKit.h"

namespace qmx
{
namespace
{

using test::Date;
using test::DateTime;
using test::Int;
using test::NullDate;
using test::Str;
using test::Time;

// Adds nothing to the shared fixture; dates and times are checked both as text and as the encoded
// integers that long_val returns.
class DateConvertTest : public test::DateTimeFuncTest
{
};

// sec_to_time takes the seconds of one day, 0 to 86399, and gives NULL outside that range instead
// of wrapping round. 3661 is 3600 + 60 + 1, hence 01:01:01.
TEST_F(DateConvertTest, SecondsAndTimesBothWays)
{
    struct Case
    {
        int64_t seconds;
        const char* text; // "<null>" for NULL
    } cases[] = {
        {0, "00:00:00:000"}, {86399, "23:59:59:000"}, {3661, "01:01:01:000"}, {86400, "<null>"}, {-1, "<null>"},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<ENode_Func> node = Prepared("sec_to_time", {Int(c.seconds)});
        EXPECT_EQ(I_ENode::kResult_Time, node->get_ResultType());
        EXPECT_EQ(c.text, Text(*node)) << c.seconds;
    }
    // The half second is dropped, a bare date counts as midnight, and a text is read as a time: 12
    // * 3600 + 30 * 60 = 45000.
    EXPECT_EQ(3661, Prepared("time_to_sec", {Time(1, 1, 1, 500)})->long_val(0));
    EXPECT_EQ(0, Prepared("time_to_sec", {Date(2005, 1, 1)})->long_val(0));
    EXPECT_EQ(45000, Prepared("time_to_sec", {Str("12:30:00")})->long_val(0));
    const smart_ptr<ENode_Func> nullTime = Prepared("time_to_sec", {NullDate()});
    nullTime->long_val(0);
    EXPECT_TRUE(nullTime->is_null());
}

TEST_F(DateConvertTest, DayNumbersBothWays)
{
    const auto toDays = [this](int32_t y, uint16_t m, uint16_t d) { return Prepared("to_days", {Date(y, m, d)})->long_val(0); };
    // 2004 is a leap year, so 29 February and 1 March are neighbours and its first day lies 366
    // before that of 2005.
    EXPECT_EQ(toDays(2004, 2, 29) + 1, toDays(2004, 3, 1));
    EXPECT_EQ(toDays(2004, 1, 1) + 366, toDays(2005, 1, 1));
    EXPECT_EQ(toDays(2005, 6, 7), toDays(5, 6, 7)); // a year below 200 is two-digit
    EXPECT_EQ(719528, toDays(1970, 1, 1));

    // Accepted numbers run from 366, the first day of year 1, to 3652499; one step outside either
    // end gives NULL. The upper end lies 75 days past 9999-12-31, on 15 March 10000, and is
    // checked by its encoded value.
    const auto fromDays = [this](int64_t n) { return Text(*Prepared("from_days", {Int(n)})); };
    EXPECT_EQ("0001-01-01", fromDays(366));
    EXPECT_EQ("<null>", fromDays(365));
    EXPECT_EQ("<null>", fromDays(3652500));
    EXPECT_EQ(EncodeDate(10000, 3, 15), Prepared("from_days", {Int(3652499)})->long_val(0));
    EXPECT_EQ("2000-01-01", fromDays(toDays(2000, 1, 1)));
    EXPECT_EQ("9999-12-31", fromDays(toDays(9999, 12, 31)));
    // Round trip over every day of years 200 to 2400 (leap rules of both centuries).
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    // Starting at year 200 keeps clear of the two-digit years, which would be moved to another
    // century.
    for (int32_t n = toDays(200, 1, 1); n <= toDays(2400, 12, 31); ++n)
    {
        get_date_from_daynr(n, year, month, day);
        // ASSERT stops at the first mismatch; EXPECT could report hundreds of thousands of days.
        ASSERT_EQ(n, GetDaysCount(year, month, day)) << year << "-" << month << "-" << day;
    }
    EXPECT_EQ(365, calc_days_in_year(1900));
    EXPECT_EQ(366, calc_days_in_year(2000));
    // Year 0 counts 365 days although 400 divides it, so the leap rule has an exception there.
    EXPECT_EQ(365, calc_days_in_year(0));
    // The table is indexed from 0 and holds 28 for February; the leap day is added separately.
    EXPECT_EQ(29, days_in_month[1] + 1);
}

// Each function keeps one half of the value. Where the argument lacks that half a default stands
// in: 1 January 1900 for a bare time, midnight (0) for a bare date.
TEST_F(DateConvertTest, DateAndTimeOfADateTime)
{
    const smart_ptr<ENode_Func> date = Prepared("getdate", {DateTime(2005, 3, 1, 17, 45, 10, 250)});
    EXPECT_EQ(EncodeDate(2005, 3, 1), date->long_val(0));
    EXPECT_EQ("2005-03-01", Text(*date));
    const smart_ptr<ENode_Func> time = Prepared("gettime", {DateTime(2005, 3, 1, 17, 45, 10, 250)});
    EXPECT_EQ(static_cast<int32_t>(EncodeTime(17, 45, 10, 250)), time->long_val(0));
    EXPECT_EQ("17:45:10:250", Text(*time));
    EXPECT_EQ(EncodeDate(1900, 1, 1), Prepared("getdate", {Time(1, 2, 3)})->long_val(0));
    EXPECT_EQ(0, Prepared("gettime", {Date(2005, 3, 1)})->long_val(0));
}

TEST_F(DateConvertTest, TheClockFunctionsAreConstantAndNeverNull)
{
    for (const char* name : {"now", "curdate", "current_date", "curtime", "current_time"})
    {
        const smart_ptr<ENode_Func> node = Prepared(name, {});
        EXPECT_TRUE(node->is_const()) << name;
        node->llong_val(0);
        EXPECT_FALSE(node->is_null()) << name;
    }
    const smart_ptr<ENode_Func> now = Prepared("now", {});
    EXPECT_EQ(I_ENode::kResult_DateTime, now->get_ResultType());
    // The clock moves between calls, so the value is held between a reading before and one after
    // it instead of being compared for equality.
    const int64_t before = GetCurrentDateTime();
    const int64_t value = now->llong_val(0);
    EXPECT_GE(value, before);
    EXPECT_LE(value, GetCurrentDateTime());
    const smart_ptr<ENode_Func> today = Prepared("curdate", {});
    EXPECT_EQ(I_ENode::kResult_Date, today->get_ResultType());
    EXPECT_EQ(GetCurrentDate(), today->long_val(0));
    // Date, space and time with milliseconds take 10 + 1 + 12 characters.
    EXPECT_EQ(23u, Text(*now).size());
    // A surplus argument has its own code, different from the one for an argument of the wrong
    // kind.
    EXPECT_EQ(0x9050Du, RefusalOf("now", {Int(1)}).code);
}

// The kind decides, not the value: "12" is refused as a day count though it holds a number, and
// getdate refuses the double 1 as it would a fraction.
TEST_F(DateConvertTest, ArgumentsOfTheWrongKindAreRefused)
{
    struct Case
    {
        const char* name;
        smart_ptr<I_ENode> argument;
    } cases[] = {
        {"sec_to_time", test::Dbl(1.5)}, {"from_days", Str("12")}, {"to_days", Int(1)}, {"getdate", test::Dbl(1)},
    };
    for (const Case& c : cases)
    {
        const Refusal refusal = RefusalOf(c.name, {c.argument});
        EXPECT_EQ(0x9050Bu, refusal.code) << c.name;
        EXPECT_EQ(c.name, refusal.name);
        EXPECT_EQ("1", refusal.parameter) << c.name;
    }
    // A NULL of the right kind passes preparation and only turns the result NULL when it is
    // evaluated.
    const smart_ptr<ENode_Func> nullCount = Prepared("sec_to_time", {smart_ptr<I_ENode>(new test::CountingInt(1, true))});
    nullCount->long_val(0);
    EXPECT_TRUE(nullCount->is_null());
}

} // namespace
} // namespace qmx
