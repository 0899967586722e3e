// Index_NotUnique_Page: counters, entry primitives, comparison and the place of a
// value on the page, adding and removing pairs.
#include "engine/index/pages/Index_NotUnique_Page.h"

#include <algorithm>
#include <cstring>

#include "base/values/I_Value.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/pages/BinSearch.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

void WriteU16(char* at, uint32_t number)
{
    const uint16_t narrow = static_cast<uint16_t>(number);
    std::memcpy(at, &narrow, 2);
}

// Copied rather than read through a pointer, because the count of an entry follows value bytes of
// varying width and may be unaligned.
uint32_t ReadU32(const char* at)
{
    uint32_t number;
    std::memcpy(&number, at, 4);
    return number;
}

void WriteU32(char* at, uint32_t number)
{
    std::memcpy(at, &number, 4);
}

} // namespace

// A header size of 0 selects this class's own; a derived page can pass a different one. Each entry
// is the value bytes followed by a u32 count of its RecIDs.
Index_NotUnique_Page::Index_NotUnique_Page(Index_Imp* index, uint16_t headerSize)
    : Index_Page_imp(index, headerSize == 0 ? kHeaderSize : headerSize)
{
    put_EntrySize(static_cast<uint16_t>(get_ValueWidth() + 4));
}

Index_NotUnique_Page::~Index_NotUnique_Page() = default;

void Index_NotUnique_Page::put_ValuesCount(uint16_t count)
{
    WriteU16(get_Data(), count);
}

void Index_NotUnique_Page::put_RecIDsCount(uint32_t count)
{
    WriteU16(get_Data() + 2, count);
}

uint16_t Index_NotUnique_Page::get_EmptySpace()
{
    if (!get_Data())
        return 0;
    // Entries grow up from the header and RecIDs grow down from the page end; the gap between them
    // is the free space. With 4-byte values, 3 values and 10 RecIDs take 24 + 40 bytes besides the
    // header. The sum is 64 bits wide and capped, so corrupted counts give 0 instead of wrapping.
    const uint64_t used = uint64_t(get_HeaderSize()) + get_ValueArraySize() + 4 * uint64_t(get_RecIDsCount());
    return used >= kPageSize ? 0 : static_cast<uint16_t>(kPageSize - used);
}

bool Index_NotUnique_Page::HoldsOneRecIDAValue()
{
    // Each value has at least one RecID on the page, so equal counts mean exactly one each.
    // ListOffsetOf then needs no walk over the entries.
    return get_Data() && get_ValuesCount() == get_RecIDsCount();
}

bool Index_NotUnique_Page::get_IsSound()
{
    if (!get_Data() || !Invariant_Header())
        return false;
    // The header check only bounds the two counts; this sum also makes sure that the entries and
    // the RecID list do not overlap.
    return uint64_t(get_HeaderSize()) + get_ValueArraySize() + 4 * uint64_t(get_RecIDsCount()) <= kPageSize;
}

uint32_t Index_NotUnique_Page::get_SoundValuesCount()
{
    return get_IsSound() ? get_ValuesCount() : 0;
}

void Index_NotUnique_Page::CheckSound()
{
    if (!get_IsSound())
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
}

bool Index_NotUnique_Page::get_NeedByteSwap() const
{
    return mIndex->NeedByteSwap();
}

Index_Page_Inventory& Index_NotUnique_Page::Inventory() const
{
    return *mIndex->get_IndexInventory();
}

bool Index_NotUnique_Page::get_IsBig()
{
    // Bigness is recorded in the inventory, not on the page, so it needs the logical index. A big
    // page holds the RecIDs of a single value.
    const uint32_t logical = get_LogicalIndex();
    return logical != 0 && !get_IsUndefined() && Inventory().get_IsPageBig(logical);
}

