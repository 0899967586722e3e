// qmx::Index_Unique_Page: the data page object of the unique index, a plain sorted
// array of fixed-size entries, one per (value, RecID) pair.
//
// Data page (4096 bytes; logical pages C + 1 .. L of the index file, C = 1):
//   bytes 0-3                  u32  N, the entries on the page
//   bytes 4 + k·E ...          W    entry k (k = 0 .. N-1): the value's index form
//                                   (CopyToIndex), in the volume's byte order
//   bytes 4 + k·E + W ...      u32  entry k: the RecID
//   bytes 4 + N·E .. 4095           zero
// W is get_Allocated of the index's base value and E = W + 4; a page holds at most
// (4096 - 4) / E entries. Values are strictly ascending across the whole index, so no
// value occurs twice. N and the RecIDs are kept in machine order in the cache and
// converted by Index_Unique_Page_ByteSwapper when the volume's order is not the
// machine's; the value forms are never converted (every comparison gets the index's
// swap flag).
//
// A count read from a page is never trusted beyond the page's capacity: a larger
// count is a corrupted page, which DiagnoseSelf reports and the page steps treat as
// a full page.
#pragma once

#include <cstdint>
#include <vector>

#include "base/values/I_Value.h"
#include "engine/index/pages/Index_Page_imp.h"

namespace qmx
{

class Index_Unique_Page : public Index_Page_imp
{
public:
    static constexpr uint16_t kHeaderSize = 4;

    // The index has checked that one entry fits a page.
    explicit Index_Unique_Page(Index_Imp* index);

    // The most entries a page of entry size E holds.
    static uint32_t CapacityFor(uint16_t entrySize) { return (kPageSize - kHeaderSize) / entrySize; }
    // N of the page bytes at `data` as stored, unchecked.
    static uint32_t RawCountOf(const char* data);
    static void PutCount(char* data, uint32_t count);

    uint32_t get_Capacity() const { return CapacityFor(get_EntrySize()); }
    // N of the positioned page, at most the capacity; 0 while not positioned.
    uint32_t get_Count() const;
    // Entry k of the positioned page; k must be below the capacity.
    char* EntryAt(uint32_t k) const { return get_Data() + kHeaderSize + k * uint32_t(get_EntrySize()); }
    uint32_t RecIDAt(uint32_t k) const;
    void PutRecIDAt(uint32_t k, uint32_t recID);
    // The entry number SearchPlaceOfValueInArray set (N when past the last entry).
    uint32_t get_CurrentEntry() const { return mCurrent; }
    // True, with the context marked placed, when the last search of FindPlace left
    // the context's value absent at a place that a page search for it would find
    // again: the page has not moved and no page of the index was written since, and
    // the value lay between two entries, past the last data page's last entry or
    // before the first data page's first. The place is taken once.
    bool TakeAbsentPlace(TIndexContext& context);

