// Finding pages and searching: FindPage and its steps, the bookmarks of ranges and
// the search family of Index_Imp.
#include <algorithm>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

constexpr uint32_t kAll = 0xFFFFFFFF;

bool IsSearchable(const I_Value* value)
{
    return value && !value->get_IsNull();
}

} // namespace

void Index_Imp::PositionDataPage(uint32_t logical)
{
    if (!mDataPage->get_IsUndefined() && mDataPage->get_LogicalIndex() == logical)
        return;
    if (!mDataPage->GoToLogicalPage(logical))
        throw xIndexError(kErrIndexCorrupted, mName.c_str());
}

bool Index_Imp::PrepareDirectory()
{
    mDirectory.EnsureSize(mCatalogCount, get_DataPageCount());
    const PositionedPage seen = mPositioned;
    mPositioned.known = false;
    // Every write of a page moves the write count (and forgets the page's entry),
    // every move of the object its move count: the entry still describes the page.
    if (seen.known && seen.pageWrites == mPageWrites && seen.moves == mDataPage->get_MoveCount() &&
        !mDataPage->get_IsUndefined() && seen.logical == mDataPage->get_LogicalIndex() &&
        mDirectory.IsKnown(seen.logical))
        return true;
    return RememberPositionedPage();
}

void Index_Imp::NotePositionedPage(const PositionedPage& start)
{
    const uint32_t logical = mDataPage->get_LogicalIndex();
    // The search ended where it started, on the page the directory described then.
    if (start.known && start.moves == mDataPage->get_MoveCount() && start.pageWrites == mPageWrites &&
        start.logical == logical && !mDataPage->get_IsUndefined())
    {
        mPositioned = start;
        return;
    }
    mPositioned.known = !mDataPage->get_IsUndefined() && IsGoodDataPageNumber(logical) &&
                        mDirectory.IsKnown(logical) &&
                        get_InventoryPage()->get_LogicalToPhysical(logical) == mDataPage->get_PhysicalIndex();
    mPositioned.logical = logical;
    mPositioned.moves = mDataPage->get_MoveCount();
    mPositioned.pageWrites = mPageWrites;
}

void Index_Imp::ResumeFenceOfAdd(const TIndexContext& context)
{
    const PageWrite& write = mLastWrite;
    // A split or a new page moved the write count more than once.
    if (write.pageWrites != mPageWrites || !write.known || write.page != mDataPage.get() ||
        mDataPage->get_IsUndefined() || mDataPage->get_LogicalIndex() != write.logical ||
        mDataPage->get_PhysicalIndex() != write.physical)
        return;
    Index_Page_FenceChange change;
    if (!mDataPage->ReadFenceChangeOfAdd(context, change))
        return;
    Index_Page_Fence* fence = mDirectory.Resume(write.logical, change);
    if (!fence)
        return;
    if (change.first || change.last)
        mDataPage->MakeFencePrefixes(*fence);
    if (mDataPage->get_PlacesByFencePrefixes())
        mDirectory.FillPrefixes(write.logical);
    mPositioned = {true, write.logical, mDataPage->get_MoveCount(), mPageWrites};
}

bool Index_Imp::RememberPositionedPage()
{
    const uint32_t logical = mDataPage->get_LogicalIndex();
    if (mDataPage->get_IsUndefined() || !IsGoodDataPageNumber(logical) ||
        get_InventoryPage()->get_LogicalToPhysical(logical) != mDataPage->get_PhysicalIndex())
        return false;
    Index_Page_Fence fence;
    uint32_t firstBytes = 0;
    uint32_t lastBytes = 0;
    if (!mDataPage->ReadFence(fence, firstBytes, lastBytes))
        return false;
    // A write seldom changes the first or the last value of a page: when it did not,
    // the entry keeps its copies and the prefixes made of them.
    if (Index_Page_Fence* kept = mDirectory.Refresh(fence, firstBytes, lastBytes))
        mDataPage->MakeFencePrefixes(*kept);
    else
    {
        mDataPage->MakeFencePrefixes(fence);
        mDirectory.Remember(fence, firstBytes, lastBytes);
    }
    if (mDataPage->get_PlacesByFencePrefixes())
        mDirectory.FillPrefixes(logical);
    return true;
}

