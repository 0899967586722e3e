// One step forward in the encoding order of the date and clock parts, shared by
// the date, time and date-time values' Increment. Each step carries into the next
// larger part and reports false, changing nothing, when that part is at its top.
#pragma once

#include <cstdint>

namespace qmx
{

// Day 31 carries into the month, month 12 into the year; false after 9999-12-31.
// A month is 31 day slots: the encoding has them whether or not the day exists.
template <class DateParts>
bool StepDate(DateParts& value)
{
    const uint16_t day = value.get_Day();
    const uint16_t month = value.get_Month();
    const int32_t year = value.get_Year();
    if (day <= 30)
        value.put_Day(static_cast<uint16_t>(day + 1));
    else if (month <= 11)
    {
        value.put_Day(1);
        value.put_Month(static_cast<uint16_t>(month + 1));
    }
    else if (year <= 9998)
    {
        value.put_Day(1);
        value.put_Month(1);
        value.put_Year(year + 1);
    }
    else
        return false;
    return true;
}

// Milliseconds carry after 999 and restart at `firstMillisecond`, seconds and
// minutes after 59, hours after 24; false after 24:59:59.999.
template <class ClockParts>
bool StepClock(ClockParts& value, uint16_t firstMillisecond)
{
    const uint16_t hours = value.get_Hours();
    const uint16_t minutes = value.get_Minutes();
    const uint16_t seconds = value.get_Seconds();
    const uint16_t milliseconds = value.get_Milliseconds();
    if (milliseconds <= 998)
    {
        value.put_Milliseconds(static_cast<uint16_t>(milliseconds + 1));
        return true;
    }
    if (hours > 23 && minutes > 58 && seconds > 58)
        return false;
    value.put_Milliseconds(firstMillisecond);
    if (seconds <= 58)
        value.put_Seconds(static_cast<uint16_t>(seconds + 1));
    else
    {
        value.put_Seconds(0);
        if (minutes <= 58)
            value.put_Minutes(static_cast<uint16_t>(minutes + 1));
        else
        {
            value.put_Minutes(0);
            value.put_Hours(static_cast<uint16_t>(hours + 1));
        }
    }
    return true;
}

} // namespace qmx
