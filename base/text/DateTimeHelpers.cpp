/*
 * Reads the local clock, counts days, takes date and time layout from the C locale, and checks or
 * reads date texts. The text checks answer 0 for a well-formed text and otherwise a 1-based
 * position, or -1 when the date order has no pattern. A combined text is split at its first blank
 * and its halves go to the date and time checks, which both advance through the text with
 * Check_Number. These checks judge shape alone; the value limits are tested separately on encoded
 * dates and times.
 */
#include "base/text/DateTimeHelpers.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <stdexcept>

namespace qmx
{

// Steps of the patterns, as CheckFormatOfDateString reads them: "-" allows a minus sign, "n" takes
// a number, with a digit after it as the most digits allowed, "s" demands the separator and "e"
// marks the end. Month and day look alike here, so 31/12/2004 passes as either order.
const char kMDY_FormatStr[] = "-n2sn2s-ne";
const char kDMY_FormatStr[] = "-n2sn2s-ne";
const char kYMD_FormatStr[] = "-nsn2sn2e";
const char kMYD_FormatStr[] = "-n2s-nsn2e";
const char kDYM_FormatStr[] = "-n2s-nsn2e";
const char kYDM_FormatStr[] = "-nsn2sn2e";

namespace
{

// The date part of a date-time text is checked in a buffer of this many characters.
constexpr size_t kDatePartChars = 11;

// All fields come from one reading of the clock, so a date and time taken together cannot straddle
// midnight.
struct ClockReading
{
    int32_t year;
    uint16_t month, day, hours, minutes, seconds;
};

ClockReading ReadClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // std::tm counts years from 1900 and months from 0.
    return {parts.tm_year + 1900,
            static_cast<uint16_t>(parts.tm_mon + 1),
            static_cast<uint16_t>(parts.tm_mday),
            static_cast<uint16_t>(parts.tm_hour),
            static_cast<uint16_t>(parts.tm_min),
            static_cast<uint16_t>(parts.tm_sec)};
}

// A character that can stand between the numbers of a locale's date or time.
bool IsSeparator(char c)
{
    // '%' is excluded because it starts the next conversion of a locale format. Bytes above 0x7F
    // fail one of the first two tests whether char is signed or not.
    return c > ' ' && c < 0x7F && c != '%' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
           !(c >= 'A' && c <= 'Z');
}

const char* PatternOf(EDateFormat order)
{
    switch (order)
    {
    case kMDY:
        return kMDY_FormatStr;
    case kDMY:
        return kDMY_FormatStr;
    case kYMD:
        return kYMD_FormatStr;
    case kMYD:
        return kMYD_FormatStr;
    case kDYM:
        return kDYM_FormatStr;
    case kYDM:
        return kYDM_FormatStr;
    }
    return nullptr;
}

// Counting from 1 keeps 0 free to mean well formed.
int32_t PositionOf(const char* at, const char* text)
{
    return static_cast<int32_t>(at - text) + 1;
}

int32_t SecondsOfDay(TimeEncoded time)
{
    return 3600 * TimeHours(time) + 60 * TimeMinutes(time) + TimeSeconds(time);
}

// strtol of at most `count` characters from `text`, which holds at least that many.
int32_t ReadField(const char* text, size_t count)
{
    // Room for four characters and the terminating zero, so `count` must not exceed 4. Characters
    // that form no number read as 0.
    char field[5] = {};
    std::memcpy(field, text, count);
    return static_cast<int32_t>(std::strtol(field, nullptr, 10));
}

} // namespace

void GetCurrentDate(int32_t& year, uint16_t& month, uint16_t& day)
{
    const ClockReading now = ReadClock();
    year = now.year;
    month = now.month;
    day = now.day;
}

DateEncoded GetCurrentDate()
{
    const ClockReading now = ReadClock();
    return EncodeDate(now.year, now.month, now.day);
}

void GetCurrTime(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds)
{
    const ClockReading now = ReadClock();
    hours = now.hours;
    minutes = now.minutes;
    seconds = now.seconds;
    // std::time counts whole seconds, so there is no fraction to report.
    milliseconds = 0;
}

void GetCurrentDateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                        uint16_t& seconds, uint16_t& milliseconds)
{
    const ClockReading now = ReadClock();
    year = now.year;
    month = now.month;
    day = now.day;
    hours = now.hours;
    minutes = now.minutes;
    seconds = now.seconds;
    milliseconds = 0;
}

DateTimeEncoded GetCurrentDateTime()
{
    const ClockReading now = ReadClock();
    return EncodeDateTime(EncodeDate(now.year, now.month, now.day), EncodeTime(now.hours, now.minutes, now.seconds, 0));
}

