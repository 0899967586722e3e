/*
 * Searches and edits the sorted entries of one page, and answers lookups, range scans and checks
 * of the index through it. A lookup lets mIndex->FindPage position the page, then
 * SearchPlaceOfValueInArray leaves its result in mCurrent and mFound. Adding, deleting and
 * bookmark code read these two, so a search has to come first. For integer indexes, unsigned order
 * keys replace virtual comparisons, both among the entries and against the fences. A lookup that
 * fails may leave its place in mAbsent, which one later add can take instead of searching again.
 */
#include "engine/index/pages/Index_Unique_Page.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/io/I_Stream.h"
#include "base/sets/Set.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_Unique_Page::Index_Unique_Page(Index_Imp* index) : Index_Page_imp(index, kHeaderSize)
{
    // The 4 bytes are the RecID after the value. A 4-byte value gives E = 8 and a capacity of 4092
    // / 8 = 511 entries.
    put_EntrySize(static_cast<uint16_t>(get_ValueWidth() + 4));
}

uint32_t Index_Unique_Page::RawCountOf(const char* data)
{
    uint32_t count;
    std::memcpy(&count, data, 4);
    return count;
}

void Index_Unique_Page::PutCount(char* data, uint32_t count)
{
    std::memcpy(data, &count, 4);
}

uint32_t Index_Unique_Page::get_Count() const
{
    // The clamp keeps loops over the entries inside the page: a stored N of 600 on a page that
    // holds 511 reads as 511.
    return get_Data() ? std::min(RawCountOf(get_Data()), get_Capacity()) : 0;
}

uint32_t Index_Unique_Page::RecIDAt(uint32_t k) const
{
    uint32_t recID;
    // Copied bytewise because the RecID may be unaligned: with W = 1 entry 0 has it at byte 5.
    std::memcpy(&recID, EntryAt(k) + get_ValueWidth(), 4);
    return recID;
}

void Index_Unique_Page::PutRecIDAt(uint32_t k, uint32_t recID)
{
    std::memcpy(EntryAt(k) + get_ValueWidth(), &recID, 4);
}

bool Index_Unique_Page::SwapFlag() const
{
    return mIndex->NeedByteSwap();
}

uint16_t Index_Unique_Page::get_ValueArraySize()
{
    return static_cast<uint16_t>(get_EntrySize() * get_Count());
}

uint16_t Index_Unique_Page::get_EmptySpace()
{
    // Cannot go below zero, as get_Count is clamped: with E = 8 and N = 511 the array takes 4088
    // bytes and 4 remain.
    return static_cast<uint16_t>(kPageSize - kHeaderSize - get_ValueArraySize());
}

int32_t Index_Unique_Page::Compare(TIndexContext& context)
{
    return CompareThroughFence(context);
}

bool Index_Unique_Page::ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes)
{
    fence.logical = get_LogicalIndex();
    fence.values = get_Count();
    // Both ends point into the page's own bytes, not to copies; an empty page has null ends, so
    // readers test fence.values first.
    fence.first = fence.values != 0 ? EntryAt(0) : nullptr;
    fence.last = fence.values != 0 ? EntryAt(fence.values - 1) : nullptr;
    firstBytes = lastBytes = get_ValueWidth();
    return true;
}

int32_t Index_Unique_Page::CompareFence(TIndexContext& context, const Index_Page_Fence& fence)
{
    // Set before the empty test, so the context learns the page even when the answer is a plain 0.
    context.comparedPage = fence.logical;
    if (fence.values == 0)
        return 0;
    const I_Value& base = mIndex->BaseValue();
    const bool swap = SwapFlag();
    if (base.CompareToIndexValue(context.value, fence.first, 0, swap) < 0)
        return -1;
    return base.CompareToIndexValue(context.value, fence.last, 0, swap) > 0 ? 1 : 0;
}

bool Index_Unique_Page::ReadFenceChangeOfAdd(const TIndexContext&, Index_Page_FenceChange& change)
{
    change.values = get_Count();
    // Relies on AddToCurrentPage having left mFound true and mCurrent on the new entry; in any
    // other state there is no change to report.
    if (change.values == 0 || !mFound || mCurrent >= change.values)
        return false;
    if (mCurrent == 0)
    {
        change.first = EntryAt(0);
        change.firstBytes = get_ValueWidth();
    }
    // Not an else branch: the only entry of a page is both its first and its last, so both ends
    // are filled.
    if (mCurrent + 1 == change.values)
    {
        change.last = EntryAt(mCurrent);
        change.lastBytes = get_ValueWidth();
    }
    return true;
}

