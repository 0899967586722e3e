// A small index kind for the tests of the index frame: unique Unsigned Short values
// with 16-bit RecIDs, so every entry takes 4 bytes.
//
// Data page (4096 bytes):
//   bytes 0-3            u32  N, the entries on the page
//   bytes 4 + 4k ...     u16  value k (its index form, in the volume's order)
//   bytes 6 + 4k ...     u16  RecID k
// A page holds (4096 - 4) / 4 = 1023 entries. The kind keeps `catalogPages`
// catalogue pages (1 by default), all zero. N and the RecIDs are kept in machine
// order in the cache and converted by TestKindSwapper on a volume of the other byte
// order.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/io/I_Stream.h"
#include "base/sets/Set.h"
#include "base/values/ValueFactory.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/iterators/IndexIterator_Imp.h"
#include "engine/index/xIndexError.h"

namespace qmx
{
namespace test
{

// Supplies an index whose pages, iterators and byte swapper are small enough to follow by hand.
// The index creates its catalogue pages first and data pages after them, and hands out one data
// page object that searches, changes and iterators share. A page operation first brings that
// object to the right page, then runs the binary search, which leaves the entry number and a found
// flag for the step that follows. Iterators remember a page, an entry and the move count they last
// saw, and attach again when the count differs.
class TestKindIndex;

class TestKindPage : public Index_Page_imp
{
public:
    static constexpr uint32_t kCapacity = (kPageSize - 4) / 4;

    explicit TestKindPage(Index_Imp* index) : Index_Page_imp(index, 4) { put_EntrySize(4); }

    // Over a page's bytes, wherever they are (the cache or a copy).
    static uint32_t CountOf(const char* data)
    {
        uint32_t n;
        std::memcpy(&n, data, 4);
        return n;
    }
    static void PutCount(char* data, uint32_t n) { std::memcpy(data, &n, 4); }
    static char* Entry(char* data, uint32_t k) { return data + 4 + 4 * k; }
    static uint16_t RecIDOf(char* data, uint32_t k)
    {
        uint16_t id;
        std::memcpy(&id, Entry(data, k) + 2, 2);
        return id;
    }

    // A page object that stands on no page counts as empty, so the search and range methods need
    // no check of their own.
    uint32_t N() const { return get_Data() ? CountOf(get_Data()) : 0; }
    uint32_t get_Current() const { return mCurrent; }

    uint16_t get_EmptySpace() override { return static_cast<uint16_t>(kPageSize - 4 - 4 * N()); }
    uint16_t get_ValuesCount() override { return static_cast<uint16_t>(N()); }
    void put_ValuesCount(uint16_t count) override { PutCount(get_Data(), count); }
    uint32_t get_RecIDsCount() override { return N(); }
    // Each pair costs one whole entry whatever the value, because a value here never shares its
    // slot with a second RecID.
    uint16_t CalcRequiredSpace(TIndexContext&) override { return 4; }

    // Places the value against the page's range: with 10, 20, 30 on the page, 5 gives -1, 31 gives
    // 1, and 15 gives 0 although it is not stored. An empty page gives 0 too, since it has no
    // first or last entry to compare with.
    int32_t Compare(TIndexContext& context) override
    {
        context.comparedPage = get_LogicalIndex();
        const uint32_t n = N();
        if (n == 0)
            return 0;
        if (Order(context.value, 0) < 0)
            return -1;
        return Order(context.value, n - 1) > 0 ? 1 : 0;
    }

    // Finds the first entry not below the value, which is both the match and the insertion place.
    // With 10, 20, 30 and a sought 25, middle 1 moves low to 2, middle 2 moves high to 2, and
    // mCurrent becomes 2 with mFound false.
    bool SearchPlaceOfValueInArray(TIndexContext& context) override
    {
        uint32_t low = 0;
        uint32_t high = N();
        while (low < high)
        {
            const uint32_t middle = (low + high) >> 1;
            if (Order(context.value, middle) > 0)
                low = middle + 1;
            else
                high = middle;
        }
        mCurrent = low;
        // For a value above the whole page low equals N, where no entry exists, so the bound has
        // to be tested before the comparison.
        mFound = low < N() && Order(context.value, low) == 0;
        return mFound;
    }

