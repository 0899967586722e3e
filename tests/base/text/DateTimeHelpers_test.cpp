/*
 * Covers calendar arithmetic, clock readings, checks of typed dates and times, and the date format
 * taken from the locale. The text checks answer 0 for a good text or the position, counted from 1,
 * of the first character that does not fit; when the text ends too early that is one past its end.
 * Texts are passed in blocks of their exact size so that overreads show up. The locale tests
 * change state of the whole process, so they go through a guard that restores it.
 */
#include "base/text/DateTimeHelpers.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// Switches the process locale for one test and restores it afterwards.
class ScopedLocale
{
public:
    // A null name only asks for the current locale. The answer is copied into a string because the
    // next setlocale call may overwrite the storage behind it.
    explicit ScopedLocale(const char* name) : mSaved(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and changes nothing when the locale is not installed; callers
        // check get_Active before they rely on it.
        mActive = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs also when an ASSERT leaves the test early, so later tests do not inherit the locale.
    ~ScopedLocale() { std::setlocale(LC_ALL, mSaved.c_str()); }
    bool get_Active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive;
};

// The text in a heap block of exactly its size, so a read past the terminator is
// seen by the address sanitizer.
std::vector<char> Exact(const char* text)
{
    // The + 1 takes the terminator along.
    return std::vector<char>(text, text + std::strlen(text) + 1);
}

DTFormat Format(EDateFormat order, UChar dateSep = u'/', UChar timeSep = u':')
{
    DTFormat format;
    format.DateFormat = order;
    format.DateSep = dateSep;
    format.TimeSep = timeSep;
    return format;
}

TEST(DateTimeHelpers_Test, DaysCountKnownDays)
{
    // Day number of the Unix epoch; the day-by-day test below uses it as its offset.
    EXPECT_EQ(GetDaysCount(1970, 1, 1), 719528);
    // Short years fit one rule: below 70 they gain 2000, from 70 on 1900. So 70 is 1970, 69 is
    // 2069, 199 is 1900 + 199 = 2099 and -1 is 2000 - 1 = 1999.
    EXPECT_EQ(GetDaysCount(70, 1, 1), 719528);
    EXPECT_EQ(GetDaysCount(69, 12, 31), GetDaysCount(2069, 12, 31));
    EXPECT_EQ(GetDaysCount(199, 12, 31), GetDaysCount(2099, 12, 31));
    EXPECT_EQ(GetDaysCount(-1, 6, 1), GetDaysCount(1999, 6, 1));
    // 2000 is divisible by 400 and so has a February 29, unlike 1900 below.
    EXPECT_EQ(GetDaysCount(2000, 3, 1) - GetDaysCount(2000, 2, 29), 1);
    EXPECT_EQ(GetDaysCount(1900, 3, 1) - GetDaysCount(1900, 2, 28), 1); // 1900 is no leap year
    EXPECT_EQ(GetDaysCount(2001, 1, 1) - GetDaysCount(2000, 12, 31), 1);
}

TEST(DateTimeHelpers_Test, DaysCountFollowsTheCalendarDayByDay)
{
    // Every day from 1900 to 2101 against the C library's calendar.
    for (int64_t day = -25567; day <= 48000; ++day)
    {
        // The product is formed in 64 bits: 48000 * 86400 is about 4.1 billion, more than a signed
        // 32-bit number holds.
        const std::time_t t = static_cast<std::time_t>(day * 86400);
        std::tm parts{};
        gmtime_r(&t, &parts);
        // tm counts years from 1900 and months from 0, hence the two corrections. Passing the full
        // year also keeps the rule for short years out of this comparison.
        ASSERT_EQ(GetDaysCount(parts.tm_year + 1900, static_cast<uint16_t>(parts.tm_mon + 1),
                               static_cast<uint16_t>(parts.tm_mday)),
                  719528 + day)
            << parts.tm_year + 1900 << "-" << parts.tm_mon + 1 << "-" << parts.tm_mday;
    }
}

TEST(DateTimeHelpers_Test, DateTimeDifference)
{
    const DateTimeEncoded noon = EncodeDateTime(EncodeDate(2005, 12, 31), EncodeTime(12, 0, 0, 0));
    const DateTimeEncoded second = EncodeDateTime(EncodeDate(2005, 12, 31), EncodeTime(12, 0, 1, 0));
    // The result is the first time minus the second, in seconds, so an earlier first argument
    // gives a negative number.
    EXPECT_EQ(GetDateTimeDifference(noon, second), -1);
    EXPECT_EQ(GetDateTimeDifference(second, noon), 1);

    const DateTimeEncoded lastSecond = EncodeDateTime(EncodeDate(2005, 12, 31), EncodeTime(23, 59, 59, 999));
    const DateTimeEncoded newYear = EncodeDateTime(EncodeDate(2006, 1, 1), EncodeTime(0, 0, 0, 0));
    // The two lie one millisecond apart, yet the answer is a whole second: 23:59:59.999 counts as
    // 23:59:59 before the subtraction.
    EXPECT_EQ(GetDateTimeDifference(lastSecond, newYear), -1); // milliseconds are ignored
    // A time of 0 is midnight, and 2005 is no leap year, so the distance is exactly 365 days.
    EXPECT_EQ(GetDateTimeDifference(newYear, EncodeDateTime(EncodeDate(2005, 1, 1), 0)), 365 * 86400);
}

TEST(DateTimeHelpers_Test, ClockReadings)
{
    // Bracketed by two readings of our own, so a change of day during the test
    // cannot make it fail.
    const auto today = []
    {
        const std::time_t now = std::time(nullptr);
        std::tm parts{};
        localtime_r(&now, &parts);
        return EncodeDate(parts.tm_year + 1900, static_cast<uint16_t>(parts.tm_mon + 1),
                          static_cast<uint16_t>(parts.tm_mday));
    };
    const DateEncoded before = today();
    int32_t year;
    uint16_t month, day, hours, minutes, seconds, ms;
    GetCurrentDate(year, month, day);
    const DateEncoded packed = GetCurrentDate();
    const DateTimeEncoded now = GetCurrentDateTime();
    GetCurrTime(hours, minutes, seconds, ms);
    const DateEncoded after = today();

    // If midnight falls between the two readings, either day is right.
    EXPECT_TRUE(EncodeDate(year, month, day) == before || EncodeDate(year, month, day) == after);
    EXPECT_TRUE(packed == before || packed == after);
    EXPECT_TRUE(DateOf(now) == before || DateOf(now) == after);
    EXPECT_LE(hours, 23);
    EXPECT_LE(minutes, 59);
    // The C library allows a second of 60 for leap seconds.
    EXPECT_LE(seconds, 60);
    // The clock is read in whole seconds, so the milliseconds are a fixed 0.
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(TimeMilliseconds(TimeOf(now)), 0);

    GetCurrentDateTime(year, month, day, hours, minutes, seconds, ms);
    EXPECT_TRUE(EncodeDate(year, month, day) == before || EncodeDate(year, month, day) == after);
    EXPECT_EQ(ms, 0);
}

// A number needs at least one digit and at most `most` of them. "12x" is good and the pointer
// stops at the x, while "123" with a limit of 2 fails and stops at the third digit.
TEST(DateTimeHelpers_Test, CheckNumberMovesThePointer)
{
    const struct
    {
        const char* text;
        uint8_t most;
        int32_t answer;
        int32_t stop; // index where the pointer stays
    } cases[] = {
        {"12x", 2, 0, 2}, {"1", 2, 0, 1}, {"123", 2, 1, 2}, {"x1", 2, 1, 0}, {"", 3, 1, 0}, {"999", 3, 0, 3},
    };
    for (const auto& c : cases)
    {
        const std::vector<char> text = Exact(c.text);
        // Check_Number moves this pointer itself, so it is kept apart from the start of the text
        // for measuring the distance.
        const char* at = text.data();
        EXPECT_EQ(Check_Number(at, c.most), c.answer) << c.text;
        EXPECT_EQ(at - text.data(), c.stop) << c.text;
    }
    EXPECT_TRUE(Check_IsOnlyDigit('0'));
    EXPECT_TRUE(Check_IsOnlyDigit('9'));
    // The slash and the colon are the direct neighbours of '0' and '9' in ASCII, so they catch a
    // range that is one too wide.
    EXPECT_FALSE(Check_IsOnlyDigit('/'));
    EXPECT_FALSE(Check_IsOnlyDigit(':'));
}

TEST(DateTimeHelpers_Test, TimeTextChecks)
{
    const DTFormat format = Format(kMDY);
    // Later parts may be left out, but a separator must be followed by a digit: "12:30:" fails at
    // 7, just past its end. Hours, minutes and seconds take up to two digits, milliseconds three,
    // so "12:30:15:2500" fails at its 13th character.
    const struct
    {
        const char* text;
        int32_t answer;
    } cases[] = {
        {"12", 0},
        {"12:30", 0},
        {"12:30:15", 0},
        {"12:30:15:250", 0},
        {"1:2:3:4", 0},
        {"123", 3},
        {"12:3x", 5},
        {"12:30:", 7},
        {"", 1},
        {"12:30:15:2500", 13},
        {"12.30", 3},
        {" 12", 1},
        {"12:30:15:250:", 13},
    };
    for (const auto& c : cases)
    {
        const std::vector<char> text = Exact(c.text);
        EXPECT_EQ(CheckTimeStringFormat(text.data(), &format), c.answer) << '"' << c.text << '"';
    }
    EXPECT_EQ(CheckFormatOfTimeString("12.30.15", '.'), 0);
    // A zero separator never reads past the end of the text.
    const std::vector<char> hours = Exact("12");
    // A separator of zero equals the terminator. Taking it for a real separator would send the
    // check on behind the text.
    EXPECT_EQ(CheckFormatOfTimeString(hours.data(), '\0'), 0);
}

TEST(DateTimeHelpers_Test, DateTextChecks)
{
    // All three parts are required, so "12/31" fails at 6, where the next separator should be. A
    // minus is accepted before the year and also at the start of the text, but it needs a digit
    // after it: "12/31/-" fails at 8.
    const struct
    {
        EDateFormat order;
        const char* text;
        int32_t answer;
    } cases[] = {
        {kMDY, "12/31/1999", 0}, {kMDY, "12/31", 6},      {kMDY, "123/1/2000", 3}, {kMDY, "1/1/2000x", 9},
        {kMDY, "", 1},           {kMDY, "12-31-2005", 3}, {kMDY, "-12/31/-5", 0},  {kMDY, "12/31/", 7},
        {kMDY, "12/31/-", 8},    {kDMY, "31/12/1999", 0}, {kYMD, "-44/3/15", 0},   {kYMD, "2005/12/311", 11},
        {kYDM, "2005/31/12", 0}, {kMYD, "12/0005/31", 0}, {kDYM, "31/-5/12", 0},   {kMYD, "12/2005", 8},
    };
    for (const auto& c : cases)
    {
        const DTFormat format = Format(c.order);
        const std::vector<char> text = Exact(c.text);
        EXPECT_EQ(CheckDateStringFormat(text.data(), &format), c.answer) << c.order << " \"" << c.text << '"';
    }
    // 6 and -1 lie just outside the known orders. The answer -1 cannot be mistaken for a position
    // in the text.
    const DTFormat noOrder = Format(static_cast<EDateFormat>(6));
    EXPECT_EQ(CheckDateStringFormat("12/31/1999", &noOrder), -1);
    const DTFormat negativeOrder = Format(static_cast<EDateFormat>(-1));
    EXPECT_EQ(CheckDateStringFormat("12/31/1999", &negativeOrder), -1);
    // Only the low byte of the separator counts.
    const DTFormat dotted = Format(kDMY, static_cast<UChar>(0x012E));
    EXPECT_EQ(CheckDateStringFormat("31.12.1999", &dotted), 0);
}

TEST(DateTimeHelpers_Test, DateTimeTextChecks)
{
    const DTFormat format = Format(kMDY);
    // Positions count from the start of the whole text: in "12/31/1999 23:5x" the date and the
    // space take 11 characters and the x is the fifth of the time, which gives 16. A date part may
    // have 11 characters, as "-12/31/2005" has, but with 12 the answer is 12.
    const struct
    {
        const char* text;
        int32_t answer;
    } cases[] = {
        {"12/31/1999 23:59:59", 0},
        {"12/31/1999 23:5x", 16},
        {" 12/31/1999 23:59", 1},
        {"12/31/1999", 0},
        {"12/31/1999 ", 12},
        {"12/31/1999  07:30", 12},
        {"12/3x/1999 10:00", 5},
        {"12/31/1999x", 11},
        // A date part longer than the 11-character buffer.
        {"12/31/123456 10:00", 12},
        {"-12/31/-2005 10:00", 12},
        {"-12/31/2005 10:00", 0},
    };
    for (const auto& c : cases)
    {
        const std::vector<char> text = Exact(c.text);
        EXPECT_EQ(CheckDateTimeStringFormat(text.data(), &format), c.answer) << '"' << c.text << '"';
    }
}

TEST(DateTimeHelpers_Test, ValueLimits)
{
    // Zero passes as a whole although month 0 and day 0 fail on their own.
    EXPECT_TRUE(CheckDateValueLimits(0));
    // Fields are checked one by one and not against the calendar, so February 31 passes.
    EXPECT_TRUE(CheckDateValueLimits(EncodeDate(2005, 2, 31)));
    EXPECT_TRUE(CheckDateValueLimits(EncodeDate(-5, 12, 1)));
    EXPECT_FALSE(CheckDateValueLimits(EncodeDate(2005, 13, 1)));
    EXPECT_FALSE(CheckDateValueLimits(EncodeDate(2005, 0, 1)));
    EXPECT_FALSE(CheckDateValueLimits(EncodeDate(2005, 1, 0)));

    EXPECT_TRUE(CheckTimeValueLimits(0));
    // Hour 24 is accepted with any minutes and seconds, not just as 24:00:00; 25 is the first hour
    // refused.
    EXPECT_TRUE(CheckTimeValueLimits(EncodeTime(24, 59, 59, 999)));
    EXPECT_FALSE(CheckTimeValueLimits(EncodeTime(25, 0, 0, 0)));
    EXPECT_FALSE(CheckTimeValueLimits(EncodeTime(12, 60, 0, 0)));
    EXPECT_FALSE(CheckTimeValueLimits(EncodeTime(12, 0, 60, 0)));
    EXPECT_FALSE(CheckTimeValueLimits(EncodeTime(12, 0, 0, 1000)));
}

TEST(DateTimeHelpers_Test, FixedLayoutDate)
{
    // The parts are taken from fixed places, and neither the separators nor text after the day
    // matter. A part that does not start with a digit counts as 0, as "x1" does. Nothing is
    // range-checked: 17 and 33 come out as 1 and 1, that is 17 - 16 and 33 - 32.
    const struct
    {
        const char* text;
        DateEncoded expected;
    } cases[] = {
        {"1999-12-31", EncodeDate(1999, 12, 31)}, {"2005/02/03 10:00", EncodeDate(2005, 2, 3)},
        {"1999-12-3", EncodeDate(1999, 12, 3)},   {"1999-12-", EncodeDate(1999, 12, 0)},
        {"  99-x1-07", EncodeDate(99, 0, 7)},     {"1999-17-33", EncodeDate(1999, 1, 1)},
    };
    for (const auto& c : cases)
    {
        const std::vector<char> text = Exact(c.text);
        EXPECT_EQ(GetDate(text.data()), c.expected) << c.text;
    }
    // The day starts at index 8, so a text needs at least eight characters. "1999-12-" above just
    // reaches that and gives day 0; "1999-12" is one short and throws.
    for (const char* shortText : {"", "1999", "1999-", "1999-12", "1999-1"})
    {
        const std::vector<char> text = Exact(shortText);
        EXPECT_THROW(GetDate(text.data()), std::out_of_range) << '"' << shortText << '"';
    }
    EXPECT_THROW(GetDate(nullptr), std::out_of_range);
}

TEST(DateTimeHelpers_Test, FormatOfThePosixLocale)
{
    const ScopedLocale locale("C");
    ASSERT_TRUE(locale.get_Active());
    // Starts from values unlike those of the C locale, so a field that was not filled in would
    // show.
    DTFormat format = Format(kYMD, u'-', u'.');
    format.CenturyBound = 7;
    GetCurrentDateTimeFormat(format);
    EXPECT_EQ(format.DateFormat, kMDY);
    EXPECT_EQ(format.DateSep, u'/');
    EXPECT_EQ(format.TimeSep, u':');
    EXPECT_EQ(format.CenturyBound, 7); // other fields are left alone
}

TEST(DateTimeHelpers_Test, FormatOfLocalesWithShortOrForeignTexts)
{
    // A locale may give only some of the fields, and the rest must keep their starting value. The
    // third character of the format is the separator: "%d.%m.%Y" gives the full stop, while "%T"
    // ends after two characters and leaves the '-'.
    const struct
    {
        const char* locale; // D_FMT, T_FMT
        EDateFormat order;
        UChar dateSep;
        UChar timeSep;
    } cases[] = {
        {"de_DE.UTF-8", kDMY, u'.', u'-'}, // "%d.%m.%Y", "%T": no third character of T_FMT
        {"en_US.UTF-8", kMDY, u'/', u'-'}, // "%m/%d/%Y", "%r"
        {"ja_JP.UTF-8", kYDM, u'-', u'-'}, // "%Y年%m月%d日", "%H時%M分%S秒": upper-case Y, non-ASCII bytes
    };
    for (const auto& c : cases)
    {
        const ScopedLocale locale(c.locale);
        // A missing locale fails the test here; going on would only compare the format of
        // whichever locale was active before.
        ASSERT_TRUE(locale.get_Active()) << c.locale << " (Debian package locales-all)";
        // Start from values that the locale must keep when it has nothing to give.
        DTFormat format = Format(kYDM, u'-', u'-');
        GetCurrentDateTimeFormat(format);
        EXPECT_EQ(format.DateFormat, c.order) << c.locale;
        EXPECT_EQ(format.DateSep, c.dateSep) << c.locale;
        EXPECT_EQ(format.TimeSep, c.timeSep) << c.locale;
    }
    // A value's own format starts from "/" and ":", so under "%T" times keep ":".
    const ScopedLocale locale("de_DE.UTF-8");
    // The same locale as in the first case but with default values, so the separator that "%T"
    // cannot supply is now ':' instead of '-'.
    DTFormat own;
    GetCurrentDateTimeFormat(own);
    EXPECT_EQ(own.DateFormat, kDMY);
    EXPECT_EQ(own.DateSep, u'.');
    EXPECT_EQ(own.TimeSep, u':');
}

} // namespace
} // namespace qmx
