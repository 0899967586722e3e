// The LIKE predicates: the value's text matches a LIKE pattern ("%" any run of
// characters, "_" one character, the escape character quoting the next pattern
// character), compared by the collator when there is one (so case and accents
// follow its strength; an escaped character is compared after lower-casing), else
// unit by unit. The pattern's text is taken once, when the predicate is built.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/index/predicates/Predicate_Field.h"

namespace qmx
{

class I_Collator;

// On the value's text (get_String(-1)), made for every value: for values of any type.
class Predicate_Field_Like_Value : public Predicate_Field
{
public:
    // The collator is not counted and must outlive the predicate (it belongs to the
    // localizable of the field searched); null compares units exactly. A pattern
    // that is missing or NULL is the empty pattern.
    Predicate_Field_Like_Value(const smart_ptr<const I_Value>& pattern, UChar escape, const I_Collator* collator);
    bool operator()(const I_Value& value) const override;

protected:
    // Whether the units match the pattern.
    bool Matches(const UChar* text, int32_t length) const;

private:
    String mPattern;
    UChar mEscape;
    const I_Collator* mCollator;
    uint32_t mPatternLength;
    const UChar* mPatternChars;
};

// On a string value's own UTF-16 units, without making its text; a value that holds
// anything else (another type, 8-bit text) is matched as by Like_Value.
class Predicate_Field_Like_Value_String : public Predicate_Field_Like_Value
{
public:
    using Predicate_Field_Like_Value::Predicate_Field_Like_Value;
    bool operator()(const I_Value& value) const override;
};

} // namespace qmx
