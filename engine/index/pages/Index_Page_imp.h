// qmx::Index_Page_imp: the common frame of the data page classes of the index kinds.
// The index owns one object of its kind's class; it is the paged file's work page,
// moved from page to page, and its bytes are the cached page itself (or a copy of a
// page in a buffer, see SetPointersTo). The frame adds, deletes, splits and joins;
// the layout-dependent steps are the kind's.
//
// Every data page begins with get_HeaderSize bytes of the kind's own counts; a page
// holds nothing when its used space (4096 - get_EmptySpace) is that header.
//
// Pages joining: after a delete, a page that is more than 80 % empty moves its
// content into its predecessor when that one has at least 40 % free, and gives its
// page back; the first data page never joins away. A page left empty is deleted.
//
// The move count changes whenever the object's pointers may no longer point where
// they did (a move, an unlock, a change of content); iterators compare it with the
// count they saw and attach again instead of reading through stale pointers.
#pragma once

#include <cstdint>

#include "engine/index/pages/I_Index_Page.h"
#include "engine/index/pages/Index_Page_Directory.h"
#include "engine/storage/pages/Page.h"

namespace qmx
{

class I_Index;
class Index_Imp;

class Index_Page_imp : public I_Index_Page, public Page
{
public:
    static constexpr uint32_t kPageSize = 4096;

    // Over the index's paged file; W is get_Allocated of the index's base value.
    Index_Page_imp(Index_Imp* index, uint16_t headerSize);
    ~Index_Page_imp() override;

