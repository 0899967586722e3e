/*
 * Reverses the u32 words of a byte index page in place, in either direction, choosing the layout
 * by comparing the page's file offset with the stored offset of the groups page. Both public
 * conversions go through Swap and differ only in the moment at which the count of a data page can
 * be read.
 */
#include "engine/index/pages/Index_Byte_Page_ByteSwapper.h"

#include <algorithm>

#include "engine/index/pages/Index_Byte_Page.h"
#include "engine/index/pages/Index_Byte_Page_Groups.h"
#include "engine/index/pages/SwapInPlace.h"
#include "engine/storage/pages/Cache.h"

namespace qmx
{

namespace
{

// The 256 entries of the groups page; the rest of it is zero.
constexpr uint32_t kGroupWords = Index_Byte_Page_Groups::kGroupCount * Index_Byte_Page_Groups::kEntrySize / 4;

} // namespace

const INTERFACE_ITEM* Index_Byte_Page_ByteSwapper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
    return table;
}

void Index_Byte_Page_ByteSwapper::Swap(const CachePtr<char>& page, bool toNative) const
{
    char* data = page.begin();
    const PageHeader* header = page.get_CurrentPageHeader();
    if (!data || !header)
        return;
    if (mGroupPageOffset != 0 && header->offset == mGroupPageOffset)
    {
        for (uint32_t k = 0; k < kGroupWords; ++k)
            SwapU32InPlace(data + 4 * k);
        return;
    }
    // The loop needs the count in machine order, so it is read before its own word is swapped on
    // the way out and again after the swap on the way in.
    uint32_t count = Index_Byte_Page::RawCountOf(data);
    SwapU32InPlace(data);
    if (toNative)
        count = Index_Byte_Page::RawCountOf(data);
    count = std::min(count, Index_Byte_Page::kCapacity);
    for (uint32_t k = 0; k < count; ++k)
        SwapU32InPlace(data + Index_Byte_Page::kHeaderSize + 4 * k);
}

void Index_Byte_Page_ByteSwapper::SwapToNative(const CachePtr<char>& page)
{
    Swap(page, true);
}

void Index_Byte_Page_ByteSwapper::SwapFromNative(const CachePtr<char>& page)
{
    Swap(page, false);
}

} // namespace qmx
