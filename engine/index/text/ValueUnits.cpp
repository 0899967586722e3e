#include "engine/index/text/ValueUnits.h"

#include "base/values/I_Value.h"

namespace qmx
{

UnitView UnitsOf(const I_Value& value)
{
    if (value.get_Category() != kCategoryString)
        return {nullptr, 0};
    const uint8_t* first = value.begin();
    const uint8_t* last = value.end();
    const uint32_t length = value.get_Length();
    // 8-bit text holds one byte per character: its bytes are not units.
    if (!first || last < first || static_cast<uint64_t>(last - first) != uint64_t{length} * sizeof(UChar))
        return {nullptr, 0};
    return {reinterpret_cast<const UChar*>(first), static_cast<int32_t>(length)};
}

} // namespace qmx
