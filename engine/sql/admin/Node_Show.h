// qmx::zsql::Node_Show: the base of the SHOW statements. Each execution makes a new
// result table in RAM in the database that runs the statement (named
// "tmp_table_<minus the next table ID>", made unique; table kind 3 result, storage 2
// RAM, storage kind 1), lets the kind fill it (CreateResult) and hands the caller a
// cursor over it that owns the table, so that the table is dropped with the cursor.
//
// Result columns: created with flags 0; free-length texts are VarChar 1022, long
// texts Text with segments of 128, short texts String (20 by default); a row is
// written by putting the kept writable values and adding the record.
//
// Slot order: those of Node_QueryExpr, then CreateResult, CreateCursor.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{

class Database_imp;
class I_DatabaseEx;
class I_TableEx;
class I_Value;

namespace zsql
{

class Node_Show : public Node_QueryExpr
{
public:
    // Out of line: destroying the result table needs its complete type.
    ~Node_Show() override;

    // Result table, CreateResult, CreateCursor; the explain node is not used. When
    // filling the table or making the cursor fails, the table is dropped again.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    // Creates the columns and adds the rows of the result table.
    virtual void CreateResult(SqlEnvironment& environment) = 0;
    // A Cursor over the result table with the environment's location, lock type and
    // direction; it becomes the environment's result cursor and owns the table. When
    // the SHOW is a statement's whole query and the statement has ORDER BY positions
    // or LIMIT, the cursor is that of the nested SELECT * FROM "<table>" with them,
    // under the same options.
    virtual void CreateCursor(SqlEnvironment& environment);

    const smart_ptr<I_TableEx>& get_ResultTable() const { return mResultTable; }

protected:
    Node_Show() = default;

    // The database a SHOW names: the environment's own for an empty name, else the
    // open engine database of that name. Throws xDBError ERR_DB_NOT_FOUND (0x51504)
    // with the name when none is open.
    static smart_ptr<I_DatabaseEx> ResolveDatabase(const SqlEnvironment& environment, const String& name);
    // The engine side of a database, which keeps the lists a SHOW reads. Throws
    // xInternalError ERR_INTERNAL_FUNC (0x99515) for another implementation.
    static Database_imp& Engine(const smart_ptr<I_DatabaseEx>& database);

    // A new column of the result table and its value for writing.
    smart_ptr<I_Value> AddVarCharColumn(const char* name);
    smart_ptr<I_Value> AddTextColumn(const char* name);
    // String of the default length 20, or of `length`.
    smart_ptr<I_Value> AddStringColumn(const char* name, uint32_t length = 0);
    smart_ptr<I_Value> AddColumn(const char* name, uint32_t type);
    // Blanks the row being written, so that columns it does not set are blank.
    void BlankRow();
    void AddRow();
    // The result table's sorted rows: SELECT * FROM "<table>" ORDER BY <column> run
    // through the environment's SQL database with location 1, lock type 1 and
    // direction 1; that cursor becomes the result and owns the table. The
    // statement's own ORDER BY positions replace the column; its LIMIT is added.
    void CreateSortedCursor(SqlEnvironment& environment, const char* column);

private:
    // " ORDER BY ..." (the statement's positions, else `column` when not empty) and
    // " LIMIT n OFFSET m" of the statement; empty when neither applies, and always
    // where the SHOW is an operand of a larger query.
    static String StatementOrdering(const SqlEnvironment& environment, const String& column);
    // SELECT * FROM "<table>" followed by `ordering`, whose cursor becomes the result
    // and owns the table.
    void SelectOrdered(SqlEnvironment& environment, const String& ordering, ECursorLocation location,
                       ELockType lock, ECursorDirection direction);

protected:

    smart_ptr<I_TableEx> mResultTable;
};

} // namespace zsql
} // namespace qmx
