/*
 * Writes a differential case as lines of "keyword: text" and reads such lines back. FormatCase and
 * ParseCase must agree on the keywords, including the blank after the colon. Notes are written but
 * skipped on reading, so a case read and written again loses them.
 */
#include "tests/sqldiff/DiffCase.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace zk_sqldiff
{
namespace
{

bool Take(const std::string& line, const char* prefix, std::string& rest)
{
    // `rest` is changed only when the prefix matches.
    const std::string p(prefix);
    if (line.compare(0, p.size(), p) != 0)
        return false;
    rest = line.substr(p.size());
    return true;
}

} // namespace

std::string FormatCase(const DiffCase& c)
{
    std::string text;
    for (const std::string& note : c.notes)
        text += "# " + note + "\n";
    for (const DiffCase::Statement& s : c.setup)
    {
        if (s.zsql == s.sqlite)
        {
            text += "both: " + s.zsql + "\n";
            continue;
        }
        // Differing texts become two lines, which ParseCase reads as two one-sided statements.
        // Each engine still gets its own statements in the same order.
        if (!s.zsql.empty())
            text += "zsql: " + s.zsql + "\n";
        if (!s.sqlite.empty())
            text += "sqlite: " + s.sqlite + "\n";
    }
    for (const std::string& q : c.before)
        text += "before: " + q + "\n";
    if (c.refusal != 0)
    {
        // Eight hex digits at most, without 0x: 0x81515 is written as 81515 and read back in base
        // 16.
        char code[16];
        std::snprintf(code, sizeof code, "%x", c.refusal);
        text += std::string("refusal: ") + code + "\n";
    }
    text += std::string("ordered: ") + (c.ordered ? "yes" : "no") + "\n";
    text += "query-zsql: " + c.zsqlQuery + "\n";
    text += "query-sqlite: " + c.sqliteQuery + "\n";
    return text;
}

DiffCase ParseCase(const std::string& text)
{
    DiffCase c;
    std::istringstream in(text);
    std::string line;
    std::string rest;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        if (Take(line, "zsql: ", rest))
            c.setup.push_back({rest, std::string()});
        else if (Take(line, "sqlite: ", rest))
            c.setup.push_back({std::string(), rest});
        else if (Take(line, "both: ", rest))
            c.setup.push_back({rest, rest});
        else if (Take(line, "before: ", rest))
            c.before.push_back(rest);
        else if (Take(line, "refusal: ", rest))
            c.refusal = static_cast<uint32_t>(std::stoul(rest, nullptr, 16));
        else if (Take(line, "ordered: ", rest))
            c.ordered = rest == "yes";
        else if (Take(line, "query-zsql: ", rest))
            c.zsqlQuery = rest;
        else if (Take(line, "query-sqlite: ", rest))
            c.sqliteQuery = rest;
        else
            throw std::runtime_error("case line " + std::to_string(number) + " is not understood: " + line);
    }
    // A case that expects a refusal needs no SQLite query, since SQLite is not asked then.
    if (c.zsqlQuery.empty() || (c.refusal == 0 && c.sqliteQuery.empty()))
        throw std::runtime_error("the case has no query");
    return c;
}

} // namespace zk_sqldiff
