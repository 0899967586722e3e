// qmx::I_IndexIterator: walks the pairs of an index in value order, distinct value
// by distinct value and, within a value, RecID by RecID.
//
// The moving operations (FirstPair, NextPair, PrevPair, NextDistinctValue) return
// the RecID of the pair reached, or 0 when there is none (RecIDs start at 1); the
// optional flag of NextPair and PrevPair tells whether that pair starts a new value.
// An iterator over an index positions the index's one data page object, so any
// other operation on the index may move it: iterators notice the move and attach
// again rather than read a page they no longer hold.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Index;
class I_Value;

class I_IndexIterator : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_IndexIterator;

    // A new iterator over the same index at the same pair.
    virtual smart_ptr<I_IndexIterator> Clone() const = 0;
    // A new value of the index's type (a copy of its base value); null when the
    // iterator has no index.
    virtual smart_ptr<I_Value> get_BaseValue() const = 0;
    virtual uint32_t get_DistinctValuesCount() const = 0;
    virtual smart_ptr<I_Index> get_Index() const = 0;
    virtual bool get_IsUnique() const { return true; }
    // Puts the current pair's value into `value`.
    virtual void get_Value(I_Value& value) = 0;
    // The RecIDs stored under the current value.
    virtual uint32_t get_ValueCount() = 0;
    virtual uint32_t get_RecID() const = 0;
    virtual uint32_t FirstPair() = 0;
    virtual uint32_t NextPair(bool* newValue) = 0;
    virtual uint32_t PrevPair(bool* newValue) = 0;
    virtual uint32_t NextDistinctValue() = 0;
    // Moves forward to the first pair of `value`: its RecID when the index holds the
    // value; else 0, staying on the first greater value (*end false) or at the end of
    // the index (*end true). A value of another type than the index's is compared
    // by what it holds (SmartCompare); the caller holds a reference to it.
    virtual uint32_t FindForward(const I_Value& value, bool* end) = 0;
    // Positions the iterator on the first pair of logical page L; false (and no
    // current pair) when the page cannot be reached.
    virtual bool AttachToPage(uint32_t logical, bool flag) = 0;
    // Takes over the other iterator's position; false when it is of another kind or
    // over another index.
    virtual bool Assign(const I_IndexIterator& other) = 0;
};

} // namespace qmx
