/*
 * Formats a number into a local scratch array first, then copies as much as fits into the caller's
 * buffer, so the formatter never writes past a short limit. Both text writers share one copy step.
 */
#include "engine/expr/functions/NumberTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/text/NumberConversions.h"

namespace qmx
{

namespace
{

// u_lltou needs 21 units with its zero, u_ftos 14.
constexpr int32_t kScratchUnits = 32;

UChar* CopyCut(const UChar* text, const UChar* end, UChar* buffer, int32_t limit)
{
    if (limit == 0)
        return buffer;
    int32_t units = static_cast<int32_t>(end - text);
    // With limit 5, the six units of -12345 become the four units -123 and a zero unit; a negative
    // limit skips the cut.
    if (limit > 0)
        units = std::min(units, limit - 1);
    std::memcpy(buffer, text, static_cast<size_t>(units) * sizeof(UChar));
    buffer[units] = 0;
    return buffer + units;
}

} // namespace

UChar* WriteIntegerText(int64_t value, UChar* buffer, int32_t limit)
{
    UChar scratch[kScratchUnits];
    return CopyCut(scratch, u_lltou(value, scratch), buffer, limit);
}

UChar* WriteDoubleText(double value, UChar* buffer, int32_t limit)
{
    UChar scratch[kScratchUnits];
    return CopyCut(scratch, u_ftos(value, scratch), buffer, limit);
}

template <class T> T TruncatedToInteger(double value)
{
    // Both bounds are exact doubles: -2^31 and -2^63 as the lowest, 2^31 and 2^63
    // as the first value above the range.
    constexpr double kLowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double kAbove = -kLowest;
    const double truncated = std::trunc(value);
    // Written as a negated range test so that NaN, which fails both comparisons, lands here too;
    // casting such a value would be undefined. For int32_t, 2147483647.9 passes and 2147483648.0
    // does not.
    if (!(truncated >= kLowest && truncated < kAbove))
        return std::numeric_limits<T>::min();
    return static_cast<T>(truncated);
}

template int32_t TruncatedToInteger<int32_t>(double);
template int64_t TruncatedToInteger<int64_t>(double);

} // namespace qmx
