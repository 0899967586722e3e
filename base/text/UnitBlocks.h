// Copy and fill of UTF-16 blocks.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

// Copies `count` units (the areas must not overlap); returns the destination. A
// count of 0 or less copies nothing.
UChar* zu_memcpy(UChar* destination, const UChar* source, int32_t count);
// Stores `value` in `count` units; returns the destination.
UChar* zu_memset(UChar* destination, UChar value, int32_t count);

} // namespace qmx