void Index_NotUnique_Page::SetPointersTo(char* data, bool split)
{
    const bool sameBytes = data == get_Data() && !split;
    Index_Page_imp::SetPointersTo(data, split);
    if (!data)
    {
        mCurrent = mEndOfValues = nullptr;
        mFound = false;
        return;
    }
    // The frame points the object back at its own page after the cache converted
    // another one; the place of the last search stays valid then.
    if (!sameBytes || !mCurrent)
    {
        mCurrent = data + get_HeaderSize();
        mFound = false;
    }
    const uint32_t room = kPageSize - get_HeaderSize();
    // Clamped to the page end, so that a corrupted values count cannot carry the end pointer
    // beyond the page.
    mEndOfValues = data + get_HeaderSize() + std::min(get_ValueArraySize(), room);
}

uint32_t Index_NotUnique_Page::get_ValueCount(char* entry)
{
    return ReadU32(ValueCountOf(entry));
}

void Index_NotUnique_Page::put_ValueCount(char* entry, uint32_t count)
{
    WriteU32(ValueCountOf(entry), count);
}

uint32_t Index_NotUnique_Page::get_RecIDAt(uint32_t k) const
{
    // Slots are numbered from the page end downwards: RecID 0 lies at byte 4092, RecID 1 at 4088.
    // Within one value the RecIDs ascend with k, so in memory order they descend.
    return ReadU32(get_Data() + kPageSize - 4 * (k + 1));
}

void Index_NotUnique_Page::WriteValue(char* entry, const TIndexContext& context)
{
    StoreValueOf(context).CopyToIndex(entry, get_NeedByteSwap());
}

// Entry primitives of fixed-width entries.

uint32_t Index_NotUnique_Page::get_MaxPairsOnPage()
{
    // An upper bound that leaves out only the header and one value's bytes; get_IsSound adds the
    // exact sum of the sizes.
    return (kPageSize - get_HeaderSize() - get_ValueWidth()) / 4;
}

uint32_t Index_NotUnique_Page::get_ValueArraySize()
{
    return uint32_t(get_ValuesCount()) * get_EntrySize();
}

char* Index_NotUnique_Page::get_LastValuePtr()
{
    // Needs at least one entry; on an empty page this would point into the header.
    return mEndOfValues - get_EntrySize();
}

char* Index_NotUnique_Page::get_Pair(uint32_t i)
{
    return get_Data() + get_HeaderSize() + i * uint32_t(get_EntrySize());
}

uint32_t Index_NotUnique_Page::Index_Of(const char* entry)
{
    return static_cast<uint32_t>(entry - get_Data() - get_HeaderSize()) / get_EntrySize();
}

uint32_t Index_NotUnique_Page::GetValueBytes(const char*)
{
    return get_ValueWidth();
}

bool Index_NotUnique_Page::GetNextValuePtr(char*& entry)
{
    if (entry >= mEndOfValues)
        return false;
    // The step from the last entry lands on mEndOfValues and still returns true, so a caller must
    // test the pointer before reading an entry there.
    entry += get_EntrySize();
    return true;
}

bool Index_NotUnique_Page::GetPrevValuePtr(char*& entry)
{
    if (entry <= get_Data() + get_HeaderSize())
    {
        entry = nullptr;
        return false;
    }
    entry -= get_EntrySize();
    return true;
}

char* Index_NotUnique_Page::ValueCountOf(char* entry)
{
    return entry + GetValueBytes(entry);
}

uint32_t Index_NotUnique_Page::ListOffsetOf(char* entry)
{
    // With one RecID a value the index of the entry is its offset. Otherwise the counts before it
    // are added up: with counts 2, 1, 3 the third entry's RecIDs start at offset 3. An entry equal
    // to mEndOfValues gives the sum of all, which is where the RecID of a new last value goes.
    if (HoldsOneRecIDAValue())
        return std::min(Index_Of(entry), uint32_t(get_ValuesCount()));
    uint32_t offset = 0;
    for (char* walk = get_Pair(0); walk < entry && walk < mEndOfValues;)
    {
        offset += get_ValueCount(walk);
        if (!GetNextValuePtr(walk))
            break;
    }
    return offset;
}

