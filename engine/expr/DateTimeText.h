// Text forms of dates and times under a qmx::DTFormat.
//
// Texts are handled as 8-bit characters in a working buffer of 25 bytes: parsing
// reads at most the first 24 units of the text (ASCII units narrowed one for one;
// the text ends at its zero or at the first unit above 0x7F), and the formatters
// write at most 11 (date), 12 (time) or 24 (date-time) characters and a zero unit,
// so their targets need 12, 13 or 25 units. Only the low 8 bits of the format's
// separators are used. Date orders outside kMDY..kYDM read and write nothing.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"
#include "base/values/DTFormat.h"

namespace qmx
{

// The date at the start of `text` in the format's order; any single character may
// stand between the numbers and reading stops at the first character that does not
// fit, so a time after the date is ignored. A leading "-" negates the year, and a
// year of 0 to 99 is moved into a century by the format's century rule. A text
// without the date separator whose third character is the time separator is a time
// alone: year, month and day become 0. Returns 0, or 1 when the text is neither a
// date nor a time (or the order is not a date order, which also zeroes the date).
// Numbers that cannot be read leave their outputs as they were.
int32_t StringToDate(const UChar* text, int32_t& year, uint16_t& month, uint16_t& day, const DTFormat& format);

// The time after the first blank of `text` (a date-time), else at its start when it
// holds the time separator; a date alone gives 0:00:00. Hours, minutes, seconds and
// milliseconds are read with any single character between them; missing parts keep
// their values, except the milliseconds, which start at 0. Returns 0, or 1 when the
// text is neither a date nor a time.
int32_t StringToTime(const UChar* text, uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds,
                     const DTFormat& format);

// Month, day and year as "%.2u", the year as "%.4li" (32-bit), in the format's order
// with its date separator. Return the number of characters written before the zero.
int32_t DateToString(UChar* target, int32_t year, uint16_t month, uint16_t day, const DTFormat& format);
// Hours, minutes, seconds and milliseconds as "%.2u", all four joined by the time
// separator ("09:05:03:07").
int32_t TimeToString(UChar* target, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                     const DTFormat& format);
// The date, a blank, then the time.
int32_t DateTimeToString(UChar* target, int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                         uint16_t seconds, uint16_t milliseconds, const DTFormat& format);

} // namespace qmx
