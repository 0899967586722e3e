/*
 * Reverses the 32-bit numbers of a unique index page in place: the entry count at its start and
 * the RecID behind each value. Value bytes stay as stored. put_Page must come first, since Swap
 * does nothing without an entry size.
 */
#include "engine/index/Index_Unique_Page_ByteSwapper.h"

#include <algorithm>
#include <cstring>

#include "engine/index/Index_Unique_Page.h"

namespace qmx
{

namespace
{

void ReverseU32(char* at)
{
    uint32_t number;
    std::memcpy(&number, at, 4);
    number = __builtin_bswap32(number);
    std::memcpy(at, &number, 4);
}

} // namespace

const INTERFACE_ITEM* Index_Unique_Page_ByteSwapper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
    return table;
}

void Index_Unique_Page_ByteSwapper::put_Page(Page* page)
{
    const Index_Unique_Page* unique = dynamic_cast<const Index_Unique_Page*>(page);
    mValueWidth = unique ? unique->get_ValueWidth() : 0;
    mEntrySize = unique ? unique->get_EntrySize() : 0;
}

void Index_Unique_Page_ByteSwapper::Swap(char* data, bool toNative) const
{
    if (!data || mEntrySize == 0)
        return;
    // The count is usable only in native order, so it is read before the reversal on the way out
    // and after it on the way in; a 3 reads as 50331648 in the other order.
    uint32_t count = Index_Unique_Page::RawCountOf(data);
    ReverseU32(data);
    if (toNative)
        count = Index_Unique_Page::RawCountOf(data);
    // Keeps a damaged count from driving the loop past the page.
    count = std::min(count, Index_Unique_Page::CapacityFor(mEntrySize));
    for (uint32_t k = 0; k < count; ++k)
        ReverseU32(data + Index_Unique_Page::kHeaderSize + k * uint32_t(mEntrySize) + mValueWidth);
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
