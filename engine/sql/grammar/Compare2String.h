// The word test of the SQL grammar: recognises words that the scanner returns as
// plain identifiers ("first", "year", a trigger's alias...).
#pragma once

namespace qmx
{
namespace zsql
{

// True when `text` and `word` have the same length and each byte of `word` equals
// the byte of `text` at the same place with A-Z lowered. Only `text` is folded, so
// `word` is given in lower case. A null pointer counts as the empty text.
bool Compare2String(const char* text, const char* word);

} // namespace zsql
} // namespace qmx
