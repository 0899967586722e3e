// The tables on whose answers a host of the engine and a host of a server must
// agree, written as lines that the two can compare: how texts convert between
// UTF-16 and 8-bit encodings in the process, and which exception (the class it is
// caught as, its code and its message) each failing SQL statement raises. The
// engine and the client library never share a process, so the test of a host of a
// server runs the tables in an engine process of its own (zk_engine_reference) and
// compares that process's lines with its own.
#pragma once

#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"

namespace zk_host_test
{

// One line for each text, encoding and way of converting it: StFromUTF16 and
// String::getBufferA from UTF-16, StToUTF16 and the String made from 8-bit text
// (its length as made, then its units), each result in hexadecimal or the code of
// the exception it threw. Through whichever library the process has started.
std::vector<std::string> TextConversionLines();

// Sets up the database's tables, then runs each failing statement of the table
// (a query as a query, anything else as a statement) and gives one line for each:
// the statement, then the class the exception is caught as, its code and message,
// or "no error".
std::vector<std::string> FailingStatementLines(qmx::zsql::I_SqlDatabase& database);

} // namespace zk_host_test
