/*
 * Tests a value against a LIKE pattern by passing its units to DoLike. The base predicate makes a
 * String of each value; the string variant uses the units UnitsOf finds in the value and falls
 * back to the base when there are none.
 */
#include "engine/schema/fields/Predicate_Field_Like.h"

#include "base/values/I_Value.h"
#include "engine/index/text/Like.h"
#include "engine/index/text/ValueUnits.h"

namespace qmx
{

namespace
{

String PatternText(const smart_ptr<const I_Value>& pattern)
{
    return pattern && !pattern->get_IsNull() ? pattern->get_String(-1) : String();
}

} // namespace

// mPatternLength and mPatternChars are taken from mPattern, so mPattern must stay declared before
// them: members are initialised in the order of declaration, whatever the order here.
Predicate_Field_Like_Value::Predicate_Field_Like_Value(const smart_ptr<const I_Value>& pattern, UChar escape,
                                                       const I_Collator* collator)
    : mPattern(PatternText(pattern)),
      mEscape(escape),
      mCollator(collator),
      mPatternLength(static_cast<uint32_t>(mPattern.length())),
      mPatternChars(mPattern.c_str())
{
}

bool Predicate_Field_Like_Value::operator()(const I_Value& value) const
{
    const String text = value.get_String(-1);
    return Matches(text.c_str(), text.length());
}

bool Predicate_Field_Like_Value::Matches(const UChar* text, int32_t length) const
{
    return DoLike(text, length, mPatternChars, static_cast<int32_t>(mPatternLength), mEscape, mCollator) == 1;
}

bool Predicate_Field_Like_Value_String::operator()(const I_Value& value) const
{
    const UnitView units = UnitsOf(value);
    if (!units.chars)
        return Predicate_Field_Like_Value::operator()(value);
    return Matches(units.chars, units.length);
}

} // namespace qmx
