/*
 * Copies and fills runs of UTF-16 units, counted in units and not bytes.
 */
#include "base/text/UnitBlocks.h"

#include <algorithm>
#include <cstring>

namespace qmx
{

UChar* zu_memcpy(UChar* destination, const UChar* source, int32_t count)
{
    // A negative count cast to size_t would become a huge length.
    if (count > 0)
        std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(UChar));
    return destination;
}

UChar* zu_memset(UChar* destination, UChar value, int32_t count)
{
    if (count > 0)
        std::fill_n(destination, count, value);
    return destination;
}

} // namespace qmx
