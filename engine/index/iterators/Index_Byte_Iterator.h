// qmx::Index_Byte_Iterator: the iterator of the byte index. It walks the data pages
// in order, group by group (ascending byte value) and within a group RecID by
// RecID, and fills an empty index in bulk.
//
// The iterator reads through the index's one data page object, which every other
// operation of the index repositions. It remembers the object's move count and the
// RecID of its pair; when the object has moved since, it goes back to its page and
// goes on only if its pair is still at its place there, and otherwise loses its
// position, so that the moves return 0: it never reads through a pointer into a page
// it no longer holds. The index is counted, so it outlives its iterators.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/index/iterators/IndexIterator_Imp.h"

namespace qmx
{

class Index_Byte;
class Index_Byte_Page;

class Index_Byte_Iterator : public IndexIterator_Imp
{
public:
    // Unattached; reads the index header when it has not been read since Open.
    explicit Index_Byte_Iterator(Index_Byte* index);
    ~Index_Byte_Iterator() override;

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    // Puts the current byte value (put_Byte); leaves `value` as it is without a
    // current pair.
    void get_Value(I_Value& value) override;
    // The RecCount of the current byte value.
    uint32_t get_ValueCount() override { return mCount; }
    // 0 when there is no current pair.
    uint32_t get_RecID() const override;
    // The first RecID of the first data page; 0 without data pages.
    uint32_t FirstPair() override;
    // The next RecID; *newValue true when it belongs to the next group. 0 at the end
    // of the index, the iterator staying on its last pair.
    uint32_t NextPair(bool* newValue) override;
    // The previous RecID; *newValue true when it belongs to the group before. 0 on the
    // first RecID of the first data page.
    uint32_t PrevPair(bool* newValue) override;
    // The first RecID of the next byte value that has a group; 0 after 255 and when
    // no later value has one.
    uint32_t NextDistinctValue() override;
    // The first RecID of data page L, whose group becomes the current value; false,
    // without a current pair, for a page that is not a data page or holds nothing.
    // The flag is not used.
    bool AttachToPage(uint32_t logical, bool flag) override;
    // False for an iterator of another kind or over another index.
    bool Assign(const I_IndexIterator& other) override;

    // Bulk load, values in ascending byte order after those the index holds: a new
    // data page after the last one starts the value's group, whose entry becomes
    // (that page, count) on the groups page, marked changed. A value at or below one
    // that has a group throws xIndexError kErrIndex before anything changes.
    void AppendDistinctValue(const I_Value& value, uint32_t count) override;
    // Appends the RecID to the group of the last appended value, on a new page after
    // the current one when that is full. RecID 0, a RecID not above the one before,
    // or no value appended before throw xIndexError kErrIndex before anything
    // changes.
    void AppendRecID(uint32_t recID) override;

private:
    Index_Byte_Page* PageObject() const;
    // Data page L with its first RecID current; false (and no position) otherwise.
    bool AttachLow(uint32_t logical) const;
    // The page object still shows the iterator's pair, or shows it again.
    bool Attached() const;
    // Takes the RecID at the current slot as the pair seen.
    uint32_t NoteCurrent() const;
    // The group that holds data page L becomes the current value.
    void TakeGroupOf(uint32_t logical);
    void TakePosition(const Index_Byte_Iterator& other);

    smart_ptr<Index_Byte> mIndex;
    // The position; kept up to date by the const reads that attach again.
    mutable uint32_t mLogical = 0; // the current data page; 0: no current pair
    mutable uint32_t mFirst = 0;   // RecID slots on that page
    mutable uint32_t mLast = 0;
    mutable uint32_t mCurrent = 0;
    mutable uint32_t mSeenMoves = 0;
    mutable uint32_t mSeenRecID = 0;
    uint8_t mByte = 0;   // the current byte value
    uint32_t mCount = 0; // its RecCount
    // Bulk load: a value has been appended and takes RecIDs above mLastAppended.
    bool mAppending = false;
    uint32_t mLastAppended = 0;
};

} // namespace qmx
