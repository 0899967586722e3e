/*
 * Combines two input tables into a result table for the set operations. Result fields are created
 * first, because ReadRows clones their values to convert the input to the result's types. UNION
 * ALL then writes the rows of each side in input order. The other forms go through Combine, which
 * reads both sides into memory, sorts them with CompareRows and merges them group by group, with
 * Occurrences deciding how many copies of each group are written. The inputs are read completely
 * before a merge writes its first record, so memory use grows with both of them.
 */
#include "engine/sql/query/SetOperationBuilders.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldCantBeCreated = 0x80508;
constexpr uint16_t kFlagNullable = 0x0001;
constexpr auto kWriteAccess = static_cast<EValueAccess>(2);

using Row = std::vector<smart_ptr<I_Value>>;
using Rows = std::vector<Row>;

enum class Combination
{
    kUnion,
    kExcept,
    kExceptAll,
    kIntersect,
    kIntersectAll
};

[[noreturn]] void RefuseColumn(uint16_t column)
{
    throw xFieldError(kErrFieldCantBeCreated, std::to_string(column).c_str());
}

// Whether a type holds texts or bytes of any length (BLOB, Text, Picture, Sound):
// its value's storage size is that of the value it holds now, not a bound.
bool IsUnbounded(uint32_t type)
{
    // This is a range check, so it holds only while the codes of the unbounded types lie together
    // between kTypeBLOB and kTypeSound.
    return type >= kTypeBLOB && type <= kTypeSound;
}

// One result field per left field, of the wider type of the two inputs' column: an
// unbounded type over a bounded one (a Text column, such as REPLACE's, over a
// String one), else the one of the larger storage size.
void CreateResultFields(I_Table& left, I_Table& right, I_Table& result)
{
    const uint16_t columns = left.get_FieldCount();
    for (uint16_t i = 1; i <= columns; ++i)
    {
        // The left input sets the column count, so a shorter right input is refused at its first
        // missing column: with 3 left and 2 right fields, column 3 is named in the error. Fields 1
        // and 2 have been created in the result by then.
        if (i > right.get_FieldCount())
            RefuseColumn(i);
        const smart_ptr<I_Field> leftField = left.get_Field(i);
        const smart_ptr<I_Field> rightField = right.get_Field(i);
        const smart_ptr<I_Value> leftValue = leftField->get_Value();
        const smart_ptr<I_Value> rightValue = rightField->get_Value();
        if (!leftValue || !rightValue || leftValue->get_Category() != rightValue->get_Category())
            RefuseColumn(i);
        uint16_t leftFlags = 0;
        uint16_t rightFlags = 0;
        const uint32_t leftType = zsql::CopiedType(left, *leftField, leftFlags);
        const uint32_t rightType = zsql::CopiedType(right, *rightField, rightFlags);
        // Storage size decides only when both types are bounded or both unbounded. With sizes 10
        // on the left and 20 on the right the right type wins; equal sizes keep the left. If just
        // one side is unbounded, its current size says nothing about its limit, so that side wins
        // whatever the sizes are.
        const bool takeRight =
            leftType != rightType && (IsUnbounded(leftType) != IsUnbounded(rightType)
                                          ? IsUnbounded(rightType)
                                          : rightValue->get_StorageSize() > leftValue->get_StorageSize());
        const uint32_t type = takeRight ? rightType : leftType;
        // The other flags come from the chosen side alone, but nullability is taken from either
        // side, since rows of both inputs may be stored in this field.
        const uint16_t flags = static_cast<uint16_t>((takeRight ? rightFlags : leftFlags) |
                                                     ((leftFlags | rightFlags) & kFlagNullable));
        const smart_ptr<PropertyContainer> properties =
            zsql::GetProperties(type, takeRight ? rightField : leftField);
        // These types carry an explicit length, which must fit the longer input even if the type
        // came from the shorter one: lengths 10 and 30 give 30.
        if (type >= 19 && type <= 22)
            properties->Add(smart_ptr<I_Property>(
                new Prop_MaxLen(std::max(leftField->get_MaxLength(), rightField->get_MaxLength()))));
        result.CreateField(leftField->get_Name(), type, flags,
                           smart_ptr<const I_PropertyContainer>(properties.get()));
    }
}

