/*
 * Runs the records of a logic test on the engine and on SQLite and reports where either departs
 * from the written values. RunLogicTest drives it: ParseLogicTest turns the text into records
 * before the first one runs, then each record's SQL goes to both sides and Judged compares each
 * answer with the record. LogicValues renders the cells by the record's type letters, so that both
 * sides and the file meet as plain strings. The databases are reset once per run, so a record sees
 * what the earlier ones changed. An unreadable text ends the run with an exception, while a wrong
 * answer is only collected.
 */
#include "tests/sqldiff/LogicTest.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/sqldiff/Engines.h"

namespace zk_sqldiff
{
namespace
{

[[noreturn]] void Unreadable(int line, const std::string& why)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + why);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string Formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Converts whatever kind the cell has: a real loses its fraction (2.9 gives 2, -2.9 gives -2), and
// a text gives its leading number, or 0 without one. A null does not get here, since ValueOf
// answers it first.
std::string IntegerValue(const Cell& cell)
{
    int64_t value = cell.integer;
    if (cell.kind == Cell::kReal)
        value = static_cast<int64_t>(cell.real);
    else if (cell.kind == Cell::kText)
        value = std::strtoll(cell.text.c_str(), nullptr, 10);
    return std::to_string(value);
}

std::string RealValue(const Cell& cell)
{
    double value = cell.real;
    if (cell.kind == Cell::kInteger)
        value = static_cast<double>(cell.integer);
    else if (cell.kind == Cell::kText)
        value = std::strtod(cell.text.c_str(), nullptr);
    return Formatted("%.3f", value);
}

// Bytes outside printable ASCII are written '@', as the files' makers print them.
std::string TextValue(const Cell& cell)
{
    if (cell.kind == Cell::kInteger)
        return std::to_string(cell.integer);
    if (cell.kind == Cell::kReal)
        return Formatted("%.15g", cell.real);
    if (cell.text.empty())
        return "(empty)";
    std::string text = cell.text;
    // A byte of 0x80 or more is negative where char is signed and above '~' where it is not, so
    // one of the two tests catches it on either platform. The two bytes of an accented letter
    // become "@@".
    for (char& c : text)
        if (c < ' ' || c > '~')
            c = '@';
    return text;
}

std::string ValueOf(const Cell& cell, char type)
{
    if (cell.kind == Cell::kNull)
        return "NULL";
    switch (type)
    {
    case 'I':
        return IntegerValue(cell);
    case 'R':
        return RealValue(cell);
    default:
        return TextValue(cell);
    }
}

// The separator depends on whether anything was gathered yet, which works because no value is an
// empty string: an empty cell reads "(empty)", and a blank line ends the expected values.
std::string Joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values)
        text += (text.empty() ? "" : " | ") + v;
    return "[" + text + "]";
}

// What one side did with one record; empty when it did what the file says.
std::string Judged(const LogicRecord& record, const Answer& answer)
{
    const std::string refusal = answer.refused ? "refused: " + answer.message : std::string();
    switch (record.kind)
    {
    case LogicRecord::kStatementOk:
        return refusal;
    case LogicRecord::kStatementError:
        return answer.refused ? std::string() : "did not refuse";
    case LogicRecord::kQuery:
        break;
    }
    if (answer.refused)
        return refusal;
    for (const Row& row : answer.rows)
        if (row.size() != record.types.size())
            return "gave " + std::to_string(row.size()) + " columns for " + std::to_string(record.types.size());
    const std::vector<std::string> values = LogicValues(answer, record);
    if (values == record.expected)
        return std::string();
    return "gave " + Joined(values) + " for " + Joined(record.expected);
}

} // namespace

