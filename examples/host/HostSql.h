// What a host program needs around the SQL database object, whichever library
// serves it (the engine in the process, or the client library and a server):
// running SQL text with bound values, reading a cursor into rows of values and
// printing them as a small table. The example hosts and the integration tests all
// go through it, so the tests prove the path the example takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Location.h"
#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"

namespace zk_host
{

// UTF-8 to and from the engine's UTF-16 strings.
qmx::String Text(const std::string& utf8);
std::string Utf8(const qmx::String& text);

// A disk location for a path (a folder ends with '/').
qmx::smart_ptr<qmx::I_Location> DiskLocation(const std::string& path);

// Bound values, built in the order of the statement's parameters.
class Values
{
public:
    Values();

    Values& Long(int32_t value);
    Values& Double(double value);
    // A text value holds at most maxChars characters, and at least the text's own:
    // give the column's width for a value that is set again with longer texts. An
    // empty text is the empty text, never NULL.
    Values& Text(const std::string& utf8, int32_t maxChars = 0);
    Values& Date(int32_t year, uint16_t month, uint16_t day);
    Values& Boolean(bool value);
    Values& Null(uint32_t type);

    // The value at a 1-based position, to change it before the next execution.
    qmx::I_Value& At(uint32_t position) const;
    const qmx::smart_ptr<qmx::zsql::ValueList>& get() const { return mList; }

private:
    Values& Add(qmx::I_Value* value);

    qmx::smart_ptr<qmx::zsql::ValueList> mList;
};

// Rows of bound values for one execution of the batch form: a list of values for
// each parameter of the statement, in the order of the parameters, each row a copy
// of the values it was given.
class Batch
{
public:
    explicit Batch(uint32_t rows);

    // Appends a copy of every value of the row.
    void Add(const Values& row);
    uint32_t size() const { return mRows; }
    // Empties the lists, keeping their room, for the next rows.
    void Clear();
    const qmx::smart_ptr<qmx::zsql::ValueLists>& get() const { return mColumns; }

private:
    uint32_t mRoom;
    uint32_t mRows = 0;
    qmx::smart_ptr<qmx::zsql::ValueLists> mColumns;
};

// Sets a date value.
void PutDate(qmx::I_Value& value, int32_t year, uint16_t month, uint16_t day);

// The rows a cursor showed, each a copy of its values, with the column names.
struct Rows
{
    std::vector<std::string> columns;
    std::vector<std::vector<qmx::smart_ptr<qmx::I_Value>>> rows;

    size_t size() const { return rows.size(); }
    const qmx::I_Value& at(size_t row, size_t column) const { return *rows.at(row).at(column); }
    // The cell as text: "NULL" for a null value, a double with 15 significant
    // digits, any other value in its own text form.
    std::string text(size_t row, size_t column) const;
};

// Reads every record of the cursor, first to last.
Rows ReadCursor(qmx::zsql::I_Cursor& cursor);

// SqlSelect with the options of a read-only client-side cursor, read into rows.
Rows Select(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Values* values = nullptr);
// SqlExecute: the number of records the statements changed.
uint32_t Execute(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Values* values = nullptr);
// The statement once for each row of the batch, in one call (one request to a
// server): the number of records the executions changed.
uint32_t Execute(qmx::zsql::I_SqlDatabase& database, const std::string& sql, const Batch& batch);

// The rows as a table with a header line and one line per row, columns padded to
// their widest cell; longer results print their first and last rows only.
std::string FormatRows(const Rows& rows, size_t maxRows = 12);

} // namespace zk_host