// The prefixes read only the entry's counts and prefixes, so the value pointers are
// set (Find) only for a comparison of the values themselves.
bool Index_Imp::CompareKnownPage(uint32_t logical, TIndexContext& context, int32_t& result)
{
    const Index_Page_Fence* known = mDirectory.Known(logical);
    if (!known)
        return false;
    if (!mDataPage->CompareFencePrefixes(context, logical, *known, result))
        result = mDataPage->CompareFence(context, *mDirectory.Find(logical));
    return true;
}

int32_t Index_Imp::ComparePage(uint32_t logical, TIndexContext& context)
{
    int32_t result = 0;
    if (CompareKnownPage(logical, context, result))
        return result;
    PositionDataPage(logical);
    RememberPositionedPage();
    return mDataPage->Compare(context);
}

void Index_Imp::DropDerivedData()
{
    ++mPageWrites;
    mDirectory.Drop();
    mPageTables.Drop();
}

void Index_Imp::OnPageWritten(const Page& page)
{
    ++mPageWrites;
    mPageTables.OnPageChanged(page.get_PhysicalIndex());
    if (!mDirectory.get_IsMade())
        return;
    const uint32_t logical = page.get_LogicalIndex();
    // A page object moved by physical index may name another logical page.
    if (IsGoodDataPageNumber(logical) && get_InventoryPage()->get_LogicalToPhysical(logical) == page.get_PhysicalIndex())
    {
        // Known by the slots the page search just read where they answer: the entry
        // itself is read only by the add's end (ResumeFenceOfAdd), after the write.
        mLastWrite = {&page, logical, page.get_PhysicalIndex(), mPageWrites, mDirectory.IsKnown(logical)};
        mDirectory.Forget(logical);
    }
    else if (!IsGoodCatalogPageNumber(logical))
    {
        mDirectory.ForgetAll();
    }
}

void Index_Imp::OnMakeNewLogicalPage(uint32_t logical, uint32_t physical)
{
    PageFile::OnMakeNewLogicalPage(logical, physical);
    ++mPageWrites;
    mPageTables.OnPageChanged(physical);
    mDirectory.OnPageInserted(logical);
}

void Index_Imp::OnDeleteLogicalPage(uint32_t logical, uint32_t physical)
{
    PageFile::OnDeleteLogicalPage(logical, physical);
    ++mPageWrites;
    mPageTables.OnPageChanged(physical);
    mDirectory.OnPageDeleted(logical);
}

void Index_Imp::DefinePageRange(TIndexContext& context)
{
    if (context.lowPage <= mCatalogCount)
        context.lowPage = mCatalogCount + 1;
    context.highPage = get_LogicalPageCount();
}

void Index_Imp::MakeNewEmptyLogicalPage(TIndexContext& context, uint32_t logical)
{
    MakeNewLogicalPage(logical);
    context.newEmptyPage = true;
}

void Index_Imp::OptimizeRange(TIndexContext& context)
{
    const uint32_t current = mDataPage->get_LogicalIndex();
    if (context.lowPage >= context.highPage || current < context.lowPage || current > context.highPage)
        return;
    if (context.compareResult < 0)
        context.highPage = std::max(context.lowPage, current - 1);
    else
        context.lowPage = std::min(context.highPage, current + 1);
}

bool Index_Imp::CompareFilledKeys(uint32_t logical, uint64_t key, TIndexContext& context, int32_t& result) const
{
    const Index_Page_Directory::OrderKeys* keys = mDirectory.FilledKeys(logical);
    if (!keys)
        return false;
    context.comparedPage = logical;
    result = key < keys->first ? -1 : key > keys->last ? 1 : 0;
    return true;
}

