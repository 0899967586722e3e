// The two text accessors shared by the number and string constants, over a text
// the constant holds. A negative limit means no limit.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class String;

// The buffer form: n := definedLength, or limit - 1 when the limit is below it (so
// a limit of 0 copies nothing); never more units than the text has. Copies n units,
// writes a zero after them and gives the zero's position: the buffer holds n + 1
// units, at most limit + 1. A null buffer writes nothing and gives null.
UChar* CopyTextForm(const String& text, int32_t definedLength, UChar* buffer, int32_t limit);

// The new-string form: a new string of the text's first n units, n := its length,
// or the limit when that is below it. The caller deletes it.
String* NewTextForm(const String& text, int32_t limit);

} // namespace qmx