namespace
{

// The stamp of the fences whose prefixes hold order keys.
constexpr int32_t kOrderKeyStamp = 1;

template <class Bits> Bits ByteReversed(Bits bits)
{
    if constexpr (sizeof(Bits) == 2)
        return __builtin_bswap16(bits);
    else if constexpr (sizeof(Bits) == 4)
        return __builtin_bswap32(bits);
    else if constexpr (sizeof(Bits) == 8)
        return __builtin_bswap64(bits);
    else
        return bits;
}

// The order key of the number of type Int in index form at `at` (its bytes
// reversed by `swap`, as LoadKey reads a stored key): unsigned keys order as the
// numbers do.
template <class Int> uint64_t OrderKeyOf(const void* at, bool swap)
{
    using Bits = std::make_unsigned_t<Int>;
    Bits bits;
    std::memcpy(&bits, at, sizeof(Bits));
    if (swap)
        bits = ByteReversed(bits);
    // Flipping the sign bit after widening moves negative numbers below the others: -1 becomes
    // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000. The bytes must be in machine order by
    // now, or the wrong bit would be extended as the sign.
    if constexpr (std::is_signed_v<Int>)
        return uint64_t(int64_t(static_cast<Int>(bits))) ^ (uint64_t(1) << 63);
    else
        return uint64_t(bits);
}

// The first of `count` entries (`entrySize` apart from `entries`) whose key is not
// below `key`, and whether it is `key`. An entry after the last one searched from
// (`current`) is found by one comparison when the key lies above the last entry.
template <class Int>
Index_Unique_Page::KeyPlace SearchByOrderKey(const char* entries, uint32_t entrySize, uint32_t count,
                                             uint32_t current, uint64_t key, bool swap)
{
    const auto keyAt = [&](uint32_t k) { return OrderKeyOf<Int>(entries + k * entrySize, swap); };
    // The test for zero comes first because count - 1 would wrap and `entries` is null for an
    // empty page. `current` is only a hint: the comparison with the last entry decides.
    if (count != 0 && current + 1 >= count && key > keyAt(count - 1))
        return {count, false};
    // Entries before `low` are below the key and entries from `high` on are not, so the loop ends
    // at the first entry not below it.
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        const uint32_t middle = (low + high) >> 1;
        if (key > keyAt(middle))
            low = middle + 1;
        else
            high = middle;
    }
    // `low` equals `count` when the key is above all entries, so the bound is tested before that
    // entry is read.
    return {low, low < count && keyAt(low) == key};
}

// Pairs both functions for one Int, so that keys made for fences, contexts and page entries are
// comparable.
template <class Int> constexpr Index_Unique_Page::OrderKeyReading ReadingOf()
{
    return {&OrderKeyOf<Int>, &SearchByOrderKey<Int>};
}

} // namespace

bool Index_Unique_Page::OrdersByKeys()
{
    // A separate flag, since null readings are also a valid answer: an index without order keys is
    // examined once and not at each call.
    if (!mOrderAsked)
    {
        mOrderAsked = true;
        const I_Value& base = mIndex->BaseValue();
        const VALUE_CATEGORY category = base.get_Category();
        const bool integer = category == kCategorySigned || category == kCategoryUnsigned;
        // A Boolean reads every byte but 0 as true, which its byte's order does not
        // give.
        if (integer && base.get_Type() != kTypeBoolean && base.get_Allocated() == get_ValueWidth())
        {
            const bool isSigned = category == kCategorySigned;
            switch (get_ValueWidth())
            {
            case 1:
                mOrderReading = isSigned ? ReadingOf<int8_t>() : ReadingOf<uint8_t>();
                break;
            case 2:
                mOrderReading = isSigned ? ReadingOf<int16_t>() : ReadingOf<uint16_t>();
                break;
            case 4:
                mOrderReading = isSigned ? ReadingOf<int32_t>() : ReadingOf<uint32_t>();
                break;
            case 8:
                mOrderReading = isSigned ? ReadingOf<int64_t>() : ReadingOf<uint64_t>();
                break;
            default:
                break;
            }
        }
    }
    return mOrderReading.keyAt != nullptr;
}

