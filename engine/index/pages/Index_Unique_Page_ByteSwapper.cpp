/*
 * Converts N and the RecIDs of a page in place, in either direction, leaving the value bytes
 * alone. put_Page must come first: it stores the sizes Swap steps by.
 */
#include "engine/index/pages/Index_Unique_Page_ByteSwapper.h"

#include <algorithm>

#include "engine/index/pages/Index_Unique_Page.h"
#include "engine/index/pages/SwapInPlace.h"

namespace qmx
{

const INTERFACE_ITEM* Index_Unique_Page_ByteSwapper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
    return table;
}

void Index_Unique_Page_ByteSwapper::put_Page(Page* page)
{
    const Index_Unique_Page* unique = dynamic_cast<const Index_Unique_Page*>(page);
    // A page of another type gives zero sizes, with which Swap does nothing.
    mValueWidth = unique ? unique->get_ValueWidth() : 0;
    mEntrySize = unique ? unique->get_EntrySize() : 0;
}

void Index_Unique_Page_ByteSwapper::Swap(char* data, bool toNative) const
{
    if (!data || mEntrySize == 0)
        return;
    // The loop needs N in machine order: read before the swap when leaving that order, after it
    // when entering.
    uint32_t count = Index_Unique_Page::RawCountOf(data);
    SwapU32InPlace(data);
    if (toNative)
        count = Index_Unique_Page::RawCountOf(data);
    count = std::min(count, Index_Unique_Page::CapacityFor(mEntrySize));
    for (uint32_t k = 0; k < count; ++k)
        SwapU32InPlace(data + Index_Unique_Page::kHeaderSize + k * uint32_t(mEntrySize) + mValueWidth);
}

void Index_Unique_Page_ByteSwapper::SwapToNative(const CachePtr<char>& page)
{
    Swap(page.begin(), true);
}

void Index_Unique_Page_ByteSwapper::SwapFromNative(const CachePtr<char>& page)
{
    Swap(page.begin(), false);
}

} // namespace qmx