    // Inserts at the place left by the last SearchPlaceOfValueInArray, so that search must have
    // run on this same page. The caller must also bring a page with room for 4 more bytes, because
    // the shift below moves the tail up by one entry.
    void AddToCurrentPage(TIndexContext& context) override
    {
        // The last search ran on another page, so its place and its found flag mean nothing on a
        // page that has just been made.
        if (context.newEmptyPage)
        {
            mCurrent = 0;
            mFound = false;
        }
        // Thrown before the first byte moves, so a refused duplicate leaves the page as it was.
        if (mFound)
            throw xIndexError(kErrIndexUniqueViolation);
        const uint32_t n = N();
        // Source and target overlap, which memmove allows and memcpy does not. With n = 3 and
        // mCurrent = 1, entries 1 and 2 move to 2 and 3; at mCurrent = n nothing moves.
        std::memmove(Entry(get_Data(), mCurrent + 1), Entry(get_Data(), mCurrent), 4 * (n - mCurrent));
        WriteEntry(get_Data(), mCurrent, *context.value, static_cast<uint16_t>(context.recID));
        PutCount(get_Data(), n + 1);
        // Values are unique, so a stored pair is a new distinct value as well.
        context.distinctChanged = true;
    }

    // Searches by itself, unlike AddToCurrentPage. Value and RecID must both match the stored
    // entry; otherwise it throws with the page unchanged.
    void DeleteFromCurrentPage(TIndexContext& context) override
    {
        if (!SearchPlaceOfValueInArray(context) || RecIDOf(get_Data(), mCurrent) != context.recID)
            throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
        const uint32_t n = N();
        std::memmove(Entry(get_Data(), mCurrent), Entry(get_Data(), mCurrent + 1), 4 * (n - mCurrent - 1));
        // The shift leaves a second copy of the last entry behind, so its slot is cleared while n
        // still has the old count.
        std::memset(Entry(get_Data(), n - 1), 0, 4);
        PutCount(get_Data(), n - 1);
        context.distinctChanged = true;
    }

    // The buffer holds the full page and this object already stands on the page that takes the
    // upper half. The lower n / 2 entries stay in the buffer: of 1023 entries 511 stay and 512
    // move. Both counts are rewritten and the vacated part of the buffer is zeroed.
    void MoveHalfOfContents(char* buffer) override
    {
        const uint32_t n = CountOf(buffer);
        const uint32_t kept = n / 2;
        std::memcpy(Entry(get_Data(), 0), Entry(buffer, kept), 4 * (n - kept));
        PutCount(get_Data(), n - kept);
        std::memset(Entry(buffer, kept), 0, 4 * (n - kept));
        PutCount(buffer, kept);
    }

    // Appends the buffer's entries behind those of the physical page. The result is sorted only if
    // the buffer's values lie above the page's, and both counts together must not exceed
    // kCapacity. The buffer itself is not changed.
    void MoveContentsTo(char* buffer, uint32_t physical) override
    {
        GoToPhysicalPage(physical);
        UpgradeLockToWrite();
        const uint32_t n = N();
        const uint32_t added = CountOf(buffer);
        std::memcpy(Entry(get_Data(), n), Entry(buffer, 0), 4 * added);
        PutCount(get_Data(), n + added);
        Unlock();
    }

    // An index without values answers false before a page is looked for, and *count is then left
    // as it was. Otherwise the count is 1 or 0, and the shared page object has moved to the page
    // searched.
    bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) override
    {
        if (mIndex->get_DistinctValuesCount() == 0)
            return false;
        TIndexContext context(value, 0);
        mIndex->FindPage(context);
        const bool found = SearchPlaceOfValueInArray(context);
        if (count)
            *count = found ? 1 : 0;
        return found;
    }