void Index_Unique_Page::MakeFencePrefixes(Index_Page_Fence& fence)
{
    if (fence.prefixed && fence.prefixStamp == kOrderKeyStamp)
        return;
    // Cleared first, so that a fence that gets no keys below is not taken for one that has them.
    fence.prefixed = false;
    if (fence.values == 0 || !fence.first || !fence.last || !OrdersByKeys())
        return;
    const bool swap = SwapFlag();
    fence.firstPrefix = SortKeyPrefix();
    fence.lastPrefix = SortKeyPrefix();
    // The fence's values are in the volume's byte order and need the swap flag, whereas
    // ContextOrderKey reads the context's value in machine order.
    fence.firstPrefix.high = mOrderReading.keyAt(fence.first, swap);
    fence.lastPrefix.high = mOrderReading.keyAt(fence.last, swap);
    fence.prefixStamp = kOrderKeyStamp;
    fence.prefixed = true;
}

// The context's value is read as CompareToIndexValue reads it: the base value's
// number at its first bytes. Its key is made once a context (kindPrefix.high).
bool Index_Unique_Page::ContextOrderKey(TIndexContext& context)
{
    if (!context.value)
        return false;
    // State 0 means not asked yet, 1 that the key is made, 2 that this index has none. Keeping 2
    // saves asking again for each page compared.
    if (context.kindPrefixState == 0)
    {
        const bool made = OrdersByKeys();
        if (made)
            context.kindPrefix.high = mOrderReading.keyAt(context.value->begin(), false);
        context.kindPrefixState = made ? 1 : 2;
        context.kindPrefixStamp = made ? kOrderKeyStamp : 0;
    }
    // The stamp is tested as well, so a prefix made under another stamp is not read as an order
    // key.
    return context.kindPrefixState == 1 && context.kindPrefixStamp == kOrderKeyStamp;
}

bool Index_Unique_Page::CompareFencePrefixes(TIndexContext& context, uint32_t logical, const Index_Page_Fence& fence,
                                             int32_t& result)
{
    // False means no answer, and `result` is left alone. The context's key comes last in the test,
    // so it is made only for a fence that can use it.
    if (fence.values == 0 || !fence.prefixed || fence.prefixStamp != kOrderKeyStamp || !ContextOrderKey(context))
        return false;
    context.comparedPage = logical;
    const uint64_t key = context.kindPrefix.high;
    // Both ends belong to the page: a key equal to the first or last one gives 0.
    result = key < fence.firstPrefix.high ? -1 : key > fence.lastPrefix.high ? 1 : 0;
    return true;
}

bool Index_Unique_Page::ContextOrderKey(TIndexContext& context, uint64_t& key)
{
    if (!ContextOrderKey(context))
        return false;
    key = context.kindPrefix.high;
    return true;
}

bool Index_Unique_Page::FenceOrderKeys(const Index_Page_Fence& fence, uint64_t& first, uint64_t& last)
{
    // Same conditions as in CompareFencePrefixes; on false the two outputs keep their old values.
    if (fence.values == 0 || !fence.prefixed || fence.prefixStamp != kOrderKeyStamp)
        return false;
    first = fence.firstPrefix.high;
    last = fence.lastPrefix.high;
    return true;
}

