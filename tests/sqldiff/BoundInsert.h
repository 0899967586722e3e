// An INSERT ... VALUES of literals turned into the same statement with parameter
// markers and its values bound, so that the rows of a set-up also travel as bound
// values (the typed value form of the wire) and not only as SQL text. A bound value
// is one word of ExactAnswer's line form:
//
//   n              NULL
//   i:<decimal>    an integer that fits in 32 bits (a Long value)
//   r:<decimal>    a real (a Double value), as the literal wrote it
//   s:<UTF-8>      a text (a String value), escaped as the line form escapes
#pragma once

#include <string>
#include <vector>

namespace zk_sqldiff
{

struct BoundInsert
{
    // The statement with a '?' in place of each literal.
    std::string sql;
    std::vector<std::string> values;
};

// False when the statement is not an INSERT ... VALUES whose every value is a
// literal of those kinds.
bool BindInsert(const std::string& sql, BoundInsert& bound);

} // namespace zk_sqldiff
