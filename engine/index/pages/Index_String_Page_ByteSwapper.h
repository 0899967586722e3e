// qmx::Index_String_Page_ByteSwapper: converts a string index's data page (see
// Index_String_Page.h) between the volume's byte order and the machine's: the
// non-unique page's counters, ValueCounts and RecIDs; each entry's text is stepped
// over by its length byte and left as it is.
#pragma once

#include <cstdint>

#include "engine/index/pages/Index_NotUnique_Page_ByteSwapper.h"

namespace qmx
{

class Index_String_Page_ByteSwapper : public Index_NotUnique_Page_ByteSwapper
{
public:
    // The value part of the entry: its length byte and L bytes of text.
    uint32_t SwapValueToNative(char* entry) override;
    uint32_t SwapValueFromNative(char* entry) override;
};

} // namespace qmx
