/*
 * Keeps an engine answer as text that loses no type or value, so that answers can be stored, read
 * back and compared. ExactRows turns each record into a line of words, one for each value, and
 * ExactRefusal holds a code and message instead. WriteExact and ReadExact carry an answer to text
 * and back, and SameExact compares two. All of it rests on EscapeWord leaving no blank or line end
 * inside a word, since lines and words are split at those.
 */
#include "tests/sqldiff/ExactAnswer.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "base/values/I_Value.h"

namespace zk_sqldiff
{
namespace
{

// One word for a value: a letter for its kind, the type in hexadecimal, and the value after a
// colon. A NULL has no colon, so a NULL of type 5, "n5", differs from an empty text, whose word
// ends in a colon. The longest head, a 64-bit integer's, needs 31 of the 48 bytes.
std::string Cell(const qmx::I_Value& value)
{
    char head[48];
    const uint32_t type = value.get_Type();
    if (value.get_IsNull())
    {
        std::snprintf(head, sizeof head, "n%X", type);
        return head;
    }
    switch (value.get_Category())
    {
    case qmx::kCategorySigned:
        std::snprintf(head, sizeof head, "i%X:%" PRId64, type, value.get_LLong());
        return head;
    case qmx::kCategoryUnsigned:
        std::snprintf(head, sizeof head, "u%X:%" PRIu64, type, value.get_ULLong());
        return head;
    case qmx::kCategoryApproximate:
    {
        const double real = value.get_Double();
        uint64_t bits = 0;
        // The bits tell apart what compares equal or prints alike: 0.0 gives 0000000000000000 and
        // -0.0 gives 8000000000000000.
        std::memcpy(&bits, &real, sizeof bits);
        std::snprintf(head, sizeof head, "r%X:%016" PRIX64, type, bits);
        return head;
    }
    default:
        std::snprintf(head, sizeof head, "s%X%X:", unsigned(value.get_Category()), type);
        return head + EscapeWord(zk_host::Utf8(value.get_String(-1)));
    }
}

std::string Outcome(const ExactAnswer& answer)
{
    if (!answer.refused)
        return std::to_string(answer.rows.size()) + " rows";
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", answer.code);
    return std::string("error ") + code + " (" + answer.message + ")";
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

std::string EscapeWord(const std::string& text)
{
    std::string out;
    for (const char ch : text)
    {
        // Plain char may be signed; without the cast the UTF-8 bytes from 0x80 up could be
        // negative and would be escaped as below 0x21.
        const auto byte = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, so one in a word always begins an escape: "a b"
        // becomes "a\x20b".
        if (byte < 0x21 || byte == 0x7F || ch == '\\')
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
        else
            out += ch;
    }
    return out;
}

std::string UnescapeWord(const std::string& word)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i)
    {
        if (word[i] != '\\')
        {
            out += word[i];
            continue;
        }
        // An escape takes four characters; a shorter rest leaves `digits` empty and is refused
        // below.
        const std::string digits = i + 4 <= word.size() ? word.substr(i + 2, 2) : std::string();
        if (word.compare(i, 2, "\\x") != 0 || digits.size() != 2 || !std::isxdigit(uint8_t(digits[0])) ||
            !std::isxdigit(uint8_t(digits[1])))
            throw std::runtime_error("a broken escape in: " + word);
        out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
        // Three here and one by the loop pass the escape: in "a\x20b" it starts at 1, and reading
        // goes on at 5 with the "b".
        i += 3;
    }
    return out;
}

ExactAnswer ExactRows(const zk_host::Rows& rows)
{
    ExactAnswer answer;
    answer.columns = rows.columns;
    for (const auto& values : rows.rows)
    {
        std::string row;
        // An empty `row` means no value yet, as Cell never returns an empty word.
        for (const auto& value : values)
            row += (row.empty() ? "" : " ") + Cell(*value);
        answer.rows.push_back(std::move(row));
    }
    return answer;
}

ExactAnswer ExactRefusal(uint32_t code, const std::string& message)
{
    ExactAnswer answer;
    answer.refused = true;
    answer.code = code;
    answer.message = message;
    return answer;
}

// A refusal is written without counts, columns or rows. The closing "end" lets ReadExact notice a
// text that was cut off.
std::string WriteExact(const ExactAnswer& answer)
{
    char head[32];
    if (answer.refused)
    {
        std::snprintf(head, sizeof head, "refused %X ", answer.code);
        return head + EscapeWord(answer.message) + "\nend\n";
    }
    std::string text = "changed " + std::to_string(answer.changed) + "\ncolumns";
    for (const std::string& column : answer.columns)
        text += " " + EscapeWord(column);
    text += "\n";
    for (const std::string& row : answer.rows)
        text += "row " + row + "\n";
    return text + "end\n";
}

// Reads up to "end" and ignores what follows; an unknown line, an empty one or a missing "end"
// throws. Rows stay escaped, as ExactRows makes them, so they compare directly.
ExactAnswer ReadExact(const std::string& text)
{
    ExactAnswer answer;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            throw std::runtime_error("an empty line in an answer");
        const std::string& what = words[0];
        if (what == "end")
            return answer;
        if (what == "refused" && words.size() <= 3)
        {
            answer.refused = true;
            answer.code = uint32_t(std::stoul(words.at(1), nullptr, 16));
            // An empty message leaves only two words on the line.
            answer.message = words.size() == 3 ? UnescapeWord(words[2]) : std::string();
        }
        else if (what == "changed" && words.size() == 2)
            answer.changed = uint32_t(std::stoul(words[1]));
        else if (what == "columns")
            for (size_t i = 1; i < words.size(); ++i)
                answer.columns.push_back(UnescapeWord(words[i]));
        else if (what == "row")
            answer.rows.push_back(line.substr(4));
        else
            throw std::runtime_error("not a line of an answer: " + line);
    }
    throw std::runtime_error("an answer without its end");
}

// Compares outcome, changed count, columns, row count and rows, in that order; `why` is set to the
// first difference and left alone when the answers agree.
bool SameExact(const ExactAnswer& a, const ExactAnswer& b, bool ordered, std::string& why)
{
    if (a.refused || b.refused)
    {
        if (a.refused && b.refused && a.code == b.code && a.message == b.message)
            return true;
        why = Outcome(a) + " against " + Outcome(b);
        return false;
    }
    if (a.changed != b.changed)
    {
        why = std::to_string(a.changed) + " records changed against " + std::to_string(b.changed);
        return false;
    }
    if (a.columns != b.columns)
    {
        const auto names = [](const ExactAnswer& x)
        {
            std::string list;
            for (const std::string& c : x.columns)
                list += (list.empty() ? "" : ", ") + c;
            return list;
        };
        why = "columns " + names(a) + " against " + names(b);
        return false;
    }
    if (a.rows.size() != b.rows.size())
    {
        why = std::to_string(a.rows.size()) + " rows against " + std::to_string(b.rows.size());
        return false;
    }
    // Sorting copies compares rows as a multiset, so repeats count: a, a, b against a, b, b
    // differs at the second place.
    std::vector<std::string> x = a.rows;
    std::vector<std::string> y = b.rows;
    if (!ordered)
    {
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
    }
    // The sizes are equal by now, so `r` is valid in both. A row's number is given only for
    // ordered answers, because sorting loses its place.
    for (size_t r = 0; r < x.size(); ++r)
        if (x[r] != y[r])
        {
            why = (ordered ? "row " + std::to_string(r + 1) + ": " : std::string("a row: ")) + x[r] + " against " +
                  y[r];
            return false;
        }
    return true;
}

} // namespace zk_sqldiff
