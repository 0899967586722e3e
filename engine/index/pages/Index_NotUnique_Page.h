// qmx::Index_NotUnique_Page: the data page object of the non-unique index. Every
// distinct value of a page has one entry; the RecIDs of all entries share one array
// that runs downward from the page end.
//
// Data page (P = 4096 bytes; logical pages C + 1 .. L of the index file, C = 1):
//   bytes 0-1          u16  ValuesCount, the value entries on the page
//   bytes 2-3          u16  RecIDsCount, the RecIDs on the page
//   bytes 4 ...             the value entries, packed upward in strictly ascending
//                           value order; entry i is at 4 + i·(W + 4):
//                             W bytes  the value's index form (CopyToIndex), in the
//                                      volume's byte order
//                             u32      ValueCount, the RecIDs of this value here
//   ...                     free space, zero
//   P - 4·RecIDsCount  u32  the RecIDs; RecID number k (from 0) is at P - 4·(k + 1)
// The RecIDs of entry i are the numbers o .. o + ValueCount - 1, where the list
// offset o (never stored) is the sum of the ValueCounts before entry i, and they
// ascend with the number: read by address, each list descends. The counters and the
// RecIDs are in machine order in the cache and converted by
// Index_NotUnique_Page_ByteSwapper on a volume of the other byte order; the value
// forms are never converted (every comparison gets the index's swap flag).
//
// Big pages: a value whose RecIDs do not fit a page has a run of consecutive pages,
// each holding one entry of that value with ValueCount = RecIDsCount; the RecIDs
// ascend across the run. The inventory marks the run (Index_Page_Inventory.h). A page
// outside a run never holds a value that another page holds too.
//
// W and the entry layout are reached only through the entry primitives (the
// virtual operations from get_MaxPairsOnPage on), so a kind with entries of another
// shape (the string index) derives from this class and replaces them alone.
//
// Use of the frame's TIndexContext by these pages:
//   kindFlag    the right-search flag: find the last match instead of the first
//   pageSearch  the compare length: leading characters compared, 0 = whole values
//   kindWord    the address of the page's lowest RecID slot, kept by add and delete
//   kindValue   the store value: when set, written into the page instead of value
// and TIndexSearchContext::compareLength is passed to the bookmark searches.
//
// Compare codes (Compare): -4 / 4 the value lies before / after a big page's value;
// -1 / 1 before / after an ordinary page; 0 within the page; for a pair on a big page
// of its value, 2 when the RecID is above the page's RecIDs and -2 when it is below
// them on a page that does not start the run.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/index/pages/Index_Page_imp.h"

namespace qmx
{

class Index_Page_Inventory;

class Index_NotUnique_Page : public Index_Page_imp
{
public:
    static constexpr uint16_t kHeaderSize = 4;
    // Compare results.
    static constexpr int32_t kBeforeBigPage = -4;
    static constexpr int32_t kBelowRunPage = -2;
    static constexpr int32_t kBeforePage = -1;
    static constexpr int32_t kWithinPage = 0;
    static constexpr int32_t kAfterPage = 1;
    static constexpr int32_t kAboveRunPage = 2;
    static constexpr int32_t kAfterBigPage = 4;
    // The bookmark position that stands for "through the end of the page".
    static constexpr uint16_t kPastEveryEntry = 0xFFFE;

    // `headerSize` 0 means kHeaderSize.
    Index_NotUnique_Page(Index_Imp* index, uint16_t headerSize);
    ~Index_NotUnique_Page() override;

    // The non-unique kinds' reading of the context fields (see above).
    static bool IsRightSearch(const TIndexContext& context) { return context.kindFlag != 0; }
    static uint32_t CompareLengthOf(const TIndexContext& context) { return context.pageSearch; }
    static const I_Value& StoreValueOf(const TIndexContext& context)
    {
        return context.kindValue ? *context.kindValue : *context.value;
    }

    // Counters of the page at `data` as stored, unchecked (bytes 0-1 and 2-3, in
    // machine order in the cache). Inline and final with the getters below: every
    // search, fence read and soundness check reads them, several times a search.
    static uint16_t RawValuesCountOf(const char* data)
    {
        uint16_t count;
        std::memcpy(&count, data, 2);
        return count;
    }
    static uint16_t RawRecIDsCountOf(const char* data)
    {
        uint16_t count;
        std::memcpy(&count, data + 2, 2);
        return count;
    }

