// The text predicates of the string searches: whether a value starts with, ends
// with or contains a given text, under the collator of the value the predicate was
// built from (a text value; any other value gives its text form and the system
// collator). A NULL value satisfies none of them; an empty text is a prefix, a
// suffix and a part of every other value.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/schema/Predicate_Field.h"

namespace qmx
{

class I_Collator;

class Predicate_Field_Text : public Predicate_Field
{
protected:
    // Keeps a copy of the text and the value's collator (not owned: it is the
    // collator of the value's localizable, which outlives the search).
    explicit Predicate_Field_Text(const I_Value& pattern);

    // The tested value's text, or false for a NULL value.
    bool TextOf(const I_Value& value, String& text) const;
    // `length` characters of `text` from `first` against the whole pattern.
    bool MatchesAt(const String& text, uint32_t first, uint32_t length) const;

    String mPattern;
    I_Collator* mCollator;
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

class Predicate_Field_Contains_Value : public Predicate_Field_Text
{
public:
    explicit Predicate_Field_Contains_Value(const I_Value& pattern) : Predicate_Field_Text(pattern) {}
    bool operator()(const I_Value& value) const override;
};

} // namespace qmx
