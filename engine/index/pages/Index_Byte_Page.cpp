/*
 * Handles data pages that hold a RecID count and an ascending list of 32-bit RecIDs for one byte
 * value. The byte is not read from the page: mGroups tells which pages belong to it and how many
 * RecIDs it has. Adding and deleting change the list of the current page and then the group's
 * count, so the two must stay in step. Searches get a page span from the groups and read those
 * pages in order. List() and get_Count() refer to the page the object stands on, so their results
 * must be taken again after a move.
 */
#include "engine/index/pages/Index_Byte_Page.h"

#include <algorithm>
#include <cstring>

#include "base/io/I_Stream.h"
#include "base/sets/Set.h"
#include "base/values/I_Value.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/pages/BinSearch.h"
#include "engine/index/pages/Index_Byte_Page_Groups.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

// A share of the whole page: 0.8 of 4096 is 3276.8, so a page qualifies from 3277 free bytes.
constexpr double kJoinWhenEmptyAbove = 0.8;

uint32_t* ListOf(char* data)
{
    return reinterpret_cast<uint32_t*>(data + Index_Byte_Page::kHeaderSize);
}

void PutCountOf(char* data, uint32_t count)
{
    std::memcpy(data, &count, 4);
}

} // namespace

Index_Byte_Page::Index_Byte_Page(Index_Byte* index, const smart_ptr<Index_Byte_Page_Groups>& groups)
    : Index_Page_imp(index, kHeaderSize), mGroups(groups)
{
    put_EntrySize(4);
}

Index_Byte_Page::~Index_Byte_Page() = default;

// Gives the stored count unchecked; callers that go on to use the list cut it to kCapacity or test
// it first.
uint32_t Index_Byte_Page::RawCountOf(const char* data)
{
    uint32_t count;
    std::memcpy(&count, data, 4);
    return count;
}

uint32_t Index_Byte_Page::get_Count() const
{
    // A count above kCapacity is cut, so list accesses based on it stay within the page.
    return get_Data() ? std::min(RawCountOf(get_Data()), kCapacity) : 0;
}

uint32_t Index_Byte_Page::get_RecIDAt(uint32_t k) const
{
    return List()[k];
}

uint32_t* Index_Byte_Page::List() const
{
    return ListOf(get_Data());
}

void Index_Byte_Page::PutCount(uint32_t count)
{
    PutCountOf(get_Data(), count);
}

uint16_t Index_Byte_Page::get_EmptySpace()
{
    return static_cast<uint16_t>(kPageSize - kHeaderSize - 4 * get_Count());
}

int32_t Index_Byte_Page::Compare(TIndexContext& context)
{
    return CompareThroughFence(context);
}

// No value bytes lie on these pages, so both lengths are 0. An empty page gets 0 for its first and
// last RecID, and CompareFence tests recIDs before using them.
bool Index_Byte_Page::ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes)
{
    fence.logical = get_LogicalIndex();
    fence.recIDs = get_Count();
    fence.firstRecID = fence.recIDs != 0 ? List()[0] : 0;
    fence.lastRecID = fence.recIDs != 0 ? List()[fence.recIDs - 1] : 0;
    firstBytes = lastBytes = 0;
    return true;
}

// Compares by RecID alone. For a page holding 10 to 50, RecID 7 gives -1, 30 gives 0 and 60 gives
// 1; an empty page accepts any RecID with 0.
int32_t Index_Byte_Page::CompareFence(TIndexContext& context, const Index_Page_Fence& fence)
{
    context.comparedPage = fence.logical;
    if (fence.recIDs == 0)
        return 0;
    if (context.recID < fence.firstRecID)
        return -1;
    return fence.lastRecID < context.recID ? 1 : 0;
}

void Index_Byte_Page::AddPair(TIndexContext& context)
{
    if (!context.newEmptyPage)
    {
        // A pair that is already present ends here, before the base class starts its own work for
        // an insertion.
        const uint32_t count = get_Count();
        const uint32_t place = BinSearch(context.recID, List(), count);
        if (place < count && List()[place] == context.recID)
            return;
    }
    Index_Page_imp::AddPair(context);
}

