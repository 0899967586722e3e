// Helpers for UTF-16 arguments that may be null or come with a length of -1.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/UChar.h"

namespace qmx
{

// The empty text, for ICU calls that take no null text.
inline constexpr UChar kNoUnits[1] = {0};

inline const UChar* TextOrEmpty(const UChar* text)
{
    return text ? text : kNoUnits;
}

// The length of an argument: 0 for a null text, the units before the zero for -1.
inline int32_t MeasureUnits(const UChar* text, int32_t length)
{
    if (!text)
        return 0;
    return length < 0 ? int32_t(std::char_traits<char16_t>::length(text)) : length;
}

} // namespace qmx
