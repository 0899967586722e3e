/*
 * Checks and escapes text for the XML dump writer and tests names. The checks walk the text by
 * code point, joining surrogate pairs, and stop at the first one refused. The escaping functions
 * check the raw text first and throw with the owner's name, so a refused text yields no partial
 * result.
 */
#include "engine/exchange/dump/XmlText.h"

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Tab, line feed and carriage return are the three controls below U+0020 that pass.
bool IsRefusedControl(UChar unit)
{
    return unit < 0x20 && unit != 0x09 && unit != 0x0A && unit != 0x0D;
}

bool IsLead(UChar unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsTrail(UChar unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code points of the text; an unpaired surrogate comes as itself.
template <class Visit> bool EveryCodePoint(const String& text, Visit visit)
{
    const UChar* units = text.c_str();
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t c = units[i];
        if (IsLead(units[i]) && i + 1 < length && IsTrail(units[i + 1]))
        {
            // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        if (!visit(c, i == 0))
            return false;
    }
    // Reached for an empty text as well, so a caller that must refuse one has to test for it, as
    // IsXmlName does.
    return true;
}

[[noreturn]] void Refuse(const String& owner)
{
    String text(owner);
    text += ": a character that XML cannot carry";
    throw xInternalError(kErrInvalidParameter, text.c_str());
}

// No range covers U+D800 to U+DFFF, so an unpaired surrogate fails as part of a name.
bool IsNameStart(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c)
{
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether every code point of the text is one that XML carries, controls aside.
bool HasOnlyXmlCharacters(const String& text, bool controlsToo)
{
    return EveryCodePoint(text,
                          [controlsToo](uint32_t c, bool)
                          {
                              // The test against 0x10000 must come first, because the casts keep
                              // only 16 bits: U+1D800 would turn into D800 and be refused as a
                              // lone surrogate.
                              return !(c < 0x10000 && ((controlsToo && IsRefusedControl(static_cast<UChar>(c))) ||
                                                       c == 0xFFFE || c == 0xFFFF || IsLead(static_cast<UChar>(c)) ||
                                                       IsTrail(static_cast<UChar>(c))));
                          });
}

} // namespace

bool IsXmlLoadable(const String& text)
{
    return HasOnlyXmlCharacters(text, true);
}

String XmlElementText(const String& text, const String& owner)
{
    // The check has to see the raw text, since escaping turns the refused controls into references
    // that it would no longer recognise.
    if (!IsXmlLoadable(text))
        Refuse(owner);
    String escaped(text);
    escaped.addXmlEncoding();
    return escaped;
}

String XmlCDataText(const String& text, const String& owner)
{
    // Passing false lets controls through, and the escaping below then writes them as references.
    if (!HasOnlyXmlCharacters(text, false))
        Refuse(owner);
    String escaped(text);
    escaped.addXmlEncoding();
    return escaped;
}

String XmlAttributeValue(const String& text, const String& owner)
{
    const String escaped = XmlElementText(text, owner);
    if (escaped.find(u'"') < 0)
        return escaped;
    String quoted;
    for (int32_t i = 0; i < escaped.length(); ++i)
    {
        // Quotation marks are replaced after the other escapes. Done earlier, the ampersand of the
        // new reference would itself be escaped.
        if (escaped.charAt(i) == u'"')
            quoted += "&quot;";
        else
            quoted += escaped.charAt(i);
    }
    return quoted;
}

bool IsXmlName(const String& name)
{
    return !name.isEmpty() &&
           EveryCodePoint(name, [](uint32_t c, bool first) { return first ? IsNameStart(c) : IsNameChar(c); });
}

} // namespace qmx
