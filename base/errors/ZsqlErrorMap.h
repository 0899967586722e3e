// The SQL error table: the errors of the SQL engine, in rows of the same form as the
// main table (base/errors/ErrorMap.h), sorted by code. Its message templates come
// from "sql_errors.xml" through the engine's message loader and stay null in a
// process that runs only the client.
#pragma once

#include <cstdint>

#include "base/errors/ErrorMap.h"

namespace qmx
{
namespace zsql
{

// Ascending codes without duplicates; only the message column is ever written.
extern ErrorEntry gErrorMap[];
extern const uint32_t gErrorMapSize;

// Codes from the start to the end, both included, are errors raised by the user's
// SQL code: their text is the exception's first parameter, not a template.
extern const uint32_t gUserErrorRangeStart; // 0x50000
extern const uint32_t gUserErrorRangeEnd;   // 0x50FFF

uint32_t GetErrorMapSize();

// The row at a 0-based index, or null when index >= GetErrorMapSize().
ErrorEntry* GetErrorMapEntry(uint32_t index);

// The row with exactly this code, or null.
ErrorEntry* FindErrorEntry(uint32_t code);

// The first row whose name equals `name` ignoring the case of ASCII letters, or
// null (also for a null name).
ErrorEntry* FindErrorEntry(const char* name);

} // namespace zsql
} // namespace qmx
