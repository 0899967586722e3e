/*
 * Assigns the one value given at construction to whatever record it is called for, without looking
 * at the record's id or former value, and always answers true.
 */
#include "engine/schema/fields/ReplaceFormula.h"

#include "base/errors/xException.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

ReplaceFormula::ReplaceFormula(const smart_ptr<const I_Value>& value) : mValue(value)
{
    if (!mValue)
        throw xInternalError(kErrInvalidParameter, "ReplaceFormula: no value");
}

bool ReplaceFormula::DoFormula(uint32_t, I_Value& value)
{
    value.Assign(*mValue);
    return true;
}

} // namespace qmx
