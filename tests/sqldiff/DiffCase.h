// One differential case: the tables both engines are given, the query as each
// engine is asked it, and how the two answers are compared. A case is also a small
// text file, kept under tests/sqldiff/regressions/ once it has failed:
//
//   # a note (any number of lines starting with '#', ignored when read)
//   zsql: <statement>        set-up run only by the engine
//   sqlite: <statement>      set-up run only by SQLite
//   both: <statement>        set-up run by both
//   before: <query>          run by the engine before the query, answer unused
//   refusal: <hex code>      the engine must refuse the query with this code
//   ordered: yes|no          whether the rows are compared in order
//   query-zsql: <query>
//   query-sqlite: <query>
//
// One statement per line: the generator never makes a text with a line break.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk_sqldiff
{

struct DiffCase
{
    std::vector<std::string> notes;
    // The set-up in order: each statement as the engine and as SQLite run it (an
    // empty text: that side runs nothing for it).
    struct Statement
    {
        std::string zsql;
        std::string sqlite;
    };
    std::vector<Statement> setup;
    // Queries the engine ran on the same database before this one (a fault can
    // need what an earlier query left behind).
    std::vector<std::string> before;
    std::string zsqlQuery;
    std::string sqliteQuery;
    // The rows come in a defined order (ORDER BY over every column).
    bool ordered = false;
    // Nonzero: the dialect refuses this query with this code; SQLite's answer is
    // not asked.
    uint32_t refusal = 0;
};

// The case as the file text above.
std::string FormatCase(const DiffCase& diffCase);
// Reads a case file's text; throws std::runtime_error naming the line it cannot read.
DiffCase ParseCase(const std::string& text);

} // namespace zk_sqldiff
