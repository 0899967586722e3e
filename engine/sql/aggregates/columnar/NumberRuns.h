// qmx::zsql::NumberRuns: the values of fixed-slot numeric fields over a selection of
// one table's records, read a run of record ids at a time straight into typed arrays
// with their NULL marks, for aggregates that take a whole column in tight loops.
//
// A run covers the ids first .. first + count - 1 (at most kRunRecords of them, first
// from 1); Selected(i) is 1 where id first + i is a member of the selection. Each
// column gives its run as 64-bit signed or unsigned integers or doubles, after the
// kind of its type (NumberKindOf); a NULL record's number is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_FieldEx;

namespace zsql
{

enum class NumberKind
{
    kNone,
    kSigned,
    kUnsigned,
    kDouble
};

// The kind of a field's stored numbers where the field keeps them in fixed slots
// that NumberRuns reads (Short, Long, Long Long and their unsigned types, Float,
// Double); kNone for every other field.
NumberKind NumberKindOf(const I_FieldEx& field);

class NumberRuns
{
public:
    static constexpr uint32_t kRunRecords = 4096;

    // Every field must have a NumberKindOf other than kNone; the selection's ids are
    // records of the fields' table. Both are held for the life of the runs.
    NumberRuns(const std::vector<I_FieldEx*>& fields, const smart_ptr<BitSet>& selection);

    // Reads the next run that holds a member of the selection; false after the last.
    bool Next();

    uint32_t get_First() const { return mFirst; }
    uint32_t get_Count() const { return mCount; }
    const uint8_t* Selected() const { return mSelected.data(); }
    // The run of column `column` (0-based, in the order of the fields): its numbers
    // of the column's kind and its NULL marks (1 for NULL).
    const int64_t* Signed(size_t column) const { return mColumns[column].signedNumbers.data(); }
    const uint64_t* Unsigned(size_t column) const { return mColumns[column].unsignedNumbers.data(); }
    const double* Doubles(size_t column) const { return mColumns[column].doubles.data(); }
    const uint8_t* Nulls(size_t column) const { return mColumns[column].nulls.data(); }

private:
    struct Column
    {
        I_FieldEx* field;
        uint32_t type;
        uint32_t width;
        std::vector<char> slots;
        std::vector<uint8_t> nulls;
        std::vector<int64_t> signedNumbers;
        std::vector<uint64_t> unsignedNumbers;
        std::vector<double> doubles;
    };

    // The selection's members among the ids of the run from mFirst on; false when
    // there is none.
    bool SelectRun();
    void ReadColumn(Column& column);

    std::vector<Column> mColumns;
    smart_ptr<BitSet> mSelection;
    // The highest id a member can have.
    uint32_t mLastId = 0;
    uint32_t mNext = 1;
    uint32_t mFirst = 0;
    uint32_t mCount = 0;
    std::vector<uint8_t> mSelected;
};

} // namespace zsql
} // namespace qmx
