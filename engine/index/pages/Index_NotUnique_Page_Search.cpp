// Index_NotUnique_Page: searches by value and by range, loading RecIDs into sets,
// the dump and the diagnosis of a page.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/Set.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/predicates/Predicate_Field.h"

namespace qmx
{

namespace
{

// With ten a line, a value of 12 RecIDs takes two lines: one of ten and one of two.
constexpr uint32_t kRecIDsPerDumpLine = 10;

} // namespace

// The array is searched only after FindPage has positioned this object on a page. On success
// mCurrent stands on the value's entry, which FindValue and ValueExists then read.
bool Index_NotUnique_Page::FindPlace(TIndexContext& context)
{
    return mIndex->FindPage(context) && SearchPlaceOfValueInArray(context);
}

// Adds up the RecID counts of the pages in the current run, so three pages with 300, 300 and 120
// RecIDs answer 720. The object is left on the last page visited, so mCurrent must not be used for
// the old page afterwards.
uint32_t Index_NotUnique_Page::CountOnBigPages()
{
    Index_Page_Inventory& inventory = Inventory();
    const uint32_t logical = get_LogicalIndex();
    // The run is clamped to the data pages, so whatever bounds the inventory answers, the walk
    // enters no catalogue page and passes no last page.
    const uint32_t first = std::max(inventory.FindFirstBigPage(logical), mIndex->get_CatalogPageCount() + 1);
    const uint32_t last = std::min(inventory.FindLastBigPage(logical), mIndex->get_LogicalPageCount());
    uint32_t count = 0;
    for (uint32_t page = first; page <= last; ++page)
    {
        MustGoToLogicalPage(page);
        // A page that is not sound adds nothing, as its counter cannot be relied on.
        count += get_IsSound() ? get_RecIDsCount() : 0;
    }
    return count;
}

// A value in a run has its RecIDs spread over several pages, each with its own counter, so the run
// is summed; elsewhere the entry's own counter is the whole answer.
bool Index_NotUnique_Page::ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count)
{
    // An index without distinct values is answered before any page is searched, and *count then
    // keeps what the caller put there.
    if (mIndex->get_DistinctValuesCount() == 0)
        return false;
    TIndexContext context(value, 0);
    const bool found = FindPlace(context);
    const uint32_t stored = !found ? 0 : get_IsBig() ? CountOnBigPages() : get_ValueCount(mCurrent);
    if (count)
        *count = stored;
    return found;
}

// Appends the RecIDs at list places [from, to) and takes what it loaded off limit, which callers
// pass on from page to page as one shared budget. The upper end is cut to the page's RecID count,
// so an entry with too large a counter reads nothing beyond the list.
uint32_t Index_NotUnique_Page::LoadRecIDs(Set& set, uint32_t from, uint32_t to, uint32_t& limit)
{
    to = std::min(to, get_RecIDsCount());
    if (from >= to || limit == 0)
        return 0;
    // An array takes the run at once: the list lies backwards from the page's end,
    // RecID k at kPageSize - 4 (k + 1), in machine order.
    if (typeid(set) == typeid(ArraySet))
    {
        // For places 2 to 5 with a limit of 2, this loads min(3, 2) = 2 RecIDs and leaves a limit
        // of 0.
        const uint32_t loaded = std::min(to - from, limit);
        static_cast<ArraySet&>(set).AppendItemsReverse(
            reinterpret_cast<const uint32_t*>(get_Data() + kPageSize - 4 * (from + 1)), loaded);
        limit -= loaded;
        return loaded;
    }
    // Other sets, classes derived from ArraySet among them, are filled one by one. The result
    // counts the Append calls, whether or not the set held the RecID already.
    uint32_t loaded = 0;
    for (uint32_t k = from; k < to && limit != 0; ++k, --limit, ++loaded)
        set.Append(get_RecIDAt(k));
    return loaded;
}

