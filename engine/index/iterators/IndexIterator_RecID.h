// qmx::IndexIterator_RecID: stands in for an index where a field has none, walking
// the records of the field's table as if their RecIDs were the indexed values: every
// record is one distinct Unsigned Long value, its own RecID. The records are those
// that existed when the iterator was made.
#pragma once

#include <cstdint>

#include "engine/index/iterators/IndexIterator_Imp.h"

namespace qmx
{

class BitSet;
class I_Field;
class SetIterator;

class IndexIterator_RecID : public IndexIterator_Imp
{
public:
    explicit IndexIterator_RecID(const smart_ptr<BitSet>& records);
    ~IndexIterator_RecID() override;

    // Over the same records, at the same record.
    smart_ptr<I_IndexIterator> Clone() const override;
    // A new Unsigned Long value, not nullable.
    smart_ptr<I_Value> get_BaseValue() const override;
    // The number of records.
    uint32_t get_DistinctValuesCount() const override { return mCount; }
    bool get_IsUnique() const override { return true; }
    // The current RecID, put with put_ULong.
    void get_Value(I_Value& value) override;
    uint32_t get_ValueCount() override { return 1; }
    // 0 before the first move; a move that fails leaves the current record as it was.
    uint32_t get_RecID() const override { return mCurrent; }
    uint32_t FirstPair() override;
    // 0 before FirstPair. *newValue is always true.
    uint32_t NextPair(bool* newValue) override;
    uint32_t PrevPair(bool* newValue) override;
    uint32_t NextDistinctValue() override { return NextPair(nullptr); }
    bool AttachToPage(uint32_t, bool) override { return true; }
    // Only from a RecID iterator over the same record set.
    bool Assign(const I_IndexIterator& other) override;
    // No index is filled through this iterator.
    void AppendDistinctValue(const I_Value&, uint32_t) override {}
    void AppendRecID(uint32_t) override {}

private:
    // Moves the set iterator to the ordinal-th record (1-based; 0: none).
    void GoToOrdinal(uint32_t ordinal, uint32_t recID);

    smart_ptr<BitSet> mRecords;
    uint32_t mCount;
    smart_ptr<SetIterator> mIterator;
    uint32_t mOrdinal = 0; // of the current record among the records; 0: none
    uint32_t mCurrent = 0;
};

// An iterator over every record of the field's table (its SelectAllRecords); null
// without a field, a table or a record set.
smart_ptr<I_IndexIterator> MakeNewIndexIterator_RecID(const I_Field* field);

} // namespace qmx