int32_t GetDaysCount(int32_t year, uint16_t month, uint16_t day)
{
    // 64-bit intermediates keep the arithmetic defined for any year; the answer is
    // that of 32-bit arithmetic wherever that does not overflow. Divisions truncate
    // toward zero, as on the original target.
    int64_t y = year;
    // Short years are widened first: 70 to 199 get 1900 added, and those below 70 get 2000, so 70
    // is 1970 and 69 is 2069.
    if (y < 200)
        y += (y + 1900 >= 1970) ? 1900 : 2000;
    // Every earlier month is first counted as 31 days; from March on the excess is taken off
    // again, for March (12 + 23) / 10 = 3, leaving 59. January and February use the previous year
    // for the leap days, as their own year's leap day has not come yet. Thus 29 February 2000
    // gives 730544 and 1 March 2000 gives 730545.
    int64_t n = 365 * y + 31 * (static_cast<int64_t>(month) - 1) + day;
    if (month == 1 || month == 2)
        --y;
    else
        n -= (4 * static_cast<int64_t>(month) + 23) / 10;
    return static_cast<int32_t>(n + y / 4 - (3 * (y / 100) + 3) / 4);
}

// The result is a minus b in seconds, negative when a is earlier; milliseconds are ignored. From
// 29 February 2000 23:59:50 to 1 March 00:00:10 it is 86400 + 10 - 86390 = 20.
int64_t GetDateTimeDifference(DateTimeEncoded a, DateTimeEncoded b)
{
    const DateEncoded dateA = DateOf(a);
    const DateEncoded dateB = DateOf(b);
    const int64_t days = static_cast<int64_t>(GetDaysCount(DateYear(dateA), DateMonth(dateA), DateDay(dateA))) -
                         GetDaysCount(DateYear(dateB), DateMonth(dateB), DateDay(dateB));
    return days * 86400 + SecondsOfDay(TimeOf(a)) - SecondsOfDay(TimeOf(b));
}

// Fields that the locale's formats do not settle keep the caller's values, so `format` must be
// filled in beforehand.
void GetCurrentDateTimeFormat(DTFormat& format)
{
    const char* date = nl_langinfo(D_FMT);
    const char* time = nl_langinfo(T_FMT);
    const size_t dateLength = date ? std::strlen(date) : 0;
    const size_t timeLength = time ? std::strlen(time) : 0;

    if (dateLength >= 2)
    {
        // In a format such as "%m/%d/%y" the letters of the first two conversions stand at indexes
        // 1 and 4 and the separator at index 2, which gives kMDY and '/'.
        const char fifth = dateLength >= 5 ? date[4] : '\0';
        switch (date[1])
        {
        case 'm':
            format.DateFormat = fifth == 'd' ? kMDY : kMYD;
            break;
        case 'd':
            format.DateFormat = fifth == 'm' ? kDMY : kDYM;
            break;
        case 'y':
            format.DateFormat = fifth == 'd' ? kYDM : kYMD;
            break;
        default:
            break;
        }
    }
    if (dateLength >= 3 && IsSeparator(date[2]))
        format.DateSep = static_cast<UChar>(date[2]);
    if (timeLength >= 3 && IsSeparator(time[2]))
        format.TimeSep = static_cast<UChar>(time[2]);
}

bool Check_IsOnlyDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Answers 0 and moves `text` past the digits when there are 1 to `most` of them. On failure `text`
// is left where the error lies: unmoved when no digit is there, or at the first digit too many, so
// "123" with `most` 2 stops at the '3'.
int32_t Check_Number(const char*& text, uint8_t most)
{
    // Wider than `most`, since the count can reach most + 1, which is 256 for an unlimited number.
    uint32_t count = 0;
    while (count <= most && Check_IsOnlyDigit(text[count]))
        ++count;
    if (count == 0)
        return 1;
    if (count > most)
    {
        text += most;
        return 1;
    }
    text += count;
    return 0;
}

int32_t CheckFormatOfTimeString(const char* text, char separator)
{
    if (!text)
        return 1;
    const char* at = text;
    if (Check_Number(at, 2))
        return PositionOf(at, text);
    static const uint8_t kMost[] = {2, 2, 3}; // minutes, seconds, milliseconds
    for (uint8_t most : kMost)
    {
        // The text may end after any complete number, so "12" and "12:30" pass, but "12:" fails at
        // position 4.
        if (*at == '\0')
            return 0;
        if (*at != separator)
            return PositionOf(at, text);
        ++at;
        if (Check_Number(at, most))
            return PositionOf(at, text);
    }
    return *at == '\0' ? 0 : PositionOf(at, text);
}