    // Appends at most one RecID and takes one off the caller's limit for it. A missing value or a
    // limit of 0 changes neither the set nor the limit.
    void FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint) override
    {
        TIndexContext context(value, 0);
        context.lowPage = pageHint;
        if (!mIndex->FindPage(context) || !SearchPlaceOfValueInArray(context) || limit == 0)
            return;
        --limit;
        set.Append(RecIDOf(get_Data(), mCurrent));
    }

    // Marks the first entry that belongs to the range. With 10, 20, 30 on the page, 20 gives
    // position 1 when inclusive and 2 when exclusive; 15 gives 1 either way, because nothing was
    // found that would have to be skipped.
    smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                        TIndexSearchContext& search) override
    {
        TIndexContext context(value, 0);
        context.lowPage = search.firstPage;
        mIndex->FindPage(context);
        const bool found = SearchPlaceOfValueInArray(context);
        uint32_t position = mCurrent + (found && !inclusive ? 1 : 0);
        uint32_t page = get_LogicalIndex();
        // The range begins behind this page's last entry, as for an exclusive 30 above, so the
        // mark goes to the start of the next page, or after the last if there is no next page.
        if (position >= N())
        {
            ++page;
            position = 0;
        }
        if (page > mIndex->get_LogicalPageCount())
            return smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast));
        return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
    }

    // Marks the last entry that belongs to the range, the position itself included. With 10, 20,
    // 30 on the page, 20 gives 1 when inclusive and 0 when exclusive, and 25 gives 1, the entry
    // before its insertion place.
    smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                         TIndexSearchContext&) override
    {
        TIndexContext context(value, 0);
        mIndex->FindPage(context);
        uint32_t page = get_LogicalIndex();
        const bool found = SearchPlaceOfValueInArray(context);
        // Signed arithmetic, so that stepping back from entry 0 gives -1 and not a huge unsigned
        // position.
        int64_t position = int64_t(mCurrent) - (inclusive && found ? 0 : 1);
        if (position < 0)
        {
            --page;
            // The real count of the page before is not read here. 1024 lies above any entry
            // number, and LoadIntoSet cuts it down to that page's N.
            position = kCapacity + 1;
        }
        // Stepping back from the first data page lands on a catalogue page, which means that no
        // entry lies below the bound.
        if (page <= mIndex->get_CatalogPageCount())
            return smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst));
        return smart_ptr<BookMark>(new BookMark(page, static_cast<uint16_t>(position)));
    }

    // Counts the pages of the range as if they were full, so pages 2 to 4 give 3 * 1023 = 3069. An
    // inverted range is handled apart, because a first page of 4 and a last page of 2 would wrap
    // the unsigned difference.
    void EstimateNumberOfRecords(TIndexSearchContext& context) override
    {
        Index_Page_imp::EstimateNumberOfRecords(context);
        context.estimate =
            context.lastPage < context.firstPage ? 0 : (context.lastPage - context.firstPage + 1) * kCapacity;
    }

    // Walks from the left mark to the right one and stops early at the limit. With marks (2, 5)
    // and (4, 7) it takes page 2 from entry 5, page 3 whole and entries 0 to 7 of page 4. The
    // result tells whether something was appended; the predicate is not applied.
    bool LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit, const Predicate_Field*) override
    {
        bool loaded = false;
        uint32_t from = context.left->get_IsBeforeFirst() ? 0 : context.left->get_Position();
        for (uint32_t page = context.firstPage; page <= context.lastPage && limit != 0; ++page, from = 0)
        {
            if (!GoToLogicalPage(page))
                break;
            uint32_t to = N();
            // The right mark names an entry that still belongs to the range, hence the + 1. The
            // minimum with N handles a mark beyond the page's entries, such as 1024 from
            // SetRightBookMark.
            if (page == context.lastPage && !context.right->get_IsAfterLast())
                to = std::min<uint32_t>(to, context.right->get_Position() + 1u);
            for (uint32_t k = from; k < to && limit != 0; ++k, --limit)
            {
                set.Append(RecIDOf(get_Data(), k));
                loaded = true;
            }
        }
        return loaded;
    }

    // "Values have wrong order! " when two neighbours are not ascending.
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override
    {
        // A damaged count is capped, so the comparison stays within the page. Equal neighbours
        // count as wrong order too, while a page with no entry or one passes.
        const uint32_t n = std::min(N(), kCapacity);
        bool ordered = true;
        for (uint32_t k = 1; k < n && ordered; ++k)
            ordered = mIndex->get_BaseValue()->CompareIndexValues(Entry(get_Data(), k - 1), Entry(get_Data(), k),
                                                                  mIndex->get_NeedByteSwap()) < 0;
        if (stream && level >= kVerbose_High)
            stream->put(ordered ? "OK." : "Values have wrong order! ");
        return ordered;
    }

    // Writes the value in the volume's order but the RecID in machine order, the split that
    // TestKindSwapper relies on. N is not touched, so the caller has to count the entry.
    void WriteEntry(char* data, uint32_t k, const I_Value& value, uint16_t recID)
    {
        value.CopyToIndex(Entry(data, k), mIndex->get_NeedByteSwap());
        std::memcpy(Entry(data, k) + 2, &recID, 2);
    }

