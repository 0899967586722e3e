// The predicates of ranges: one range with a policy for each side (the four
// Predicate_Field_Range classes), any of an array of ranges, or any of an array of
// ranges or values. A side whose bound is null is open: it passes every value,
// whatever its policy. The left side is tested first.
//
//   policy               side passes when
//   PolicyLeftInclude    left.Compare(v) <= 0
//   PolicyLeftExclude    left.Compare(v) <  0
//   PolicyRightInclude   right.Compare(v) >= 0
//   PolicyRightExclude   right.Compare(v) >  0
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/schema/fields/Predicate_Field_Values.h"

namespace qmx
{

class Range;

using RangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;

// Each policy answers, from the bound's comparison with the value, whether the
// value is on the inner side of the bound.
struct PolicyLeftInclude
{
    static bool Passes(int32_t boundVsValue) { return boundVsValue <= 0; }
};

struct PolicyLeftExclude
{
    static bool Passes(int32_t boundVsValue) { return boundVsValue < 0; }
};

struct PolicyRightInclude
{
    static bool Passes(int32_t boundVsValue) { return boundVsValue >= 0; }
};

struct PolicyRightExclude
{
    static bool Passes(int32_t boundVsValue) { return boundVsValue > 0; }
};

template <class LeftPolicy, class RightPolicy> class Predicate_Field_Range : public Predicate_Field
{
public:
    // Either bound may be null (an open side).
    Predicate_Field_Range(const smart_ptr<const I_Value>& left, const smart_ptr<const I_Value>& right)
        : mLeft(left), mRight(right)
    {
    }

    bool operator()(const I_Value& value) const override
    {
        return (!mLeft || LeftPolicy::Passes(mLeft->Compare(value, kCompareCollate))) &&
               (!mRight || RightPolicy::Passes(mRight->Compare(value, kCompareCollate)));
    }

private:
    smart_ptr<const I_Value> mLeft;
    smart_ptr<const I_Value> mRight;
};

// A new range predicate over the range's bounds, of the class its two include
// flags choose. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
// without a range.
smart_ptr<Predicate_Field> MakeRangePredicate(const smart_ptr<const Range>& range);

// Some range, tried in the array's order, holds the value. The predicates are made
// when this one is built, one per range of the array then; no array is an empty
// one, which rejects every value.
class Predicate_Field_Ranges : public Predicate_Field
{
public:
    explicit Predicate_Field_Ranges(const smart_ptr<RangeArray>& ranges);
    bool operator()(const I_Value& value) const override;

private:
    uint32_t mCount;
    std::vector<smart_ptr<Predicate_Field>> mRanges;
};

// Some range holds the value, or else some value (tried from the first) equals it.
class Predicate_Field_ValuesAndRanges : public Predicate_Field_Ranges
{
public:
    Predicate_Field_ValuesAndRanges(const smart_ptr<ValueArray>& values, const smart_ptr<RangeArray>& ranges);
    bool operator()(const I_Value& value) const override;

private:
    uint32_t mValueCount;
    smart_ptr<ValueArray> mValues;
};

} // namespace qmx
