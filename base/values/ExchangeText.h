// The text forms that dumps and text exports write and their loaders read: a value
// written in its exchange text reads back to the same value, whatever the date
// format of the database that reads it and whatever the process locale. The display
// text of a value (get_String) is not this text: it follows the value's format and
// shows a Float or Double with six significant digits.
//
// Exchange text of a value, by its type:
// - Float, Double: the shortest decimal text that reads back to the same bits
//   (std::to_chars): 144241.87, 0.30000000000000004, 5e-324, -0, 1e+300; a value
//   that has no decimal form is written inf, -inf or nan (a NaN reads back as a
//   NaN; its sign and payload bits are not kept).
// - Date: YYYY-MM-DD; Time: HH:MM:SS:mmm; DateTime: the two joined by one blank.
//   That is the display text in the date order kYMD with the separators "-" and
//   ":" (the year is four digits, a minus before a negative one), so a database in
//   that format shows the same text; a year beyond 9999 or -9999, which the display
//   text cuts to its last four digits, is written whole (12345-06-15, up to the
//   seven digits of the years a date holds, -4194304 to 4194303).
// - every other value: its display text.
//
// A date, time or date-time text is read in the exchange form only when it has that
// form character for character; any other text is read in the value's own format,
// so the texts of older dumps and of other programs load as before. The one format
// whose own text can look like the exchange form is kYDM with "-": there such a
// text is read as year, month, day.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/values/DTFormat.h"

namespace qmx
{

class I_Value;

// kYMD, "-" and ":", the default century rule (never used: years have four digits).
const DTFormat& ExchangeDTFormat();

// The shortest decimal text that reads back to the same number (strtod, strtof or
// from_chars of the "C" locale); inf, -inf, nan for the values that have none.
String ExactNumberText(double value);
String ExactNumberText(float value);

// Whether the text holds half of a surrogate pair, which no encoding but UTF-16
// carries: a dump or an export that converts it writes U+FFFD in its place.
bool HasUnpairedSurrogate(const String& text);

// The exchange text of a value that is not null.
String ExchangeText(const I_Value& value);

// True when the text of a value of that type code is in the exchange form: only
// Date, Time and DateTime texts can be.
bool HasExchangeForm(uint32_t type, const UChar* first, const UChar* last);

// Reads the text into the value as put_String does, except that a date, time or
// date-time text in the exchange form is read in it. Errors are put_String's; a
// year beyond the dates' years is refused with the value's "wrong numbers" error
// (xValueError 0x62502 for a date, 0x62506 for a date-time) naming the text.
void PutExchangeText(I_Value& value, const UChar* first, const UChar* last);

// The encoding (DateEncoded, TimeEncoded or DateTimeEncoded) of a text that
// HasExchangeForm accepts for the type; errors as PutExchangeText's.
int64_t ExchangeFormEncoding(uint32_t type, const UChar* first, const UChar* last);

} // namespace qmx