bool Index_Byte_Page::List_Insert(uint32_t recID)
{
    const uint32_t count = get_Count();
    if (count >= kCapacity)
        throw xIndexError(kErrIndexByteRecListCorrupted);
    uint32_t* list = List();
    // RecIDs arriving in ascending order are appended without a search. In the other branch the
    // last element is not less than recID, so the search result is below count and list[place] can
    // be read.
    if (count == 0 || list[count - 1] < recID)
    {
        list[count] = recID;
    }
    else
    {
        const uint32_t place = BinSearch(recID, list, count);
        if (list[place] == recID)
            return false;
        // Inserting 30 into {10, 20, 40} gives place 2: 40 moves to slot 3, 30 takes slot 2 and
        // the count becomes 4.
        std::memmove(list + place + 1, list + place, 4 * size_t(count - place));
        list[place] = recID;
    }
    PutCount(count + 1);
    return true;
}

void Index_Byte_Page::List_Delete(uint32_t recID)
{
    const uint32_t count = get_Count();
    uint32_t* list = List();
    const uint32_t place = BinSearch(recID, list, count);
    // The place is tested against count first, because it equals count when the RecID is above the
    // whole list or the list is empty.
    if (place == count || list[place] != recID)
        throw xIndexError(kErrIndexByteRecListCorrupted);
    std::memmove(list + place, list + place + 1, 4 * size_t(count - place - 1));
    // After the shift the last RecID stands twice; the freed slot is cleared.
    list[count - 1] = 0;
    PutCount(count - 1);
}

void Index_Byte_Page::AddToCurrentPage(TIndexContext& context)
{
    // A RecID already in the list must not raise the group's count a second time.
    if (!List_Insert(context.recID))
        return;
    const uint8_t b = context.kindByte;
    mGroups->put_RecCountOf(b, mGroups->get_RecCountOf(b) + 1);
}

void Index_Byte_Page::DeleteFromCurrentPage(TIndexContext& context)
{
    List_Delete(context.recID);
    const uint8_t b = context.kindByte;
    const uint32_t count = mGroups->get_RecCountOf(b);
    // Subtracting from 0 would wrap to 4294967295, so a count of 0 is left as it is.
    if (count == 0)
        return;
    mGroups->put_RecCountOf(b, count - 1);
    // That was the byte's last RecID, so the number of distinct values changes too.
    if (count == 1)
        context.distinctChanged = true;
}

// The upper half goes to the current page and the lower half stays in the buffer, so both lists
// remain ascending. Of 5 RecIDs, 2 are kept and 3 moved.
void Index_Byte_Page::MoveHalfOfContents(char* buffer)
{
    const uint32_t count = std::min(RawCountOf(buffer), kCapacity);
    const uint32_t kept = count / 2;
    const uint32_t moved = count - kept;
    std::memcpy(List(), ListOf(buffer) + kept, 4 * size_t(moved));
    PutCount(moved);
    std::memset(ListOf(buffer) + kept, 0, 4 * size_t(moved));
    PutCountOf(buffer, kept);
}

void Index_Byte_Page::Split(TIndexContext& context)
{
    // The number is taken before the base class splits, so it names the page being split whatever
    // page the object stands on afterwards. The groups are then told of the page after it.
    const uint32_t logical = get_LogicalIndex();
    Index_Page_imp::Split(context);
    mGroups->OnLogicalPageAdd(context.kindByte, logical + 1);
}

// Appends the buffer's list to the target page without merging, so its RecIDs must lie above those
// already there for the list to stay ascending. The total is tested before the write lock is
// taken, so a list that does not fit leaves the target unchanged.
void Index_Byte_Page::MoveContentsTo(char* buffer, uint32_t physical)
{
    const uint32_t added = std::min(RawCountOf(buffer), kCapacity);
    GoToPhysicalPage(physical);
    const uint32_t count = get_Count();
    if (count + added > kCapacity)
        throw xIndexError(kErrIndexByteRecListCorrupted);
    UpgradeLockToWrite();
    std::memcpy(List() + count, ListOf(buffer), 4 * size_t(added));
    PutCount(count + added);
    Unlock();
}

bool Index_Byte_Page::NeedToJoin(TIndexContext& context)
{
    // The first page of a group has no earlier page of the same byte to join with, however empty
    // it is.
    if (mGroups->get_StartPageOf(context.kindByte) >= get_LogicalIndex())
        return false;
    return get_EmptySpace() > kJoinWhenEmptyAbove * kPageSize;
}

bool Index_Byte_Page::ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count)
{
    // The group's count answers the question, so no data page is visited; a null value counts as
    // absent.
    const uint32_t recCount = value ? mGroups->get_RecCountOf(Index_Byte_Page_Groups::ByteOf(*value)) : 0;
    if (count)
        *count = recCount;
    return recCount != 0;
}

