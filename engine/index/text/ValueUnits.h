// The UTF-16 units that a text value holds, read in place so that a per-record
// test makes no copy of the text.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class I_Value;

struct UnitView
{
    const UChar* chars; // null: the value holds no UTF-16 text
    int32_t length;     // in units
};

// A text value (category 4) whose bytes are exactly its characters as UTF-16
// units; {null, 0} for any other value (another type, 8-bit text), whose text the
// caller makes with get_String. A NULL text value reads as no units.
UnitView UnitsOf(const I_Value& value);

} // namespace qmx
