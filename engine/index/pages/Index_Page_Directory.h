// qmx::Index_Page_Directory: what a page search needs to know of each data page of an
// index, kept in memory so that the search compares with a page without positioning
// it. It is derived data only: nothing of it is stored.
//
// Entry k describes logical page C + 1 + k by its fence (Index_Page_Fence): copies of
// the bytes of its first and last value and its counts. An entry is known or not; an
// unknown one is read from its page the next time a search needs it. The index marks
// an entry unknown whenever its page is written, inserts an unknown entry for every
// new logical page and erases the entry of every deleted one, and drops the whole
// directory when the file may have changed underneath (create, open, close, a header
// read). An add that wrote its page alone, and knew the page's entry just before,
// gives the entry what it changed instead (Resume), so that the page is not read
// again for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/values/SortKeyPrefix.h"
#include "engine/storage/pages/ChunkedArray.h"

namespace qmx
{

// The bounds of one data page as its kind's comparison reads them; the pointers lead
// into the page itself or into a directory entry's copies.
struct Index_Page_Fence
{
    uint32_t logical = 0;
    uint32_t values = 0;     // the entries the comparison may read (0: none)
    uint32_t recIDs = 0;     // RecIDs on the page
    uint32_t firstRecID = 0; // the RecID of the first and of the last pair
    uint32_t lastRecID = 0;
    const char* first = nullptr; // the first value's stored form
    const char* last = nullptr;  // the last value's stored form
    // Kinds that compare through sort keys: the key prefixes of the first and the
    // last value, made under the collator state `prefixStamp` names.
    bool prefixed = false;
    int32_t prefixStamp = 0;
    SortKeyPrefix firstPrefix;
    SortKeyPrefix lastPrefix;
};

// What an add changed of the fence of the page it wrote: the counts as ReadFence
// reads them after the add (the first and last RecID where the kind's comparison
// reads them), and a value the add made the page's first or last (a pointer into
// the page and its bytes; null when that value stayed).
struct Index_Page_FenceChange
{
    uint32_t values = 0;
    uint32_t recIDs = 0;
    uint32_t firstRecID = 0;
    uint32_t lastRecID = 0;
    const char* first = nullptr;
    uint32_t firstBytes = 0;
    const char* last = nullptr;
    uint32_t lastBytes = 0;
};

class Index_Page_Directory
{
public:
    // True when the directory holds an entry for each of `dataPages` pages; when it
    // does not, it is made anew with that many unknown entries (each made, with its
    // chunk of the directory, when it is first told a page: a search right after an
    // open makes a few, not one for every page of the index).
    void EnsureSize(uint32_t catalogPages, uint32_t dataPages);
    // Forgets every entry; the next search makes the directory anew.
    void Drop();
    bool get_IsMade() const { return mMade; }

    // The known entry of logical page L in place, its value pointers set to lead
    // into its copies (which may have moved with the entry since); null when L is
    // not known.
    const Index_Page_Fence* Find(uint32_t logical);
    // The known entry of L in place, for reading its counts and prefixes: its value
    // pointers and its logical number may be those of an earlier place.
    const Index_Page_Fence* Known(uint32_t logical) const
    {
        const Entry* entry = EntryOf(logical);
        return entry && entry->known ? &entry->fence : nullptr;
    }
    // Keeps a copy of the fence (its value bytes `firstBytes` and `lastBytes` long).
    void Remember(const Index_Page_Fence& fence, uint32_t firstBytes, uint32_t lastBytes);
    // When the entry of the fence's page, known or forgotten, holds copies of the same
    // first and last value bytes: the entry takes the fence's counts, keeps its copies
    // and the key prefixes made of them, becomes known and is returned, its value
    // pointers leading into its copies. Null, with the entry left alone, otherwise.
    Index_Page_Fence* Refresh(const Index_Page_Fence& fence, uint32_t firstBytes, uint32_t lastBytes);
    // The entry of L, known or forgotten, takes the change and becomes known; it is
    // returned with its value pointers leading into its copies. Where a value was
    // replaced the entry holds no prefixes any more (the caller makes them again).
    // The caller vouches that the entry described the page right before the one
    // write the change comes from. Null for a page outside the data pages.
    Index_Page_Fence* Resume(uint32_t logical, const Index_Page_FenceChange& change);
    void Forget(uint32_t logical);
    void ForgetAll();
    // A logical page was inserted at L (the pages from L on moved up by one) or
    // deleted at L (the pages after it moved down).
    void OnPageInserted(uint32_t logical);
    void OnPageDeleted(uint32_t logical);