bool Index_Unique_Page::SearchPlaceOfValueInArray(TIndexContext& context)
{
    const uint32_t count = get_Count();
    const bool swap = SwapFlag();
    if (ContextOrderKey(context))
    {
        // EntryAt(0) is formed only for a page with entries; with a count of 0 the search returns
        // entry 0, not found, without reading.
        const char* const entries = count != 0 ? EntryAt(0) : nullptr;
        const KeyPlace place =
            mOrderReading.search(entries, get_EntrySize(), count, mCurrent, context.kindPrefix.high, swap);
        mCurrent = place.entry;
        mFound = place.found;
        return mFound;
    }
    const I_Value& base = mIndex->BaseValue();
    const auto compareWith = [&](uint32_t k) { return base.CompareToIndexValue(context.value, EntryAt(k), 0, swap); };
    // After a search or an add at the last entry, a load in key order adds after it
    // again: one comparison finds that place.
    if (count != 0 && mCurrent + 1 >= count && compareWith(count - 1) > 0)
    {
        mCurrent = count;
        mFound = false;
        return false;
    }
    // With entries 10, 20, 30 a search for 20 ends at entry 1, found. A search for 25 goes to low
    // = 2, then high = 2, and ends at entry 2, not found, which is where 25 has to be inserted.
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        const uint32_t middle = (low + high) >> 1;
        if (compareWith(middle) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    mCurrent = low;
    mFound = low < count && compareWith(low) == 0;
    return mFound;
}

void Index_Unique_Page::AddPair(TIndexContext& context)
{
    // The search is skipped for a new empty page, which cannot hold a duplicate, and for a context
    // marked by TakeAbsentPlace, which has already checked mCurrent and cleared mFound.
    if (!context.newEmptyPage && !context.placed && SearchPlaceOfValueInArray(context))
        throw xIndexError(kErrIndexUniqueViolation);
    AddPairAtSearchedPlace(context);
}

void Index_Unique_Page::AddToCurrentPage(TIndexContext& context)
{
    const bool swap = SwapFlag();
    // No search has run on this page, so mCurrent and mFound are set here and not read.
    if (context.newEmptyPage)
    {
        context.value->CopyToIndex(EntryAt(0), swap);
        PutRecIDAt(0, context.recID);
        PutCount(get_Data(), 1);
        mCurrent = 0;
        mFound = true;
    }
    else
    {
        // Thrown before any byte moves, so the page stays as it was.
        if (mFound)
            throw xIndexError(kErrIndexUniqueViolation);
        const uint32_t count = get_Count();
        const uint32_t entrySize = get_EntrySize();
        // With N = 5, mCurrent = 2 and E = 8, entries 2 to 4 (24 bytes) move up by one. The ranges
        // overlap, hence memmove; at mCurrent = N nothing moves. N must be below the capacity on
        // entry, because entry N gets written.
        std::memmove(EntryAt(mCurrent + 1), EntryAt(mCurrent), (count - mCurrent) * entrySize);
        context.value->CopyToIndex(EntryAt(mCurrent), swap);
        PutRecIDAt(mCurrent, context.recID);
        PutCount(get_Data(), count + 1);
        mFound = true;
    }
    // Values do not repeat in this index, so an added entry is also a new distinct value.
    context.distinctChanged = true;
}

void Index_Unique_Page::DeleteFromCurrentPage(TIndexContext& context)
{
    // The search runs first: only when it succeeds does mCurrent name an entry whose RecID can be
    // compared.
    if (!SearchPlaceOfValueInArray(context) || RecIDAt(mCurrent) != context.recID)
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    const uint32_t count = get_Count();
    const uint32_t entrySize = get_EntrySize();
    // With N = 5 and mCurrent = 2, entries 3 and 4 move down by one; entry 4 is then a leftover
    // copy, which the memset clears to keep the bytes after the array zero.
    std::memmove(EntryAt(mCurrent), EntryAt(mCurrent + 1), (count - mCurrent - 1) * entrySize);
    std::memset(EntryAt(count - 1), 0, entrySize);
    PutCount(get_Data(), count - 1);
    // mCurrent now names the follower of the deleted entry or the end of the array, so it no
    // longer counts as a found value.
    mFound = false;
    context.distinctChanged = true;
}

void Index_Unique_Page::MoveHalfOfContents(char* buffer)
{
    // `buffer` holds the page being split, while the object is positioned on the page that takes
    // the upper half.
    const uint32_t count = std::min(RawCountOf(buffer), get_Capacity());
    // An odd count leaves the larger part to the new page: of 511 entries 255 stay and 256 move.
    const uint32_t kept = count / 2;
    const uint32_t moved = count - kept;
    const uint32_t entrySize = get_EntrySize();
    char* const from = buffer + kHeaderSize + kept * entrySize;
    std::memcpy(EntryAt(0), from, moved * entrySize);
    PutCount(get_Data(), moved);
    // Cleared only after the copy above, as it wipes the source entries.
    std::memset(from, 0, moved * entrySize);
    PutCount(buffer, kept);
}

void Index_Unique_Page::MoveContentsTo(char* buffer, uint32_t physical)
{
    const uint32_t added = std::min(RawCountOf(buffer), get_Capacity());
    if (!GoToPhysicalPage(physical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    const uint32_t count = get_Count();
    // Checked while the target is still unchanged; the lock is released before the throw so that
    // it does not stay behind.
    if (count + added > get_Capacity())
    {
        Unlock();
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    }
    UpgradeLockToWrite();
    // Appended without comparing, so the values in `buffer` must be above those of the target page
    // for the order to hold.
    std::memcpy(EntryAt(count), buffer + kHeaderSize, added * uint32_t(get_EntrySize()));
    PutCount(get_Data(), count + added);
    Unlock();
}

bool Index_Unique_Page::FindPlace(TIndexContext& context)
{
    // Dropped before the page search, so that a place from an earlier lookup cannot survive one
    // that finds its value or no page.
    mAbsent.kept = false;
    if (!mIndex->FindPage(context))
        return false;
    if (SearchPlaceOfValueInArray(context))
        return true;
    NoteAbsentPlace(context);
    return false;
}

void Index_Unique_Page::NoteAbsentPlace(const TIndexContext& context)
{
    const uint32_t count = get_Count();
    const uint32_t logical = get_LogicalIndex();
    // A page search for a value outside the page's entries may end on the page's
    // neighbour instead, unless there is none on that side.
    const bool inside = mCurrent != 0 && mCurrent < count;
    // With N = 5, places 1 to 4 are inside. Place 5 counts only on the last logical page, and
    // place 0 only on the first data page, C + 1. An empty page never qualifies.
    const bool pastTheLast = count != 0 && mCurrent == count && logical == mIndex->get_LogicalPageCount();
    const bool beforeTheFirst = count != 0 && mCurrent == 0 && logical == mIndex->get_CatalogPageCount() + 1;
    // The key is kept in the index's own form, so only a value of the index's type.
    const I_Value& value = *context.value;
    const I_Value& base = mIndex->BaseValue();
    if (get_IsUndefined() || !(inside || pastTheLast || beforeTheFirst) || value.get_Type() != base.get_Type() ||
        value.get_Allocated() != get_ValueWidth())
        return;
    mAbsent.key.resize(get_ValueWidth());
    value.CopyToIndex(mAbsent.key.data(), SwapFlag());
    // The two counters and the position are what TakeAbsentPlace compares to learn whether the
    // place still holds.
    mAbsent.moves = get_MoveCount();
    mAbsent.pageWrites = mIndex->get_PageWrites();
    mAbsent.logical = logical;
    mAbsent.entry = mCurrent;
    // Set last, so that the place counts as kept only once all its parts are filled in.
    mAbsent.kept = true;
}

bool Index_Unique_Page::TakeAbsentPlace(TIndexContext& context)
{
    if (!mAbsent.kept)
        return false;
    // Cleared before the checks, so a refused place is used up too.
    mAbsent.kept = false;
    // Comparing mCurrent catches a later search on the same page. The value comparison comes last,
    // after the cheaper tests, and makes sure that the add is for the value that was looked up.
    if (mAbsent.moves != get_MoveCount() || mAbsent.pageWrites != mIndex->get_PageWrites() || get_IsUndefined() ||
        mAbsent.logical != get_LogicalIndex() || mAbsent.entry != mCurrent ||
        mIndex->BaseValue().CompareToIndexValue(context.value, mAbsent.key.data(), 0, SwapFlag()) != 0)
        return false;
    // AddToCurrentPage throws a unique violation when this is true.
    mFound = false;
    context.placed = true;
    // Narrows the context's page range to the single page already known to take the value.
    context.lowPage = context.highPage = mAbsent.logical;
    return true;
}

bool Index_Unique_Page::ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count)
{
    if (mIndex->get_DistinctValuesCount() == 0)
        return false;
    TIndexContext context(value, 0);
    const bool found = FindPlace(context);
    if (count)
        *count = found ? 1 : 0;
    return found;
}

void Index_Unique_Page::FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint)
{
    TIndexContext context(value, 0);
    context.lowPage = pageHint;
    // The lookup runs even when `limit` is 0, so an absent value still leaves its place for
    // TakeAbsentPlace. At most one RecID is appended, since a value occurs once.
    if (!FindPlace(context) || limit == 0)
        return;
    --limit;
    set.Append(RecIDAt(mCurrent));
}

smart_ptr<BookMark> Index_Unique_Page::SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                       TIndexSearchContext& search)
{
    TIndexContext context(value, 0);
    context.lowPage = search.firstPage;
    if (!mIndex->FindPage(context))
        return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    const bool found = SearchPlaceOfValueInArray(context);
    // For an absent value mCurrent is already the first entry above it; only an exclusive bound on
    // a present value has to step over that entry.
    uint32_t position = mCurrent + (found && !inclusive ? 1 : 0);
    uint32_t page = get_LogicalIndex();
    // The range starts behind this page: with N = 5, position 5 becomes entry 0 of the next page,
    // or the after-last bookmark when there is no next page.
    if (position >= get_Count())
    {
        ++page;
        position = 0;
    }
    if (page > mIndex->get_LogicalPageCount())
        return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
}

