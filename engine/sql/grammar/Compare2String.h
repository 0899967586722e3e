// The word test of the SQL grammar: recognises words that the scanner returns as
// plain identifiers ("first", "year", a trigger's alias...), and the lowering of
// trigger aliases that it is matched against.
#pragma once

#include <string>

namespace qmx
{
namespace zsql
{

// True when `text` and `word` have the same length and each byte of `word` equals
// the byte of `text` at the same place with A-Z lowered. Only `text` is folded, so
// `word` is given in lower case. A null pointer counts as the empty text.
bool Compare2String(const char* text, const char* word);

} // namespace zsql

// `text` with A-Z lowered and every other byte copied, so a UTF-8 name stays valid
// UTF-8 whatever the host's locale. `text` must not be null.
std::string myToLower(const char* text);

} // namespace qmx