int32_t Index_Imp::ComparePageByKeys(uint32_t logical, uint64_t key, TIndexContext& context)
{
    // Small enough to be inlined: most probes of a page search find their keys here.
    int32_t result = 0;
    return CompareFilledKeys(logical, key, context, result) ? result : ComparePageAndFillKeys(logical, context);
}

int32_t Index_Imp::ComparePageAndFillKeys(uint32_t logical, TIndexContext& context)
{
    const int32_t result = ComparePage(logical, context);
    uint64_t first = 0;
    uint64_t last = 0;
    const Index_Page_Fence* known = mDirectory.Known(logical);
    if (known && mDataPage->FenceOrderKeys(*known, first, last))
        mDirectory.FillKeys(logical, first, last);
    return result;
}

namespace
{

// A page beside the span of a page search (Index_Imp::SearchPages) whose order
// keys are known.
struct PageBound
{
    bool known = false;
    uint64_t key = 0; // the last key of the page below the span, the first of the one above
    double width = 0; // the keys that page covers: a page's share of the key space
};

// The key's slot among the `span` slots from `low` when the span's pages cover the
// keys evenly: between the two bounds when both are known, else at the width of
// the one known page. Always a slot of the span.
uint32_t EstimatedSlot(uint32_t low, uint32_t span, uint64_t key, const PageBound& below, const PageBound& above)
{
    const auto clamped = [span](double slots) { return std::min<double>(span - 1, std::max(0.0, slots)); };
    if (below.known && above.known)
        return low + uint32_t(clamped(double(key - below.key) / double(above.key - below.key) * double(span)));
    if (below.known)
        return low + uint32_t(clamped(double(key - below.key - 1) / below.width));
    return low + span - 1 - uint32_t(clamped(double(above.key - key - 1) / above.width));
}

} // namespace

// Slots low..high-1 stand for pages low+1..high. A comparison that finds the key
// above page m+1 moves low to m+1 and makes that page the bound below the span; one
// that finds it below moves high to m and makes the page the bound above. The first
// probe bisects; after it each probe goes where the key lies when the keys spread
// evenly over the pages, by the bounds' keys (numeric keys added in order are
// found in one or two probes). An estimated probe that did not halve the span is
// followed by a bisection, so that no search takes more than about twice the probes
// of a binary one. Without order keys the search bisects.
void Index_Imp::SearchPages(TIndexContext& context)
{
    uint32_t low = context.lowPage;
    uint32_t high = context.highPage;
    uint64_t key = 0;
    const bool keyed = mDataPage->ContextOrderKey(context, key);
    // Off for good once a probed page has no order keys in the directory's table.
    bool estimating = keyed;
    bool bisectNext = true;
    PageBound below;
    PageBound above;
    while (low < high)
    {
        const uint32_t span = high - low;
        const bool estimated = estimating && !bisectNext;
        const uint32_t middle = estimated ? EstimatedSlot(low, span, key, below, above)
                                          : static_cast<uint32_t>((uint64_t(low) + high) >> 1);
        context.compareResult = keyed ? ComparePageByKeys(middle + 1, key, context) : ComparePage(middle + 1, context);
        if (context.compareResult == 0)
        {
            low = middle + 1;
            break;
        }
        const Index_Page_Directory::OrderKeys* keys = estimating ? mDirectory.FilledKeys(middle + 1) : nullptr;
        estimating = keys != nullptr;
        if (context.compareResult < 0)
            high = middle;
        else
            low = middle + 1;
        if (keys)
        {
            PageBound& bound = context.compareResult < 0 ? above : below;
            bound = {true, context.compareResult < 0 ? keys->first : keys->last, double(keys->last - keys->first) + 1};
        }
        bisectNext = estimated && 2 * uint64_t(high - low) > span;
    }
    PositionDataPage(low);
}