void Index_NotUnique_Page::PrepareSpaceForNewValue(TIndexContext&)
{
    const uint32_t size = get_EntrySize();
    // The page must already have room for the entry, as nothing is checked here. Only the bytes
    // and mEndOfValues change; the caller writes the value, its count and the values count.
    std::memmove(mCurrent + size, mCurrent, static_cast<size_t>(mEndOfValues - mCurrent));
    std::memset(mCurrent, 0, size);
    mEndOfValues += size;
}

// Closes the gap and zeroes the freed tail. mCurrent keeps its address and so points at the
// following entry, or at the new end; the caller lowers the values count.
void Index_NotUnique_Page::DeleteCurrentValue()
{
    const uint32_t size = GetValueBytes(mCurrent) + 4;
    char* const next = mCurrent + size;
    std::memmove(mCurrent, next, static_cast<size_t>(mEndOfValues - next));
    mEndOfValues -= size;
    std::memset(mEndOfValues, 0, size);
}

bool Index_NotUnique_Page::Invariant_Header()
{
    const uint32_t values = get_ValuesCount();
    const uint32_t recIDs = get_RecIDsCount();
    return values <= recIDs && recIDs <= get_MaxPairsOnPage();
}

int32_t Index_NotUnique_Page::CompareToEntry(TIndexContext& context, const char* entry, uint32_t compareLength)
{
    // The sign is that of the context's value against the entry: positive when the searched value
    // is the larger one.
    return mIndex->BaseValue().CompareToIndexValue(context.value, entry, compareLength, get_NeedByteSwap());
}

int32_t Index_NotUnique_Page::CompareToEntryAt(TIndexContext& context, uint32_t i, uint32_t compareLength)
{
    return CompareToEntry(context, get_Pair(i), compareLength);
}

int32_t Index_NotUnique_Page::CompareToFenceValue(TIndexContext& context, const Index_Page_Fence& fence, bool first,
                                                  uint32_t compareLength)
{
    return CompareToEntry(context, first ? fence.first : fence.last, compareLength);
}

// Comparison and search.

int32_t Index_NotUnique_Page::Compare(TIndexContext& context)
{
    return CompareThroughFence(context);
}

bool Index_NotUnique_Page::ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes)
{
    fence.logical = get_IsUndefined() ? 0 : get_LogicalIndex();
    // An unsound page reports 0 values, so CompareFence treats it like an empty page and none of
    // its entries is read.
    fence.values = get_SoundValuesCount();
    if (fence.values == 0)
        return true;
    // A sound page holds at least one RecID a value and no more than fit.
    char* const first = get_Pair(0);
    char* const last = get_LastValuePtr();
    fence.first = first;
    fence.last = last;
    firstBytes = GetValueBytes(first);
    lastBytes = GetValueBytes(last);
    fence.recIDs = get_RecIDsCount();
    fence.firstRecID = get_RecIDAt(0);
    fence.lastRecID = get_RecIDAt(fence.recIDs - 1);
    return true;
}

bool Index_NotUnique_Page::ReadFenceChangeOfAdd(const TIndexContext& context, Index_Page_FenceChange& change)
{
    // The add found the page sound before it wrote and kept it so (a new page has no
    // entry to resume); the bounds only keep the reads below within the page.
    change.values = get_ValuesCount();
    change.recIDs = get_RecIDsCount();
    if (change.values == 0 || change.values > change.recIDs || 4 * change.recIDs > kPageSize - get_HeaderSize() ||
        !mFound || !mCurrent || mCurrent >= mEndOfValues)
        return false;
    // Only the comparison with a big page reads its first and last RecID; the first
    // lies at the page end, which an add seldom touches.
    if (get_IsBig())
    {
        change.firstRecID = get_RecIDAt(0);
        change.lastRecID = get_RecIDAt(change.recIDs - 1);
    }
    // Only a new entry can be a new first or last value: more RecIDs of a value leave
    // the value bytes as they were.
    if (!context.distinctChanged && !context.newEmptyPage)
        return true;
    // On a page with a single entry both this test and the next one hold, and the entry is
    // reported as first and last. The pointers lead into the page itself and hold only until it
    // changes.
    if (mCurrent == get_Pair(0))
    {
        change.first = mCurrent;
        change.firstBytes = GetValueBytes(mCurrent);
    }
    if (mCurrent == get_LastValuePtr())
    {
        change.last = mCurrent;
        change.lastBytes = GetValueBytes(mCurrent);
    }
    return true;
}