// Appends the RecIDs of one value until limit runs out; an absent value leaves both the set and
// limit untouched.
void Index_NotUnique_Page::FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit,
                                     uint32_t pageHint)
{
    TIndexContext context(value, 0);
    context.lowPage = pageHint;
    if (!FindPlace(context))
        return;
    if (!get_IsBig())
    {
        // The lists of a page's entries follow each other in entry order, so the entry's offset
        // and its counter bound its RecIDs.
        const uint32_t offset = ListOffsetOf(mCurrent);
        LoadRecIDs(set, offset, offset + get_ValueCount(mCurrent), limit);
        return;
    }
    Index_Page_Inventory& inventory = Inventory();
    const uint32_t logical = get_LogicalIndex();
    const uint32_t first = std::max(inventory.FindFirstBigPage(logical), mIndex->get_CatalogPageCount() + 1);
    const uint32_t last = std::min(inventory.FindLastBigPage(logical), mIndex->get_LogicalPageCount());
    // On a run page the whole RecID list belongs to the one value, so each page is loaded from 0
    // to its count. LoadRecIDs lowers limit, which ends the walk early.
    for (uint32_t page = first; page <= last && limit != 0; ++page)
    {
        MustGoToLogicalPage(page);
        if (get_IsSound())
            LoadRecIDs(set, 0, get_RecIDsCount(), limit);
    }
}

// Makes the bookmark of the first entry within a lower bound. An absent value takes the place
// where it would stand, so inclusive matters only when the value is found.
smart_ptr<BookMark> Index_NotUnique_Page::SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                          TIndexSearchContext& search)
{
    TIndexContext context(value, 0);
    context.pageSearch = search.compareLength;
    context.lowPage = search.firstPage;
    if (!mIndex->FindPage(context))
        return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    const bool found = SearchPlaceOfValueInArray(context);
    const uint32_t logical = get_LogicalIndex();
    uint32_t page = logical;
    uint32_t position = 0;
    if (get_IsBig())
    {
        Index_Page_Inventory& inventory = Inventory();
        const uint32_t length = CompareLengthOf(context);
        // The run is taken from its first page when its value lies within the bound; otherwise the
        // range starts on the page after the whole run, since every page of the run repeats the
        // same value.
        if ((found && inclusive) || (!found && CompareToEntry(context, get_Pair(0), length) <= 0))
            page = inventory.FindFirstBigPage(logical);
        else
            page = inventory.FindLastBigPage(logical) + 1;
    }
    else
    {
        position = get_SoundValuesCount() == 0 ? 0 : Index_Of(mCurrent);
        if (found && !inclusive)
            ++position;
        // A place behind the last entry becomes the start of the next page: an exclusive bound
        // found at index 4 of 5 entries gives position 5, so page + 1 and position 0.
        if (position >= get_SoundValuesCount())
        {
            ++page;
            position = 0;
        }
    }
    // Stepping past the last page of the index leaves no entry to start from.
    if (page > mIndex->get_LogicalPageCount())
        return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
    return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
}

// Makes the bookmark of the last entry within an upper bound. The position is itself part of the
// range, so LoadIntoSet adds 1 to it to get an open end.
smart_ptr<BookMark> Index_NotUnique_Page::SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                           TIndexSearchContext& search)
{
    TIndexContext context(value, 0);
    context.pageSearch = search.compareLength;
    context.kindFlag = 1;
    if (!mIndex->FindPage(context))
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    const bool found = SearchPlaceOfValueInArray(context);
    const uint32_t logical = get_LogicalIndex();
    uint32_t page = logical;
    uint32_t position = 0;
    if (get_IsBig())
    {
        Index_Page_Inventory& inventory = Inventory();
        // An inclusive bound equal to the run's value ends on the run's last page, at position 0,
        // the only entry there.
        page = inventory.FindLastBigPage(logical);
        if (!inclusive || !found)
        {
            // Before the run's entry: through the end of the page before the run, or of
            // the run's last page when the bound lies after the run's value.
            if (CompareToEntry(context, get_Pair(0), CompareLengthOf(context)) <= 0)
                page = inventory.FindFirstBigPage(logical) - 1;
            position = kPastEveryEntry;
        }
    }
    else
    {
        // The place is signed and wide because stepping back from entry 0 gives -1, which the test
        // below turns into the end of the previous page.
        int64_t place = get_SoundValuesCount() == 0 ? 0 : int64_t(Index_Of(mCurrent));
        // An absent value's place holds the first greater entry, so the range ends one before it,
        // just as it does for an exclusive bound.
        if (!inclusive || !found)
            --place;
        if (place < 0)
        {
            --page;
            position = kPastEveryEntry;
        }
        else
        {
            position = static_cast<uint32_t>(place);
        }
    }
    // Stepping back from the first data page lands in the catalogue, which means that no entry
    // lies within the bound.
    if (page <= mIndex->get_CatalogPageCount())
        return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
    return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
}

