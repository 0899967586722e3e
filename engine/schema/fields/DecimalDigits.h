// Decimal digits written straight into a UTF-16 buffer, for the names the fields make
// for their files, indexes and index styles at every open: building them through
// String's appends costs an allocation and a conversion per piece.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

// Writes `value` in decimal at `out` (at most 10 units) and returns the end.
inline UChar* WriteDecimal(UChar* out, uint32_t value)
{
    UChar digits[10];
    int32_t count = 0;
    do
    {
        digits[count++] = static_cast<UChar>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

} // namespace qmx
