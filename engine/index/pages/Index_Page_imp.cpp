/*
 * Carries out adds and deletes on the one page object, which moves among the index's pages while
 * the kind's overrides handle the entry layout. An add searches its place, splits until the pair
 * fits, then writes; a delete writes first and then joins or deletes the page. Splits and joins
 * work from a buffer copy, because the object stands on one page at a time. Moves and content
 * changes advance the move count, which tells iterators that their pointers are stale.
 */
#include "engine/index/pages/Index_Page_imp.h"

#include <cstring>
#include <vector>

#include "base/io/I_Stream.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

// Fractions of the page size that decide joins.
constexpr double kJoinWhenEmptyAbove = 0.8;
constexpr double kJoinIntoFreeAtLeast = 0.4;

} // namespace

Index_Page_imp::Index_Page_imp(Index_Imp* index, uint16_t headerSize)
    : Page(static_cast<I_PageFile*>(index), headerSize), mIndex(index),
      mValueWidth(static_cast<uint16_t>(index->get_BaseValue()->get_Allocated()))
{
}

Index_Page_imp::~Index_Page_imp() = default;

void* Index_Page_imp::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* Index_Page_imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Index_Page, OffsetOf<I_Index_Page>(this)}, {0, 0}};
    return table;
}

I_Index* Index_Page_imp::get_Index() const
{
    return mIndex;
}

// Writes are reported to the index here, so a kind that changes page bytes without this call
// leaves the directory with a fence of the old content.
void Index_Page_imp::UpgradeLockToWrite()
{
    Page::UpgradeLockToWrite();
    mIndex->OnPageWritten(*this);
}

// A kind whose Compare comes through here must override CompareFence too, since the base
// CompareFence calls Compare and the two would recurse without end.
int32_t Index_Page_imp::CompareThroughFence(TIndexContext& context)
{
    Index_Page_Fence fence;
    uint32_t firstBytes = 0;
    uint32_t lastBytes = 0;
    ReadFence(fence, firstBytes, lastBytes);
    return CompareFence(context, fence);
}

void Index_Page_imp::SetPointersTo(char* data, bool)
{
    mData = data;
    NoteMove();
}

void Index_Page_imp::SetMorePointers()
{
    SetPointersTo(get_CachePtr().begin(), false);
}

void Index_Page_imp::ResetMorePointers()
{
    SetPointersTo(nullptr, false);
}

bool Index_Page_imp::GoToLogicalPage(uint32_t logical)
{
    // A page found is locked, and its lock pointed the accessors at it
    // (SetMorePointers); a page not found may leave them on a copy that was not locked.
    if (Page::GoToLogicalPage(logical))
        return true;
    SetPointersTo(nullptr, false);
    return false;
}

