// qmx::Index_Byte_Page: the data page object of the byte index. A byte index stores
// no values: the data pages of the group of byte value b (see
// Index_Byte_Page_Groups.h) hold the RecIDs of the records with value b.
//
// Data page (4096 bytes; logical pages 3 .. L of the index file):
//   bytes 0-3          u32  N, the RecIDs on the page (at most 1023)
//   bytes 4 + 4k ...   u32  RecID k (k = 0 .. N-1), strictly ascending
//   bytes 4 + 4N ..         zero
// The pages of a group hold consecutive slices of the group's ascending RecID list,
// so a RecID is found by comparing it with the first and last RecID of pages. N and
// the RecIDs are in machine order in the cache and converted by
// Index_Byte_Page_ByteSwapper on a volume of the other byte order.
//
// A count read from a page is never trusted beyond the page's capacity: a larger
// one is a corrupted page, which DiagnoseSelf reports and the page steps treat as a
// full page.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/index/pages/Index_Page_imp.h"

namespace qmx
{

class Index_Byte;
class Index_Byte_Page_Groups;

class Index_Byte_Page : public Index_Page_imp
{
public:
    static constexpr uint16_t kHeaderSize = 4;
    static constexpr uint32_t kCapacity = (kPageSize - kHeaderSize) / 4;

    Index_Byte_Page(Index_Byte* index, const smart_ptr<Index_Byte_Page_Groups>& groups);
    ~Index_Byte_Page() override;

    // N of the page bytes at `data` as stored, unchecked.
    static uint32_t RawCountOf(const char* data);

    // N of the positioned page, at most the capacity; 0 while not positioned.
    uint32_t get_Count() const;
    // RecID k of the positioned page; k must be below get_Count.
    uint32_t get_RecIDAt(uint32_t k) const;

    // P - 4 - 4·N.
    uint16_t get_EmptySpace() override;
    uint16_t get_ValuesCount() override { return 1; }
    void put_ValuesCount(uint16_t) override {}
    uint32_t get_RecIDsCount() override { return get_Count(); }
    // Against the context's RecID: -1 below the first RecID, 1 above the last, else
    // 0 (also on a page without RecIDs). Records the page in the context.
    int32_t Compare(TIndexContext& context) override;
    // N and the first and last RecID; no values.
    bool ReadFence(Index_Page_Fence& fence, uint32_t& firstBytes, uint32_t& lastBytes) override;
    int32_t CompareFence(TIndexContext& context, const Index_Page_Fence& fence) override;
    uint16_t CalcRequiredSpace(TIndexContext&) override { return 4; }
    // A RecID the page already holds leaves everything as it is, even on a full page,
    // which is then not split; otherwise the frame's add.
    void AddPair(TIndexContext& context) override;
    // The group's RecCount; no data page is read.
    bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) override;
    // The RecIDs of the value's whole group, at most `limit` (lowered by each).
    void FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint) override;
    // The frame's page span; the estimate is the capacity of the pages spanned.
    void EstimateNumberOfRecords(TIndexSearchContext& context) override;
    // The RecIDs of the pages of the span, group by group, each group ascending; at
    // most `limit`. True when any was loaded. The predicate is not used.
    bool LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit, const Predicate_Field*) override;
    // The first page of the first group at or above the bound (above it when
    // exclusive), or a bookmark after the last entry.
    smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                        TIndexSearchContext& context) override;
    // The last page of the groups at or below the bound (below it when exclusive), or
    // a bookmark before the first entry.
    smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                         TIndexSearchContext& context) override;
    void DumpTo(const smart_ptr<I_OStream>&, I_IndexIterator*, I_Value*) override {}

    // Inserts the RecID (List_Insert) and counts it in the group.
    void AddToCurrentPage(TIndexContext& context) override;
    // Removes the RecID (List_Delete) and uncounts it in the group; the group's last
    // RecID marks the distinct value as gone.
    void DeleteFromCurrentPage(TIndexContext& context) override;
    // A full page always splits in halves.
    bool DontSplitContents(TIndexContext&) override { return false; }
    // Keeps the lower half of the copy in `buffer` (N / 2 RecIDs, the rest zeroed)
    // and takes the upper half onto this new page.
    void MoveHalfOfContents(char* buffer) override;
    // The frame's split, then the groups after the context's value move up a page.
    void Split(TIndexContext& context) override;
    // Appends the RecIDs of the copy in `buffer` after those of physical page
    // `physical`; more than that page holds throws xIndexError
    // kErrIndexByteRecListCorrupted before anything changes.
    void MoveContentsTo(char* buffer, uint32_t physical) override;
    // Never on the first page of the group; otherwise more than 80 % empty.
    bool NeedToJoin(TIndexContext& context) override;
    // "OK.", else "Corrupted Header. " for N above 1023 and "Corrupted Record List. "
    // for a list that does not strictly ascend (at level 3 or more).
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // The first min(N, remaining) RecIDs of each page first .. last in turn, while
    // `remaining` (lowered by each page) is not 0. A span that begins on a catalogue
    // page throws xIndexError kErrIndexCorrupted with the index name.
    void LoadPagesIntoSet(Set& set, uint32_t first, uint32_t last, uint32_t& remaining);
    // Puts the RecID into the ascending list: appended after the last one, otherwise
    // at its place with the larger ones moved up. False, changing nothing, when the
    // list holds it. A full list throws xIndexError kErrIndexByteRecListCorrupted.
    bool List_Insert(uint32_t recID);
    // Takes the RecID out, moving the larger ones down and zeroing the freed slot. A
    // RecID the list does not hold throws xIndexError kErrIndexByteRecListCorrupted
    // (no parameters) and changes nothing.
    void List_Delete(uint32_t recID);

private:
    uint32_t* List() const;
    void PutCount(uint32_t count);

    smart_ptr<Index_Byte_Page_Groups> mGroups;
};

} // namespace qmx