private:
    // Negative when the value lies below entry k, 0 when equal, positive when above. The caller
    // must keep k below N.
    int32_t Order(const smart_ptr<const I_Value>& value, uint32_t k)
    {
        return mIndex->get_BaseValue()->CompareToIndexValue(value, Entry(get_Data(), k), 0, mIndex->get_NeedByteSwap());
    }

    // Result of the last search, read by AddToCurrentPage. It belongs to the page searched and is
    // not reset when the object moves to another page.
    uint32_t mCurrent = 0;
    bool mFound = false;
};

// Reverses N and the RecIDs, pointing the page's accessors at the page it converts
// as the kinds' swappers do.
class TestKindSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
        return table;
    }

    // Must be called before a swap, since both directions go through mPage.
    void put_Page(Page* page) override { mPage = static_cast<TestKindPage*>(page); }
    void SwapToNative(const CachePtr<char>& page) override
    {
        mPage->SetPointersTo(page.begin(), false);
        Swap(page.begin(), true);
        ++toNative;
    }
    void SwapFromNative(const CachePtr<char>& page) override
    {
        mPage->SetPointersTo(page.begin(), false);
        Swap(page.begin(), false);
        ++fromNative;
    }

    // Conversions done in each direction, for the tests to read.
    uint32_t toNative = 0;
    uint32_t fromNative = 0;

private:
    // The loop needs the count in machine order, which is the swapped number on the way in and the
    // number first read on the way out. A count of 2 from the other order reads as 0x02000000
    // before the swap.
    static void Swap(char* data, bool toNative)
    {
        uint32_t n = TestKindPage::CountOf(data);
        const uint32_t swapped = __builtin_bswap32(n);
        TestKindPage::PutCount(data, swapped);
        if (toNative)
            n = swapped;
        // The cap keeps a damaged count from running past the page. Bytes 2 and 3 of an entry are
        // its RecID; bytes 0 and 1 stay, because the value is compared in the volume's order.
        for (uint32_t k = 0; k < std::min(n, TestKindPage::kCapacity); ++k)
            std::swap(TestKindPage::Entry(data, k)[2], TestKindPage::Entry(data, k)[3]);
    }

    TestKindPage* mPage = nullptr;
};

// Attaches to a page and notices through the page's move count when anything else
// moved the page object: it then attaches again to its page and entry.
class TestKindIterator : public IndexIterator_Imp
{
public:
    TestKindIterator(Index_Imp* index) : mIndex(index), mPage(static_cast<TestKindPage*>(index->get_DataPage()))
    {
        mIndex->EnsureHeaderRead();
    }

