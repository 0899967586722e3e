// The predicates of equality: a value equal (or not equal) to one value, or equal
// to one of an array of values. Equality is the collating comparison of the values
// (Compare with kCompareCollate giving 0).
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/index/predicates/Predicate_Field.h"

namespace qmx
{

using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

// Whether some of the first `count` values (at most the array's count; none without
// an array), tried from the first, has e.Compare(value) = 0; null elements are
// passed over.
bool IsAmongValues(const ValueArray* values, uint32_t count, const I_Value& value);

// v.Compare(x) = 0. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
// without a value.
class Predicate_Field_Equal_Value : public Predicate_Field
{
public:
    explicit Predicate_Field_Equal_Value(const smart_ptr<const I_Value>& value);
    bool operator()(const I_Value& value) const override;

private:
    smart_ptr<const I_Value> mValue;
};

// v.Compare(x) != 0. Throws as Equal_Value without a value.
class Predicate_Field_Not_Equal_Value : public Predicate_Field
{
public:
    explicit Predicate_Field_Not_Equal_Value(const smart_ptr<const I_Value>& value);
    bool operator()(const I_Value& value) const override;

private:
    smart_ptr<const I_Value> mValue;
};

// Some element e, tried from the first, has e.Compare(v) = 0. The count is taken
// when the predicate is built; no array is an empty one, which rejects every value.
class Predicate_Field_Equal_Values : public Predicate_Field
{
public:
    explicit Predicate_Field_Equal_Values(const smart_ptr<ValueArray>& values);
    bool operator()(const I_Value& value) const override;

private:
    smart_ptr<ValueArray> mValues;
    uint32_t mCount;
};

} // namespace qmx