void Index_Page_imp::MustGoToLogicalPage(uint32_t logical)
{
    if (!GoToLogicalPage(logical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
}

void Index_Page_imp::AddPair(TIndexContext& context)
{
    // A new empty page has no entries to search, so the kind's current place is left as it is.
    if (!context.newEmptyPage)
        SearchPlaceOfValueInArray(context);
    AddPairAtSearchedPlace(context);
}

void Index_Page_imp::AddPairAtSearchedPlace(TIndexContext& context)
{
    NoteMove();
    // One split may not free enough room, and the space needed is worked out again each time
    // because the page and place have changed.
    while (get_EmptySpace() < CalcRequiredSpace(context))
    {
        // Splitting a page that holds nothing would only make more empty pages.
        if (get_UsedSpace() <= get_HeaderSize())
            throw xIndexError(kErrIndex);
        Split(context);
        // Split may leave another page positioned, and the entries have moved, so the earlier
        // place no longer holds.
        SearchPlaceOfValueInArray(context);
    }
    UpgradeLockToWrite();
    AddToCurrentPage(context);
}

void Index_Page_imp::DeletePair(TIndexContext& context)
{
    NoteMove();
    UpgradeLockToWrite();
    DeleteFromCurrentPage(context);
    TryToJoin(context);
}

void Index_Page_imp::AppendPageToGroup()
{
    const uint32_t next = get_LogicalIndex() + 1;
    mIndex->MakeNewLogicalPage(next);
    MustGoToLogicalPage(next);
    std::memset(get_Data(), 0, kPageSize);
    UpgradeLockToWrite();
}

bool Index_Page_imp::DontSplitContents(TIndexContext& context)
{
    // Only the last page qualifies: on an earlier one, a value beyond its end may still belong
    // before entries of the next page.
    return get_LogicalIndex() == mIndex->get_LogicalPageCount() && Compare(context) == 1;
}

void Index_Page_imp::Split(TIndexContext& context)
{
    if (DontSplitContents(context))
    {
        AppendPageToGroup();
        context.newEmptyPage = true;
        return;
    }
    const uint32_t logical = get_LogicalIndex();
    if (logical == 0 || !get_Data())
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    std::vector<char> buffer(get_Data(), get_Data() + kPageSize);

    mIndex->MakeNewLogicalPage(logical + 1);
    MustGoToLogicalPage(logical + 1);
    // The upper half goes from the copy to the new page and the copy is cut to the lower half,
    // which is then written back over the old page.
    MoveHalfOfContents(buffer.data());
    UpgradeLockToWrite();

    MustGoToLogicalPage(logical);
    std::memcpy(get_Data(), buffer.data(), kPageSize);
    UpgradeLockToWrite();
    // The kind's accessors must see the halved content before Compare, which decides whether the
    // value belongs on the lower page or the new one.
    SetPointersTo(get_Data(), true);
    if (Compare(context) > 0)
        MustGoToLogicalPage(logical + 1);
}

void Index_Page_imp::TryToJoin(TIndexContext& context)
{
    const uint32_t logical = get_LogicalIndex();
    // Tested before NeedToJoin, so an empty page is deleted even when it is the first data page,
    // which never joins.
    if (get_UsedSpace() == get_HeaderSize())
    {
        mIndex->DeleteLogicalPage(logical);
        return;
    }
    if (!NeedToJoin(context))
        return;
    const uint32_t target = CanBeAppended();
    if (target == 0)
        return;
    std::vector<char> buffer(get_Data(), get_Data() + kPageSize);
    MoveContentsTo(buffer.data(), target);
    // The number was taken at the start, so the right page is deleted wherever MoveContentsTo
    // leaves the object.
    mIndex->DeleteLogicalPage(logical);
}

bool Index_Page_imp::NeedToJoin(TIndexContext&)
{
    // 0.8 of 4096 is 3276.8, so a page joins from 3277 free bytes on and then uses at most 819.
    // With one catalog page, logical page 2 is the first data page and stays.
    return get_EmptySpace() > kJoinWhenEmptyAbove * kPageSize &&
           get_LogicalIndex() > mIndex->get_CatalogPageCount() + 1;
}

uint32_t Index_Page_imp::CanBeAppended()
{
    const uint32_t logical = get_LogicalIndex();
    if (logical < 2)
        return 0;
    MustGoToLogicalPage(logical - 1);
    const uint16_t free = get_EmptySpace();
    const uint32_t physical = get_PhysicalIndex();
    MustGoToLogicalPage(logical);
    // The predecessor needs at least 1639 free bytes (0.4 of 4096 is 1638.4), about twice the 819
    // that a joining page can use.
    return free >= kJoinIntoFreeAtLeast * kPageSize ? physical : 0;
}

void Index_Page_imp::EstimateNumberOfRecords(TIndexSearchContext& context)
{
    // A missing bookmark leaves its side open, so without either one the span runs from the first
    // data page to the last logical page.
    context.firstPage = !context.left || context.left->get_IsBeforeFirst() ? mIndex->get_CatalogPageCount() + 1
                                                                           : context.left->get_Page();
    context.lastPage =
        !context.right || context.right->get_IsAfterLast() ? mIndex->get_LogicalPageCount() : context.right->get_Page();
}

void Index_Page_imp::DumpTo(const smart_ptr<I_OStream>& stream, I_IndexIterator*, I_Value*)
{
    if (!stream)
        return;
    // Room for 79 dashes, the newline and the terminating zero.
    char line[81];
    std::memset(line, '-', 79);
    line[79] = '\n';
    line[80] = '\0';
    stream->put(line);
    stream->put("LogicalIndex  = ").put(get_LogicalIndex()).put("\n");
    stream->put("PhysicalIndex = ").put(get_PhysicalIndex()).put("\n");
    stream->put("\n");
}

} // namespace qmx
