// qmx::DTFormat: how dates and times are written as text and read from text.
//
// Only the low 8 bits of the separators take part in parsing and printing: date
// and time texts are handled as 8-bit characters. Century rule for a year y read
// with few digits: with a bound of 0, a negative y or y above 99, y stays; above
// the bound y + Century1, otherwise y + Century2 (defaults: 0..20 become 2000..2020,
// 21..99 become 1921..1999).
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/text/UChar.h"

namespace qmx
{

struct DTFormat
{
    virtual ~DTFormat() {}

    UChar DateSep = u'/';
    UChar TimeSep = u':';
    EDateFormat DateFormat = kMDY;
    uint32_t Reserved = 0;
    uint16_t CenturyBound = 20;
    int32_t Century1 = 1900;
    int32_t Century2 = 2000;
    uint32_t Blank = 32;
};

} // namespace qmx
