/*
 * Tests a value for equality with one constant or with the constants of an array. The single-value
 * predicates insist on their constant when they are built, so their tests dereference it without a
 * check. The array predicate notes the count when it is built and leaves each test to
 * IsAmongValues.
 */
#include "engine/schema/fields/Predicate_Field_Values.h"

#include <algorithm>

#include "base/errors/xException.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Hands the same reference back, so it can stand in a member initialiser and throw before the
// predicate exists.
const smart_ptr<const I_Value>& Required(const smart_ptr<const I_Value>& value)
{
    if (!value)
        throw xInternalError(kErrInvalidParameter, "Predicate_Field: no value to compare with");
    return value;
}

} // namespace

Predicate_Field_Equal_Value::Predicate_Field_Equal_Value(const smart_ptr<const I_Value>& value)
    : mValue(Required(value))
{
}

bool Predicate_Field_Equal_Value::operator()(const I_Value& value) const
{
    return value.Compare(*mValue, kCompareCollate) == 0;
}

Predicate_Field_Not_Equal_Value::Predicate_Field_Not_Equal_Value(const smart_ptr<const I_Value>& value)
    : mValue(Required(value))
{
}

bool Predicate_Field_Not_Equal_Value::operator()(const I_Value& value) const
{
    return value.Compare(*mValue, kCompareCollate) != 0;
}

Predicate_Field_Equal_Values::Predicate_Field_Equal_Values(const smart_ptr<ValueArray>& values)
    : mValues(values), mCount(values ? values->get_Count() : 0)
{
}

bool Predicate_Field_Equal_Values::operator()(const I_Value& value) const
{
    return IsAmongValues(mValues.get(), mCount, value);
}

bool IsAmongValues(const ValueArray* values, uint32_t count, const I_Value& value)
{
    if (!values)
        return false;
    // The caller's array may have shrunk since the count was taken.
    const uint32_t present = std::min(count, values->get_Count());
    // With a count of 5 taken and 3 values left, items 1 to 3 are tried; with 8 values there now,
    // still only the first 5.
    for (uint32_t i = 1; i <= present; ++i)
    {
        const I_Value* element = values->get_ItemAt(i).get();
        if (element && element->Compare(value, kCompareCollate) == 0)
            return true;
    }
    return false;
}

} // namespace qmx
