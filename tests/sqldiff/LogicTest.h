// Files in the sqllogictest form that SQL engines share: statements, and queries
// with the values each must give, written one value a line. A file is run on the
// engine and on SQLite: the engine must give the written values, and so must SQLite,
// which keeps a file's expected rows honest.
//
//   statement ok | statement error
//   <SQL, up to a blank line>
//
//   query <types> [nosort | rowsort | valuesort]
//   <SQL>
//   ----
//   <one value a line, up to a blank line>
//
// A type letter a column: I integer, R real (three decimals), T text. NULL is
// "NULL", the empty text "(empty)". Lines starting with '#' are notes.
#pragma once

#include <string>
#include <vector>

#include "tests/sqldiff/Answer.h"

namespace zk_sqldiff
{

struct LogicRecord
{
    enum Kind
    {
        kStatementOk,
        kStatementError,
        kQuery
    };
    enum Sort
    {
        kNoSort,
        kRowSort,
        kValueSort
    };
    Kind kind = kStatementOk;
    Sort sort = kNoSort;
    std::string types;
    std::string sql;
    std::vector<std::string> expected;
    // Where the record begins in its file, 1-based.
    int line = 0;
};

// Throws std::runtime_error naming the line it cannot read.
std::vector<LogicRecord> ParseLogicTest(const std::string& text);

// The values of an answer as a file writes them, in the record's order.
std::vector<std::string> LogicValues(const Answer& answer, const LogicRecord& record);

// Runs every record of a file on a fresh database of the engine (made under
// `scratch`) and of SQLite; each failure is one text, naming its line and side.
std::vector<std::string> RunLogicTest(const std::string& text, const std::string& scratch);

} // namespace zk_sqldiff
