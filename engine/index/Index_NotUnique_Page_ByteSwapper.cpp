/*
 * Converts index pages in place between the byte order of the volume and that of the machine.
 * put_Page must come first: it notes the page object and the width of its values, and without a
 * page of the non-unique kind a conversion does nothing. Both directions share one routine, which
 * reverses the header counts, the number behind each value and the slots that grow down from the
 * page end.
 */
#include "engine/index/Index_NotUnique_Page_ByteSwapper.h"

#include <cstring>

#include "base/values/I_Value.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/Index_NotUnique_Page.h"

namespace qmx
{

namespace
{

constexpr uint32_t kPageSize = Index_Page_imp::kPageSize;
constexpr uint32_t kHeaderSize = Index_NotUnique_Page::kHeaderSize;

void ReverseU16(char* at)
{
    uint16_t number;
    std::memcpy(&number, at, 2);
    number = __builtin_bswap16(number);
    std::memcpy(at, &number, 2);
}

// Works on a local copy because the number behind a value of odd length is not aligned to four
// bytes.
void ReverseU32(char* at)
{
    uint32_t number;
    std::memcpy(&number, at, 4);
    number = __builtin_bswap32(number);
    std::memcpy(at, &number, 4);
}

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
    mPage = notUnique;
    mValue = notUnique ? notUnique->get_IndexImp()->get_BaseValue()->Clone(false) : nullptr;
    mValueLength = mValue ? mValue->get_Allocated() : 0;
    mEntryLength = mValueLength + 4;
}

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
    // The counts steer both loops and must be read in native order: before the reversal on the way
    // out, after it on the way in. Read on the wrong side, a count of 3 would be 768.
    if (!toNative)
    {
        values = Index_NotUnique_Page::RawValuesCountOf(data);
        recIDs = Index_NotUnique_Page::RawRecIDsCountOf(data);
    }
    ReverseU16(data);
    ReverseU16(data + 2);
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
        // The number must lie wholly inside the page, so an entry that would run over the end
        // stops the walk.
        if (valueBytes + 4 > static_cast<uint32_t>(end - entry))
            break;
        ReverseU32(entry + valueBytes);
        entry += valueBytes + 4;
    }
    // Slot 0 is the last four bytes of the page and slot 1 the four before them; the cap keeps too
    // large a count from reaching into the header.
    const uint32_t slots = recIDs < (kPageSize - kHeaderSize) / 4 ? recIDs : (kPageSize - kHeaderSize) / 4;
    for (uint32_t k = 0; k < slots; ++k)
        ReverseU32(end - 4 * (k + 1));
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
