// What one engine answered to a query, in a form both engines share, and the
// comparison of two answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sqldiff/ExactAnswer.h"

namespace zk_sqldiff
{

struct Cell
{
    enum Kind
    {
        kNull,
        kInteger,
        kReal,
        kText
    };
    Kind kind = kNull;
    int64_t integer = 0;
    double real = 0;
    std::string text; // UTF-8

    static Cell Null() { return Cell(); }
    static Cell Integer(int64_t value);
    static Cell Real(double value);
    static Cell Text(std::string value);
};

using Row = std::vector<Cell>;

struct Answer
{
    // The engine refused the query: its error code (SQLite's result code on that
    // side) and message; no rows.
    bool refused = false;
    uint32_t code = 0;
    std::string message;
    std::vector<Row> rows;
    // The engine's side only: the answer as its cursor showed it, for the same
    // engine through the client library.
    ExactAnswer exact;
};

// One line per row, cells separated by " | ", NULL for a null, texts quoted;
// at most maxRows rows, then how many more there are.
std::string FormatAnswer(const Answer& answer, size_t maxRows = 20);

// Whether two answers hold the same rows: in the same order when ordered, else as
// multisets. Integers and reals compare as numbers, reals with a relative
// tolerance of 1e-9 (the engines round sums and averages differently); a
// text never equals a number. On a difference, `why` says what differs.
bool SameRows(const Answer& a, const Answer& b, bool ordered, std::string& why);

} // namespace zk_sqldiff