// Works from the pages and bookmarks in the context and reads no page contents for its own part,
// so the result is a rough figure and not a count.
void Index_NotUnique_Page::EstimateNumberOfRecords(TIndexSearchContext& context)
{
    Index_Page_imp::EstimateNumberOfRecords(context);
    if (context.lastPage < context.firstPage)
    {
        context.estimate = 0;
        return;
    }
    // Within one page the span of entry positions is the estimate: left 3 and right 7 give 5. A
    // missing or before-first left bookmark counts from 0.
    if (context.lastPage == context.firstPage)
    {
        const int64_t left = context.left && !context.left->get_IsBeforeFirst() ? context.left->get_Position() : 0;
        const int64_t right = context.right ? context.right->get_Position() : 0;
        context.estimate = right < left ? 0 : static_cast<uint32_t>(right - left + 1);
        return;
    }
    // This is the number of RecIDs that fit beside a single entry, at 4 bytes each, and at least 1
    // so that a range of pages is not estimated as empty.
    const uint32_t perPage = std::max<uint32_t>(1, (kPageSize - get_HeaderSize() - get_ValueWidth()) / 4);
    // The product is made in 64 bits and capped, since a large range could wrap 32 bits and look
    // small.
    const uint64_t estimate = uint64_t(perPage) * (context.lastPage - context.firstPage + 1);
    context.estimate = static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFF));
}

// Loads entries [from, to) in one go, since their lists are adjacent. With counters 3, 2 and 4,
// entries [1, 2) cover the list places 3 and 4.
uint32_t Index_NotUnique_Page::LoadPageIntoSet_All(Set& set, uint32_t from, uint32_t to, uint32_t& limit)
{
    const uint32_t count = get_SoundValuesCount();
    if (from >= to || from >= count)
        return 0;
    const uint32_t first = ListOffsetOf(get_Pair(from));
    // There is no entry at count to ask for an offset, so the end of the page's RecIDs closes the
    // last list.
    const uint32_t last = to >= count ? get_RecIDsCount() : ListOffsetOf(get_Pair(to));
    return LoadRecIDs(set, first, last, limit);
}

// Tests each value once and appends its whole list when the predicate accepts it. No limit applies
// here, and the result tells whether any RecID was appended.
bool Index_NotUnique_Page::LoadPageIntoSet_Predicate(Set& set, uint32_t from, uint32_t to,
                                                     const Predicate_Field& predicate)
{
    const uint32_t count = get_SoundValuesCount();
    to = std::min(to, count);
    if (from >= to)
        return false;
    // One clone serves all entries, so the index's base value is not overwritten while values are
    // read from the page.
    const smart_ptr<I_Value> scratch = mIndex->get_BaseValue()->Clone(false);
    const bool swap = get_NeedByteSwap();
    const uint32_t recIDs = get_RecIDsCount();
    char* entry = get_Pair(from);
    uint32_t offset = ListOffsetOf(entry);
    bool loaded = false;
    for (uint32_t i = from; i < to; ++i)
    {
        const uint32_t length = get_ValueCount(entry);
        scratch->CopyFromIndex(entry, swap);
        if (predicate(*scratch))
        {
            // The check against recIDs keeps a too large counter from reading beyond the page's
            // list.
            for (uint32_t k = offset; k < offset + length && k < recIDs; ++k, loaded = true)
                set.Append(get_RecIDAt(k));
        }
        // The offset moves on for rejected entries too, as their RecIDs still take up places in
        // the list.
        offset += length;
        if (!GetNextValuePtr(entry))
            break;
    }
    return loaded;
}