    // The order keys of a page's first and last value, for the kinds that compare by
    // them (Index_Page_imp::FenceOrderKeys), in one array beside the entries, so that
    // a page search reads neither the entries nor the pages. A slot is filled from its
    // known entry by the page search and emptied by every change of the entry (or of
    // the directory) through the calls above.
    // 16 bytes a page: a page's first key is never above its last, so an empty slot
    // is one whose first key is (1 above 0), and a page whose keys were not
    // ascending is never filled.
    struct OrderKeys
    {
        uint64_t first = 1;
        uint64_t last = 0;
        bool Filled() const { return first <= last; }
    };
    // The filled slot of L; null when L is outside the data pages or its slot is
    // empty.
    const OrderKeys* FilledKeys(uint32_t logical) const
    {
        if (logical <= mCatalogPages || logical - mCatalogPages > mKeys.size())
            return nullptr;
        const OrderKeys* keys = mKeys.Find(logical - mCatalogPages - 1);
        return keys && keys->Filled() ? keys : nullptr;
    }
    // Fills the slot of L, whose entry is known, with its keys (a first key above the
    // last leaves it empty).
    void FillKeys(uint32_t logical, uint64_t first, uint64_t last);
    // The sort-key prefixes of a page's first and last value as its known entry holds
    // them, for the kinds that place values by them (Index_NotUnique_Page::
    // PlaceByPrefixes), in a third array beside the entries: a page search reads one
    // slot a probe instead of an entry that lies on its own elsewhere in memory (the
    // misses of those reads were most of a search over thousands of pages). A slot is
    // filled from its known entry and emptied by every change of the entry, as the
    // order keys are.
    // 40 bytes a page: the prefixes' numbers, then their kinds.
    struct FencePrefixes
    {
        uint64_t firstHigh = 0;
        uint64_t firstLow = 0;
        uint64_t lastHigh = 0;
        uint64_t lastLow = 0;
        int32_t stamp = 0; // the collator state the prefixes were made under
        uint8_t firstKind = 0;
        uint8_t lastKind = 0;
        bool filled = false;

        SortKeyPrefix First() const { return {firstHigh, firstLow, firstKind}; }
        SortKeyPrefix Last() const { return {lastHigh, lastLow, lastKind}; }
    };
    // The filled slot of L; null when L is outside the data pages or its slot is
    // empty.
    const FencePrefixes* FilledPrefixes(uint32_t logical) const
    {
        if (logical <= mCatalogPages || logical - mCatalogPages > mPrefixes.size())
            return nullptr;
        const FencePrefixes* prefixes = mPrefixes.Find(logical - mCatalogPages - 1);
        return prefixes && prefixes->filled ? prefixes : nullptr;
    }
    // Fills the slot of L from its entry when the entry is known, holds values and
    // the prefixes of its first and last one; the filled slot, else null.
    const FencePrefixes* FillPrefixes(uint32_t logical);
    // Whether the entry of L is known: a filled slot answers without reading the
    // entry, which lies elsewhere in memory.
    bool IsKnown(uint32_t logical) const
    {
        return FilledKeys(logical) || FilledPrefixes(logical) || Known(logical);
    }

private:
    struct Entry
    {
        bool known = false;
        Index_Page_Fence fence;
        std::string first;
        std::string last;
    };

    bool IsDataPage(uint32_t logical) const
    {
        return logical > mCatalogPages && logical - mCatalogPages <= mEntries.size();
    }
    // The entry of L; null for a page outside the data pages or while it is not made.
    Entry* EntryOf(uint32_t logical)
    {
        std::unique_ptr<Entry>* slot = IsDataPage(logical) ? mEntries.Find(logical - mCatalogPages - 1) : nullptr;
        return slot ? slot->get() : nullptr;
    }
    const Entry* EntryOf(uint32_t logical) const { return const_cast<Index_Page_Directory*>(this)->EntryOf(logical); }
    // The entry of L, made unknown when it is not yet; null outside the data pages.
    Entry* MadeEntryOf(uint32_t logical);
    // Gives the entry's fence the page's counts and end RecIDs (from a fence or a
    // change), points it at the entry's own end values and marks it known.
    template <class Counts> static Index_Page_Fence* MarkKnown(Entry& entry, uint32_t logical, const Counts& counts);
    // Empties the slots of L (inside the data pages).
    void EmptyKeys(uint32_t logical)
    {
        if (OrderKeys* keys = mKeys.Find(logical - mCatalogPages - 1))
            *keys = OrderKeys();
        if (FencePrefixes* prefixes = mPrefixes.Find(logical - mCatalogPages - 1))
            prefixes->filled = false;
    }

    bool mMade = false;
    uint32_t mCatalogPages = 0;
    // Pages per chunk of the two arrays below: a search reads a page or two a level,
    // far apart, and a chunk of entries of 2 KiB (256 pages) was a large request to
    // the allocator on each index's first search, for one entry used in it.
    static constexpr size_t kChunk = 64;
    // Each entry on its own, so that a page made or deleted in the middle of many
    // moves pointers only; an empty place is an unknown entry without copies.
    ChunkedArray<std::unique_ptr<Entry>, kChunk> mEntries;
    // One slot for each entry in each, in the same order.
    ChunkedArray<OrderKeys, kChunk> mKeys;
    ChunkedArray<FencePrefixes, kChunk> mPrefixes;
};

} // namespace qmx
