/*
 * Supplies what the aggregate calculations share when they walk a set: which positions or records
 * to visit, the argument's value for a record, and the collection of distinct values. AgrArgument
 * reads every record into one working value, so a pointer from Read holds only until the next
 * Read, and DistinctValues clones what it keeps. A null pointer from Read means that the record
 * gives no value.
 */
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

#include <algorithm>
#include <vector>

#include "base/object/InterfaceIds.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/Value_approximate.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{
namespace zsql
{

uint32_t GroupWidth(const ArraySet& set, uint32_t first, uint32_t last)
{
    // In a set of 10, positions 4 to 7 give 4, and 8 to 12 are cut to 8 to 10 and give 3. The test
    // below comes before the subtraction because the unsigned difference would wrap for an empty
    // range.
    last = std::min(last, set.get_Count());
    if (first == 0 || last < first)
        return 0;
    return last - first + 1;
}

smart_ptr<BitSet> RecordsInRange(I_TableEx& table, uint32_t first, uint32_t last)
{
    const smart_ptr<I_TableStorage> storage = table.get_Storage();
    smart_ptr<BitSet> records = storage ? storage->SelectAllRecords() : smart_ptr<BitSet>();
    // 0 to 0 asks for all records, whereas 1 to 0 clears every bit below and gives an empty set.
    if (!records || (first == 0 && last == 0))
        return records;
    if (first > 1)
        records->ClearBits(1, first - 1);
    // For 3 to 5 this clears from 6 upward, after 1 and 2 went above. At the highest last, last +
    // 1 would wrap to 0, and there is nothing beyond it to clear.
    if (last < 0xFFFFFFFFu)
        records->ClearBits(last + 1, 0xFFFFFFFFu);
    return records;
}

smart_ptr<I_TableEx> TableOfSingleField(I_ENode& expression)
{
    I_Field* field = expression.GetSingleField();
    if (!field)
        return nullptr;
    const smart_ptr<I_FieldEx> fieldEx(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
    return fieldEx ? fieldEx->get_TableEx() : smart_ptr<I_TableEx>();
}

AgrArgument::AgrArgument(const smart_ptr<I_FieldEx>& field, const smart_ptr<I_ENode>& expression)
    : mField(field), mExpression(expression)
{
    if (mField)
        mWorking = mField->get_Value()->Clone(false);
    else
        mWorking = _GetValue(mExpression);
}

const I_Value* AgrArgument::Read(uint32_t recId)
{
    if (!mWorking)
        return nullptr;
    // Record id 0 marks a joined table without a partner in that row, so it must not reach the
    // field's ReadValue.
    if (recId == 0)
        return ReadMissingRecord();
    if (mField)
        mField->ReadValue(recId, mWorking);
    else
        AssignToValue(mWorking, mExpression, recId);
    return mWorking->get_IsNull() ? nullptr : mWorking.get();
}

const I_Value* AgrArgument::ReadMissingRecord()
{
    // A field of the missing record is NULL; an expression over it may still have a
    // value (COALESCE), read with the record of its join column missing.
    const uint32_t column = mField || !mExpression ? 0 : mExpression->get_JoinColumnIndex();
    if (column == 0)
        return nullptr;
    // One zero for each join column up to the expression's own: index 3 gives a row of three
    // missing records.
    const std::vector<uint32_t> missingRow(column, 0);
    mExpression->Set_JoinMixedFields_Values(missingRow.data());
    AssignToValue(mWorking, mExpression, 0);
    return mWorking->get_IsNull() ? nullptr : mWorking.get();
}

smart_ptr<I_Value> AgrArgument::NullValue() const
{
    // The value class of a field that is not nullable holds no NULL.
    smart_ptr<I_Value> null =
        mWorking && mWorking->get_IsNullable() ? mWorking->Clone(false) : smart_ptr<I_Value>(new Value_double_null());
    null->put_IsNull(true);
    return null;
}

void DistinctValues::Add(const I_Value& value)
{
    if (!mValues.empty())
    {
        // Only the last value kept is compared, which is enough for ordered input: 3, 3, 5 keeps
        // 3, 5. With 5, 3, 5 all three stay and mSorted turns false, leaving the rest to
        // get_Values.
        const int32_t order = mValues.back()->Compare(value, kCompareCollate);
        if (order == 0)
            return;
        if (order > 0)
            mSorted = false;
    }
    mValues.push_back(value.Clone(true));
}

const std::vector<smart_ptr<I_Value>>& DistinctValues::get_Values()
{
    if (mSorted)
        return mValues;
    const auto less = [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b)
    { return a->Compare(*b, kCompareCollate) < 0; };
    const auto equal = [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b)
    { return a->Compare(*b, kCompareCollate) == 0; };
    // Sorting brings equal values together, as unique drops only neighbours: 5, 3, 5 becomes 3, 5,
    // 5 and then 3, 5. The stable sort lets the first one added stand for values that the
    // collation treats as equal.
    std::stable_sort(mValues.begin(), mValues.end(), less);
    mValues.erase(std::unique(mValues.begin(), mValues.end(), equal), mValues.end());
    mSorted = true;
    return mValues;
}

} // namespace zsql
} // namespace qmx
