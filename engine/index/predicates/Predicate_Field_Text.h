// The text predicates of the string searches: whether a value starts with, ends
// with or contains a given text, under the collator of the pattern value (a text
// value's own collator; for any other pattern value the system localizable's). The
// pattern's text, units and length are taken once, when the predicate is built; a
// text value is tested on its own units, any other value on its text. An empty
// pattern is a prefix, a suffix and a part of every value (NULL reads as empty).
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/index/text/ValueUnits.h"

namespace qmx
{

class I_Collator;

class Predicate_Field_Text : public Predicate_Field
{
protected:
    // The collator is not counted: it is the collator of the pattern's localizable,
    // which outlives the search.
    explicit Predicate_Field_Text(const I_Value& pattern);

    // Calls `test` with the value's units: in place for a text value, else from its
    // text made for the call.
    template <class Test> bool WithUnitsOf(const I_Value& value, Test test) const
    {
        const UnitView units = UnitsOf(value);
        if (units.chars)
            return test(units.chars, units.length);
        const String text = value.get_String(-1);
        return test(text.c_str(), text.length());
    }

    String mPattern;
    const I_Collator* mCollator;
    const UChar* mPatternChars;
    int32_t mPatternLength;
};

class Predicate_Field_StartsWith_Value : public Predicate_Field_Text
{
public:
    explicit Predicate_Field_StartsWith_Value(const I_Value& pattern) : Predicate_Field_Text(pattern) {}
    bool operator()(const I_Value& value) const override;
};

class Predicate_Field_EndsWith_Value : public Predicate_Field_Text
{
public:
    explicit Predicate_Field_EndsWith_Value(const I_Value& pattern) : Predicate_Field_Text(pattern) {}
    bool operator()(const I_Value& value) const override;
};

// Found by the collator's string search (units exactly without a collator).
class Predicate_Field_Contains_Value : public Predicate_Field_Text
{
public:
    explicit Predicate_Field_Contains_Value(const I_Value& pattern) : Predicate_Field_Text(pattern) {}
    bool operator()(const I_Value& value) const override;
};

} // namespace qmx
