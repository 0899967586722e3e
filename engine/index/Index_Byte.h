// qmx::Index_Byte: the index kind of non-unique Byte fields (index kind 1). With at
// most 256 distinct values it stores no values at all: each byte value b owns a
// group of consecutive data pages holding the ascending RecIDs of the records with
// value b, and a table of 256 entries tells where each group starts and how many
// RecIDs it has. Searches by value read the group bounds from the table and load
// whole pages.
//
// File layout (the frame's header and inventory, Index_Imp.h, then):
//   logical page 1       groups page (Index_Byte_Page_Groups.h)
//   logical page 2       catalogue page, never used (zero)
//   logical pages 3 ..   data pages (Index_Byte_Page.h), ordered by group, that is by
//                        ascending byte value, and within a group by RecID
// The header's catalogue page count is 2; an opened file with another count is
// corrupted.
//
// The first pair of a byte value makes its group's first page at the place that
// keeps the groups in byte order, moving the later groups up a page. Groups grow by
// halving splits, shrink by joins and page deletions, and go when their last RecID
// goes. The groups and catalogue page objects hold logical pages 1 and 2 while the
// index is open; they let them go for a flush (so that a page held through the
// window of an uncached file reaches the file) and whenever the paged file moves a
// physical page, and take them again on first use.
#pragma once

#include <cstdint>

#include "engine/index/Index_Imp.h"

namespace qmx
{

class Index_Byte_Page;
class Index_Byte_Page_ByteSwapper;
class Index_Byte_Page_Catalog;
class Index_Byte_Page_Groups;

class Index_Byte : public Index_Imp
{
public:
    static constexpr uint32_t kCatalogPages = 2;

    // Neither created nor opened. On a volume of the other byte order the pages get
    // an Index_Byte_Page_ByteSwapper.
    Index_Byte(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name);
    ~Index_Byte() override;

    // Lets the groups and catalogue pages go, then the frame's Close.
    void Close() override;
    // The frame's Flush with the groups and catalogue pages let go.
    void Flush() override;
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    // The RecIDs of the value's group, at most `maxRecID` of them; null without data
    // pages or when the value has no group. Counts "FIND VALUE".
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    // The same, at most `limit` (0xFFFFFFFF: the record count).
    smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const I_Value>& value, uint32_t limit) override;
    using Index_Imp::FindAsArraySet;
    using Index_Imp::FindAsBitSet;

    // The value's group and the current data page tried first, then a binary search
    // over the group's pages. A value without a group gets its first page when the
    // context adds; a delete of such a value throws xIndexError
    // kErrIndexByteRecListCorrupted (no parameters) before anything changes.
    bool FindPage(TIndexContext& context) override;
    // The context's byte and the span of its group; for an add of a value without a
    // group, its new first page (low = high = that page, new and empty).
    void DefinePageRange(TIndexContext& context) override;
    // The groups page object, the catalogue page object and the data page.
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    // Logical pages 1 and 2; both page objects positioned on them.
    void OnCreate_CreateCatalogPages() override;
    // The inventory, the groups page and the catalogue page.
    uint32_t get_MinPhysicalPageCount() const override { return 3; }
    // The frame's pages and the groups and catalogue page objects.
    void DestroyPages() override;

    // 1: the groups page object; a data page: the data page object; otherwise the
    // catalogue page object.
    Page* get_Page(uint32_t logical) override;
    // The inventory's removal, then the groups page follows: the page's group loses
    // it (and goes when it had no RecID left), the later groups move down a page.
    void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) override;
    // The groups and catalogue pages let go first, and the byte swapper told where the
    // groups page goes.
    void MovePhysicalPage(uint32_t from, uint32_t to, bool zeroOld) override;
    // The inventory, then the groups page (its Diagnose at level 2).
    bool Diagnose_CatalogPages(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;
    // The frame's, a catalogue page count other than 2 throwing xIndexError
    // kErrIndexCorrupted with the name; then both page objects positioned.
    void InitOnOpen() override;

    // Positions the groups page object on logical page 1 and the catalogue page
    // object on page 2, telling the byte swapper where the groups page lies first. A
    // page that cannot be reached throws xIndexError.
    void PositionCatalogPages();

    // Null while the index is closed.
    Index_Byte_Page_Groups* get_Groups() const { return mGroups.get(); }
    Index_Byte_Page* get_BytePage() const;

private:
    void ReleaseCatalogPages();
    Index_Byte_Page_ByteSwapper* get_ByteSwapper() const;
    // The data pages of the value's group in *first .. *last; false without data
    // pages, for an absent or NULL value and for a value without a group.
    bool FindGroup(const smart_ptr<const I_Value>& value, uint32_t* first, uint32_t* last);

    smart_ptr<Index_Byte_Page_Groups> mGroups;
    smart_ptr<Index_Byte_Page_Catalog> mCatalog;
};

// A new byte index over `file`, neither created nor opened.
smart_ptr<I_Index> CreateIndex_Byte(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                    const String& name);

} // namespace qmx
