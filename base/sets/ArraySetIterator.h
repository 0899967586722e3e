// qmx::ArraySetIterator: walks an array set by rows of ids.
//
// The row width is 1 unless join storage sets it to the number of joined tables;
// a move steps one row, and the current id is the first id of the row. The
// position is kept as an index, so an iterator that outlives a change of its set
// (a reallocation by Append, Resize, Tune, InitSelf or From, a removal, a Sort)
// never reads freed memory: it stays on whatever index it had, answers 0 beyond
// the count, and the caller repositions with First, Last or GoTo.
#pragma once

#include <cstdint>

#include "base/sets/SetIterator.h"

namespace qmx
{

class ArraySet;

class ArraySetIterator : public SetIterator
{
public:
    // No set, no position: every move fails.
    ArraySetIterator();
    // Holds a reference to `set`; positioned on its first id.
    explicit ArraySetIterator(const ArraySet& set);
    ~ArraySetIterator() override;

    // The first id of the current row; 0 without a position or beyond the count.
    uint32_t operator*() const override;
    // False for an empty set; else the first row.
    bool First() override;
    // False for a set holding less than one row; else the row that ends at the
    // end of the used ids.
    bool Last() override;
    // One row forward; false, the position unchanged, when that row would start
    // at or past the end of the used ids.
    bool Next() override;
    // One row back; false, the position unchanged, before the first id.
    bool Prev() override;
    // To row n (1-based); false and no position for 0 or for n above
    // count / row width.
    bool GoTo(uint32_t n) override;
    uint32_t FirstItem() override;
    uint32_t LastItem() override;
    uint32_t NextItem() override;
    uint32_t PrevItem() override;

    // Copies the row width's worth of ids from the position into `row`, which
    // holds that many; an id beyond the count (or all of them, without a
    // position) is written as 0.
    virtual void ReadRow(uint32_t* row) const;

    uint32_t get_RowWidth() const { return mRowWidth; }
    // A row holds at least one id: 0 is taken as 1.
    void put_RowWidth(uint32_t width) { mRowWidth = width ? width : 1; }

private:
    static constexpr uint32_t kNoPosition = UINT32_MAX;

    uint32_t get_SetCount() const;

    smart_ptr<const ArraySet> mSet;
    uint32_t mPosition = kNoPosition; // index of the current row's first id
    uint32_t mRowWidth = 1;
};

} // namespace qmx
