/*
 * Gives 1 to 256 bytes to step over; one length byte reads alike in either order.
 */
#include "engine/index/pages/Index_String_Page_ByteSwapper.h"

namespace qmx
{

uint32_t Index_String_Page_ByteSwapper::SwapValueToNative(char* entry)
{
    return 1u + static_cast<uint8_t>(entry[0]);
}

uint32_t Index_String_Page_ByteSwapper::SwapValueFromNative(char* entry)
{
    return 1u + static_cast<uint8_t>(entry[0]);
}

} // namespace qmx
