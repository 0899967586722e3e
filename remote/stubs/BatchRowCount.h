// The count a server answers for a batch (SqlExecute with value lists) is the sum
// of the records each run of the statement affected. For an INSERT whose source is
// its own rows (row constructors after VALUES, or DEFAULT VALUES) each run adds at
// most as many records as it has rows, so a count beyond the rows the batch sent
// is a damaged answer. Any other statement (an UPDATE, an INSERT from a query) has
// no bound the client could know.
#pragma once

#include <cstdint>
#include <optional>

#include "base/errors/ZsqlInterfaces.h"
#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

// The rows one run of `statement` adds at most, read from its text as the server's
// scanner reads it (case-insensitive keywords; blanks; "--", "//" and "/* */"
// comments; '' strings with their doubled quotes and backslash escapes; "", ``
// and [] quoted names): for INSERT [INTO] name [(names)] VALUES (...), ... the
// number of row constructors, for INSERT [INTO] name DEFAULT VALUES 1, each with
// at most a closing ";". Nothing for any other text, and for a text it cannot read
// to its end (an open quote, anything after the rows).
std::optional<uint32_t> RowsPerRun(const String& statement);

// `answered` when it is a count the batch can have: at most the runs (the longest
// of the value lists) times RowsPerRun, when the statement has that bound.
// Otherwise xConnectionError 0x82515 ERR_CONNECTION_BROKEN_RECEIVED_PACKET.
uint32_t CheckBatchCount(const String& statement, const ValueLists* lists, uint32_t answered);

} // namespace zsql
} // namespace qmx
