/*
 * Builds the predicates of ranges and combines them. MakeRangePredicate turns the two include
 * flags into one of four classes, so the flags are not looked at again for each value.
 * Predicate_Field_Ranges asks one such predicate per range until one holds the value, and
 * Predicate_Field_ValuesAndRanges turns to its single values only when none does.
 */
#include "engine/schema/fields/Predicate_Field_Range.h"

#include "base/errors/xException.h"
#include "base/sets/Range.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

smart_ptr<Predicate_Field> MakeRangePredicate(const smart_ptr<const Range>& range)
{
    if (!range)
        throw xInternalError(kErrInvalidParameter, "MakeRangePredicate: no range");
    const smart_ptr<const I_Value>& left = range->LeftValue;
    const smart_ptr<const I_Value>& right = range->RightValue;
    if (range->LeftIncluded)
    {
        if (range->RightIncluded)
            return new Predicate_Field_Range<PolicyLeftInclude, PolicyRightInclude>(left, right);
        return new Predicate_Field_Range<PolicyLeftInclude, PolicyRightExclude>(left, right);
    }
    if (range->RightIncluded)
        return new Predicate_Field_Range<PolicyLeftExclude, PolicyRightInclude>(left, right);
    return new Predicate_Field_Range<PolicyLeftExclude, PolicyRightExclude>(left, right);
}

Predicate_Field_Ranges::Predicate_Field_Ranges(const smart_ptr<RangeArray>& ranges)
    : mCount(ranges ? ranges->get_Count() : 0)
{
    mRanges.reserve(mCount);
    // Items count from 1. A null range in the array makes MakeRangePredicate throw, and with it
    // this constructor.
    for (uint32_t i = 1; i <= mCount; ++i)
        mRanges.push_back(MakeRangePredicate(ranges->get_ItemAt(i)));
}

bool Predicate_Field_Ranges::operator()(const I_Value& value) const
{
    for (const smart_ptr<Predicate_Field>& range : mRanges)
    {
        if ((*range)(value))
            return true;
    }
    return false;
}

// The ranges become predicates here, while the value array is shared and read again at each test.
// Its count is fixed now, so values appended later are not tried.
Predicate_Field_ValuesAndRanges::Predicate_Field_ValuesAndRanges(const smart_ptr<ValueArray>& values,
                                                                 const smart_ptr<RangeArray>& ranges)
    : Predicate_Field_Ranges(ranges), mValueCount(values ? values->get_Count() : 0), mValues(values)
{
}

bool Predicate_Field_ValuesAndRanges::operator()(const I_Value& value) const
{
    return Predicate_Field_Ranges::operator()(value) || IsAmongValues(mValues.get(), mValueCount, value);
}

} // namespace qmx
