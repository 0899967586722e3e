#include "tests/sqldiff/Answer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zk_sqldiff
{
namespace
{

bool IsNumber(const Cell& c)
{
    return c.kind == Cell::kInteger || c.kind == Cell::kReal;
}

double AsReal(const Cell& c)
{
    return c.kind == Cell::kInteger ? static_cast<double>(c.integer) : c.real;
}

bool SameCell(const Cell& a, const Cell& b)
{
    if (a.kind == Cell::kNull || b.kind == Cell::kNull)
        return a.kind == b.kind;
    if (IsNumber(a) && IsNumber(b))
    {
        if (a.kind == Cell::kInteger && b.kind == Cell::kInteger)
            return a.integer == b.integer;
        const double x = AsReal(a);
        const double y = AsReal(b);
        return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    }
    return a.kind == Cell::kText && b.kind == Cell::kText && a.text == b.text;
}

std::string CellText(const Cell& c)
{
    char buffer[64];
    switch (c.kind)
    {
    case Cell::kNull:
        return "NULL";
    case Cell::kInteger:
        return std::to_string(c.integer);
    case Cell::kReal:
        std::snprintf(buffer, sizeof buffer, "%.17g", c.real);
        return std::string(buffer) + (std::strchr(buffer, '.') || std::strchr(buffer, 'e') ? "" : ".0");
    case Cell::kText:
        break;
    }
    return "'" + c.text + "'";
}

std::string RowText(const Row& row)
{
    std::string line;
    for (size_t i = 0; i < row.size(); ++i)
        line += (i ? " | " : "") + CellText(row[i]);
    return line;
}

// A sort key under which cells that SameCell calls equal sort together: numbers
// by their value rounded to 9 significant digits (so 0.1 + 0.2 meets 0.3).
std::string SortKey(const Row& row)
{
    std::string key;
    char buffer[64];
    for (const Cell& c : row)
    {
        if (c.kind == Cell::kNull)
            key += "0|";
        else if (IsNumber(c))
        {
            const double v = AsReal(c);
            std::snprintf(buffer, sizeof buffer, "1%+.8e|", v == 0 ? 0.0 : v);
            // Order does not matter, only that equal numbers meet: the text form is enough.
            key += buffer;
        }
        else
            key += "2" + c.text + "|";
    }
    return key;
}

// Rows of one sort key by their exact numbers, so that numbers the key rounds
// together (1001500747.125 and 1001500753.125) still pair with their own on the
// other side.
bool ExactlyBefore(const Row& a, const Row& b)
{
    for (size_t c = 0; c < a.size() && c < b.size(); ++c)
        if (IsNumber(a[c]) && IsNumber(b[c]) && AsReal(a[c]) != AsReal(b[c]))
            return AsReal(a[c]) < AsReal(b[c]);
    return false;
}

std::vector<Row> Sorted(std::vector<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b)
                     {
                         const std::string x = SortKey(a);
                         const std::string y = SortKey(b);
                         return x != y ? x < y : ExactlyBefore(a, b);
                     });
    return rows;
}

// Two rows hold, in one column, numbers that SameCell calls equal and that are not
// the same number: reals that each engine computes in its own order of rounding
// (an AVG, a SUM of reals), whose order between the two rows is then its own.
bool HasNearTies(const std::vector<Row>& rows)
{
    const size_t columns = rows.empty() ? 0 : rows.front().size();
    for (size_t c = 0; c < columns; ++c)
    {
        std::vector<double> values;
        for (const Row& row : rows)
            if (c < row.size() && row[c].kind == Cell::kReal)
                values.push_back(row[c].real);
        std::sort(values.begin(), values.end());
        for (size_t i = 1; i < values.size(); ++i)
            if (values[i] != values[i - 1] && SameCell(Cell::Real(values[i]), Cell::Real(values[i - 1])))
                return true;
    }
    return false;
}

bool SameRowsInOrder(const std::vector<Row>& x, const std::vector<Row>& y, bool ordered, std::string& why)
{
    for (size_t r = 0; r < x.size(); ++r)
    {
        bool same = x[r].size() == y[r].size();
        for (size_t c = 0; same && c < x[r].size(); ++c)
            same = SameCell(x[r][c], y[r][c]);
        if (!same)
        {
            why = (ordered ? "row " + std::to_string(r + 1) + ": " : std::string("a row: ")) + RowText(x[r]) +
                  " against " + RowText(y[r]);
            return false;
        }
    }
    return true;
}


} // namespace

Cell Cell::Integer(int64_t value)
{
    Cell c;
    c.kind = kInteger;
    c.integer = value;
    return c;
}

Cell Cell::Real(double value)
{
    Cell c;
    c.kind = kReal;
    c.real = value;
    return c;
}

Cell Cell::Text(std::string value)
{
    Cell c;
    c.kind = kText;
    c.text = std::move(value);
    return c;
}

std::string FormatAnswer(const Answer& answer, size_t maxRows)
{
    if (answer.refused)
    {
        char code[16];
        std::snprintf(code, sizeof code, "0x%x", answer.code);
        return std::string("error ") + code + ": " + answer.message + "\n";
    }
    std::string text;
    for (size_t i = 0; i < answer.rows.size() && i < maxRows; ++i)
        text += RowText(answer.rows[i]) + "\n";
    if (answer.rows.size() > maxRows)
        text += "... " + std::to_string(answer.rows.size() - maxRows) + " more rows\n";
    if (answer.rows.empty())
        text += "(no rows)\n";
    return text;
}

bool SameRows(const Answer& a, const Answer& b, bool ordered, std::string& why)
{
    if (a.rows.size() != b.rows.size())
    {
        why = std::to_string(a.rows.size()) + " rows against " + std::to_string(b.rows.size());
        return false;
    }
    if (!ordered)
        return SameRowsInOrder(Sorted(a.rows), Sorted(b.rows), false, why);
    if (SameRowsInOrder(a.rows, b.rows, true, why))
        return true;
    // Another order of the same rows stands where near-tied reals leave the order
    // to each engine's rounding.
    std::string unordered;
    if (!(HasNearTies(a.rows) || HasNearTies(b.rows)) ||
        !SameRowsInOrder(Sorted(a.rows), Sorted(b.rows), false, unordered))
        return false;
    why.clear();
    return true;
}

} // namespace zk_sqldiff
