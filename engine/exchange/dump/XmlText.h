// The text rules of the XML dump writer: escaping of what element writers take
// from the database, the refusal of text that a loader could not read back, and
// the test of names that become attribute names.
//
// Escapes (qmx::String::addXmlEncoding): "&" "&amp;", "<" "&lt;", ">" "&gt;", each
// unit U+0000-U+001F and U+007F-U+009F "&#xHH;"; in attribute values also the
// quotation mark "&quot;". The parser gives the text back as it was, except for
// references to characters that XML 1.0 does not carry (U+0000-U+0008, U+000B,
// U+000C, U+000E-U+001F), which it refuses: such text, U+FFFE, U+FFFF and unpaired
// surrogates are refused while writing wherever they would stand outside a CDATA
// section, and the last three inside one too, so that no dump is written that
// cannot be loaded.
#pragma once

#include "base/text/String.h"

namespace qmx
{

// Whether every unit of the text survives a dump written outside a CDATA section.
bool IsXmlLoadable(const String& text);

// The escaped element text. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
// (0x99513), naming `owner` (the object the text belongs to), for a text that is
// not IsXmlLoadable.
String XmlElementText(const String& text, const String& owner);

// The escaped text of a CDATA section, in which references are the loader's own
// text: controls are written as references; U+FFFE, U+FFFF and unpaired
// surrogates, which no XML file carries, are refused as XmlElementText refuses.
String XmlCDataText(const String& text, const String& owner);

// The escaped attribute value, with quotation marks as "&quot;"; the same refusal.
String XmlAttributeValue(const String& text, const String& owner);

// Whether the text is an XML 1.0 name (a name start character, then name
// characters), so that it can stand as an attribute's name.
bool IsXmlName(const String& name);

} // namespace qmx
