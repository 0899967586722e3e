// The walks that the aggregate nodes share: the records of a group (positions of a
// selection) or of a table (its storage in record-id order), the argument's value
// for each record, and the distinct values of a walk in any order.
//
// A `first, last` pair is a bound: positions past the selection's count and record
// ids past the storage's last are never visited. Record walks visit existing
// records only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "engine/interfaces/I_TableStorage.h"

namespace qmx
{

class BitSet;
class I_ENode;
class I_FieldEx;
class I_TableEx;
class I_Value;

namespace zsql
{

// Search option 0 of the field searches.
constexpr ESearch kAgrSearch = static_cast<ESearch>(0);

// The positions first..last of the set that exist, as a count (0 for last 0).
uint32_t GroupWidth(const ArraySet& set, uint32_t first, uint32_t last);

// Visits the record id at each position first..last of the set, in order.
template <class Visit> void ForEachPosition(const ArraySet& set, uint32_t first, uint32_t last, Visit&& visit)
{
    const uint32_t width = GroupWidth(set, first, last);
    const uint32_t* ids = set.get_Begin() + (first - 1);
    for (uint32_t i = 0; i < width; ++i)
        visit(ids[i]);
}

// Visits the existing records of the storage in record-id order: all of them for
// first = last = 0, else those with first <= id <= last.
template <class Visit> void ForEachStoredRecord(I_TableStorage& storage, uint32_t first, uint32_t last, Visit&& visit)
{
    const bool whole = first == 0 && last == 0;
    uint32_t id = whole ? storage.First() : storage.GoTo(first);
    if (!whole && id == 0)
    {
        // `first` itself is deleted: go on from the first record after it.
        for (id = storage.First(); id != 0 && id < first; id = storage.Next())
        {
        }
    }
    for (; id != 0 && (whole || id <= last); id = storage.Next())
        visit(id);
}

// The existing records of the table with first <= id <= last (all for 0, 0), or
// none when there is no such record.
smart_ptr<BitSet> RecordsInRange(I_TableEx& table, uint32_t first, uint32_t last);

// The table of the expression's single field, or none.
smart_ptr<I_TableEx> TableOfSingleField(I_ENode& expression);

// Reads an aggregate's argument for a record into one working value: through the
// field when there is one (the field's current value is left alone), else by
// evaluating the expression.
class AgrArgument
{
public:
    AgrArgument(const smart_ptr<I_FieldEx>& field, const smart_ptr<I_ENode>& expression);

    // The record's value, or null when it is NULL or when the expression has no
    // value class. RecID 0 stands for the missing side of an outer join in a group
    // over a join: a field reads NULL, an expression is evaluated with every field
    // of that side NULL. Valid until the next Read.
    const I_Value* Read(uint32_t recId);
    // A new NULL value of the argument's value class (a NULL Double without one, or
    // when that class holds no NULL).
    smart_ptr<I_Value> NullValue() const;
    // The working value before any Read: for an expression its value outside any
    // record.
    const smart_ptr<I_Value>& get_Working() const { return mWorking; }

private:
    const I_Value* ReadMissingRecord();

    smart_ptr<I_FieldEx> mField;
    smart_ptr<I_ENode> mExpression;
    smart_ptr<I_Value> mWorking;
};

// The distinct values of a walk in whatever order it comes: each value is kept
// unless it equals the last one kept, and the values are sorted once when they came
// out of order. A walk sorted by the value keeps one copy per distinct value and
// is never sorted.
class DistinctValues
{
public:
    void Add(const I_Value& value);
    // The distinct values in ascending order.
    const std::vector<smart_ptr<I_Value>>& get_Values();
    uint32_t get_Count() { return static_cast<uint32_t>(get_Values().size()); }

private:
    std::vector<smart_ptr<I_Value>> mValues;
    bool mSorted = true;
};

} // namespace zsql
} // namespace qmx
