// qmx::Index_Page_Inventory: the inventory of an index file. Entry L (a u32 at byte
// 4096 + (L-1)·4, in the volume's byte order) keeps two flags beside the physical
// page number of logical page L:
//   bits 0-29   physical page number
//   bit 30      L is the first page of a run of big pages
//   bit 31      L belongs to a run of big pages (the first page included)
// A run of big pages is two or more consecutive logical pages that hold the RecIDs
// of one value of a non-unique index: its first page carries bits 31 and 30, every
// further page bit 31 alone. Moving a page keeps its flags; deleting pages of a run
// keeps the run well formed, and a run of two that loses a page leaves an ordinary
// page.
#pragma once

#include <cstdint>

#include "engine/storage/pages/InventoryPage.h"

namespace qmx
{

class Index_Page_Inventory : public InventoryPage
{
public:
    static constexpr uint32_t kBigPage = 0x80000000;
    static constexpr uint32_t kFirstBigPage = 0x40000000;
    static constexpr uint32_t kFlags = kBigPage | kFirstBigPage;

    explicit Index_Page_Inventory(I_PageFile* file);

    uint32_t DecodePhysicalNumber(uint32_t entry) override { return entry & ~kFlags; }
    // The physical page of L without its flags. An entry that names no data page (0,
    // an inventory page, or a page past the end) throws xIndexError
    // kErrIndexPageInventoryCorrupted: every positioning on a page goes through here.
    uint32_t get_LogicalToPhysical(uint32_t logical) override;
    // Entry L = N with the flags L had.
    void Update(uint32_t logical, uint32_t physical) override;
    // Before entry L goes: the page after the first page of a run becomes the run's
    // first page (or ordinary, when the run had two pages); a run of two that loses
    // its second page leaves its first page ordinary.
    void OnDelete(uint32_t logical) override;
    // The inventory's own checks, then the runs: "Index Inventory pages OK.\n" or
    // "Index Inventory pages CORRUPTED. Some big page is not marked as first. \n" at
    // level 3 or more.
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    bool get_IsPageBig(uint32_t logical) { return (RawEntry(logical) & kBigPage) != 0; }
    bool get_IsPageFirstBig(uint32_t logical) { return (RawEntry(logical) & kFirstBigPage) != 0; }
    void put_PageIsBig(uint32_t logical) { SetFlags(logical, kBigPage); }
    void put_PageIsFirstBig(uint32_t logical) { SetFlags(logical, kFlags); }
    // The nearest of L, L-1, ..., 1 that starts a run; 0 when none does.
    uint32_t FindFirstBigPage(uint32_t logical);
    // The last page of the run that L belongs to: L moves on while the next entry
    // continues the run, up to the entries that the inventory pages hold.
    uint32_t FindLastBigPage(uint32_t logical);

    // Entry L as stored, flags included.
    uint32_t RawEntry(uint32_t logical) { return StoredEntry(logical); }

private:
    void PutRawEntry(uint32_t logical, uint32_t entry) { InventoryPage::Update(logical, entry); }
    void SetFlags(uint32_t logical, uint32_t flags) { PutRawEntry(logical, RawEntry(logical) | flags); }
    void ClearFlags(uint32_t logical) { PutRawEntry(logical, RawEntry(logical) & ~kFlags); }
    // Every run starts with bits 31 and 30 and goes on with bit 31 alone for at
    // least one more page.
    bool RunsAreSound();
};

} // namespace qmx