smart_ptr<BookMark> Index_Unique_Page::SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                        TIndexSearchContext&)
{
    TIndexContext context(value, 0);
    if (!mIndex->FindPage(context))
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    uint32_t page = get_LogicalIndex();
    const bool found = SearchPlaceOfValueInArray(context);
    uint32_t position = mCurrent;
    // Unless the bound itself belongs to the range, the last entry in it is the one before
    // mCurrent. With 10, 20, 30 a bound of 25 gives entry 1, and an exclusive bound of 20 gives
    // entry 0.
    if (!(inclusive && found))
    {
        if (position == 0)
        {
            --page;
            // The count of the page before is not read here. A position past any entry stands for
            // its end, and LoadIntoSet cuts it to that page's count.
            position = get_Capacity() + 1;
        }
        else
        {
            --position;
        }
    }
    // Stepping back from the first data page lands on a catalog page, which means that no entry is
    // in the range.
    if (page <= mIndex->get_CatalogPageCount())
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
}

void Index_Unique_Page::EstimateNumberOfRecords(TIndexSearchContext& context)
{
    // Has to run first, because the page span read below comes from it.
    Index_Page_imp::EstimateNumberOfRecords(context);
    // Counts each page as full: pages 3 to 5 at 511 entries give 1533. The test also keeps the
    // unsigned subtraction from wrapping when the range is empty.
    context.estimate =
        context.lastPage < context.firstPage ? 0 : (context.lastPage - context.firstPage + 1) * get_Capacity();
}

