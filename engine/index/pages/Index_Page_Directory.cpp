/*
 * Keeps what is known of each data page's first and last entries, so that it can be looked up
 * without the page. Three arrays, for fences, order keys and prefixes, share one slot number,
 * logical - mCatalogPages - 1, and must be resized and shifted together. EnsureSize shapes them
 * first; Remember, Refresh and Resume then make an entry known, Find reads it, and Forget
 * withdraws it.
 */
#include "engine/index/pages/Index_Page_Directory.h"

namespace qmx
{

// An unchanged shape keeps all entries; any other shape starts afresh, since slots would stand for
// other pages.
void Index_Page_Directory::EnsureSize(uint32_t catalogPages, uint32_t dataPages)
{
    if (mMade && mCatalogPages == catalogPages && mEntries.size() == dataPages)
        return;
    mEntries.assign(dataPages);
    mKeys.assign(dataPages);
    mPrefixes.assign(dataPages);
    mCatalogPages = catalogPages;
    mMade = true;
}

void Index_Page_Directory::Drop()
{
    mEntries.clear();
    mKeys.clear();
    mPrefixes.clear();
    // Clearing the flag makes the next EnsureSize build the arrays again, even for the same page
    // counts.
    mMade = false;
}

// The logical number is set anew because inserted and deleted pages shift the slots, and the
// pointers are led to the entry's own copies, since Remember stores the caller's.
const Index_Page_Fence* Index_Page_Directory::Find(uint32_t logical)
{
    Entry* entry = EntryOf(logical);
    if (!entry || !entry->known)
        return nullptr;
    Index_Page_Fence& fence = entry->fence;
    fence.logical = logical;
    fence.first = fence.first ? entry->first.data() : nullptr;
    fence.last = fence.last ? entry->last.data() : nullptr;
    return &fence;
}

Index_Page_Directory::Entry* Index_Page_Directory::MadeEntryOf(uint32_t logical)
{
    if (!IsDataPage(logical))
        return nullptr;
    std::unique_ptr<Entry>& slot = mEntries.At(logical - mCatalogPages - 1);
    if (!slot)
        slot = std::make_unique<Entry>();
    return slot.get();
}

void Index_Page_Directory::Remember(const Index_Page_Fence& fence, uint32_t firstBytes, uint32_t lastBytes)
{
    Entry* entry = MadeEntryOf(fence.logical);
    if (!entry)
        return;
    entry->fence = fence;
    entry->first.assign(fence.first ? fence.first : "", fence.first ? firstBytes : 0);
    entry->last.assign(fence.last ? fence.last : "", fence.last ? lastBytes : 0);
    entry->known = true;
    EmptyKeys(fence.logical);
}

// Revives an entry, even a forgotten one, only when both kept texts equal the given bytes.
// Otherwise it answers null and changes nothing.
Index_Page_Fence* Index_Page_Directory::Refresh(const Index_Page_Fence& fence, uint32_t firstBytes, uint32_t lastBytes)
{
    Entry* entry = EntryOf(fence.logical);
    if (!entry || !fence.first || !fence.last || !entry->fence.first || !entry->fence.last ||
        entry->first.compare(0, std::string::npos, fence.first, firstBytes) != 0 ||
        entry->last.compare(0, std::string::npos, fence.last, lastBytes) != 0)
        return nullptr;
    // The caller makes the prefixes of the returned entry again.
    EmptyKeys(fence.logical);
    return MarkKnown(*entry, fence.logical, fence);
}

// A null first or last in the change means that this end keeps its stored text.
Index_Page_Fence* Index_Page_Directory::Resume(uint32_t logical, const Index_Page_FenceChange& change)
{
    Entry* entry = MadeEntryOf(logical);
    if (!entry)
        return nullptr;
    Index_Page_Fence& kept = entry->fence;
    if (change.first)
        entry->first.assign(change.first, change.firstBytes);
    if (change.last)
        entry->last.assign(change.last, change.lastBytes);
    if (change.first || change.last)
        kept.prefixed = false;
    EmptyKeys(logical);
    return MarkKnown(*entry, logical, change);
}

template <class Counts>
Index_Page_Fence* Index_Page_Directory::MarkKnown(Entry& entry, uint32_t logical, const Counts& counts)
{
    Index_Page_Fence& kept = entry.fence;
    kept.logical = logical;
    kept.values = counts.values;
    kept.recIDs = counts.recIDs;
    kept.firstRecID = counts.firstRecID;
    kept.lastRecID = counts.lastRecID;
    kept.first = entry.first.data();
    kept.last = entry.last.data();
    entry.known = true;
    return &kept;
}

// Checks no range: the caller must pass a data page within the current shape.
void Index_Page_Directory::FillKeys(uint32_t logical, uint64_t first, uint64_t last)
{
    OrderKeys& keys = mKeys.At(logical - mCatalogPages - 1);
    keys.first = first;
    keys.last = last;
}

// Copies the prefixes into their own array, and answers null unless the entry is known, has values
// and its prefixes are made.
const Index_Page_Directory::FencePrefixes* Index_Page_Directory::FillPrefixes(uint32_t logical)
{
    const Entry* entry = EntryOf(logical);
    if (!entry || !entry->known || entry->fence.values == 0 || !entry->fence.prefixed)
        return nullptr;
    FencePrefixes& prefixes = mPrefixes.At(logical - mCatalogPages - 1);
    const Index_Page_Fence& fence = entry->fence;
    prefixes.firstHigh = fence.firstPrefix.high;
    prefixes.firstLow = fence.firstPrefix.low;
    prefixes.firstKind = fence.firstPrefix.kind;
    prefixes.lastHigh = fence.lastPrefix.high;
    prefixes.lastLow = fence.lastPrefix.low;
    prefixes.lastKind = fence.lastPrefix.kind;
    prefixes.stamp = fence.prefixStamp;
    prefixes.filled = true;
    return &prefixes;
}

void Index_Page_Directory::Forget(uint32_t logical)
{
    if (Entry* entry = EntryOf(logical))
    {
        // The texts stay, which lets Refresh revive the entry if the page proves unchanged.
        entry->known = false;
        EmptyKeys(logical);
    }
}

void Index_Page_Directory::ForgetAll()
{
    mEntries.ForEachMade(
        [](const std::unique_ptr<Entry>& entry)
        {
            if (entry)
                entry->known = false;
        });
    mKeys.ForEachMade([](OrderKeys& keys) { keys = OrderKeys(); });
    mPrefixes.ForEachMade([](FencePrefixes& prefixes) { prefixes.filled = false; });
}

void Index_Page_Directory::OnPageInserted(uint32_t logical)
{
    if (!mMade)
        return;
    // A slot equal to the size is an append. With 2 catalogue and 4 data pages, page 7 is slot 4
    // and is accepted, while page 8 drops the directory.
    if (logical <= mCatalogPages || logical - mCatalogPages - 1 > mEntries.size())
    {
        Drop();
        return;
    }
    mEntries.Insert(logical - mCatalogPages - 1);
    mKeys.Insert(logical - mCatalogPages - 1);
    mPrefixes.Insert(logical - mCatalogPages - 1);
}

void Index_Page_Directory::OnPageDeleted(uint32_t logical)
{
    if (!mMade)
        return;
    // Losing a catalogue page would shift the base of every slot, so the directory is dropped.
    if (!IsDataPage(logical))
    {
        Drop();
        return;
    }
    mEntries.Erase(logical - mCatalogPages - 1);
    mKeys.Erase(logical - mCatalogPages - 1);
    mPrefixes.Erase(logical - mCatalogPages - 1);
}

} // namespace qmx
