/*
 * Owns one compiled ICU expression, which put_Pattern replaces and Is_Match runs. The expression
 * also holds ICU's text and match state, so Is_Match changes it although it is const, and one
 * object must not be used by two threads at once.
 */
#include "engine/schema/fields/RegEx.h"

#include <unicode/uregex.h>

#include "engine/expr/xInterruptError.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInterruptOperation = 0x57000; // ERR_INTERRUPT_OPERATION

// Only the pointer's type changes, so both types must be the same 16-bit unit.
const ::UChar* IcuUnits(const UChar* units)
{
    return reinterpret_cast<const ::UChar*>(units);
}

} // namespace

RegEx::~RegEx()
{
    if (mRegex)
        uregex_close(mRegex);
}

bool RegEx::put_Pattern(const String& pattern, ERegexFlags flags)
{
    if (mRegex)
    {
        uregex_close(mRegex);
        mRegex = nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex =
        uregex_open(IcuUnits(pattern.c_str()), pattern.length(), static_cast<uint32_t>(flags), nullptr, &status);
    if (U_FAILURE(status))
    {
        if (regex)
            uregex_close(regex);
        return false;
    }
    // An expression without its limit would match unbounded: held as none.
    uregex_setTimeLimit(regex, kDefaultTimeLimit, &status);
    if (U_FAILURE(status))
    {
        uregex_close(regex);
        return false;
    }
    // Set only once both ICU calls have succeeded. After a failure mPattern keeps the former text,
    // but Is_Match reads it only when there is an expression.
    mRegex = regex;
    mPattern = pattern;
    return true;
}

bool RegEx::put_TimeLimit(int32_t steps)
{
    if (!mRegex)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setTimeLimit(mRegex, steps, &status);
    return U_SUCCESS(status);
}

bool RegEx::Is_Match(const String& text) const
{
    if (!mRegex)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps the pointer and makes no copy, so the text must last through uregex_find.
    uregex_setText(mRegex, IcuUnits(text.c_str()), text.length(), &status);
    const bool found = U_SUCCESS(status) && uregex_find(mRegex, 0, &status);
    if (U_FAILURE(status))
        throw xInterruptError(kErrInterruptOperation, mPattern.c_str());
    return found;
}

} // namespace qmx
