// qmx::I_ValueDateTime: the calendar and clock parts and the text format of a
// date-time value, reached from the value by QueryInterface. The first ten slots
// repeat those of I_ValueDate, the next twelve the clock slots of I_ValueTime.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

struct DTFormat;

class I_ValueDateTime : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ValueDateTime;

    virtual void put_DTFormat(const DTFormat* format) = 0;
    virtual const DTFormat* get_DTFormat() const = 0;
    virtual int32_t get_Year() const = 0;
    virtual void put_Year(int32_t year) = 0;
    virtual uint16_t get_Month() const = 0;
    virtual void put_Month(uint16_t month) = 0;
    virtual uint16_t get_Day() const = 0;
    virtual void put_Day(uint16_t day) = 0;
    virtual void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const = 0;
    virtual void put_Date(int32_t year, uint16_t month, uint16_t day) = 0;

    virtual uint16_t get_Hours() const = 0;
    virtual void put_Hours(uint16_t hours) = 0;
    virtual uint16_t get_Minutes() const = 0;
    virtual void put_Minutes(uint16_t minutes) = 0;
    virtual uint16_t get_Seconds() const = 0;
    virtual void put_Seconds(uint16_t seconds) = 0;
    virtual uint16_t get_Milliseconds() const = 0;
    virtual void put_Milliseconds(uint16_t milliseconds) = 0;
    virtual void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const = 0;
    virtual void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) = 0;

    virtual void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                              uint16_t& seconds, uint16_t& milliseconds) const = 0;
    virtual void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                              uint16_t seconds, uint16_t milliseconds) = 0;
};

} // namespace qmx
