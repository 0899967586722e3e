// The packed forms of dates and times, the date/time format record and the
// two-digit-year (century) rule, shared by the date helpers, the date, time and
// date-time values, the conversions and the engine.
//
// DateEncoded, signed 32 bits: year << 9 | month << 5 | day
//   bits 0-4   day     (1-31 in a valid date)
//   bits 5-8   month   (1-12 in a valid date)
//   bits 9-31  year    (signed: -4194304 to 4194303; read back by an arithmetic shift)
//   0 is the empty date. Signed comparison orders by year, month, day; no other
//   calendar check is made (February 31 is storable).
//
// TimeEncoded, unsigned 32 bits: hours << 27 | minutes << 21 | seconds << 15 | ms
//   bits 0-14  milliseconds (0-999 in a valid time)
//   bits 15-20 seconds      (0-59)
//   bits 21-26 minutes      (0-59)
//   bits 27-31 hours        (0-24: 24 is accepted)
//   0 is midnight and also the content of a null time.
//
// DateTimeEncoded, signed 64 bits: date << 32 | time. In memory (little-endian) the
//   time word comes first. 0 is the empty date at midnight.
//
// These numbers are what values store, stream and send; a DTFormat never travels
// (it holds a pointer-sized vtable): whoever keeps date settings writes its fields
// one by one. A new DTFormat holds the defaults of a value's own format before the
// locale is consulted: "/", ":", kMDY, century bound 20, centuries 1900 and 2000.
#pragma once

#include <cstdint>
#include <string>

#include "base/values/DTFormat.h"

namespace qmx
{

using DateEncoded = int32_t;
using TimeEncoded = uint32_t;
using DateTimeEncoded = int64_t;

// The parts are cut to their field widths; the year keeps its low 23 bits.
constexpr DateEncoded EncodeDate(int32_t year, uint16_t month, uint16_t day)
{
    return static_cast<DateEncoded>((static_cast<uint32_t>(year) << 9) | ((month & 15u) << 5) | (day & 31u));
}
constexpr int32_t DateYear(DateEncoded date)
{
    return date >> 9;
}
constexpr uint16_t DateMonth(DateEncoded date)
{
    return static_cast<uint16_t>((static_cast<uint32_t>(date) >> 5) & 15u);
}
constexpr uint16_t DateDay(DateEncoded date)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(date) & 31u);
}

constexpr TimeEncoded EncodeTime(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds)
{
    return (static_cast<uint32_t>(hours) << 27) | ((minutes & 63u) << 21) | ((seconds & 63u) << 15) |
           (milliseconds & 0x7FFFu);
}
constexpr uint16_t TimeHours(TimeEncoded time)
{
    return static_cast<uint16_t>(time >> 27);
}
constexpr uint16_t TimeMinutes(TimeEncoded time)
{
    return static_cast<uint16_t>((time >> 21) & 63u);
}
constexpr uint16_t TimeSeconds(TimeEncoded time)
{
    return static_cast<uint16_t>((time >> 15) & 63u);
}
constexpr uint16_t TimeMilliseconds(TimeEncoded time)
{
    return static_cast<uint16_t>(time & 0x7FFFu);
}

constexpr DateTimeEncoded EncodeDateTime(DateEncoded date, TimeEncoded time)
{
    return static_cast<DateTimeEncoded>((static_cast<uint64_t>(static_cast<uint32_t>(date)) << 32) | time);
}
constexpr DateEncoded DateOf(DateTimeEncoded dateTime)
{
    return static_cast<DateEncoded>(static_cast<uint32_t>(static_cast<uint64_t>(dateTime) >> 32));
}
constexpr TimeEncoded TimeOf(DateTimeEncoded dateTime)
{
    return static_cast<TimeEncoded>(static_cast<uint64_t>(dateTime));
}

// The format itself, or for null the defaults of a new DTFormat (one shared
// instance that nothing changes).
const DTFormat& DTFormatOrDefault(const DTFormat* format);

// The century rule: a year from 0 to 99 becomes year + Century1 when it is above
// CenturyBound and year + Century2 otherwise; a bound of 0, a negative year and a
// year above 99 leave it as it is.
int32_t ApplyCenturyRule(int32_t year, const DTFormat& format);

// The form a date text takes under the format, for messages: "MM/DD/YYYY" for
// the defaults, "YYYY-MM-DD" for year-month-day with '-'.
std::string DateFormText(const DTFormat& format);
// "HH:MM:SS" with the format's time separator, and the date's form before it.
std::string TimeFormText(const DTFormat& format);
std::string DateTimeFormText(const DTFormat& format);

} // namespace qmx
