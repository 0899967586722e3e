// qmx::Index_NotUnique_Iterator: the iterator of the non-unique index. It walks the
// data pages in order, entry by entry and within an entry RecID by RecID (ascending),
// across ordinary pages and across the runs of big pages that hold one value, and
// fills an empty index in bulk (Index_Imp::LoadMapSet).
//
// The iterator reads through the index's one data page object, which every other
// operation of the index repositions. Its position is kept as numbers (page, entry
// number, list position) beside the RecID it last saw and the object's move count;
// when the object has moved since, the iterator goes back to its page and goes on
// only if that RecID is still at its place there, and otherwise loses its position,
// so that the moves return 0: it never reads through a pointer into a page it no
// longer holds. Entries are walked through the page's entry primitives, so the
// string index's iterator derives from this one. The index is counted.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/index/iterators/IndexIterator_Imp.h"

namespace qmx
{

class Index_NotUnique;
class Index_NotUnique_Page;

class Index_NotUnique_Iterator : public IndexIterator_Imp
{
public:
    // Unattached; reads the index header when it has not been read since Open.
    explicit Index_NotUnique_Iterator(Index_NotUnique* index);
    ~Index_NotUnique_Iterator() override;

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    // The current entry's value (CopyFromIndex); without a current pair only the
    // value's null flag is cleared.
    void get_Value(I_Value& value) override;
    // The current entry's ValueCount on its page (a big page's own count).
    uint32_t get_ValueCount() override;
    // 0 when there is no current pair.
    uint32_t get_RecID() const override;
    uint32_t FirstPair() override;
    // The next RecID; *newValue false while it belongs to the same value (within a
    // list, or from page to page of a run). 0 with *newValue true at the end, the
    // iterator staying on its last pair.
    uint32_t NextPair(bool* newValue) override;
    // The previous RecID, with the same report; 0 on the first pair of the first data
    // page.
    uint32_t PrevPair(bool* newValue) override;
    // The first RecID of the next value (after the whole run on a big page).
    uint32_t NextDistinctValue() override;
    // Data page L from its first pair (`fromStart`) or its last; false, without a
    // current pair, for a page that is not a data page or holds nothing.
    bool AttachToPage(uint32_t logical, bool fromStart) override;
    // False for an iterator of another kind or over another index (the position
    // stays); otherwise takes the other's position.
    bool Assign(const I_IndexIterator& other) override;

    // Bulk load of an empty index, values ascending and each value's RecIDs
    // ascending: a value whose entry and `count` RecIDs fit the current page goes
    // there; otherwise it starts a new page after the last one, and when they do not
    // fit an empty page either, a run of big pages that fills each page before the
    // next. A RecID before any value throws xIndexError kErrIndex.
    void AppendDistinctValue(const I_Value& value, uint32_t count) override;
    void AppendRecID(uint32_t recID) override;

protected:
    Index_NotUnique_Page* PageObject() const;
    // The page object still shows the iterator's pair, or shows it again.
    bool Attached() const;
    // The current entry of the attached page; null without a current pair.
    char* get_CurrentEntry() const;
    // Copies the other iterator's position (not its bulk-load state).
    void TakePosition(const Index_NotUnique_Iterator& other);

    smart_ptr<Index_NotUnique> mIndex;

private:
    void Detach() const { mLogical = 0; }
    // The RecID at the current slot becomes the pair seen.
    uint32_t NoteCurrent() const;
    // Positions the entry pointer and slot of value number mValueNumber, list
    // position mListPosition on the attached page.
    void PlaceOnEntry() const;
    // The first pair of the entry after the current one, or of the next page.
    uint32_t NextEntryOrPage(bool* newValue, bool sameRunContinues);
    // Appends a new logical page after the last one and attaches the appends to it.
    Index_NotUnique_Page& AppendPage();
    Index_NotUnique_Page& ResumeAppend();

    // The position; kept up to date by the const reads that attach again.
    mutable uint32_t mLogical = 0;      // current data page; 0: no current pair
    mutable uint16_t mValuesCount = 0;  // its ValuesCount
    mutable bool mPageIsBig = false;    // it belongs to a run of big pages
    mutable uint32_t mValueNumber = 0;  // the current entry's number, from 1
    mutable uint32_t mValueCount = 0;   // its ValueCount
    mutable uint32_t mListPosition = 0; // position in its list, from 1
    mutable char* mEntry = nullptr;     // valid only while Attached()
    mutable char* mSlot = nullptr;      // the current RecID's slot, likewise
    mutable uint32_t mSeenMoves = 0;
    mutable uint32_t mSeenRecID = 0;

    // Bulk load: the entry bytes of the value being appended, written again as the
    // single entry of every further page of its run.
    std::vector<char> mAppendEntry;
    bool mAppendBig = false;    // that value does not fit one page
    uint32_t mAppendLast = 0;   // its last RecID
};

} // namespace qmx