    // One count for both bases: the page's.
    int32_t AddRef() const override { return Page::AddRef(); }
    int32_t Release() const override { return Page::Release(); }
    using Page::Release;
    void* QueryInterface(uint32_t id) const override;
    // Row: I_Index_Page (981).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Finds the place of the value (unless the page is new and empty), then
    // AddPairAtSearchedPlace.
    void AddPair(TIndexContext& context) override;
    // Adds the pair at the place the last SearchPlaceOfValueInArray of this page set
    // (or on the new empty page), splitting while it does not fit; a kind that has
    // searched the page already comes here instead of searching again. A pair that
    // does not fit an empty page throws xIndexError kErrIndex.
    void AddPairAtSearchedPlace(TIndexContext& context);
    // Deletes the pair, then joins or deletes the page (TryToJoin).
    void DeletePair(TIndexContext& context) override;
    bool ValueExists(const smart_ptr<const I_Value>&, uint32_t*) override { return false; }
    void FindValue(const smart_ptr<const I_Value>&, Set&, uint32_t&, uint32_t) override {}
    // The page span of the bookmarks: the left bookmark's page, or the first data
    // page for one before the first entry; the right bookmark's page, or the last
    // page for one after the last entry. The estimate stays the kind's to set.
    void EstimateNumberOfRecords(TIndexSearchContext& context) override;
    bool LoadIntoSet(Set&, TIndexSearchContext&, uint32_t, const Predicate_Field*) override { return false; }
    smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>&, bool, TIndexSearchContext&) override
    {
        return nullptr;
    }
    smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>&, bool, TIndexSearchContext&) override
    {
        return nullptr;
    }
    // A line of 79 '-', then "LogicalIndex  = L\n", "PhysicalIndex = N\n" and "\n".
    void DumpTo(const smart_ptr<I_OStream>& stream, I_IndexIterator* iterator, I_Value* value) override;
    void SetPointersTo(char* data, bool split) override;

    // Positions the page and points the accessors at it.
    bool GoToLogicalPage(uint32_t logical) override;
    void SetMorePointers() override;
    void ResetMorePointers() override;

    // Marks the page dirty and tells the index, whose directory then forgets it.
    void UpgradeLockToWrite() override;
    // The fence of the positioned page and the bytes of its first and last value;
    // false for a kind whose comparison reads more than a fence (here).
    virtual bool ReadFence(Index_Page_Fence&, uint32_t&, uint32_t&) { return false; }
    // The sort-key prefixes of a fence that ReadFence filled, for the kinds whose
    // comparison can take them (here none); prefixes the fence already carries may
    // be kept.
    virtual void MakeFencePrefixes(Index_Page_Fence&) {}
    // Whether the kind's page searches place values by the prefixes that the
    // directory's array holds (Index_Page_Directory::FencePrefixes); false here. The
    // index fills a page's slot as soon as it has made the prefixes of its entry,
    // while the entry is at hand, instead of on the next search's probe.
    virtual bool get_PlacesByFencePrefixes() const { return false; }
    // After an add that wrote the positioned page and no other: what the add changed
    // of the page's fence, into `change`; false when the kind cannot tell (here), and
    // the fence is then read again on the page's next search.
    virtual bool ReadFenceChangeOfAdd(const TIndexContext&, Index_Page_FenceChange&) { return false; }
    // The kind's Compare against a page described by its fence, positioned or not;
    // the kinds that read fences compare the positioned page through it.
    virtual int32_t CompareFence(TIndexContext& context, const Index_Page_Fence&) { return Compare(context); }
    // CompareFence's answer for logical page L from the fence's key prefixes alone,
    // into `result`, when they decide it; false otherwise (here always). Only the
    // fence's counts and prefixes are read.
    virtual bool CompareFencePrefixes(TIndexContext&, uint32_t, const Index_Page_Fence&, int32_t&) { return false; }
    // For the kinds whose fence comparison is the place of one 64-bit order key
    // within the keys of a fence's first and last value: the context's key, made
    // once a context, and the keys of a known fence, so that a page search compares
    // with the directory's table of keys alone. False otherwise (here always).
    virtual bool ContextOrderKey(TIndexContext&, uint64_t&) { return false; }
    virtual bool FenceOrderKeys(const Index_Page_Fence&, uint64_t&, uint64_t&) { return false; }
    // CompareFence over the positioned page's own fence: the Compare of those kinds.
    int32_t CompareThroughFence(TIndexContext& context);

    virtual I_Index* get_Index() const;
    virtual void AddToCurrentPage(TIndexContext& context) = 0;
    virtual void DeleteFromCurrentPage(TIndexContext& context) = 0;
    // Sets the kind's current place for the context's value; true when the page
    // holds the value.
    virtual bool SearchPlaceOfValueInArray(TIndexContext&) { return false; }
    // A new zeroed logical page after the current one, which becomes current.
    virtual void AppendPageToGroup();
    // True when the page is the last one and the value comes after all of it, so
    // ascending adds fill a new page instead of halving this one.
    virtual bool DontSplitContents(TIndexContext& context);
    // On the new page of a split: takes the upper half of the entries of the page
    // copy in `buffer` and cuts the copy to the lower half.
    virtual void MoveHalfOfContents(char* buffer) = 0;
    // Makes room on the current page: a new page after it takes half of its content
    // (or, see DontSplitContents, starts empty), and the page that must take the
    // context's value is left positioned.
    virtual void Split(TIndexContext& context);
    // The physical page of the predecessor when it has at least 40 % free; else 0.
    // The page stays positioned where it was.
    virtual uint32_t CanBeAppended();
    // Appends the entries of the page copy in `buffer` to physical page `physical`.
    virtual void MoveContentsTo(char* buffer, uint32_t physical) = 0;
    // More than 80 % empty and not the first data page.
    virtual bool NeedToJoin(TIndexContext& context);
    virtual void TryToJoin(TIndexContext& context);

    uint32_t get_MoveCount() const { return mMoveCount; }
    Index_Imp* get_IndexImp() const { return mIndex; }
    uint16_t get_ValueWidth() const { return mValueWidth; }
    uint16_t get_EntrySize() const { return mEntrySize; }

protected:
    void put_EntrySize(uint16_t size) { mEntrySize = size; }
    void NoteMove() { ++mMoveCount; }
    // The used bytes of the page; the header alone means the page holds nothing.
    uint32_t get_UsedSpace() { return kPageSize - get_EmptySpace(); }
    // Positions the page or throws xIndexError kErrIndexCorrupted with the index
    // name: the steps below only move to pages that must exist.
    void MustGoToLogicalPage(uint32_t logical);

    Index_Imp* mIndex;
    uint16_t mValueWidth;
    uint16_t mEntrySize = 0;

private:
    uint32_t mMoveCount = 0;
};

} // namespace qmx
