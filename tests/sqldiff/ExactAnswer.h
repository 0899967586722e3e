// An answer of this engine in a form that keeps everything a cursor shows: the
// column names, and for every value its type code, its null flag and its bits (an
// integer as itself, a double bit for bit, a text unit for unit). The engine in
// the tester's process and the same engine through the client library and a
// server must give equal ones. It is also the line form in which the client's
// process (sqldiff_remote_main.cpp) hands its answers to the tester:
//
//   refused <code, hex> <message>     the statement failed
//   changed <count>                   a set-up statement ran
//   columns <name> ...                a query's column names, then
//   row <cell> ...                    one line per record, in the cursor's order
//   end                               closes every answer
//
// A cell is n<type> for a null, i<type>:<decimal> for a signed integer,
// u<type>:<decimal> for an unsigned one, r<type>:<16 hex digits> for a double's
// bits, and s<category><type>:<UTF-8> for every other value in its text form, the
// type code and category in hex. Names, messages and texts escape a space, a
// backslash and every byte below 0x21 or of 0x7F as \xHH, so that each line splits
// at its spaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "examples/host/HostSql.h"

namespace zk_sqldiff
{

struct ExactAnswer
{
    bool refused = false;
    uint32_t code = 0;
    std::string message;
    // The records a set-up statement changed.
    uint32_t changed = 0;
    std::vector<std::string> columns;
    // Each row as its cells, encoded as above and joined by spaces.
    std::vector<std::string> rows;
};

// A name, message or text as one word of the line form, and back (a broken escape
// throws std::runtime_error).
std::string EscapeWord(const std::string& text);
std::string UnescapeWord(const std::string& word);

ExactAnswer ExactRows(const zk_host::Rows& rows);
ExactAnswer ExactRefusal(uint32_t code, const std::string& message);

// The line form above, and back; a text that is not that form throws a
// std::exception.
std::string WriteExact(const ExactAnswer& answer);
ExactAnswer ReadExact(const std::string& text);

// Whether two answers are the same exactly: rows in the same order when ordered,
// else as multisets. On a difference `why` says what differs.
bool SameExact(const ExactAnswer& a, const ExactAnswer& b, bool ordered, std::string& why);

} // namespace zk_sqldiff
