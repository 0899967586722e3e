/*
 * Reads optional exchange settings over defaults the caller has already put in its variables: a
 * null container or a missing property leaves the variable untouched.
 */
#include "engine/exchange/ExchangeSettings.h"

#include "base/io/I_Property.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

smart_ptr<I_Property> Find(const I_PropertyContainer* properties, const char* key)
{
    return properties ? properties->get_Property(String(key)) : smart_ptr<I_Property>();
}

} // namespace

void ReadStringSetting(const I_PropertyContainer* properties, const char* key, String& value)
{
    if (const smart_ptr<I_Property> property = Find(properties, key))
        value = property->get_String();
}

void ReadBoolSetting(const I_PropertyContainer* properties, const char* key, bool& value)
{
    if (const smart_ptr<I_Property> property = Find(properties, key))
        value = property->get_Boolean();
}

std::string EncodingNameA(const String& name)
{
    std::string text;
    for (int32_t i = 0; i < name.length(); ++i)
    {
        // Each unit gives exactly one character, so the length is kept: "UTF-8" passes unchanged,
        // while 0xE9 or a zero unit becomes '?'.
        const UChar unit = name.charAt(i);
        text += unit > 0 && unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

} // namespace qmx