    // The copy works through the same page object as the original, so moving one makes the other
    // attach again at its next use.
    smart_ptr<I_IndexIterator> Clone() const override
    {
        smart_ptr<TestKindIterator> copy(new TestKindIterator(mIndex));
        copy->Take(*this);
        return smart_ptr<I_IndexIterator>(copy.get());
    }
    smart_ptr<I_Index> get_Index() const override { return smart_ptr<I_Index>(static_cast<I_Index*>(mIndex)); }
    // Without a current pair the value is left unchanged.
    void get_Value(I_Value& value) override
    {
        if (Attached())
            value.CopyFromIndex(TestKindPage::Entry(mPage->get_Data(), mEntry), mIndex->get_NeedByteSwap());
    }
    uint32_t get_ValueCount() override { return 1; }
    // Const to callers, yet it may have to move the page object back to this iterator's page and
    // update the remembered position. 0 means no pair.
    uint32_t get_RecID() const override
    {
        return const_cast<TestKindIterator*>(this)->Attached() ? TestKindPage::RecIDOf(mPage->get_Data(), mEntry) : 0;
    }
    uint32_t FirstPair() override
    {
        const uint32_t first = mIndex->get_CatalogPageCount() + 1;
        return first <= mIndex->get_LogicalPageCount() && AttachToPage(first, false) ? get_RecID() : 0;
    }
    // Each value has one RecID, so a step reaches a new value; the flag is set even when there is
    // no next pair.
    uint32_t NextPair(bool* newValue) override
    {
        if (newValue)
            *newValue = true;
        if (!Attached())
            return 0;
        if (mEntry + 1 < mPage->N())
        {
            ++mEntry;
            return get_RecID();
        }
        // At the last entry of the last page AttachToPage is not reached, so the iterator stays on
        // its pair and returns 0.
        return mLogical < mIndex->get_LogicalPageCount() && AttachToPage(mLogical + 1, false) ? get_RecID() : 0;
    }
    uint32_t PrevPair(bool* newValue) override
    {
        if (newValue)
            *newValue = true;
        if (!Attached())
            return 0;
        if (mEntry > 0)
        {
            --mEntry;
            return get_RecID();
        }
        if (mLogical <= mIndex->get_CatalogPageCount() + 1 || !AttachToPage(mLogical - 1, false))
            return 0;
        // AttachToPage leaves the entry at 0. It refuses empty pages, so N is at least 1 here and
        // the subtraction cannot wrap.
        mEntry = mPage->N() - 1;
        return get_RecID();
    }
    uint32_t NextDistinctValue() override { return NextPair(nullptr); }
    bool AttachToPage(uint32_t logical, bool) override
    {
        // Cleared first, so that a failed attach leaves the iterator without a position and not
        // with a mix of old and new.
        mLogical = 0;
        if (!mPage->GoToLogicalPage(logical) || mPage->N() == 0)
            return false;
        mLogical = logical;
        mEntry = 0;
        // Read after the move, because the iterator's own move of the page object must not look
        // like someone else's.
        mSeenMoves = mPage->get_MoveCount();
        return true;
    }
    bool Assign(const I_IndexIterator& other) override
    {
        const TestKindIterator* same = dynamic_cast<const TestKindIterator*>(&other);
        if (!same || same->mIndex != mIndex)
            return false;
        Take(*same);
        return true;
    }

    // Adds a value behind those on the page, with 0 as its RecID until AppendRecID fills it in.
    // Order is not checked here, so the caller must bring ascending values, and nothing else may
    // move the page object between appends.
    void AppendDistinctValue(const I_Value& value, uint32_t count) override
    {
        if (count != 1)
            throw xIndexError(kErrIndexUniqueViolation);
        // An iterator that has no page yet begins a new one, even if the index's last page still
        // has room.
        if (mLogical == 0 || mPage->get_IsUndefined() || mPage->N() == TestKindPage::kCapacity)
        {
            mLogical = mIndex->get_LogicalPageCount() + 1;
            mIndex->MakeNewLogicalPage(mLogical);
            mPage->GoToLogicalPage(mLogical);
        }
        mEntry = mPage->N();
        mPage->UpgradeLockToWrite();
        mPage->WriteEntry(mPage->get_Data(), mEntry, value, 0);
        TestKindPage::PutCount(mPage->get_Data(), mEntry + 1);
        mSeenMoves = mPage->get_MoveCount();
    }
    // Completes the entry that the last AppendDistinctValue wrote, on the page it locked for
    // writing. The RecID is cut to its low 16 bits.
    void AppendRecID(uint32_t recID) override
    {
        const uint16_t id = static_cast<uint16_t>(recID);
        std::memcpy(TestKindPage::Entry(mPage->get_Data(), mEntry) + 2, &id, 2);
    }

