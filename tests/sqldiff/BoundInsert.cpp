/*
 * Splits an INSERT of literals into a statement with markers and the list of values that go with
 * them. BindInsert copies the text up to the opening parenthesis, then lets TakeLiteral read one
 * literal at a time and move the shared position past it. On false, `bound` may be left partly
 * filled.
 */
#include "tests/sqldiff/BoundInsert.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "tests/sqldiff/ExactAnswer.h"

namespace zk_sqldiff
{
namespace
{

// The literal at `at` as a bound value, and `at` moved past it; false for anything
// else.
bool TakeLiteral(const std::string& sql, size_t& at, std::string& value)
{
    if (sql.compare(at, 4, "NULL") == 0)
    {
        at += 4;
        value = "n";
        return true;
    }
    if (sql[at] == '\'')
    {
        std::string text;
        for (++at; at < sql.size(); ++at)
        {
            // A doubled quote stands for one quote: 'it''s' gives it's. A single quote ends the
            // text.
            if (sql[at] != '\'')
                text += sql[at];
            else if (at + 1 < sql.size() && sql[at + 1] == '\'')
                text += sql[at++];
            else
                break;
        }
        if (at == sql.size())
            return false;
        ++at;
        value = "s:" + EscapeWord(text);
        return true;
    }
    const size_t start = at;
    if (sql[at] == '-')
        ++at;
    while (at < sql.size() && (std::isdigit(uint8_t(sql[at])) || sql[at] == '.'))
        ++at;
    const std::string number = sql.substr(start, at - start);
    if (number.empty() || number == "-")
        return false;
    if (number.find('.') != std::string::npos)
    {
        value = "r:" + number;
        return true;
    }
    errno = 0;
    const long long integer = std::strtoll(number.c_str(), nullptr, 10);
    // A whole number outside 32 bits, such as 3000000000, has no bound form here.
    if (errno != 0 || integer < INT32_MIN || integer > INT32_MAX)
        return false;
    value = "i:" + number;
    return true;
}

} // namespace

bool BindInsert(const std::string& sql, BoundInsert& bound)
{
    const std::string values = " VALUES (";
    const size_t open = sql.find(values);
    // For an empty statement the first test already decides, so back() is not reached.
    if (sql.compare(0, 12, "INSERT INTO ") != 0 || open == std::string::npos || sql.back() != ')')
        return false;
    bound = BoundInsert();
    bound.sql = sql.substr(0, open + values.size());
    size_t at = open + values.size();
    for (;;)
    {
        std::string value;
        if (!TakeLiteral(sql, at, value))
            return false;
        bound.values.push_back(value);
        bound.sql += "?";
        if (sql.compare(at, 2, ", ") == 0)
        {
            at += 2;
            bound.sql += ", ";
            continue;
        }
        bound.sql += ")";
        // The parenthesis after the last literal must end the statement: VALUES (1), (2) gives
        // false.
        return at + 1 == sql.size();
    }
}

} // namespace zk_sqldiff