// Places the context against a page by its fence alone. With RecID 0 only the value counts and the
// search direction settles ties; with a RecID, the pages of a big run are also told apart by their
// RecIDs.
int32_t Index_NotUnique_Page::CompareFence(TIndexContext& context, const Index_Page_Fence& fence)
{
    context.comparedPage = fence.logical;
    if (fence.values == 0)
        return kWithinPage;
    const bool big = fence.logical != 0 && Inventory().get_IsPageBig(fence.logical);
    if (context.recID == 0)
    {
        const uint32_t length = CompareLengthOf(context);
        const bool right = IsRightSearch(context);
        const int32_t c1 = CompareToFenceValue(context, fence, true, length);
        if (big)
        {
            // A big page has one value, so comparing the first is enough. On a tie with a nonzero
            // length the search moves on in its direction, towards the edge of the matching
            // entries.
            if (c1 != 0)
                return c1 < 0 ? kBeforeBigPage : kAfterBigPage;
            if (length == 0)
                return kWithinPage;
            return right ? kAfterBigPage : kBeforeBigPage;
        }
        // If the first value already matches over the compared length, earlier pages may hold
        // matches too, so a left search goes on before this page. The right search does the same
        // after the page when the last value matches.
        if (c1 < 0 || (c1 == 0 && length != 0 && !right))
            return kBeforePage;
        const int32_t cL = CompareToFenceValue(context, fence, false, length);
        if (cL < 0)
            return kWithinPage;
        if (cL == 0)
            return right && length != 0 ? kAfterPage : kWithinPage;
        return kAfterPage;
    }
    const int32_t c1 = CompareToFenceValue(context, fence, true, 0);
    if (big)
    {
        if (c1 != 0)
            return c1 < 0 ? kBeforeBigPage : kAfterBigPage;
        if (fence.recIDs == 0)
            return kWithinPage;
        // For a run page holding RecIDs 10 to 50, RecID 60 belongs further on and RecID 5 further
        // back. The first page of the run takes the 5 itself, since no earlier page of the run
        // could.
        if (fence.lastRecID < context.recID)
            return kAboveRunPage;
        if (context.recID < fence.firstRecID && !Inventory().get_IsPageFirstBig(fence.logical))
            return kBelowRunPage;
        return kWithinPage;
    }
    if (c1 < 0)
        return kBeforePage;
    return CompareToFenceValue(context, fence, false, 0) > 0 ? kAfterPage : kWithinPage;
}

bool Index_NotUnique_Page::SearchPlaceOfValueOnBigPage(TIndexContext& context)
{
    // The only value on a big page is in entry 0, so no search over entries is needed.
    mCurrent = get_Pair(0);
    return CompareToEntry(context, mCurrent, 0) == 0;
}

bool Index_NotUnique_Page::SearchPlaceOfValueInArray(TIndexContext& context)
{
    return SearchEntries(context, false);
}

// Binary search that leaves mCurrent on the first entry not below the value, or with `upper` on
// the first one above it. In 10, 20, 30 a search for 20 ends on 20 and sets mFound; one for 25
// ends on 30, the place to insert. With `upper` mFound stays false except on a big page, because
// `high` moves only to larger entries.
bool Index_NotUnique_Page::SearchEntries(TIndexContext& context, bool upper)
{
    mFound = false;
    mSearchedSound = false;
    if (!get_Data())
        return false;
    mCurrent = get_Pair(0);
    // Remembered so that AddPair need not check the counts a second time.
    mSearchedSound = get_IsSound();
    const uint32_t count = mSearchedSound ? get_ValuesCount() : 0;
    if (count == 0)
        return false;
    if (get_IsBig())
    {
        mFound = SearchPlaceOfValueOnBigPage(context);
        return mFound;
    }
    const uint32_t length = CompareLengthOf(context);
    uint32_t low = 0;
    uint32_t high = count;
    // The order against entry `high` once the search moved it there: the entry the
    // search ends on below the count was compared on the way.
    int32_t highOrder = 1;
    while (low < high)
    {
        const uint32_t middle = (low + high) / 2;
        const int32_t order = CompareToEntryAt(context, middle, length);
        if (upper ? order >= 0 : order > 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
            highOrder = order;
        }
    }
    if (high < count)
    {
        mCurrent = get_Pair(high);
        mFound = highOrder == 0;
    }
    else
    {
        mCurrent = mEndOfValues;
    }
    return mFound;
}