// Walks the pages from firstPage to lastPage, both included, and narrows only the first and last
// by the bookmarks. Both bookmarks must be set. With a predicate the limit is ignored, even when
// it is 0.
bool Index_NotUnique_Page::LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit,
                                       const Predicate_Field* predicate)
{
    if (!context.left || !context.right)
        return false;
    bool loaded = false;
    for (uint32_t page = context.firstPage; page <= context.lastPage && (limit != 0 || predicate); ++page)
    {
        MustGoToLogicalPage(page);
        const uint32_t count = get_SoundValuesCount();
        uint32_t from = 0;
        if (page == context.firstPage && !context.left->get_IsBeforeFirst())
            from = context.left->get_Position();
        uint32_t to = count;
        // The cut to count makes a position of kPastEveryEntry, set by SetRightBookMark, mean the
        // whole page.
        if (page == context.lastPage && !context.right->get_IsAfterLast())
            to = std::min<uint32_t>(count, uint32_t(context.right->get_Position()) + 1);
        if (predicate)
            loaded = LoadPageIntoSet_Predicate(set, from, to, *predicate) || loaded;
        else
            loaded = LoadPageIntoSet_All(set, from, to, limit) != 0 || loaded;
    }
    return loaded;
}

// Writes the header counters, then each value with its RecIDs. The header needs only page data;
// the values need an iterator that attaches to this page and a value object to read into.
void Index_NotUnique_Page::DumpTo(const smart_ptr<I_OStream>& stream, I_IndexIterator* iterator, I_Value* value)
{
    Index_Page_imp::DumpTo(stream, iterator, value);
    if (!stream || !get_Data())
        return;
    const uint32_t logical = get_LogicalIndex();
    const uint32_t values = get_SoundValuesCount();
    stream->put("Header { ValuesCount = ").put(uint32_t(get_ValuesCount()));
    stream->put("; RecIDsCount = ").put(get_RecIDsCount());
    stream->put("; IsBig = ").put(get_IsBig() ? "YES" : "NO").put(" }\n\n");
    if (!iterator || !value || values == 0 || !iterator->AttachToPage(logical, true))
        return;
    for (uint32_t i = 1; i <= values; ++i)
    {
        // The iterator already stands on the first pair of entry i: the last NextPair of the entry
        // before moved it there.
        const uint32_t count = iterator->get_ValueCount();
        iterator->get_Value(*value);
        stream->put(i).put(":\tValueCount = ").put(count).put("\t Value = ").put(value->get_String(-1).c_str());
        stream->put("\n");
        uint32_t recID = iterator->get_RecID();
        // A RecID of 0 ends the list early, whatever the counter says.
        for (uint32_t k = 0; k < count && recID != 0; ++k)
        {
            if (k % kRecIDsPerDumpLine == 0)
                stream->put("\t{ ");
            stream->put(recID);
            const bool lineEnds = k % kRecIDsPerDumpLine == kRecIDsPerDumpLine - 1;
            if (!lineEnds)
                stream->put(",");
            if (lineEnds || k + 1 == count)
                stream->put(" } ").put("\n");
            // The pair after the page's last one lies on another page: not stepped to.
            if (k + 1 < count || i < values)
                recID = iterator->NextPair(nullptr);
        }
        stream->put("\n");
    }
}

