/*
 * Decides whether a value's text starts with, ends with or contains a fixed pattern. Each test
 * gets the text through TextOf, where a NULL value ends it with false, lets an empty pattern
 * match, and then looks for the pattern under mCollator. Pattern and collator are taken once, in
 * the constructor, so the collator of the tested value plays no part.
 */
#include "engine/schema/Predicate_Field_Text.h"

#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "base/values/Value_string.h"

namespace qmx
{

namespace
{

I_Collator* CollatorOf(const I_Value& value)
{
    if (const Value_string* text = dynamic_cast<const Value_string*>(&value))
        return text->get_Collator();
    const smart_ptr<I_Localizable> system = GetLocalizableSys();
    return system ? system->get_Collator() : nullptr;
}

uint32_t LengthOf(const String& text)
{
    return static_cast<uint32_t>(text.length());
}

} // namespace

// A NULL pattern is kept as an empty text, so it matches every value that is not NULL.
Predicate_Field_Text::Predicate_Field_Text(const I_Value& pattern)
    : mPattern(pattern.get_IsNull() ? String() : pattern.get_String(-1)), mCollator(CollatorOf(pattern))
{
}

bool Predicate_Field_Text::TextOf(const I_Value& value, String& text) const
{
    if (value.get_IsNull())
        return false;
    text = value.get_String(-1);
    return true;
}

bool Predicate_Field_Text::MatchesAt(const String& text, uint32_t first, uint32_t length) const
{
    return pzu_strcoll_uu(text.begin() + first, static_cast<int32_t>(length), mPattern.begin(), mPattern.length(),
                          mCollator) == 0;
}

bool Predicate_Field_StartsWith_Value::operator()(const I_Value& value) const
{
    String text;
    if (!TextOf(value, text))
        return false;
    const uint32_t n = LengthOf(mPattern);
    return n == 0 || (LengthOf(text) >= n && MatchesAt(text, 0, n));
}

bool Predicate_Field_EndsWith_Value::operator()(const I_Value& value) const
{
    String text;
    if (!TextOf(value, text))
        return false;
    const uint32_t n = LengthOf(mPattern);
    // The length test must come first: the lengths are unsigned, so a text of 2 against a pattern
    // of 3 would give the start 4294967295.
    return n == 0 || (LengthOf(text) >= n && MatchesAt(text, LengthOf(text) - n, n));
}

bool Predicate_Field_Contains_Value::operator()(const I_Value& value) const
{
    String text;
    if (!TextOf(value, text))
        return false;
    const uint32_t n = LengthOf(mPattern);
    if (n == 0)
        return true;
    if (mCollator)
    {
        int32_t status = 0;
        return mCollator->strstr(text.begin(), text.length(), mPattern.begin(), static_cast<int32_t>(n), status) !=
               nullptr;
    }
    // Adding n to `at`, rather than subtracting it from the length, keeps a short text from
    // wrapping: length 5 and n 2 try 0 to 3, length 1 tries nothing.
    for (uint32_t at = 0; at + n <= LengthOf(text); ++at)
    {
        if (MatchesAt(text, at, n))
            return true;
    }
    return false;
}

} // namespace qmx
