// qmx::Index_Unique_Iterator: the iterator of the unique index. It walks the entries
// of the data pages in order, one pair per value, and fills an empty index in bulk.
//
// The iterator reads through the index's one data page object, which every other
// operation of the index repositions. It remembers what it last saw (the page
// object, its move count and the RecID of its pair); when the object has moved since,
// it goes back to its page and goes on only if its pair is still at its place there,
// and otherwise loses its position, so that the moves return 0: it never reads
// through a pointer into a page it no longer holds. The index is counted, so it
// outlives its iterators.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/index/iterators/IndexIterator_Imp.h"

namespace qmx
{

class Index_Unique;
class Index_Unique_Page;

class Index_Unique_Iterator : public IndexIterator_Imp
{
public:
    // Unattached; reads the index header when it has not been read since Open.
    explicit Index_Unique_Iterator(Index_Unique* index);
    ~Index_Unique_Iterator() override;

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    // Leaves `value` as it is when there is no current pair.
    void get_Value(I_Value& value) override;
    uint32_t get_ValueCount() override { return 1; }
    // 0 when there is no current pair.
    uint32_t get_RecID() const override;
    uint32_t FirstPair() override;
    // Every pair starts a new value: *newValue is always true.
    uint32_t NextPair(bool* newValue) override;
    uint32_t PrevPair(bool* newValue) override;
    uint32_t NextDistinctValue() override { return NextPair(nullptr); }
    // Entry 0 of data page L; false, without a current pair, for a page that is not
    // a data page or holds nothing. The flag is not used.
    bool AttachToPage(uint32_t logical, bool flag) override;
    bool Assign(const I_IndexIterator& other) override;

    // Bulk load, in ascending order after the index's last value: each value with a
    // count of 1, then its one RecID. The pair goes into the last data page, or a new
    // page after it when that one is full, as the RecID arrives. A count other than
    // 1, a value not above the one before, or a second RecID for one value throws
    // xIndexError kErrIndexUniqueViolation; a value while the one before still
    // awaits its RecID, and RecID 0, throw kErrIndex. Nothing is written then.
    void AppendDistinctValue(const I_Value& value, uint32_t count) override;
    void AppendRecID(uint32_t recID) override;

private:
    Index_Unique_Page* PageObject() const;
    // The page object still shows the iterator's pair, or shows it again.
    bool Attached();
    void Detach() { mLogical = 0; }
    void NoteSeen(const Index_Unique_Page& page);
    // Positions the page object on the page the appends go to: the last data page
    // (0 in mLogical when there is none), taking its last value as the one to pass.
    Index_Unique_Page& ResumeAppend();
    void TakePosition(const Index_Unique_Iterator& other);

    smart_ptr<Index_Unique> mIndex;
    uint32_t mLogical = 0; // the current data page; 0: no current pair
    // Entry numbers on that page; its first entry is entry 0.
    uint32_t mLast = 0;
    uint32_t mCurrent = 0;
    // Identity only, never read through: the page object may be gone.
    const Index_Unique_Page* mSeenPage = nullptr;
    uint32_t mSeenMoves = 0;
    uint32_t mSeenRecID = 0;
    // The value form of the last value in the index while appending, and of the
    // value awaiting its RecID.
    std::vector<char> mLastKey;
    std::vector<char> mPendingKey;
    bool mPending = false;
};

} // namespace qmx