// 1. The span of candidate pages: C+1 (or a later hint) to L.
// 2. No data page: make the first one when the context adds.
// 3. The page the object is on is tried first; a hit ends the search, a miss
//    narrows the span around it (OptimizeRange).
// 4. Otherwise a search over the span (SearchPages).
// The page found holds the value within its first and last value when any page
// does; otherwise it is one of the two pages between which the value belongs, or
// the first data page for a value below all of them.
bool Index_Imp::FindPage(TIndexContext& context)
{
    EnsureHeaderRead();
    const bool positionedKnown = PrepareDirectory();
    const PositionedPage start{positionedKnown, mDataPage->get_LogicalIndex(), mDataPage->get_MoveCount(), mPageWrites};
    DefinePageRange(context);
    if (context.highPage < context.lowPage)
    {
        if (!context.create)
            return false;
        context.highPage = context.lowPage;
        MakeNewEmptyLogicalPage(context, context.lowPage);
        PositionDataPage(context.lowPage);
        return true;
    }
    const uint32_t current = mDataPage->get_LogicalIndex();
    if (!mDataPage->get_IsUndefined() && context.pageSearch == 0 && IsGoodDataPageNumber(current))
    {
        // By the page's order keys when the directory's table holds them, else by
        // the fence the directory was just told, which carries what the kind
        // derived of it (the sort-key prefixes of its values).
        int32_t known = 0;
        uint64_t key = 0;
        context.compareResult =
            positionedKnown && ((mDataPage->ContextOrderKey(context, key) &&
                                 CompareFilledKeys(current, key, context, known)) ||
                                CompareKnownPage(current, context, known))
                ? known
                : mDataPage->Compare(context);
        if (context.compareResult == 0)
        {
            context.lowPage = context.highPage = current;
            if (!context.create)
                NotePositionedPage(start);
            return true;
        }
        OptimizeRange(context);
    }
    SearchPages(context);
    // An add writes the page it found and notes it afterwards (ResumeFenceOfAdd).
    if (!context.create)
        NotePositionedPage(start);
    return true;
}

void Index_Imp::SetBookmarks(const Range& range, TIndexSearchContext& context)
{
    context.left = range.LeftValue ? mDataPage->SetLeftBookMark(range.LeftValue, range.LeftIncluded, context)
                                   : smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    context.right = range.RightValue ? mDataPage->SetRightBookMark(range.RightValue, range.RightIncluded, context)
                                     : smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    context.estimate = 0;
    // A range that ends before the first entry or starts after the last one holds
    // nothing, whatever the kind would estimate for it.
    if (!context.left || !context.right || context.right->get_IsBeforeFirst() || context.left->get_IsAfterLast())
        return;
    mDataPage->EstimateNumberOfRecords(context);
    context.estimate = std::min(context.estimate, mRecordCount);
}

bool Index_Imp::ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count)
{
    if (get_DataPageCount() == 0 || !value || value->get_IsNull())
    {
        if (count)
            *count = 0;
        return false;
    }
    mStatistics.Increment(Index_Statistics::kValueExists);
    return mDataPage->ValueExists(value, count);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const smart_ptr<const I_Value>& value, uint32_t maxRecID)
{
    uint32_t count = 0;
    if (!ValueExists(value, &count))
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    uint32_t limit = kAll;
    mDataPage->FindValue(value, *set, limit, 0);
    mStatistics.Increment(Index_Statistics::kFindValue);
    return set;
}