std::vector<LogicRecord> ParseLogicTest(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::vector<LogicRecord> records;
    size_t i = 0;
    // The end of the text counts as a blank line, so the last record needs none after it.
    const auto atBlank = [&] { return i >= lines.size() || lines[i].empty(); };
    while (i < lines.size())
    {
        if (lines[i].empty() || lines[i][0] == '#')
        {
            ++i;
            continue;
        }
        LogicRecord record;
        record.line = static_cast<int>(i + 1);
        const std::vector<std::string> head = Words(lines[i++]);
        if (head[0] == "statement" && head.size() == 2 && (head[1] == "ok" || head[1] == "error"))
            record.kind = head[1] == "ok" ? LogicRecord::kStatementOk : LogicRecord::kStatementError;
        else if (head[0] == "query" && head.size() >= 2 && head.size() <= 3)
        {
            record.kind = LogicRecord::kQuery;
            record.types = head[1];
            if (record.types.find_first_not_of("IRT") != std::string::npos)
                Unreadable(record.line, "unknown column type in '" + head[1] + "'");
            const std::string sort = head.size() == 3 ? head[2] : "nosort";
            if (sort == "rowsort")
                record.sort = LogicRecord::kRowSort;
            else if (sort == "valuesort")
                record.sort = LogicRecord::kValueSort;
            else if (sort != "nosort")
                Unreadable(record.line, "unknown sort '" + sort + "'");
        }
        else
            Unreadable(record.line, "neither a statement nor a query: " + lines[i - 1]);
        // A '#' line inside a record is part of its SQL, not a note. A "----" ends the SQL of a
        // statement too, and is then refused as a header in the next round.
        for (; !atBlank() && lines[i] != "----"; ++i)
            record.sql += (record.sql.empty() ? "" : "\n") + lines[i];
        if (record.sql.empty())
            Unreadable(record.line, "no SQL");
        if (record.kind == LogicRecord::kQuery)
        {
            if (atBlank())
                Unreadable(record.line, "a query without '----'");
            for (++i; !atBlank(); ++i)
                record.expected.push_back(lines[i]);
            // The types are a word of the header and so not empty, which keeps the divisor above
            // 0. Types IT with three values fail here, as a row takes two.
            if (record.expected.size() % record.types.size() != 0)
                Unreadable(record.line, "the values do not fill whole rows");
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::string> LogicValues(const Answer& answer, const LogicRecord& record)
{
    std::vector<std::vector<std::string>> rows;
    for (const Row& row : answer.rows)
    {
        std::vector<std::string> values;
        for (size_t c = 0; c < row.size() && c < record.types.size(); ++c)
            values.push_back(ValueOf(row[c], record.types[c]));
        rows.push_back(std::move(values));
    }
    // Rows are sorted after rendering and so compare as texts: "10" comes before "9".
    if (record.sort == LogicRecord::kRowSort)
        std::sort(rows.begin(), rows.end());
    std::vector<std::string> values;
    for (const std::vector<std::string>& row : rows)
        values.insert(values.end(), row.begin(), row.end());
    if (record.sort == LogicRecord::kValueSort)
        std::sort(values.begin(), values.end());
    return values;
}

std::vector<std::string> RunLogicTest(const std::string& text, const std::string& scratch)
{
    ZsqlSide zsql(scratch);
    SqliteSide sqlite;
    // The engine is reset first because SQLite's Reset takes the locale and attributes that the
    // engine reports.
    zsql.Reset();
    std::vector<int32_t> attributes;
    sqlite.Reset(zsql.ColumnLocale("", "", attributes), attributes);
    std::vector<std::string> failures;
    for (const LogicRecord& record : ParseLogicTest(text))
    {
        const bool query = record.kind == LogicRecord::kQuery;
        const Answer engine = query ? zsql.Select(record.sql) : zsql.Execute(record.sql);
        const Answer reference = sqlite.Execute(record.sql);
        const std::string where = "line " + std::to_string(record.line) + ": " + record.sql + "\n  ";
        // The sides are judged apart, so one record can add two failures.
        std::string why = Judged(record, engine);
        if (!why.empty())
            failures.push_back(where + "the engine " + why);
        why = Judged(record, reference);
        if (!why.empty())
            failures.push_back(where + "SQLite " + why);
    }
    return failures;
}

} // namespace zk_sqldiff
