/*
 * Builds bound values, runs SQL text with them and turns the answer into copied rows and a
 * printable table. A caller fills a Values for one execution, or gathers several of them in a
 * Batch, and Select and Execute pass the inner lists on to the database. Select reads the cursor
 * to its end through ReadCursor, so the Rows it returns hold their own values. FormatRows then
 * turns the cells to UTF-8 and pads them by display width, not by bytes. Value positions and
 * cursor fields count from 1, while Rows counts from 0.
 */
#include "examples/host/HostSql.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/io/I_Location.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/values/I_ValueDate.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"

namespace zk_host
{

qmx::String Text(const std::string& utf8)
{
    return qmx::String(utf8.c_str(), static_cast<int32_t>(utf8.size()), "UTF-8");
}

// Encoded here rather than through a converter made for each call: a host reads
// every cell of an answer through this. An 8-bit String holds ASCII (the client
// library keeps no other text in bytes), which is its own UTF-8.
std::string Utf8(const qmx::String& text)
{
    if (text.isEmpty())
        return std::string();
    const size_t length = static_cast<size_t>(text.length());
    if (text.isSingleByte())
    {
        const char* bytes = text.getBufferA(nullptr);
        return bytes ? std::string(bytes, length) : std::string();
    }
    const qmx::UChar* units = text.getBuffer();
    std::string utf8;
    utf8.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. The ++i consumes the second unit, or the loop would encode it
        // again, and the length test keeps a high unit at the end from reading past the buffer.
        uint32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (code < 0x80)
        {
            utf8 += static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            // Three bytes carry 4, 6 and 6 bits: the euro sign 0x20AC becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

qmx::smart_ptr<qmx::I_Location> DiskLocation(const std::string& path)
{
    return qmx::smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str()));
}

Values::Values() : mList(new qmx::zsql::ValueList(8, true)) {}

Values& Values::Add(qmx::I_Value* value)
{
    // Each call appends, so the order of the chained calls is the order of the parameters.
    mList->AddItem(qmx::smart_ptr<qmx::I_Value>(value));
    return *this;
}

Values& Values::Long(int32_t value)
{
    qmx::I_Value* made = qmx::CreateValueLong(true);
    made->put_Long(value);
    return Add(made);
}

Values& Values::Double(double value)
{
    qmx::I_Value* made = qmx::CreateValueDouble(true);
    made->put_Double(value);
    return Add(made);
}

Values& Values::Text(const std::string& utf8, int32_t maxChars)
{
    const qmx::String text = zk_host::Text(utf8);
    // The room is the largest of maxChars, the text's own length and 1: Text("", 40) gets 40,
    // Text("abcde") gets 5 and Text("") gets 1. The length is counted in UTF-16 units, after the
    // conversion.
    qmx::I_Value* made = qmx::internal::CreateValue_String(1, std::max(maxChars, std::max(text.length(), 1)), nullptr);
    made->put_String(text);
    return Add(made);
}

Values& Values::Date(int32_t year, uint16_t month, uint16_t day)
{
    qmx::I_Value* made = qmx::CreateValueDate(true);
    PutDate(*made, year, month, day);
    return Add(made);
}

void PutDate(qmx::I_Value& value, int32_t year, uint16_t month, uint16_t day)
{
    // The cast is to a reference, so a value that is not a date throws std::bad_cast.
    dynamic_cast<qmx::I_ValueDate&>(value).put_Date(year, month, day);
}

Values& Values::Boolean(bool value)
{
    qmx::I_Value* made = qmx::CreateValueBoolean(true);
    made->put_Boolean(value);
    return Add(made);
}

Values& Values::Null(uint32_t type)
{
    qmx::I_Value* made = qmx::internal::CreateValue(type, 1);
    made->put_IsNull(true);
    return Add(made);
}

qmx::I_Value& Values::At(uint32_t position) const
{
    // This is the list's own value, not a copy, so a change shows in whatever uses the list next.
    return *mList->get_ItemAt(position);
}

Batch::Batch(uint32_t rows) : mRoom(rows), mColumns(new qmx::zsql::ValueLists(8, true)) {}

void Batch::Add(const Values& row)
{
    const qmx::zsql::ValueList& values = *row.get();
    // The first row finds no columns and makes one list per value; later rows find them in place.
    // Rows of one batch need the same number of values, or the lists would differ in length.
    for (uint32_t j = mColumns->get_Count() + 1; j <= values.get_Count(); ++j)
        mColumns->AddItem(qmx::smart_ptr<qmx::zsql::ValueList>(new qmx::zsql::ValueList(mRoom, true)));
    // Rows are turned into columns: (1, "a") and (2, "b") become the lists (1, 2) and ("a", "b").
    // The clone is needed because callers set the same Values again for the next row, which would
    // otherwise change the rows already gathered.
    for (uint32_t j = 1; j <= values.get_Count(); ++j)
        mColumns->get_ItemAt(j)->AddItem(values.get_ItemAt(j)->Clone(true));
    ++mRows;
}

void Batch::Clear()
{
    for (uint32_t j = 1; j <= mColumns->get_Count(); ++j)
        mColumns->get_ItemAt(j)->SetItemsCount(0);
    mRows = 0;
}

std::string Rows::text(size_t row, size_t column) const
{
    const qmx::I_Value& value = at(row, column);
    if (value.get_IsNull())
        return "NULL";
    // The value's own text form keeps six significant digits; a table shows them all.
    if (value.get_Category() == qmx::kCategoryApproximate)
    {
        // Fifteen digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001. A long
        // result such as -1.23456789012345e-308 takes 22 characters and fits.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value.get_Double());
        return text;
    }
    return Utf8(value.get_String(-1));
}

Rows ReadCursor(qmx::zsql::I_Cursor& cursor)
{
    Rows rows;
    const uint16_t columns = cursor.get_FieldCount();
    // The names are read before the first record, so an empty result still has its columns.
    for (uint16_t c = 1; c <= columns; ++c)
        rows.columns.push_back(Utf8(cursor.get_Field(c)->get_Name()));
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
    {
        std::vector<qmx::smart_ptr<qmx::I_Value>> row;
        for (uint16_t c = 1; c <= columns; ++c)
            row.push_back(cursor.get_Field(c)->get_Value()->Clone(true));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

Rows Select(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Values* values)
{
    // A client-side cursor: the whole result comes in one answer.
    const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor =
        database.SqlSelect(Text(sql), qmx::zsql::kCursorLocation_Client, qmx::zsql::kLockType_None,
                           qmx::zsql::kCursorDirection_Forward, values ? values->get() : nullptr);
    // ReadCursor takes a reference, so a null cursor has to be caught here.
    if (!cursor)
        throw std::runtime_error("no cursor for: " + sql);
    return ReadCursor(*cursor);
}

uint32_t Execute(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Values* values)
{
    return database.SqlExecute(Text(sql), values ? values->get() : nullptr);
}

uint32_t Execute(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Batch& batch)
{
    return database.SqlExecute(Text(sql), batch.get());
}

namespace
{

// Whether a code point takes two columns on a terminal: the wide East Asian blocks.
bool IsWide(uint32_t point)
{
    return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
           (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0xFF00 && point <= 0xFF60) || (point >= 0xFFE0 && point <= 0xFFE6);
}

// Display width of UTF-8 text on a terminal.
size_t Width(const std::string& text)
{
    size_t width = 0;
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence, and the mask on the next line keeps its
        // payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E9 A1 A7 gives 9, then
        // 0x261, then 0x9867, a wide character that adds 2.
        const size_t units = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t point = units == 1 ? lead : lead & (0x3F >> (units - 1));
        // The size test stops at the end of a text cut in the middle of a character.
        for (size_t k = 1; k < units && i + k < text.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += IsWide(point) ? 2 : 1;
        i += units;
    }
    return width;
}

void AppendLine(std::string& out, const std::vector<std::string>& cells, const std::vector<size_t>& widths)
{
    for (size_t c = 0; c < cells.size(); ++c)
    {
        out += c == 0 ? "| " : " | ";
        out += cells[c];
        // The subtraction is unsigned, so a width must be at least that of its cell; FormatRows
        // ensures this by taking the maximum over the same cells.
        out.append(widths[c] - Width(cells[c]), ' ');
    }
    out += " |\n";
}

} // namespace

std::string FormatRows(const Rows& rows, size_t maxRows)
{
    std::vector<size_t> shown;
    // With 20 rows and maxRows 12 this picks rows 0 to 5 and 14 to 19. The subtraction cannot
    // wrap, as it is reached only when there are more rows than maxRows.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows.size() <= maxRows || r < maxRows / 2 || r >= rows.size() - maxRows / 2)
            shown.push_back(r);

    std::vector<std::vector<std::string>> cells;
    for (size_t r : shown)
    {
        std::vector<std::string> line;
        for (size_t c = 0; c < rows.columns.size(); ++c)
            line.push_back(rows.text(r, c));
        cells.push_back(std::move(line));
    }
    std::vector<size_t> widths;
    for (size_t c = 0; c < rows.columns.size(); ++c)
    {
        size_t width = Width(rows.columns[c]);
        // Only the shown rows count, so a wide cell among the skipped ones does not widen its
        // column.
        for (const std::vector<std::string>& line : cells)
            width = std::max(width, Width(line[c]));
        widths.push_back(width);
    }

    std::string out;
    AppendLine(out, rows.columns, widths);
    std::string rule;
    // Dashes stand where the other lines have spaces, so the bars align: widths 2 and 3 give
    // |----|-----|.
    for (size_t c = 0; c < widths.size(); ++c)
        rule += (c == 0 ? "|-" : "-|-") + std::string(widths[c], '-');
    out += rule + "-|\n";
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // A jump in the row numbers marks the gap: 14 after 5 prints "8 more rows".
        if (i > 0 && shown[i] != shown[i - 1] + 1)
        {
            const size_t skipped = shown[i] - shown[i - 1] - 1;
            out += "| ... " + std::to_string(skipped) + (skipped == 1 ? " more row\n" : " more rows\n");
        }
        AppendLine(out, cells[i], widths);
    }
    out += "(" + std::to_string(rows.size()) + (rows.size() == 1 ? " row)\n" : " rows)\n");
    return out;
}

} // namespace zk_host
