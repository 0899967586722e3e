// The text forms that the numeric function bases share: a number formatted aside
// and then copied into the caller's buffer, cut to what the buffer holds.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

// The decimal text of the value ("%lli") into the buffer, at most limit - 1 units
// (a negative limit: no cut; 0: nothing at all), then a zero unit; gives the
// position of that zero unit (the buffer for a limit of 0).
UChar* WriteIntegerText(int64_t value, UChar* buffer, int32_t limit);
// The same for the "%g" text of a double.
UChar* WriteDoubleText(double value, UChar* buffer, int32_t limit);

// The double truncated toward zero into T (int32_t or int64_t); outside T's range,
// and for NaN, the smallest value of T.
template <class T> T TruncatedToInteger(double value);

} // namespace qmx