bool Index_Unique_Page::LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit, const Predicate_Field*)
{
    if (!context.left || !context.right)
        return false;
    bool loaded = false;
    uint32_t from = context.left->get_IsBeforeFirst() ? 0 : context.left->get_Position();
    // The left position applies to the first page only, so `from` returns to 0 for the following
    // ones. Testing `limit` here avoids positioning on a page from which nothing would be taken.
    for (uint32_t page = context.firstPage; page <= context.lastPage && limit != 0; ++page, from = 0)
    {
        MustGoToLogicalPage(page);
        uint32_t to = get_Count();
        // The right bookmark names the last entry to include, hence the + 1; the minimum handles
        // positions past the page's end.
        if (page == context.lastPage && !context.right->get_IsAfterLast())
            to = std::min<uint32_t>(to, uint32_t(context.right->get_Position()) + 1);
        for (uint32_t k = from; k < to && limit != 0; ++k, --limit)
        {
            set.Append(RecIDAt(k));
            loaded = true;
        }
    }
    return loaded;
}

bool Index_Unique_Page::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    if (!get_Data())
        return Index_Page_imp::DiagnoseSelf(stream, level);
    // The raw count is needed for this check, since get_Count would hide a value above the
    // capacity.
    const uint32_t stored = RawCountOf(get_Data());
    const bool headerOk = stored <= get_Capacity();
    const uint32_t count = get_Count();
    const smart_ptr<I_Value> base = mIndex->get_BaseValue();
    const bool swap = SwapFlag();
    bool ordered = true;
    // Stops at the first bad pair and treats equal neighbours as wrong too. The clamped count
    // keeps it inside the page even with a corrupted header.
    for (uint32_t k = 1; k < count && ordered; ++k)
        ordered = base->CompareIndexValues(EntryAt(k - 1), EntryAt(k), swap) < 0;
    // The level and the stream decide only about the text; the returned verdict is the same
    // without them.
    if (stream && level >= kVerbose_High)
    {
        if (headerOk && ordered)
            stream->put("OK.");
        if (!headerOk)
            stream->put("Corrupted Header. ");
        if (!ordered)
            stream->put("Values have wrong order! ");
    }
    return headerOk && ordered;
}

} // namespace qmx
