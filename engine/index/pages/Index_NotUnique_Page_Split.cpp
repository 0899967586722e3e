// Index_NotUnique_Page: splitting a full page, appending pages to runs and joining
// a nearly empty page into its predecessor.
#include <cstring>

#include "engine/index/Index_Imp.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

void WriteCounts(char* data, uint32_t values, uint32_t recIDs)
{
    const uint16_t counts[2] = {static_cast<uint16_t>(values), static_cast<uint16_t>(recIDs)};
    std::memcpy(data, counts, 4);
}

// A page is joined away only when it is more than this many bytes empty.
constexpr uint32_t kJoinWhenEmptyAbove = Index_Page_imp::kPageSize * 8 / 10;

} // namespace

bool Index_NotUnique_Page::DontSplitContents(TIndexContext& context)
{
    if (!get_IsBig())
        return Index_Page_imp::DontSplitContents(context);
    const uint32_t logical = get_LogicalIndex();
    return Inventory().FindLastBigPage(logical) == logical && Compare(context) == kAboveRunPage;
}

void Index_NotUnique_Page::Split(TIndexContext& context)
{
    CheckSound();
    // The halves are cut by the entries' ValueCounts: counts that exceed the page's
    // RecIDs would move bytes from before the page. Summed wide, so that no crafted
    // counts wrap to the right total.
    uint64_t listed = 0;
    for (char* entry = get_Pair(0); entry < mEndOfValues;)
    {
        listed += get_ValueCount(entry);
        if (!GetNextValuePtr(entry))
            break;
    }
    if (listed != get_RecIDsCount())
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
    Index_Page_imp::Split(context);
}

void Index_NotUnique_Page::AppendPageToGroup()
{
    const bool big = get_IsBig();
    Index_Page_imp::AppendPageToGroup();
    if (big)
        Inventory().put_PageIsBig(get_LogicalIndex());
    SetPointersTo(get_Data(), true);
}

uint32_t Index_NotUnique_Page::FindArrayMiddle(uint32_t* recIDs)
{
    const uint32_t count = get_ValuesCount();
    char* entry = get_Pair(0);
    uint32_t kept = 0;
    uint32_t bytes = 0;
    uint32_t ids = 0;
    // At least one entry moves, or the split would free nothing.
    while (kept + 1 < count)
    {
        bytes += GetValueBytes(entry) + 4;
        ids += get_ValueCount(entry);
        ++kept;
        if (bytes + 4 * ids >= kPageSize / 2 || !GetNextValuePtr(entry))
            break;
    }
    *recIDs = ids;
    return kept;
}

void Index_NotUnique_Page::MoveHalfOfContents(char* buffer)
{
    char* const target = get_Data();
    const uint32_t logical = get_LogicalIndex();
    const uint32_t header = get_HeaderSize();
    SetPointersTo(buffer, true);
    const uint32_t values = get_ValuesCount();
    const uint32_t recIDs = get_RecIDsCount();
    char* const first = get_Pair(0);
    bool makesRun = false;
    if (values == 1)
    {
        // The single value spreads over two pages: the smaller RecIDs stay.
        const uint32_t moved = recIDs / 2;
        const uint32_t kept = recIDs - moved;
        const uint32_t entryBytes = GetValueBytes(first) + 4;
        std::memcpy(target + header, first, entryBytes);
        put_ValueCount(target + header, moved);
        std::memcpy(target + kPageSize - 4 * moved, buffer + kPageSize - 4 * recIDs, 4 * size_t(moved));
        WriteCounts(target, 1, moved);
        std::memset(buffer + kPageSize - 4 * recIDs, 0, 4 * size_t(moved));
        put_ValueCount(first, kept);
        WriteCounts(buffer, 1, kept);
        makesRun = true;
    }
    else
    {
        uint32_t keptIDs = 0;
        const uint32_t kept = FindArrayMiddle(&keptIDs);
        char* const from = get_Pair(kept);
        const size_t bytes = static_cast<size_t>(mEndOfValues - from);
        const uint32_t movedIDs = recIDs - keptIDs;
        std::memcpy(target + header, from, bytes);
        std::memset(from, 0, bytes);
        std::memcpy(target + kPageSize - 4 * movedIDs, buffer + kPageSize - 4 * recIDs, 4 * size_t(movedIDs));
        std::memset(buffer + kPageSize - 4 * recIDs, 0, 4 * size_t(movedIDs));
        WriteCounts(target, values - kept, movedIDs);
        WriteCounts(buffer, kept, keptIDs);
    }
    SetPointersTo(target, true);
    if (makesRun)
    {
        if (!Inventory().get_IsPageBig(logical - 1))
            Inventory().put_PageIsFirstBig(logical - 1);
        Inventory().put_PageIsBig(logical);
    }
}

bool Index_NotUnique_Page::NeedToJoin(TIndexContext&)
{
    const uint32_t logical = get_LogicalIndex();
    if (logical <= mIndex->get_CatalogPageCount() + 1 || get_EmptySpace() <= kJoinWhenEmptyAbove)
        return false;
    Index_Page_Inventory& inventory = Inventory();
    if (inventory.get_IsPageFirstBig(logical))
        return false;
    if (inventory.get_IsPageBig(logical))
        return true;
    return !inventory.get_IsPageBig(logical - 1);
}

void Index_NotUnique_Page::MoveContentsTo(char* buffer, uint32_t physical)
{
    // Both pages belong to one run exactly when this page is big: NeedToJoin lets no
    // other big page join.
    const bool intoRun = get_IsBig();
    SetPointersTo(buffer, true);
    const uint32_t addedValues = get_ValuesCount();
    const uint32_t addedIDs = get_RecIDsCount();
    const uint32_t addedBytes = get_ValueArraySize();
    if (!GoToPhysicalPage(physical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    SetPointersTo(get_Data(), true);
    const uint32_t needed = 4 * addedIDs + (intoRun ? 0 : addedBytes);
    if (!get_IsSound() || get_EmptySpace() < needed)
    {
        Unlock();
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
    }
    UpgradeLockToWrite();
    char* const data = get_Data();
    const uint32_t values = get_ValuesCount();
    const uint32_t recIDs = get_RecIDsCount();
    if (intoRun)
        put_ValueCount(get_Pair(0), get_ValueCount(get_Pair(0)) + addedIDs);
    else
        std::memcpy(mEndOfValues, buffer + get_HeaderSize(), addedBytes);
    std::memcpy(data + kPageSize - 4 * (recIDs + addedIDs), buffer + kPageSize - 4 * addedIDs, 4 * size_t(addedIDs));
    WriteCounts(data, intoRun ? values : values + addedValues, recIDs + addedIDs);
    SetPointersTo(data, true);
    Unlock();
}

} // namespace qmx