    // The sort-key prefix of the context's value when the kind places values against
    // ordinary pages by their fences' prefixes (PlaceByPrefixes), else null (here
    // always); the prefix is made on this first ask.
    virtual const SortKeyPrefix* FencePrefixKey(TIndexContext&) { return nullptr; }
    // The compare code of a value of prefix `key`, made under the collator state
    // `stamp`, against an ordinary page by its fence's prefixes alone, into `result`;
    // false when they do not decide it. Only the fence's counts and prefixes are read.
    static bool PlaceByPrefixes(const SortKeyPrefix& key, int32_t stamp, const Index_Page_Fence& fence,
                                int32_t& result)
    {
        return fence.values != 0 && fence.prefixed &&
               PlaceByPrefixes(key, stamp, fence.prefixStamp, fence.firstPrefix, fence.lastPrefix, result);
    }
    // The same by the prefixes the directory's array holds for a page.
    static bool PlaceByPrefixes(const SortKeyPrefix& key, int32_t stamp,
                                const Index_Page_Directory::FencePrefixes& prefixes, int32_t& result)
    {
        return PlaceByPrefixes(key, stamp, prefixes.stamp, prefixes.First(), prefixes.Last(), result);
    }

    // P - header - value array - 4·RecIDsCount; 0 while not positioned or when the
    // counters claim more than the page holds.
    uint16_t get_EmptySpace() override;
    uint16_t get_ValuesCount() final { return get_Data() ? RawValuesCountOf(get_Data()) : 0; }
    void put_ValuesCount(uint16_t count) override;
    uint32_t get_RecIDsCount() final { return get_Data() ? RawRecIDsCountOf(get_Data()) : 0; }
    void put_RecIDsCount(uint32_t count);
    // Records the page in the context and gives a compare code (see above); a page
    // without entries gives 0.
    int32_t Compare(TIndexContext& context) override;
    // The sound values count, the first entry's and the last value's forms, and the
    // RecID count with the first and last RecID; whether the page is big (or the
    // first of its run) the comparison reads from the inventory.
    bool ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes) override;
    int32_t CompareFence(TIndexContext& context, const Index_Page_Fence& fence) override;
    // The counts of the sound page (its first and last RecID on a big page alone),
    // and the entry the add made as the first or the last value when it made one
    // there; false when the add left no current entry.
    bool ReadFenceChangeOfAdd(const TIndexContext& context, Index_Page_FenceChange& change) override;
    // 4 on a big page or for a value the page holds, else one entry and one RecID.
    uint16_t CalcRequiredSpace(TIndexContext& context) override;
    // A pair the page already holds leaves the page as it is (no split for it); a
    // value the page holds, on an index that reports itself unique, throws
    // xIndexError kErrIndexUniqueViolation before the page is touched. Otherwise the
    // frame's add.
    void AddPair(TIndexContext& context) override;
    // False without distinct values (count untouched); on a big page the count of its
    // whole run.
    bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) override;
    // The value's RecIDs in ascending order (a run's pages whole), at most `limit`.
    void FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint) override;
    // The frame's page span; within one page the entries between the bookmarks, else
    // the most RecIDs the pages spanned could hold.
    void EstimateNumberOfRecords(TIndexSearchContext& context) override;
    // The RecIDs of the entries between the bookmarks, page by page, at most `limit`
    // (without a predicate); with one, the whole lists of the entries it accepts.
    bool LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit,
                     const Predicate_Field* predicate) override;
    smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                        TIndexSearchContext& context) override;
    // A bound before a page's first entry gives the end of the page before it, as
    // position kPastEveryEntry.
    smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                         TIndexSearchContext& context) override;
    // The frame's heading, the header line and every entry with its RecIDs, read
    // through `iterator` (attached to this page) into `value`.
    void DumpTo(const smart_ptr<I_OStream>& stream, I_IndexIterator* iterator, I_Value* value) override;
    // Also sets the end of the values and forgets the current entry. `split` true:
    // the bytes at `data` may differ from those last seen (a copy, or a page rewritten
    // in place); kinds with derived state rebuild it.
    void SetPointersTo(char* data, bool split) override;

    void AddToCurrentPage(TIndexContext& context) override;
    // A value the page does not hold throws xIndexError kErrIndexCorrupted with the
    // index name; a RecID it does not hold kErrIndexPageCorrupted (with the name on
    // an ordinary page, without parameters on a big page). Nothing changes then.
    void DeleteFromCurrentPage(TIndexContext& context) override;
    bool SearchPlaceOfValueInArray(TIndexContext& context) override;
    // The frame's append; the new page joins the run when this page is big.
    void AppendPageToGroup() override;
    // Ordinary page: the frame's rule. Big page: only on the run's last page for a
    // RecID above all of the run's.
    bool DontSplitContents(TIndexContext& context) override;
    // The frame's split of a page whose lists fit it: a page that is not sound, or
    // whose entries' ValueCounts do not add up to its RecIDsCount, throws xIndexError
    // kErrIndexPageCorrupted with the index name before any page is made or written.
    void Split(TIndexContext& context) override;
    // One entry: the page becomes (or stays) part of a run, keeping the smaller half
    // of the RecIDs. Several entries: the entries after the middle move, at least one.
    void MoveHalfOfContents(char* buffer) override;
    // Appends the copy's entries and RecIDs to physical page `physical`, the previous
    // logical page (its one entry grows when both pages belong to one run). More than
    // that page can take throws xIndexError kErrIndexPageCorrupted with the name.
    void MoveContentsTo(char* buffer, uint32_t physical) override;
    // Never the first data page, the first page of a run or a page after a big page;
    // otherwise more than 80 % empty.
    bool NeedToJoin(TIndexContext& context) override;
    // "OK." or the messages of the failed checks, at level 3 or more.
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // Entry primitives. An entry is addressed by a pointer into the page bytes the
    // object points at; the value part comes first and its ValueCount after it.
    // The header's upper bound for either counter: (P - header - W) / 4.
    virtual uint32_t get_MaxPairsOnPage();
    // The bytes of the entries: ValuesCount·(W + 4).
    virtual uint32_t get_ValueArraySize();
    // The last entry (end of the values - (W + 4)).
    virtual char* get_LastValuePtr();
    // Entry i (from 0).
    virtual char* get_Pair(uint32_t i);
    // The page's single entry against the context's value, whole values compared.
    virtual bool SearchPlaceOfValueOnBigPage(TIndexContext& context);
    // Binary search of the entries on the context's compare length: the current
    // entry becomes the first the value does not sort after (lower bound) or, with
    // `upper`, the first it sorts before, or the end of the values; found when that
    // entry compares equal. Big pages take the big-page search.
    bool SearchEntries(TIndexContext& context, bool upper);
    // ValuesCount <= RecIDsCount <= MaxPairsOnPage.
    virtual bool Invariant_Header();
    // Closes the current entry: the entries after it move down, the freed bytes are
    // zeroed, the end of the values moves back.
    virtual void DeleteCurrentValue();
    // The bytes of the value part of `entry` (W).
    virtual uint32_t GetValueBytes(const char* entry);
    // Steps `entry` to the next entry; false, unmoved, when it lies beyond the last.
    virtual bool GetNextValuePtr(char*& entry);
    // Steps `entry` back; at the first entry it becomes null and the answer is false.
    virtual bool GetPrevValuePtr(char*& entry);
    // The number of `entry` on the page.
    virtual uint32_t Index_Of(const char* entry);
    // Opens room for one new entry at the current entry (the entries from there move
    // up) and moves the end of the values on.
    virtual void PrepareSpaceForNewValue(TIndexContext& context);
    // The address of the u32 ValueCount of `entry`.
    virtual char* ValueCountOf(char* entry);
    // The sum of the ValueCounts of the entries before `entry`: the number of those
    // entries on a page that HoldsOneRecIDAValue, read without walking them.
    virtual uint32_t ListOffsetOf(char* entry);
    // ValuesCount = RecIDsCount: as every entry holds at least one RecID, each holds
    // exactly one (the page of a unique index, and of texts that are all distinct).
    bool HoldsOneRecIDAValue();
    // Entries [from, to) that the predicate accepts, each read into a scratch value,
    // with their whole lists; no limit. True when any RecID was appended.
    virtual bool LoadPageIntoSet_Predicate(Set& set, uint32_t from, uint32_t to, const Predicate_Field& predicate);

    // Compares the context's value with the value part of `entry`, on the first
    // `compareLength` characters when that is not 0: the sign of (value - entry).
    virtual int32_t CompareToEntry(TIndexContext& context, const char* entry, uint32_t compareLength);
    // CompareToEntry with entry i of the page, for the searches of its entries; a kind
    // may answer from what it derived of the entry.
    virtual int32_t CompareToEntryAt(TIndexContext& context, uint32_t i, uint32_t compareLength);
    // CompareToEntry with the first (or the last) value of the fence; a kind may
    // answer from what the fence carries besides the value.
    virtual int32_t CompareToFenceValue(TIndexContext& context, const Index_Page_Fence& fence, bool first,
                                        uint32_t compareLength);

    uint32_t get_ValueCount(char* entry);
    void put_ValueCount(char* entry, uint32_t count);
    // RecID number k (from 0) of the page the object points at.
    uint32_t get_RecIDAt(uint32_t k) const;
    char* get_CurrentEntry() const { return mCurrent; }
    char* get_EndOfValues() const { return mEndOfValues; }
    bool get_Found() const { return mFound; }
    // The counters agree with the page: Invariant_Header, and the entries and the
    // RecIDs fit the page together.
    bool get_IsSound();
    // ValuesCount of a sound page, else 0: the reads never walk a corrupted page.
    uint32_t get_SoundValuesCount();
    // The positioned page is big (inventory bit 31).
    bool get_IsBig();
    bool get_NeedByteSwap() const;
    Index_Page_Inventory& Inventory() const;

