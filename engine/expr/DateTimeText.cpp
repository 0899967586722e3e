/*
 * Converts dates and times between UChar text and numbers, in the order and with the separators of
 * a DTFormat. Parsing narrows the text into a small 8-bit buffer, uses the separators it finds to
 * decide whether it holds a date, a time or both, and then reads the numbers with sscanf.
 * Formatting goes the other way: snprintf fills a local buffer, and Widen cuts the result to the
 * allowed length and copies it to the target. No state is kept between calls.
 */
#include "engine/expr/DateTimeText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/values/DateTimeEncoding.h"

namespace qmx
{

namespace
{

// The working buffer: 24 characters and a zero.
constexpr int32_t kWorkSize = 25;
constexpr int32_t kDateChars = 11;
constexpr int32_t kTimeChars = 12;
// Eleven date characters, a blank and twelve time characters; eleven leaves room for a minus
// before a four-digit year.
constexpr int32_t kDateTimeChars = 24;

// The first 24 units of the text as 8-bit characters; the rest of the buffer is
// zero, so looking at the third character of a shorter text is safe.
void Narrow(const UChar* text, char (&buffer)[kWorkSize])
{
    std::memset(buffer, 0, sizeof buffer);
    for (int32_t i = 0; text && i < kWorkSize - 1 && text[i] != 0 && text[i] < 0x80; ++i)
        buffer[i] = char(text[i]);
}

inline char Separator(UChar unit)
{
    return char(unit & 0xFF);
}

inline bool Holds(const char* text, char c)
{
    // strchr also finds the terminating zero, so without the first test a zero separator would
    // seem present in every text.
    return c != 0 && std::strchr(text, c) != nullptr;
}

// Widens at most `limit` characters of the 8-bit result into the target, ends it
// with a zero unit and returns the number of characters written.
int32_t Widen(const char* text, int32_t length, int32_t limit, UChar* target)
{
    // The lower bound turns FormatDate's -1 into 0, so an unknown date order gives an empty text.
    const int32_t count = std::clamp(length, 0, limit);
    for (int32_t i = 0; i < count; ++i)
        target[i] = UChar(static_cast<unsigned char>(text[i]));
    target[count] = 0;
    return count;
}

// The date part in the format's order, or -1 for an order that is not a date order.
int FormatDate(char* out, size_t size, int32_t year, uint16_t month, uint16_t day, const DTFormat& format)
{
    const int ds = Separator(format.DateSep);
    const unsigned m = month;
    const unsigned d = day;
    switch (format.DateFormat)
    {
    case kMDY:
        return std::snprintf(out, size, "%.2u%c%.2u%c%.4" PRId32, m, ds, d, ds, year);
    case kDMY:
        return std::snprintf(out, size, "%.2u%c%.2u%c%.4" PRId32, d, ds, m, ds, year);
    case kYMD:
        return std::snprintf(out, size, "%.4" PRId32 "%c%.2u%c%.2u", year, ds, m, ds, d);
    case kMYD:
        return std::snprintf(out, size, "%.2u%c%.4" PRId32 "%c%.2u", m, ds, year, ds, d);
    case kDYM:
        return std::snprintf(out, size, "%.2u%c%.4" PRId32 "%c%.2u", d, ds, year, ds, m);
    case kYDM:
        return std::snprintf(out, size, "%.4" PRId32 "%c%.2u%c%.2u", year, ds, d, ds, m);
    }
    return -1;
}

int FormatTime(char* out, size_t size, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
               const DTFormat& format)
{
    const int ts = Separator(format.TimeSep);
    // The precision is a minimum: 7 milliseconds give "07" and 250 give "250", so the text has 11
    // or 12 characters.
    return std::snprintf(out, size, "%.2u%c%.2u%c%.2u%c%.2u", unsigned(hours), ts, unsigned(minutes), ts,
                         unsigned(seconds), ts, unsigned(milliseconds));
}

} // namespace

int32_t StringToDate(const UChar* text, int32_t& year, uint16_t& month, uint16_t& day, const DTFormat& format)
{
    char buffer[kWorkSize];
    Narrow(text, buffer);
    if (!Holds(buffer, Separator(format.DateSep)))
    {
        const char ts = Separator(format.TimeSep);
        // A zero separator must be ruled out first, since buffer[2] is also zero for a text such
        // as "12".
        if (ts == 0 || buffer[2] != ts)
            return 1;
        year = 0;
        month = 0;
        day = 0;
        return 0;
    }
    // The sign stands before the first number, which may be the month or day; skipping it here
    // lets it apply to the year in every order.
    const bool negative = buffer[0] == '-';
    const char* digits = negative ? buffer + 1 : buffer;

    int32_t y = year;
    unsigned short m = month;
    unsigned short d = day;
    char c1, c2;
    switch (format.DateFormat)
    {
    case kMDY:
        std::sscanf(digits, "%hu%c%hu%c%" SCNd32, &m, &c1, &d, &c2, &y);
        break;
    case kDMY:
        std::sscanf(digits, "%hu%c%hu%c%" SCNd32, &d, &c1, &m, &c2, &y);
        break;
    case kYMD:
        std::sscanf(digits, "%" SCNd32 "%c%hu%c%hu", &y, &c1, &m, &c2, &d);
        break;
    case kMYD:
        std::sscanf(digits, "%hu%c%" SCNd32 "%c%hu", &m, &c1, &y, &c2, &d);
        break;
    case kDYM:
        std::sscanf(digits, "%hu%c%" SCNd32 "%c%hu", &d, &c1, &y, &c2, &m);
        break;
    case kYDM:
        std::sscanf(digits, "%" SCNd32 "%c%hu%c%hu", &y, &c1, &d, &c2, &m);
        break;
    default:
        year = 0;
        month = 0;
        day = 0;
        return 1;
    }
    // Done before the century rule, so "-44" reaches that rule as -44 and not as a two-digit year.
    if (negative)
        y = -y;
    year = ApplyCenturyRule(y, format);
    month = m;
    day = d;
    return 0;
}

int32_t StringToTime(const UChar* text, uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds,
                     const DTFormat& format)
{
    char buffer[kWorkSize];
    Narrow(text, buffer);
    milliseconds = 0;
    const char* start = std::strchr(buffer, ' ');
    if (start)
    {
        ++start;
    }
    else if (Holds(buffer, Separator(format.TimeSep)))
    {
        // The time separator is tested before the date separator, so when a format uses one
        // character for both, a text without a blank is read as a time here, while StringToDate
        // reads it as a date.
        start = buffer;
    }
    else if (Holds(buffer, Separator(format.DateSep)))
    {
        hours = 0;
        minutes = 0;
        seconds = 0;
        return 0;
    }
    else
    {
        return 1;
    }
    unsigned short h = hours, m = minutes, s = seconds, ms = milliseconds;
    char c1, c2, c3;
    // The result of sscanf is not needed: the locals start with the caller's values, so "09:05"
    // sets hours and minutes and leaves seconds as they were.
    std::sscanf(start, "%hu%c%hu%c%hu%c%hu", &h, &c1, &m, &c2, &s, &c3, &ms);
    hours = h;
    minutes = m;
    seconds = s;
    milliseconds = ms;
    return 0;
}

int32_t DateToString(UChar* target, int32_t year, uint16_t month, uint16_t day, const DTFormat& format)
{
    char buffer[64];
    return Widen(buffer, FormatDate(buffer, sizeof buffer, year, month, day, format), kDateChars, target);
}

int32_t TimeToString(UChar* target, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                     const DTFormat& format)
{
    char buffer[64];
    return Widen(buffer, FormatTime(buffer, sizeof buffer, hours, minutes, seconds, milliseconds, format), kTimeChars,
                 target);
}

int32_t DateTimeToString(UChar* target, int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                         uint16_t seconds, uint16_t milliseconds, const DTFormat& format)
{
    char buffer[128];
    const int date = FormatDate(buffer, sizeof buffer, year, month, day, format);
    if (date < 0)
        return Widen(buffer, 0, kDateTimeChars, target);
    // Replaces the zero that ended the date, joining both parts. For "2024-01-05" the blank goes
    // to index 10, the time starts at 11, and an 11-character time gives 22 in all.
    buffer[date] = ' ';
    const int time =
        FormatTime(buffer + date + 1, sizeof buffer - size_t(date) - 1, hours, minutes, seconds, milliseconds, format);
    return Widen(buffer, date + 1 + time, kDateTimeChars, target);
}

} // namespace qmx