    uint16_t get_EmptySpace() override;
    uint16_t get_ValuesCount() override { return static_cast<uint16_t>(get_Count()); }
    void put_ValuesCount(uint16_t count) override { PutCount(get_Data(), count); }
    uint32_t get_RecIDsCount() override { return get_Count(); }
    // E × N.
    virtual uint16_t get_ValueArraySize();
    // -1 below entry 0, 1 above entry N-1, else 0; records the page in the context.
    int32_t Compare(TIndexContext& context) override;
    // N, entry 0 and entry N-1 (their values).
    bool ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes) override;
    int32_t CompareFence(TIndexContext& context, const Index_Page_Fence& fence) override;
    // N, and the entry the add made when it is entry 0 or entry N-1.
    bool ReadFenceChangeOfAdd(const TIndexContext& context, Index_Page_FenceChange& change) override;
    // An index of integers (signed or unsigned, the values CompareToIndexValue reads
    // as numbers of their own width) gives a fence the order keys of its first and
    // last value, and CompareFencePrefixes compares the context's value by its order
    // key with them: CompareFence's answer without a virtual comparison. The keys
    // live in the fence's prefixes (their `high` halves).
    void MakeFencePrefixes(Index_Page_Fence& fence) override;
    bool CompareFencePrefixes(TIndexContext& context, uint32_t logical, const Index_Page_Fence& fence,
                              int32_t& result) override;
    // The order keys above, for a fence that holds values and carries them.
    bool ContextOrderKey(TIndexContext& context, uint64_t& key) override;
    bool FenceOrderKeys(const Index_Page_Fence& fence, uint64_t& first, uint64_t& last) override;
    uint16_t CalcRequiredSpace(TIndexContext&) override { return get_EntrySize(); }
    // A value the index holds throws xIndexError kErrIndexUniqueViolation before the
    // page is touched (no split happens for it); otherwise the frame's add.
    void AddPair(TIndexContext& context) override;
    bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) override;
    void FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint) override;
    // The frame's page span; the estimate is the capacity of the pages spanned.
    void EstimateNumberOfRecords(TIndexSearchContext& context) override;
    // The RecIDs from the left bookmark to the right one in value order, at most
    // `limit`; the predicate is not used.
    bool LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit, const Predicate_Field*) override;
    // The first entry in the range, or a bookmark after the last entry.
    smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                        TIndexSearchContext& context) override;
    // The last entry in the range, or a bookmark before the first entry. A bound
    // below a page's first entry gives the end of the page before it, as position
    // capacity + 1.
    smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                         TIndexSearchContext& context) override;
    // The unique kind dumps nothing.
    void DumpTo(const smart_ptr<I_OStream>&, I_IndexIterator*, I_Value*) override {}

    // A new empty page takes the value as entry 0; otherwise the entries from the
    // current one move up to make room. A value the page holds throws
    // xIndexError kErrIndexUniqueViolation.
    void AddToCurrentPage(TIndexContext& context) override;
    // A value the page does not hold, or holds under another RecID, throws xIndexError
    // kErrIndexCorrupted with the index name and changes nothing, so that the table
    // rebuilds the index instead of losing another record's entry.
    void DeleteFromCurrentPage(TIndexContext& context) override;
    // Binary search for the first entry not below the value; true when it is the
    // value.
    bool SearchPlaceOfValueInArray(TIndexContext& context) override;
    // A full page always splits in halves.
    bool DontSplitContents(TIndexContext&) override { return false; }
    void MoveHalfOfContents(char* buffer) override;
    // Appends the entries of the copy in `buffer` after the entries of physical page
    // `physical`; more than that page can take throws xIndexError kErrIndexCorrupted.
    void MoveContentsTo(char* buffer, uint32_t physical) override;
    // "OK.", else "Corrupted Header. " for N above the capacity and "Values have wrong
    // order! " for two neighbours not strictly ascending (at level 3 or more).
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // What a search by order keys found: the first entry not below the key, and
    // whether it holds the key.
    struct KeyPlace
    {
        uint32_t entry;
        bool found;
    };
    // The order key of a stored key (swapped by the flag as a stored key is), and the
    // search of a page's entries by the context's order key.
    struct OrderKeyReading
    {
        uint64_t (*keyAt)(const void* key, bool swap) = nullptr;
        KeyPlace (*search)(const char* entries, uint32_t entrySize, uint32_t count, uint32_t current, uint64_t key,
                           bool swap) = nullptr;
    };

private:
    // Positions the page for the context's value and searches it; false when the
    // index has no data page.
    bool FindPlace(TIndexContext& context);
    bool SwapFlag() const;
    // True for an index of integers (not Booleans) of 1, 2, 4 or 8 bytes, with
    // mOrderReading set; see MakeFencePrefixes.
    bool OrdersByKeys();
    // True when the context's value has its order key in kindPrefix.high (made now
    // when the context has none yet).
    bool ContextOrderKey(TIndexContext& context);
    // Notes the place of a value that FindPlace did not find, when TakeAbsentPlace
    // may give it.
    void NoteAbsentPlace(const TIndexContext& context);

    uint32_t mCurrent = 0;
    bool mFound = false;
    // How the keys of an index of integers read as order keys, set by the first
    // OrdersByKeys: keyAt for one key, search for SearchPlaceOfValueInArray without a
    // virtual comparison per entry. Both null for other indexes.
    bool mOrderAsked = false;
    OrderKeyReading mOrderReading;

    // The place NoteAbsentPlace kept: the value's index form and what must not have
    // changed since.
    struct AbsentPlace
    {
        bool kept = false;
        uint32_t moves = 0;
        uint32_t pageWrites = 0;
        uint32_t logical = 0;
        uint32_t entry = 0;
        std::vector<char> key;
    };
    AbsentPlace mAbsent;
};

} // namespace qmx