protected:
    // The value part of the new entry at `entry`: the store value's index form.
    void WriteValue(char* entry, const TIndexContext& context);
    // Counts on the big pages of the run that holds the current page.
    uint32_t CountOnBigPages();
    // Appends RecID numbers [from, to) of the positioned page, at most `limit`;
    // answers how many.
    uint32_t LoadRecIDs(Set& set, uint32_t from, uint32_t to, uint32_t& limit);
    // Entries [from, to) of the positioned page with their lists, at most `limit`;
    // answers how many RecIDs.
    uint32_t LoadPageIntoSet_All(Set& set, uint32_t from, uint32_t to, uint32_t& limit);
    // A page that is not sound throws xIndexError kErrIndexPageCorrupted with the
    // index name.
    void CheckSound();

    char* mCurrent = nullptr;     // the place the last search found
    char* mEndOfValues = nullptr; // page start + header + value array size
    bool mFound = false;          // the last search found its value on the page
    bool mSearchedSound = false;  // the last SearchEntries found the page's counts sound

private:
    // The code of a value of prefix `key` (made under `stamp`) against a page of the
    // first and last prefix given, made under `boundStamp`; false when they do not
    // decide it.
    static bool PlaceByPrefixes(const SortKeyPrefix& key, int32_t stamp, int32_t boundStamp,
                                const SortKeyPrefix& first, const SortKeyPrefix& last, int32_t& result)
    {
        if (stamp != boundStamp || !key.Orders(first) || !key.Orders(last))
            return false;
        result = key < first ? kBeforePage : key < last ? kWithinPage : kAfterPage;
        return true;
    }
    // Positions the page for the context and searches it; false without data pages.
    bool FindPlace(TIndexContext& context);
    // Inserts the RecID at position `position` counted from the lowest slot, whose
    // address the context's kindWord holds (and which moves down by one slot).
    void InsertRecID(TIndexContext& context, uint32_t position);
    // The RecID list of `entry`, by address: its first element is the list's largest.
    uint32_t* ListOf(char* entry, uint32_t* length);
    // The first entries of a several-entry page copy that stay in a split: their
    // count, with the RecIDs of their lists in *recIDs.
    uint32_t FindArrayMiddle(uint32_t* recIDs);
    bool PageHoldsPair(TIndexContext& context);
};

} // namespace qmx