// Runs the checks from the header inwards, each walk only after the checks that make its reads
// stay in the page. The result is the same at any verbose level; only the report depends on it.
bool Index_NotUnique_Page::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    if (!get_Data())
        return Index_Page_imp::DiagnoseSelf(stream, level);
    // The flags start as passed, so a check that is not reached reports no error of its own; the
    // earlier failure that stopped it is the one shown.
    bool valuesHeader = true, recIDsHeader = true, lessHeader = true, counters = true, order = true;
    bool offsetSize = true, offsetOrder = true, bigValues = true, recIDOrder = true;
    bool failed = false;
    try
    {
        const uint32_t values = get_ValuesCount();
        const uint32_t recIDs = get_RecIDsCount();
        const uint32_t most = get_MaxPairsOnPage();
        const uint32_t arraySize = get_ValueArraySize();
        // Every entry the header counts must lie whole within the entries found on
        // the page; the walks below step through `values` entries only then.
        uint32_t whole = 0;
        for (char* entry = get_Pair(0);
             whole < values && entry < mEndOfValues && ValueCountOf(entry) + 4 <= mEndOfValues;
             GetNextValuePtr(entry))
            ++whole;
        valuesHeader = values <= most && whole == values;
        // RecIDs that do not fit beside the entries would be read beyond the page.
        recIDsHeader = recIDs <= most && uint64_t(get_HeaderSize()) + arraySize + 4 * uint64_t(recIDs) <= kPageSize;
        lessHeader = recIDs >= values;
        bigValues = !get_IsBig() || values == 1;
        const bool headerOK = valuesHeader && recIDsHeader && lessHeader;
        const smart_ptr<I_Value> base = mIndex->get_BaseValue();
        const bool swap = get_NeedByteSwap();
        // Order is a matter of neighbours, so a page with fewer than two entries has nothing to
        // compare.
        if (values >= 2 && headerOK && bigValues)
        {
            char* previous = get_Pair(0);
            char* entry = previous;
            uint32_t previousOffset = 0;
            uint32_t offset = get_ValueCount(previous);
            const uint32_t offsetLimit = kPageSize - arraySize - get_HeaderSize();
            for (uint32_t i = 1; i < values && GetNextValuePtr(entry); ++i)
            {
                // The flag is set within the condition, so a break leaves it false and shows which
                // check failed. Equal neighbours fail as well, since a value may stand only once
                // on a page.
                if (!(order = base->CompareIndexValues(previous, entry, swap) < 0))
                    break;
                if (!(offsetSize = offset <= offsetLimit))
                    break;
                // An entry's list must start after the one before it: counters 3, 2 and 4 give
                // offsets 0, 3 and 5, while a counter of 0 would repeat an offset.
                if (!(offsetOrder = offset > previousOffset))
                    break;
                previousOffset = offset;
                offset += get_ValueCount(entry);
                previous = entry;
            }
        }
        // The entries can be walked when they lie in the page, whatever the RecIDs.
        if (valuesHeader)
        {
            // Summed in 64 bits, so that large counters cannot wrap round to the right total.
            uint64_t sum = 0;
            char* entry = get_Pair(0);
            for (uint32_t i = 0; i < values; ++i, GetNextValuePtr(entry))
                sum += get_ValueCount(entry);
            counters = sum == recIDs;
        }
        // The counters serve as places in the RecID list below, so they must have proved right
        // before it is read.
        if (values >= 2 && headerOK && bigValues && order && offsetSize && offsetOrder && counters)
        {
            char* entry = get_Pair(0);
            uint32_t k = 0;
            for (uint32_t i = 0; i < values && recIDOrder; ++i, GetNextValuePtr(entry))
            {
                const uint32_t end = k + get_ValueCount(entry);
                // RecIDs must rise strictly within one value's list but not across lists. For
                // counters 3 and 2 the pairs 0-1, 1-2 and 3-4 are compared, and 2-3 is left out.
                for (++k; k < end && recIDOrder; ++k)
                    recIDOrder = get_RecIDAt(k - 1) < get_RecIDAt(k);
                k = end;
            }
        }
    }
    catch (const xException& e)
    {
        // An exception makes the page fail its diagnosis instead of reaching the caller; the
        // warning is written only in warnings mode.
        failed = true;
        if (gWarningsMode)
        {
            String text("Index_NotUnique_Page::DiagnoseSelf() have catch exception: ");
            text += e.get_ErrorString();
            LogWarning("Index page diagnosis", text.c_str(), false);
        }
    }
    catch (...)
    {
        failed = true;
        if (gWarningsMode)
            LogWarning("Index page diagnosis", "Index_NotUnique_Page::DiagnoseSelf() have catch unkonwn exception",
                       false);
    }
    const bool ok = !failed && valuesHeader && recIDsHeader && lessHeader && counters && order && offsetSize &&
                    offsetOrder && bigValues && recIDOrder;
    if (stream && level >= kVerbose_High)
    {
        if (ok)
            stream->put("OK.");
        const struct
        {
            bool passed;
            const char* message;
        } checks[] = {
            {valuesHeader, "Corrupted Header (Values Count). "},
            {recIDsHeader, "Corrupted Header (RecIDs Count). "},
            {lessHeader, "Corrupted Header (Values count < RecID count). "},
            {counters, "At least one value counter is wrong. "},
            {order, "Values have wrong order. "},
            {offsetSize, "List offset is too big. "},
            {offsetOrder, "Lists have wrong order. "},
            {bigValues, "Big page has > 1 values. "},
            {recIDOrder, "RecID in list have wrong order. "},
        };
        // Every failed check is reported, so one page can give several messages.
        for (const auto& check : checks)
        {
            if (!check.passed)
                stream->put(check.message);
        }
    }
    return ok;
}

} // namespace qmx
