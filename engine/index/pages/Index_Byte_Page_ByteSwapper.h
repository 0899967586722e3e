// qmx::Index_Byte_Page_ByteSwapper: converts the pages of a byte index between the
// volume's byte order and the machine's as the page cache loads and writes them. The
// page's file offset tells the layout: the groups page (Index_Byte_Page_Groups.h) is
// 512 u32 words (its 256 entries, the zero rest left alone); every other page (data
// pages, and the zero catalogue page) is a u32 count N and N u32 RecIDs after it
// (Index_Byte_Page.h). A count above the page's capacity is corrupted: only the
// RecIDs that fit the page are converted.
//
// The offset of the groups page is kept here, set by the index whenever it positions
// the groups page or moves it in the file: the conversions run inside the cache,
// where reading the inventory would re-enter the cache and move the file's cursor.
#pragma once

#include <cstdint>

#include "engine/storage/pages/I_Page_ByteSwapper.h"

namespace qmx
{

class Index_Byte_Page_ByteSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Row: I_Page_ByteSwapper (1651).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The layout does not depend on the page object: nothing to bind.
    void put_Page(Page*) override {}
    void SwapFromNative(const CachePtr<char>& page) override;
    void SwapToNative(const CachePtr<char>& page) override;

    // File offset of logical page 1; 0 until the index tells it.
    uint64_t GetOffsetOfGroupPage() const { return mGroupPageOffset; }
    void put_GroupPageOffset(uint64_t offset) { mGroupPageOffset = offset; }

private:
    void Swap(const CachePtr<char>& page, bool toNative) const;

    uint64_t mGroupPageOffset = 0;
};

} // namespace qmx