uint16_t Index_NotUnique_Page::CalcRequiredSpace(TIndexContext&)
{
    // Relies on the last search. A known value needs only a 4-byte RecID slot; a new one also
    // needs its value bytes and 4-byte count, so 16 bytes for an 8-byte value.
    if (mFound || get_IsBig())
        return 4;
    return static_cast<uint16_t>(get_ValueWidth() + 8);
}

// Adding and removing pairs.

uint32_t* Index_NotUnique_Page::ListOf(char* entry, uint32_t* length)
{
    const uint32_t offset = ListOffsetOf(entry);
    const uint32_t count = get_ValueCount(entry);
    // Checked in 64 bits before the pointer is formed, so a corrupted entry count cannot lead
    // outside the RecID list.
    if (uint64_t(offset) + count > get_RecIDsCount())
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
    *length = count;
    // Slots are 4-byte aligned: the page and its copies start on such a boundary.
    return reinterpret_cast<uint32_t*>(get_Data() + kPageSize - 4 * (offset + count));
}

bool Index_NotUnique_Page::PageHoldsPair(TIndexContext& context)
{
    // mCurrent must be on the entry of the context's value, as a successful search leaves it.
    uint32_t length = 0;
    const uint32_t* list = ListOf(mCurrent, &length);
    const uint32_t place = BinSearchDesc(context.recID, list, length);
    return place < length && list[place] == context.recID;
}

void Index_NotUnique_Page::AddPair(TIndexContext& context)
{
    if (!context.newEmptyPage)
    {
        // An unsound page is searched as an empty one, so the search reads none of
        // its entries before the check throws; a search that checked the counts on
        // its way leaves them unchecked here.
        mSearchedSound = false;
        const bool found = SearchPlaceOfValueInArray(context);
        if (!mSearchedSound)
            CheckSound();
        if (found)
        {
            // In a unique index a value already present is refused, even with the same RecID.
            if (mIndex->get_IsUnique())
                throw xIndexError(kErrIndexUniqueViolation);
            if (PageHoldsPair(context))
            {
                context.pairExisted = true;
                return;
            }
        }
    }
    AddPairAtSearchedPlace(context);
}

// Opens one slot in the RecID list. kindWord holds the address of the lowest used slot; the
// `position` slots from there move down 4 bytes, the RecID goes into the gap above them, and
// kindWord follows the new lowest slot. The caller raises the counts.
void Index_NotUnique_Page::InsertRecID(TIndexContext& context, uint32_t position)
{
    char* lowest = reinterpret_cast<char*>(context.kindWord);
    std::memmove(lowest - 4, lowest, 4 * size_t(position));
    lowest -= 4;
    WriteU32(lowest + 4 * size_t(position), context.recID);
    context.kindWord = reinterpret_cast<uintptr_t>(lowest);
}

