// Escaping of quotes for SQL text: a backslash goes before every apostrophe and
// every backslash.
#pragma once

#include "base/text/UChar.h"

namespace qmx
{

// A new terminated array holding the text with a backslash before every U+0027 and
// U+005C; room for twice the text's length plus one unit is allocated. A null text
// gives null. The bool has no effect. Free the result with FreeStringU.
UChar* EscapeStringU(const UChar* text, bool unused);
// The same for 8-bit text (bytes 0x27 and 0x5C); free the result with FreeStringA.
char* EscapeStringA(const char* text, bool unused);

// Free an array returned by the escaping functions; null is ignored.
void FreeStringU(UChar* text);
void FreeStringA(char* text);

} // namespace qmx
