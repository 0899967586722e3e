/*
 * Tests a value's text against a pattern fixed at construction. The constructor settles the
 * pattern's text and collator, and each operator() sends the value's units through WithUnitsOf to
 * a comparison under that collator. The collator comes from the pattern, so the one of the tested
 * value plays no part.
 */
#include "engine/index/predicates/Predicate_Field_Text.h"

#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "base/values/Value_string.h"
#include "engine/index/text/IcuStringRoutines.h"

namespace qmx
{

namespace
{

// A text value without a collator gives null here; the system localizable is asked only for values
// of other types.
I_Collator* CollatorOf(const I_Value& value)
{
    if (const Value_string* text = dynamic_cast<const Value_string*>(&value))
        return text->get_Collator();
    const smart_ptr<I_Localizable> system = GetLocalizableSys();
    return system ? system->get_Collator() : nullptr;
}

} // namespace

// mPattern must stay declared before mPatternChars and mPatternLength, which are read from it. A
// NULL pattern becomes the empty text.
Predicate_Field_Text::Predicate_Field_Text(const I_Value& pattern)
    : mPattern(pattern.get_IsNull() ? String() : pattern.get_String(-1)),
      mCollator(CollatorOf(pattern)),
      mPatternChars(mPattern.c_str()),
      mPatternLength(mPattern.length())
{
}

bool Predicate_Field_StartsWith_Value::operator()(const I_Value& value) const
{
    return WithUnitsOf(value, [this](const UChar* chars, int32_t length) {
        return zu_strStartsWith(chars, length, mPatternChars, mPatternLength, mCollator);
    });
}

bool Predicate_Field_EndsWith_Value::operator()(const I_Value& value) const
{
    return WithUnitsOf(value, [this](const UChar* chars, int32_t length) {
        return zu_strEndsWith(chars, length, mPatternChars, mPatternLength, mCollator);
    });
}

bool Predicate_Field_Contains_Value::operator()(const I_Value& value) const
{
    // The collator's search finds no empty pattern, which is a part of every text.
    if (mPatternLength == 0)
        return true;
    return WithUnitsOf(value, [this](const UChar* chars, int32_t length) {
        if (!mCollator)
            return zu_strContains(chars, length, mPatternChars, mPatternLength, nullptr) != nullptr;
        int32_t status = 0;
        return mCollator->strstr(chars, length, mPatternChars, mPatternLength, status) != nullptr;
    });
}

} // namespace qmx
