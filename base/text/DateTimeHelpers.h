// Date and time helpers: the clock, day counts, the locale's date format and the
// checks that date and time texts pass before they are scanned.
//
// The text checks work on 8-bit, zero-terminated text and never throw: they answer
// 0 for a well-formed text, otherwise the 1-based position of the first character
// that does not fit (the length plus 1 when the text ends early, 1 for the empty
// text), or -1 for a date order outside kMDY ... kYDM. Callers turn a position into
// their own error.
#pragma once

#include <cstdint>

#include "base/values/DateTimeEncoding.h"

namespace qmx
{

// The clock is read once per call (whole seconds: milliseconds are 0), in local time.
void GetCurrentDate(int32_t& year, uint16_t& month, uint16_t& day);
DateEncoded GetCurrentDate();
void GetCurrTime(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds);
void GetCurrentDateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                        uint16_t& seconds, uint16_t& milliseconds);
DateTimeEncoded GetCurrentDateTime();

// The day number of a date: proleptic Gregorian for years from 200 on, where
// 1 January 1970 is 719528. A year below 200 is short: 0-69 mean 2000-2069 and
// 70-199 mean 1970-2099 (a negative year y means y + 2000).
int32_t GetDaysCount(int32_t year, uint16_t month, uint16_t day);

// Seconds from b to a (negative when a lies before b); milliseconds are ignored.
int64_t GetDateTimeDifference(DateTimeEncoded a, DateTimeEncoded b);

// Fills DateFormat, DateSep and TimeSep from the locale's D_FMT and T_FMT (LC_TIME
// of the current C locale); the other fields are left alone. The order comes from
// the conversion letters at positions 2 and 5 of D_FMT (lower-case m, d, y only;
// anything else keeps the order). A separator is the third character of D_FMT or
// T_FMT when there is one and it is ASCII punctuation other than "%"; otherwise the
// format keeps its separator (so "%T" and "%r" keep ":").
void GetCurrentDateTimeFormat(DTFormat& format);

bool Check_IsOnlyDigit(char c);

// Reads a run of 1 to `most` digits: answers 0 with text moved past them, or 1
// with text on the first character that is not a digit or on digit most + 1.
int32_t Check_Number(const char*& text, uint8_t most);

// H, HsM, HsMsS or HsMsSsF: H, M, S of 1 or 2 digits, F of 1 to 3.
int32_t CheckFormatOfTimeString(const char* text, char separator);
int32_t CheckTimeStringFormat(const char* text, const DTFormat* format);

// Walks `pattern` over the text: "-" an optional minus, "n" with a digit d 1 to d
// digits, "n" alone 1 to 255 digits, "s" the separator, "e" the end of the text.
int32_t CheckFormatOfDateString(const char* text, const char* pattern, char separator);
int32_t CheckDateStringFormat(const char* text, const DTFormat* format);

// A date, one blank, a time. A date part longer than 11 characters answers 12.
int32_t CheckDateTimeStringFormat(const char* text, const DTFormat* format);

// The empty date, or month 1-12 with a day other than 0 (the year is not checked).
bool CheckDateValueLimits(const DateEncoded& date);
// Midnight, or hours up to 24, minutes and seconds up to 59, milliseconds up to 999.
bool CheckTimeValueLimits(const TimeEncoded& time);

// The date of a fixed-layout text such as 1999-12-31: year in characters 1-4,
// month in 6-7, day in 9-10, each read like strtol; what stands between is not
// looked at. Throws std::out_of_range for a null text or one shorter than 8
// characters.
DateEncoded GetDate(const char* text);

// The date patterns by order (kMDY and kDMY share one, and so on).
extern const char kMDY_FormatStr[];
extern const char kDMY_FormatStr[];
extern const char kYMD_FormatStr[];
extern const char kMYD_FormatStr[];
extern const char kDYM_FormatStr[];
extern const char kYDM_FormatStr[];

} // namespace qmx
