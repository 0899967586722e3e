// qmx::Index_Unique_Page_ByteSwapper: converts a unique data page (see
// Index_Unique_Page.h) between the volume's byte order and the machine's as the page
// cache loads and writes it: the u32 count N and the u32 RecID of each of the N
// entries are reversed; the value forms stay as they are. A count that is above the
// page's capacity is corrupted: only the entries that fit the page are converted.
#pragma once

#include <cstdint>

#include "engine/storage/pages/I_Page_ByteSwapper.h"

namespace qmx
{

class Index_Unique_Page_ByteSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Row: I_Page_ByteSwapper (1651).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Takes the value width and entry size of a unique page; any other page leaves
    // the swapper without a layout, and it then converts nothing.
    void put_Page(Page* page) override;
    void SwapFromNative(const CachePtr<char>& page) override;
    void SwapToNative(const CachePtr<char>& page) override;

private:
    void Swap(char* data, bool toNative) const;

    uint16_t mValueWidth = 0;
    uint16_t mEntrySize = 0;
};

} // namespace qmx