// One search: the set grows as the value's records come (a unique index gives one
// at most), where asking ValueExists for the count first searched twice.
smart_ptr<ArraySet> Index_Imp::FindAsArraySet(const smart_ptr<const I_Value>& value, uint32_t limit)
{
    if (get_DataPageCount() == 0 || !IsSearchable(value.get()) || get_DistinctValuesCount() == 0)
        return nullptr;
    const smart_ptr<ArraySet> set = get_IsUnique() ? UniqueAnswerSet() : smart_ptr<ArraySet>(new ArraySet(0));
    mDataPage->FindValue(value, *set, limit, 0);
    mStatistics.Increment(Index_Statistics::kFindValue);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<ArraySet> Index_Imp::UniqueAnswerSet()
{
    // A set that grew beyond a unique answer's room is not kept.
    constexpr uint32_t kKeptRoom = 4;
    for (const smart_ptr<ArraySet>& kept : mAnswerSets)
    {
        if (!kept)
            continue;
        // One reference is this index's: any other is a caller still reading it.
        if (ReferenceCountOf(*kept) == 1 && kept->get_Capacity() <= kKeptRoom)
        {
            kept->SetItemsCount(0);
            kept->put_IsSorted(false);
            return kept;
        }
    }
    smart_ptr<ArraySet> set(new ArraySet(1));
    mAnswerSets[mNextAnswerSet] = set;
    mNextAnswerSet ^= 1;
    return set;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const smart_ptr<const Range>& range, uint32_t maxRecID)
{
    if (!range || get_DataPageCount() == 0)
        return nullptr;
    TIndexSearchContext context;
    SetBookmarks(*range, context);
    if (context.estimate == 0)
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    mDataPage->LoadIntoSet(*set, context, kAll, nullptr);
    mStatistics.Increment(Index_Statistics::kFindRange);
    return set;
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(const smart_ptr<const Range>& range, uint32_t limit)
{
    if (!range || get_DataPageCount() == 0)
        return nullptr;
    if (limit == kAll)
        limit = mRecordCount;
    TIndexSearchContext context;
    SetBookmarks(*range, context);
    if (context.estimate == 0)
        return nullptr;
    const smart_ptr<ArraySet> set = RangeAnswerSet(std::min(context.estimate, limit));
    mDataPage->LoadIntoSet(*set, context, limit, nullptr);
    mStatistics.Increment(Index_Statistics::kFindRange);
    return set;
}

smart_ptr<ArraySet> Index_Imp::RangeAnswerSet(uint32_t capacity)
{
    // One reference is this index's: any other is a caller still reading it.
    if (mRangeAnswer && ReferenceCountOf(*mRangeAnswer) == 1 && mRangeAnswer->get_Capacity() >= capacity)
    {
        mRangeAnswer->SetItemsCount(0);
        mRangeAnswer->put_IsSorted(false);
        return mRangeAnswer;
    }
    mRangeAnswer = new ArraySet(capacity);
    return mRangeAnswer;
}

bool Index_Imp::FindRange(const Range& range, BitSet& set)
{
    TIndexSearchContext context;
    SetBookmarks(range, context);
    const bool loaded = context.estimate != 0 && mDataPage->LoadIntoSet(set, context, kAll, nullptr);
    mStatistics.Increment(Index_Statistics::kFindRange);
    return loaded;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const smart_ptr<const ArrayOfValues>& values, uint32_t maxRecID)
{
    if (!values || values->get_Count() == 0 || get_DataPageCount() == 0)
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    uint32_t limit = kAll;
    for (uint32_t i = 1; i <= values->get_Count(); ++i)
    {
        if (IsSearchable(values->get_ItemAt(i).get()))
            mDataPage->FindValue(values->get_ItemAt(i), *set, limit, 0);
    }
    mStatistics.Increment(Index_Statistics::kFindValue);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(const smart_ptr<const RangeList>& ranges, uint32_t maxRecID)
{
    if (!ranges || ranges->get_Count() == 0 || get_DataPageCount() == 0)
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    for (uint32_t i = 1; i <= ranges->get_Count(); ++i)
    {
        if (ranges->get_ItemAt(i))
            FindRange(*ranges->get_ItemAt(i), *set);
    }
    return set->get_IsEmpty() ? nullptr : set;
}

// Values and ranges in one ascending sweep, so that successive searches stay on
// the same or the next data pages, which FindPage tries first.
smart_ptr<BitSet> Index_Imp::FindAsBitSet(const smart_ptr<const ArrayOfValues>& values,
                                          const smart_ptr<const RangeList>& ranges, uint32_t maxRecID)
{
    if (!values || values->get_Count() == 0)
        return FindAsBitSet(ranges, maxRecID);
    if (!ranges || ranges->get_Count() == 0)
        return FindAsBitSet(values, maxRecID);
    if (get_DataPageCount() == 0)
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    uint32_t limit = kAll;
    const uint32_t valueCount = values->get_Count();
    const uint32_t rangeCount = ranges->get_Count();
    uint32_t v = 1;
    uint32_t r = 1;
    while (v <= valueCount || r <= rangeCount)
    {
        bool takeRange = v > valueCount;
        if (v <= valueCount && r <= rangeCount)
        {
            const smart_ptr<Range>& range = ranges->get_ItemAt(r);
            const smart_ptr<I_Value>& value = values->get_ItemAt(v);
            // A range without a lower end starts below every value.
            takeRange = !range || !range->LeftValue || !value || value->Compare(*range->LeftValue, kCompareCollate) > 0;
        }
        if (takeRange)
        {
            if (const smart_ptr<Range>& range = ranges->get_ItemAt(r))
                FindRange(*range, *set);
            ++r;
        }
        else
        {
            if (IsSearchable(values->get_ItemAt(v).get()))
                mDataPage->FindValue(values->get_ItemAt(v), *set, limit, 0);
            ++v;
        }
    }
    mStatistics.Increment(Index_Statistics::kFindValue);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<ArraySet> Index_Imp::FindFirstN(uint32_t n, EOffset offset)
{
    if (offset != kOffsetFirst || get_DataPageCount() == 0)
        return nullptr;
    const smart_ptr<const Range> all(new Range(true, nullptr, nullptr, true));
    return FindAsArraySet(all, n);
}

smart_ptr<BitSet> Index_Imp::FindStartsWith(const smart_ptr<const I_Value>&, uint32_t)
{
    return nullptr;
}

smart_ptr<ArraySet> Index_Imp::FindStartsWithAsArraySet(const smart_ptr<const I_Value>&)
{
    return nullptr;
}

smart_ptr<BitSet> Index_Imp::FindEndsWith(const smart_ptr<const I_Value>&, uint32_t)
{
    return nullptr;
}

smart_ptr<BitSet> Index_Imp::FindContains(const smart_ptr<const I_Value>&, uint32_t)
{
    return nullptr;
}

// The stored values in order, each read once: the RecIDs of a value that the
// predicate accepts are appended up to the next value.
smart_ptr<BitSet> Index_Imp::FindByPredicate(const Predicate_Field& predicate, uint32_t maxRecID)
{
    if (get_DataPageCount() == 0)
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    const smart_ptr<I_IndexIterator> iterator = MakeNewIndexIterator();
    const smart_ptr<I_Value> value = mBaseValue->Clone(false);
    uint32_t recID = iterator ? iterator->FirstPair() : 0;
    while (recID != 0)
    {
        iterator->get_Value(*value);
        if (predicate(*value))
        {
            bool newValue = false;
            do
            {
                set->Append(iterator->get_RecID());
                recID = iterator->NextPair(&newValue);
            } while (recID != 0 && !newValue);
        }
        else
        {
            recID = iterator->NextDistinctValue();
        }
    }
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_Imp::FindLike(const Predicate_Field& predicate, uint32_t maxRecID)
{
    return FindByPredicate(predicate, maxRecID);
}

smart_ptr<BitSet> Index_Imp::FindRegEx(const Predicate_Field& predicate, uint32_t maxRecID)
{
    return FindByPredicate(predicate, maxRecID);
}

} // namespace qmx
