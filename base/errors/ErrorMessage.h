// Message formatting shared by the main error table and the SQL error table.
//
// A template holds up to three placeholders, each a per-cent sign followed by a
// capital S; they take the parameters in turn. A per-cent sign followed by
// anything else is ordinary text. Placeholders after the third have no parameter
// and stay as they are.
//
// Not re-entrant: the results live in process-wide buffers that the next call
// overwrites.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

struct ErrorEntry;
class String;

// The next placeholder in the zero-terminated `text`, or null.
const UChar* FormatErrorMessage_LocateS(const UChar* text);

// Writes `templ` into `buffer` with each placeholder replaced by the next of p1,
// p2, p3; a null parameter leaves its placeholder as it stands. The output is cut
// to capacity - 1 units and always terminated (nothing is written when capacity
// is 0). A null template gives the empty text.
void FormatErrorMessage_printf(UChar* buffer, uint32_t capacity, const UChar* templ, const UChar* p1, const UChar* p2,
                               const UChar* p3);

// `params` points to three texts, each possibly null (a null `params` counts as
// three nulls). Null when the entry or its message is null; the message itself
// when all three are null; otherwise a static buffer of 1024 units holding at
// most 1023 units of formatted text.
const UChar* FormatErrorMessage(ErrorEntry* entry, const UChar* const* params);

// The 8-bit form: each parameter is converted with the default converter and cut
// to 255 units (a null one is the empty text, so every placeholder among the
// first three is replaced), the UTF-16 form formats them, and the result is
// converted back with the default converter into a static buffer. Null when the
// entry or its message is null.
const char* FormatErrorMessage(ErrorEntry* entry, const char* const* params);

// The one string through which every xException::get_ErrorString answers, and the
// separate one of zsql::xZSQLException, each made on first use.
// ReleaseSharedErrorStrings deletes both; the shut-downs of the engine and of the
// client call it while the string factory still stands, since a String outliving
// the factory keeps its text for good.
String& SharedErrorString();
String& SharedSqlErrorString();
void ReleaseSharedErrorStrings();

} // namespace qmx
