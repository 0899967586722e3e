// qmx::I_ValueDate: the calendar parts and the text format of a date value,
// reached from the value by QueryInterface.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

struct DTFormat;

class I_ValueDate : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ValueDate;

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
};

} // namespace qmx