void Index_NotUnique_Page::AddToCurrentPage(TIndexContext& context)
{
    char* const data = get_Data();
    const bool big = get_IsBig();
    const uint32_t recIDs = get_RecIDsCount();
    // InsertRecID starts from this address, so it must be set from the old RecID count before a
    // slot is added.
    context.kindWord = reinterpret_cast<uintptr_t>(data + kPageSize - 4 * recIDs);
    if (context.newEmptyPage)
    {
        mCurrent = get_Pair(0);
        PrepareSpaceForNewValue(context);
        WriteValue(mCurrent, context);
        put_ValueCount(mCurrent, 1);
        WriteU32(data + kPageSize - 4, context.recID);
        put_ValuesCount(1);
        put_RecIDsCount(1);
        mFound = true;
        // A page appended to a run continues a value that is already counted.
        context.distinctChanged = !big;
        return;
    }
    if (big || mFound)
    {
        // A big page holds only its run's value: any other value on it is a page the
        // search must never have chosen.
        if (!mFound)
            throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
        const uint32_t offset = ListOffsetOf(mCurrent);
        uint32_t length = 0;
        const uint32_t* list = ListOf(mCurrent, &length);
        const uint32_t place = BinSearchDesc(context.recID, list, length);
        // Nothing on the page has been written yet, so a pair that is already there leaves the
        // page as it was.
        if (place < length && list[place] == context.recID)
        {
            context.pairExisted = true;
            return;
        }
        put_ValueCount(mCurrent, length + 1);
        // The slots to move are those of later values plus this value's larger RecIDs. With 5
        // RecIDs, offset 1 and the list 30, 20, 10 in memory order, adding 25 gives place 1 and
        // position 5 + 1 - 1 - 3 = 2: one slot of a later value and the 30.
        InsertRecID(context, recIDs + place - offset - length);
        put_RecIDsCount(recIDs + 1);
        return;
    }
    // The list offset is checked before the entry is opened, so that a corrupted page
    // is left as it was.
    const uint32_t offset = ListOffsetOf(mCurrent);
    if (recIDs < offset)
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
    PrepareSpaceForNewValue(context);
    WriteValue(mCurrent, context);
    put_ValueCount(mCurrent, 1);
    put_ValuesCount(static_cast<uint16_t>(get_ValuesCount() + 1));
    // The RecIDs of the entries before the new one stay; all others move. With 5 RecIDs and offset
    // 3, two slots move down.
    InsertRecID(context, recIDs - offset);
    put_RecIDsCount(recIDs + 1);
    mFound = true;
    context.distinctChanged = true;
}

void Index_NotUnique_Page::DeleteFromCurrentPage(TIndexContext& context)
{
    // Comes before the search, which would treat an unsound page as an empty one and end in the
    // error for a missing value instead.
    CheckSound();
    char* const data = get_Data();
    const uint32_t recIDs = get_RecIDsCount();
    const bool big = get_IsBig();
    context.kindWord = reinterpret_cast<uintptr_t>(data + kPageSize - 4 * recIDs);
    const bool found = SearchPlaceOfValueInArray(context);
    if (!found)
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    const uint32_t offset = ListOffsetOf(mCurrent);
    uint32_t length = 0;
    const uint32_t* list = ListOf(mCurrent, &length);
    const uint32_t place = BinSearchDesc(context.recID, list, length);
    if (place == length || list[place] != context.recID)
    {
        if (big)
            throw xIndexError(kErrIndexPageCorrupted);
        throw xIndexError(kErrIndexPageCorrupted, mIndex->get_Name().c_str());
    }
    // Counts the slots below the removed one, by the same sum as for an add.
    const uint32_t position = recIDs + place - offset - length;
    // The last RecID of a value takes its entry along. A big page keeps its entry even with a
    // count of 0, and distinctChanged is not set for it here.
    if (!big && length == 1)
    {
        DeleteCurrentValue();
        put_ValuesCount(static_cast<uint16_t>(get_ValuesCount() - 1));
        mFound = false;
        context.distinctChanged = true;
    }
    else
    {
        put_ValueCount(mCurrent, length - 1);
    }
    char* const lowest = reinterpret_cast<char*>(context.kindWord);
    // The slots below the removed RecID move up over it, and the lowest one is freed and zeroed.
    // With position 2, two RecIDs move up 4 bytes.
    std::memmove(lowest + 4, lowest, 4 * size_t(position));
    WriteU32(lowest, 0);
    context.kindWord = reinterpret_cast<uintptr_t>(lowest + 4);
    put_RecIDsCount(recIDs - 1);
    // Matters for a big page, whose entry was not deleted above: with 0 RecIDs the values count
    // must be 0 too, or Invariant_Header would fail.
    if (recIDs == 1)
        put_ValuesCount(0);
}

} // namespace qmx