// Every record of the input, each value converted to its result column's type.
Rows ReadRows(I_Table& input, I_Table& result)
{
    const uint16_t columns = result.get_FieldCount();
    std::vector<smart_ptr<I_Value>> sources;
    std::vector<smart_ptr<I_Value>> prototypes;
    for (uint16_t i = 1; i <= columns; ++i)
    {
        // The value objects are fetched once, before the loop; moving the input to another record
        // changes what they hold. The prototypes supply only the type of each result column.
        sources.push_back(input.get_Field(i)->get_Value());
        prototypes.push_back(result.get_Field(i)->get_Value());
    }
    Rows rows;
    const uint32_t records = input.get_RecordCount();
    rows.reserve(records);
    if (records == 0)
        return rows;
    for (bool more = input.FirstRecord(); more; more = input.NextRecord())
    {
        Row row;
        row.reserve(columns);
        for (uint16_t i = 0; i < columns; ++i)
        {
            // Each row needs value objects of its own, because the source changes with the next
            // record. Assigning into a clone of the result's value converts to the result type, so
            // rows from both inputs can be compared directly.
            smart_ptr<I_Value> value = prototypes[i]->Clone(false);
            value->Assign(*sources[i]);
            row.push_back(value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// -1, 0 or 1: column by column, a NULL before every value and equal to a NULL.
int32_t CompareRows(const Row& a, const Row& b)
{
    // Both rows come from ReadRows with the same result table and so have equal length. The first
    // differing column decides: (1, 9) comes before (2, 0).
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int32_t order = a[i]->Compare(*b[i], kCompareCollate);
        if (order != 0)
            return order;
    }
    return 0;
}

void SortRows(Rows& rows)
{
    // A stable sort keeps equal rows in input order, so the row that stands for a group in Combine
    // is the one its input delivered first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return CompareRows(a, b) < 0; });
}

void WriteRow(I_Table& result, const Row& row)
{
    // The blank record must be started before its fields are set, and AddRecord then stores it.
    // Row indexes start at 0, field numbers at 1.
    result.SetBlank(kWriteAccess);
    for (size_t i = 0; i < row.size(); ++i)
        result.get_Field(static_cast<uint16_t>(i + 1))->put_Value(smart_ptr<const I_Value>(row[i].get()));
    result.AddRecord();
}

// How often a row that the left holds `left` times and the right `right` times
// stands in the result.
uint32_t Occurrences(Combination combination, uint32_t left, uint32_t right)
{
    switch (combination)
    {
    case Combination::kUnion:
        return left + right > 0 ? 1 : 0;
    case Combination::kExcept:
        return left > 0 && right == 0 ? 1 : 0;
    case Combination::kExceptAll:
        // The counts are unsigned, so the comparison must come first: 1 - 3 would wrap to a huge
        // number of copies instead of giving 0.
        return left > right ? left - right : 0;
    case Combination::kIntersect:
        return left > 0 && right > 0 ? 1 : 0;
    case Combination::kIntersectAll:
        return std::min(left, right);
    }
    return 0;
}

// The number of rows from `first` on that equal rows[first].
size_t RunLength(const Rows& rows, size_t first)
{
    // Needs `first` to be a valid index and the rows to be sorted, as only neighbours are looked
    // at. The result is at least 1.
    size_t end = first + 1;
    while (end < rows.size() && CompareRows(rows[first], rows[end]) == 0)
        ++end;
    return end - first;
}

// Merges the two ordered inputs group by group of equal rows.
void Combine(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& result,
             Combination combination)
{
    CreateResultFields(*left, *right, *result);
    Rows leftRows = ReadRows(*left, *result);
    Rows rightRows = ReadRows(*right, *result);
    SortRows(leftRows);
    SortRows(rightRows);
    size_t l = 0;
    size_t r = 0;
    while (l < leftRows.size() || r < rightRows.size())
    {
        // The sign tells which side holds the smaller next row: negative for left, positive for
        // right, 0 for both. An exhausted side counts as the larger one, so the rest of the other
        // side is still worked through.
        int32_t order = 0;
        if (l == leftRows.size())
            order = 1;
        else if (r == rightRows.size())
            order = -1;
        else
            order = CompareRows(leftRows[l], rightRows[r]);
        const size_t leftCount = order <= 0 ? RunLength(leftRows, l) : 0;
        const size_t rightCount = order >= 0 ? RunLength(rightRows, r) : 0;
        // When both sides have the row, the left's copy is written. For EXCEPT ALL with left 1, 1,
        // 2 and right 1, 3, the groups have counts (2, 1), (1, 0) and (0, 1), which gives 1, 1 and
        // 0 copies: the result is 1, 2.
        const Row& row = leftCount > 0 ? leftRows[l] : rightRows[r];
        const uint32_t times =
            Occurrences(combination, static_cast<uint32_t>(leftCount), static_cast<uint32_t>(rightCount));
        for (uint32_t k = 0; k < times; ++k)
            WriteRow(*result, row);
        // At least one count is above 0 in every pass, so the loop ends. Skipping whole groups
        // ensures that no row is counted twice.
        l += leftCount;
        r += rightCount;
    }
}

} // namespace

void Create_Union(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& result)
{
    Combine(left, right, result, Combination::kUnion);
}

void Create_Union_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                      const smart_ptr<I_Table>& result)
{
    CreateResultFields(*left, *right, *result);
    // Rows are written straight from the list read, without sorting or counting, so duplicates
    // stay. The temporary list lives until its loop ends.
    for (const Row& row : ReadRows(*left, *result))
        WriteRow(*result, row);
    for (const Row& row : ReadRows(*right, *result))
        WriteRow(*result, row);
}

void Create_Except(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& result)
{
    Combine(left, right, result, Combination::kExcept);
}

void Create_Except_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                       const smart_ptr<I_Table>& result)
{
    Combine(left, right, result, Combination::kExceptAll);
}

void Create_Intersect(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                      const smart_ptr<I_Table>& result)
{
    Combine(left, right, result, Combination::kIntersect);
}

void Create_Intersect_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                          const smart_ptr<I_Table>& result)
{
    Combine(left, right, result, Combination::kIntersectAll);
}

} // namespace qmx