int32_t CheckTimeStringFormat(const char* text, const DTFormat* format)
{
    return CheckFormatOfTimeString(text, static_cast<char>(DTFormatOrDefault(format).TimeSep & 0xFF));
}

int32_t CheckFormatOfDateString(const char* text, const char* pattern, char separator)
{
    if (!text)
        text = "";
    const char* at = text;
    const char* step = pattern ? pattern : "";
    while (*step != '\0' && *at != '\0')
    {
        if (*step == '-')
        {
            // The sign is optional; the pattern moves on whether or not it was there.
            if (*at == '-')
                ++at;
            ++step;
        }
        else if (*step == 'n')
        {
            uint8_t most = 255;
            if (step[1] >= '1' && step[1] <= '9')
            {
                // This steps onto the digit; the increment after the number then leaves it behind.
                most = static_cast<uint8_t>(step[1] - '0');
                ++step;
            }
            if (Check_Number(at, most))
                break;
            ++step;
        }
        else if (*step == 's')
        {
            if (*at != separator)
                break;
            ++at;
            ++step;
        }
        else if (*step == 'e')
            break;
        else
            ++step;
    }
    // Well formed: the text ends exactly where the pattern's last step ("e") stands.
    const bool patternDone = *step == '\0' || step[1] == '\0';
    // A text that stops early fails just past its end: "12/31" against the month-day-year pattern
    // gives 6.
    return (*at == '\0' && patternDone) ? 0 : PositionOf(at, text);
}

int32_t CheckDateStringFormat(const char* text, const DTFormat* format)
{
    const DTFormat& f = DTFormatOrDefault(format);
    const char* pattern = PatternOf(f.DateFormat);
    if (!pattern)
        return -1;
    return CheckFormatOfDateString(text, pattern, static_cast<char>(f.DateSep & 0xFF));
}

int32_t CheckDateTimeStringFormat(const char* text, const DTFormat* format)
{
    if (!text)
        return CheckDateStringFormat(text, format);
    const char* blank = std::strchr(text, ' ');
    if (!blank)
        return CheckDateStringFormat(text, format);
    if (blank == text)
        return 1;
    const size_t k = static_cast<size_t>(blank - text);
    // Keeps the copy and its zero within datePart; a longer date part is reported at position 12
    // without being examined.
    if (k > kDatePartChars)
        return static_cast<int32_t>(kDatePartChars) + 1;
    char datePart[kDatePartChars + 1];
    std::memcpy(datePart, text, k);
    datePart[k] = '\0';
    const int32_t datePosition = CheckDateStringFormat(datePart, format);
    if (datePosition != 0)
        return datePosition;
    const int32_t timePosition = CheckTimeStringFormat(blank + 1, format);
    // Shifts the position past the date and the blank: in "12/31/2004 12:3x" the time check
    // answers 5, giving 10 + 1 + 5 = 16.
    return timePosition == 0 ? 0 : static_cast<int32_t>(k) + 1 + timePosition;
}

bool CheckDateValueLimits(const DateEncoded& date)
{
    // Zero passes as a value of its own, before the month and day tests that it could fail.
    if (date == 0)
        return true;
    const uint16_t month = DateMonth(date);
    // The day is only tested for not being 0; its upper end is not compared with the month's
    // length.
    return month >= 1 && month <= 12 && DateDay(date) != 0;
}

bool CheckTimeValueLimits(const TimeEncoded& time)
{
    if (time == 0)
        return true;
    // Hour 24 is accepted as well as 0 to 23.
    return TimeHours(time) <= 24 && TimeMinutes(time) <= 59 && TimeSeconds(time) <= 59 && TimeMilliseconds(time) <= 999;
}

// Fields are taken by position, year at 0, month at 5 and day at 8, and the characters between
// them are not looked at. "2004-03-15" gives 2004, 3 and 15.
DateEncoded GetDate(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length < 5)
        throw std::out_of_range("GetDate: no month in a date text shorter than 5 characters");
    if (length < 8)
        throw std::out_of_range("GetDate: no day in a date text shorter than 8 characters");
    const int32_t year = ReadField(text, 4);
    const int32_t month = ReadField(text + 5, 2);
    // With nine characters a single digit is left for the day, so "2004-03-7" reads as day 7
    // without passing the end of the text.
    const int32_t day = ReadField(text + 8, length >= 10 ? 2 : length - 8);
    return EncodeDate(year, static_cast<uint16_t>(month), static_cast<uint16_t>(day));
}

} // namespace qmx
