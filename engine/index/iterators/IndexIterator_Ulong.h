// qmx::IndexIterator_Ulong: stands in for an index over a file of 32-bit numbers, one
// per record: record k's number is the u32 at byte (k - 1)·4, in the file's byte
// order. The iterator walks the records whose number is not 0 (0 means no value), in
// record order; its RecID is the record's position. The file is read at each step.
//
// Keyed by position, the roles swap: the value is the position and the RecID the
// number read there, so the pairs come in ascending value order. A column of a
// one-to-one link seen from its other side is such an index: the positions are the
// records of one table, the numbers their partners in the other.
#pragma once

#include <cstdint>

#include "engine/index/iterators/IndexIterator_Imp.h"

namespace qmx
{

class I_LogicalFile;

class IndexIterator_Ulong : public IndexIterator_Imp
{
public:
    // At position 0: no current record.
    explicit IndexIterator_Ulong(const smart_ptr<I_LogicalFile>& file, bool keyedByPosition = false);
    ~IndexIterator_Ulong() override;

    // Over the same file, at the same record.
    smart_ptr<I_IndexIterator> Clone() const override;
    // A new Unsigned Long value, not nullable.
    smart_ptr<I_Value> get_BaseValue() const override;
    uint32_t get_DistinctValuesCount() const override { return 0; }
    bool get_IsUnique() const override { return true; }
    // The number read at the position (keyed by position: the position), put with
    // put_ULong.
    void get_Value(I_Value& value) override;
    uint32_t get_ValueCount() override { return 1; }
    // The position (keyed by position: the number read there); 0 without a current
    // record.
    uint32_t get_RecID() const override;
    // The moves answer get_RecID of the record reached.
    uint32_t FirstPair() override;
    // 0 without a current record; past either end the position becomes 0, so the
    // moves return 0 until FirstPair. *newValue is always true.
    uint32_t NextPair(bool* newValue) override;
    uint32_t PrevPair(bool* newValue) override;
    uint32_t NextDistinctValue() override { return NextPair(nullptr); }
    bool AttachToPage(uint32_t, bool) override { return true; }
    bool Assign(const I_IndexIterator&) override { return false; }
    // No index is filled through this iterator.
    void AppendDistinctValue(const I_Value&, uint32_t) override {}
    void AppendRecID(uint32_t) override {}

private:
    // To the next (previous) record whose number is not 0; its position, or 0 with
    // the position 0 when there is none.
    uint32_t Step(bool forward);

    smart_ptr<I_LogicalFile> mFile;
    bool mKeyedByPosition;
    uint32_t mPosition = 0;
    uint32_t mValue = 0;
};

// Null without a file.
smart_ptr<I_IndexIterator> MakeNewIndexIterator_Ulong(const smart_ptr<I_LogicalFile>& file);
// Keyed by position; null without a file.
smart_ptr<I_IndexIterator> MakeNewIndexIterator_UlongByPosition(const smart_ptr<I_LogicalFile>& file);

} // namespace qmx
