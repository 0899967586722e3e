/*
 * Reads and changes inventory entries that hold a physical page number and, in the top two bits,
 * the marks of runs of big pages. Writes start from the raw entry, so a new page number keeps the
 * flags and a flag change keeps the number. OnDelete mends the neighbouring entry while the
 * deleted one can still be read, and the diagnosis walks the logical pages to see that each run is
 * well formed.
 */
#include "engine/index/pages/Index_Page_Inventory.h"

#include "base/io/I_Stream.h"
#include "engine/index/xIndexError.h"
#include "engine/storage/pages/I_PageFile.h"

namespace qmx
{

Index_Page_Inventory::Index_Page_Inventory(I_PageFile* file) : InventoryPage(file) {}

uint32_t Index_Page_Inventory::get_LogicalToPhysical(uint32_t logical)
{
    const uint32_t physical = DecodePhysicalNumber(RawEntry(logical));
    // An entry of 0 fails the first test whatever the inventory page count is, so an unset entry
    // throws like an out-of-range one.
    if (physical <= mFile->get_InventoryPageCount() || physical > mFile->get_PhysicalPageCount())
        throw xIndexError(kErrIndexPageInventoryCorrupted);
    return physical;
}

void Index_Page_Inventory::Update(uint32_t logical, uint32_t physical)
{
    if (logical == 0)
        return;
    PutRawEntry(logical, physical | (RawEntry(logical) & kFlags));
}

uint32_t Index_Page_Inventory::FindFirstBigPage(uint32_t logical)
{
    for (uint32_t page = logical; page >= 1; --page)
    {
        if (RawEntry(page) & kFirstBigPage)
            return page;
    }
    return 0;
}

uint32_t Index_Page_Inventory::FindLastBigPage(uint32_t logical)
{
    // Multiplied in 64 bits so that the product cannot wrap; the bound keeps the read of entry
    // logical + 1 within the inventory pages.
    const uint64_t limit = uint64_t(mFile->get_InventoryPageCount()) * get_EntriesPerPage();
    while (logical < limit)
    {
        const uint32_t next = RawEntry(logical + 1);
        if (!(next & kBigPage) || (next & kFirstBigPage))
            return logical;
        ++logical;
    }
    return static_cast<uint32_t>(limit);
}

void Index_Page_Inventory::OnDelete(uint32_t logical)
{
    const uint32_t entry = RawEntry(logical);
    if (entry & kFirstBigPage)
    {
        const uint32_t last = FindLastBigPage(logical);
        // Of a run on pages 5 to 7 that loses 5, page 6 becomes the first; of a run on 5 and 6,
        // page 6 becomes ordinary.
        if (last == logical + 1)
            ClearFlags(logical + 1);
        else if (last > logical + 1)
            SetFlags(logical + 1, kFirstBigPage);
    }
    else if ((entry & kBigPage) && logical > 1)
    {
        // Only a run of two needs a change here: a run on 5 to 7 that loses 6 or 7 still has its
        // first page and one more.
        if ((RawEntry(logical - 1) & kFirstBigPage) && FindLastBigPage(logical) == logical)
            ClearFlags(logical - 1);
    }
}

bool Index_Page_Inventory::RunsAreSound()
{
    const uint32_t count = mFile->get_LogicalPageCount();
    bool inRun = false;
    for (uint32_t logical = 1; logical <= count;)
    {
        const uint32_t entry = RawEntry(logical);
        if (!(entry & kBigPage))
        {
            inRun = false;
            ++logical;
            continue;
        }
        if (inRun && !(entry & kFirstBigPage))
        {
            ++logical;
            continue;
        }
        // Outside a run, or at the start of the next one, a big page must be marked first and have
        // a page after it.
        if (!(entry & kFirstBigPage) || logical == count)
            return false;
        const uint32_t next = RawEntry(logical + 1);
        if (!(next & kBigPage) || (next & kFirstBigPage))
            return false;
        inRun = true;
        logical += 2;
    }
    return true;
}

bool Index_Page_Inventory::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const bool ok = InventoryPage::DiagnoseSelf(stream, level) && RunsAreSound();
    if (stream && level >= kVerbose_High)
        stream->put(ok ? "Index Inventory pages OK.\n"
                       : "Index Inventory pages CORRUPTED. Some big page is not marked as first. \n");
    return ok;
}

} // namespace qmx
