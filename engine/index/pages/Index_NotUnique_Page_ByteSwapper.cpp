/*
 * Converts the counters, ValueCounts and RecIDs of a non-unique index page between machine order
 * and the other byte order, in place. put_Page must come first: it takes from the page's index the
 * value length that Swap uses to step over the entries. Both directions share one walk, and the
 * value bytes themselves stay as they are.
 */
#include "engine/index/pages/Index_NotUnique_Page_ByteSwapper.h"

#include "base/values/I_Value.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/SwapInPlace.h"

namespace qmx
{

namespace
{

constexpr uint32_t kPageSize = Index_Page_imp::kPageSize;
constexpr uint32_t kHeaderSize = Index_NotUnique_Page::kHeaderSize;

} // namespace

Index_NotUnique_Page_ByteSwapper::Index_NotUnique_Page_ByteSwapper() = default;

Index_NotUnique_Page_ByteSwapper::~Index_NotUnique_Page_ByteSwapper() = default;

const INTERFACE_ITEM* Index_NotUnique_Page_ByteSwapper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
    return table;
}

void Index_NotUnique_Page_ByteSwapper::put_Page(Page* page)
{
    Index_NotUnique_Page* notUnique = dynamic_cast<Index_NotUnique_Page*>(page);
    // The cache calls this for every page it converts: the value is taken once per
    // page object.
    if (notUnique == mPage && mValue)
        return;
    // A page of another kind casts to null, which makes Swap leave the data untouched.
    mPage = notUnique;
    mValue = notUnique ? notUnique->get_IndexImp()->get_BaseValue()->Clone(false) : nullptr;
    mValueLength = mValue ? mValue->get_Allocated() : 0;
    mEntryLength = mValueLength + 4;
}

// The length returned is what Swap steps by, so an override must give the exact size of the value
// part at this entry.
uint32_t Index_NotUnique_Page_ByteSwapper::SwapValueToNative(char*)
{
    return mValueLength;
}

uint32_t Index_NotUnique_Page_ByteSwapper::SwapValueFromNative(char*)
{
    return mValueLength;
}

void Index_NotUnique_Page_ByteSwapper::Swap(char* data, bool toNative)
{
    if (!data || !mPage)
        return;
    uint16_t values;
    uint16_t recIDs;
    // The counts must be read while in machine order: before the swap on the way out, after it on
    // the way in. Otherwise 3 entries would read as 768.
    if (!toNative)
    {
        values = Index_NotUnique_Page::RawValuesCountOf(data);
        recIDs = Index_NotUnique_Page::RawRecIDsCountOf(data);
    }
    SwapU16InPlace(data);
    SwapU16InPlace(data + 2);
    if (toNative)
    {
        values = Index_NotUnique_Page::RawValuesCountOf(data);
        recIDs = Index_NotUnique_Page::RawRecIDsCountOf(data);
    }
    char* const end = data + kPageSize;
    char* entry = data + kHeaderSize;
    for (uint32_t i = 0; i < values && entry < end; ++i)
    {
        const uint32_t valueBytes = toNative ? SwapValueToNative(entry) : SwapValueFromNative(entry);
        // Stops a wrong count from carrying the walk past the page end. With 8 value bytes, the
        // ValueCounts lie at 12, 24 and so on.
        if (valueBytes + 4 > static_cast<uint32_t>(end - entry))
            break;
        SwapU32InPlace(entry + valueBytes);
        entry += valueBytes + 4;
    }
    // Caps the RecIDs at (4096 - 4) / 4 = 1023, so the downward loop never reaches the header.
    const uint32_t slots = recIDs < (kPageSize - kHeaderSize) / 4 ? recIDs : (kPageSize - kHeaderSize) / 4;
    for (uint32_t k = 0; k < slots; ++k)
        SwapU32InPlace(end - 4 * (k + 1));
}

void Index_NotUnique_Page_ByteSwapper::SwapToNative(const CachePtr<char>& page)
{
    Swap(page.begin(), true);
}

void Index_NotUnique_Page_ByteSwapper::SwapFromNative(const CachePtr<char>& page)
{
    Swap(page.begin(), false);
}

} // namespace qmx