void Index_Byte_Page::FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t)
{
    if (!value)
        return;
    const uint8_t b = Index_Byte_Page_Groups::ByteOf(*value);
    uint32_t first = 0;
    uint32_t last = 0;
    if (mGroups->get_RecCountOf(b) != 0 && mGroups->get_GroupSpan(b, &first, &last))
        LoadPagesIntoSet(set, first, last, limit);
}

void Index_Byte_Page::LoadPagesIntoSet(Set& set, uint32_t first, uint32_t last, uint32_t& remaining)
{
    // A span that starts at 0 or on a catalog page would have catalog bytes read as RecIDs, so it
    // is refused.
    if (first <= mIndex->get_CatalogPageCount())
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    const smart_ptr<Set> target(&set);
    for (uint32_t page = first; page <= last && remaining != 0; ++page)
    {
        MustGoToLogicalPage(page);
        // With 5 still wanted and pages of 3 and 4 RecIDs, the first gives 3, the second 2, and
        // the loop stops.
        const uint32_t n = std::min(get_Count(), remaining);
        AppendItems(target, List(), n, true);
        remaining -= n;
    }
}

void Index_Byte_Page::EstimateNumberOfRecords(TIndexSearchContext& context)
{
    Index_Page_imp::EstimateNumberOfRecords(context);
    // An empty span is caught first, because the unsigned subtraction below would wrap.
    if (context.lastPage < context.firstPage)
    {
        context.estimate = 0;
        return;
    }
    // An upper bound that takes the pages as full: pages 5 to 7 give 3 * kCapacity. It is computed
    // in 64 bits and cut to what the 32-bit estimate can hold.
    const uint64_t estimate = (uint64_t(context.lastPage) - context.firstPage + 1) * kCapacity;
    context.estimate = static_cast<uint32_t>(std::min<uint64_t>(estimate, UINT32_MAX));
}

bool Index_Byte_Page::LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit, const Predicate_Field*)
{
    uint32_t remaining = limit;
    LoadPagesIntoSet(set, context.firstPage, context.lastPage, remaining);
    return remaining != limit;
}

smart_ptr<BookMark> Index_Byte_Page::SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                     TIndexSearchContext&)
{
    const uint8_t b = Index_Byte_Page_Groups::ByteOf(*value);
    const uint32_t pastLast = mIndex->get_LogicalPageCount() + 1;
    // An exclusive lower bound becomes an inclusive one on the next byte: above 4 means from 5. At
    // kLastByte there is no next byte, so the page stays past the last one. The value must not be
    // null.
    uint32_t page = pastLast;
    if (inclusive)
        page = mGroups->CalcFirstLogicalIndexFor(b, nullptr);
    else if (b < Index_Byte_Page_Groups::kLastByte)
        page = mGroups->CalcFirstLogicalIndexFor(static_cast<uint8_t>(b + 1), nullptr);
    if (page >= pastLast)
        return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    // Item 0 is enough, because LoadIntoSet reads whole pages and takes just the page numbers of
    // the span.
    return smart_ptr<BookMark>(new BookMark(page, 0));
}

smart_ptr<BookMark> Index_Byte_Page::SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                      TIndexSearchContext&)
{
    const uint8_t b = Index_Byte_Page_Groups::ByteOf(*value);
    // Below byte 0 nothing can match, and b - 1 would wrap to 255. Otherwise an exclusive upper
    // bound becomes inclusive on the byte before: below 5 means up to 4.
    if (!inclusive && b == 0)
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    const uint32_t page = mGroups->get_EndPageOf(inclusive ? b : static_cast<uint8_t>(b - 1));
    if (page == 0)
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    return smart_ptr<BookMark>(new BookMark(page, 0));
}

bool Index_Byte_Page::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    // The raw count is needed here, since get_Count() would cut a count that is too large and hide
    // the damage.
    const uint32_t count = get_Data() ? RawCountOf(get_Data()) : 0;
    const bool headerOK = count <= kCapacity;
    bool listOK = true;
    // The list is read only when the count fits the page. The comparison is strict, so a repeated
    // RecID fails as well as a descending one.
    for (uint32_t k = 1; headerOK && listOK && k < count; ++k)
        listOK = List()[k - 1] < List()[k];
    if (stream && level >= kVerbose_High)
        stream->put(!headerOK ? "Corrupted Header. " : !listOK ? "Corrupted Record List. " : "OK.");
    return headerOK && listOK;
}

} // namespace qmx