    uint32_t get_Logical() const { return mLogical; }

private:
    void Take(const TestKindIterator& other)
    {
        mLogical = other.mLogical;
        mEntry = other.mEntry;
        // One less than the count the other iterator saw, so the first use cannot match the page's
        // count and attaches for itself.
        mSeenMoves = other.mSeenMoves - 1;
    }
    // The page object still shows this iterator's page, or shows it again.
    bool Attached()
    {
        if (mLogical == 0)
            return false;
        if (mPage->get_MoveCount() == mSeenMoves && !mPage->get_IsUndefined())
            return true;
        // AttachToPage resets mEntry to 0, so the entry is saved across the call. Only the number
        // is restored: if the page now has that many entries or fewer, the position is given up,
        // otherwise the iterator takes what stands there now.
        const uint32_t entry = mEntry;
        if (!AttachToPage(mLogical, false) || entry >= mPage->N())
        {
            mLogical = 0;
            return false;
        }
        mEntry = entry;
        return true;
    }

    // Plain pointers that keep nothing alive, so the index must outlive its iterators.
    Index_Imp* mIndex;
    TestKindPage* mPage;
    // 0 means no position; logical pages are counted from 1.
    uint32_t mLogical = 0;
    uint32_t mEntry = 0;
    uint32_t mSeenMoves = 0;
};

// Ties the parts together: the base class asks it for pages and iterators through the MakeNew
// methods and for the catalogue pages on creation.
class TestKindIndex : public Index_Imp
{
public:
    TestKindIndex(const smart_ptr<I_File>& file, const char* name = "test index", uint32_t catalogPages = 1)
        : Index_Imp(smart_ptr<const I_Value>(CreateValueUShort()), file, String(name), nullptr),
          mCatalogPages(catalogPages)
    {
        // A swapper exists only for a file where this call answers true. It is kept by its own
        // type as well, so that tests can reach its counters.
        if (AttachByteSwappedAspect(file))
        {
            mSwapper = new TestKindSwapper;
            put_PageByteSwapper(smart_ptr<I_Page_ByteSwapper>(mSwapper.get()));
        }
    }

    bool get_IsUnique() const override { return true; }
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override
    {
        return smart_ptr<I_IndexIterator>(new TestKindIterator(this));
    }
    smart_ptr<Index_Page_imp> MakeNewDataPage() override { return smart_ptr<Index_Page_imp>(new TestKindPage(this)); }
    // Runs before there are data pages, so the catalogue takes logical pages 1 to mCatalogPages
    // and the first data page is mCatalogPages + 1, where FirstPair starts.
    void OnCreate_CreateCatalogPages() override
    {
        for (uint32_t page = 1; page <= mCatalogPages; ++page)
        {
            MakeNewLogicalPage(page);
            put_CatalogPageCount(page);
        }
        put_HeaderDirty(true);
    }

    // The very object the iterators use: a test that moves it makes them attach again.
    TestKindPage& DataPage() const { return *static_cast<TestKindPage*>(get_DataPage()); }
    // Null unless the constructor made a swapper.
    const smart_ptr<TestKindSwapper>& get_Swapper() const { return mSwapper; }

private:
    uint32_t mCatalogPages;
    smart_ptr<TestKindSwapper> mSwapper;
};

inline smart_ptr<const I_Value> UShort(uint16_t number)
{
    smart_ptr<I_Value> value(CreateValueUShort());
    value->put_UShort(number);
    return smart_ptr<const I_Value>(value.get());
}

} // namespace test
} // namespace qmx
