// qmx::zsql::GetSqlState: the numeric error code that an error code written in SQL
// text stands for (the codes of RAISE and of the WHEN lists of an exception
// handler), read when the statement is prepared.
#pragma once

#include <cstdint>

namespace qmx
{
namespace zsql
{

// A text that reads whole as a hexadecimal number (as strtoul reads base 16:
// leading blanks, a sign and a 0x prefix admitted) is that code when it is exactly
// 5 characters long. Any other text is an error name, looked up ignoring case in
// the main error table and then in the SQL error table. A number of another
// length, a name that neither table holds, or the code 0 throws xValueError
// ERR_SQLSTATE_VALUE_INVALID (0x62507) with the text.
uint32_t GetSqlState(const char* text, int32_t length);

} // namespace zsql
} // namespace qmx
