// The cursor over rows of values that a query without FROM, VALUES and one-row
// SELECTs return: a read-only table over the rows' expressions (TableOnValues),
// evaluated when the table is made; without names the columns take default names.
// The cursor has its own location, lock type and direction (1, 1, 2).
//
// I_CursorOnValuesMaker is the side of the SQL database's cursor machinery through
// which the query nodes make such a cursor; the statement environment carries it.
#pragma once

#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/Cursor.h"

namespace qmx
{
namespace zsql
{

class I_SqlDatabaseEx;

using ValueRow = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using ValueRows = ArrayOfSmartPtrs<smart_ptr<ValueRow>>;

class I_CursorOnValuesMaker
{
public:
    virtual ~I_CursorOnValuesMaker() = default;
    // A new cursor over the evaluated rows; `names` may be null.
    virtual smart_ptr<I_Cursor> MakeCursorOnValues(I_SqlDatabaseEx* database, const smart_ptr<ValueRows>& rows,
                                                   const smart_ptr<ArrayOfPtrs<String*>>& names) = 0;
};

// Holds the rows and the names for its whole life; Execute makes the table again
// from them, so that it evaluates the rows anew. Errors of the rows' evaluation
// pass on from the constructor.
class CursorOnValues : public Cursor
{
public:
    CursorOnValues(const smart_ptr<I_SqlDatabaseEx>& database, const smart_ptr<ValueRows>& rows,
                   const smart_ptr<ArrayOfPtrs<String*>>& names);

    // A new TableOnValues over the rows, with an empty name, in place of the
    // table the cursor had.
    void MakeCursorTable() override;

private:
    const smart_ptr<ValueRows> mRows;
    const smart_ptr<ArrayOfPtrs<String*>> mNames;
};

// The environment's maker when it carries one, else a CursorOnValues of the
// environment's SQL database. Throws xInternalError ERR_INTERNAL_FUNC (0x99515)
// "CursorOnValues" when the environment has neither.
class SqlEnvironment;
smart_ptr<I_Cursor> MakeCursorOnValues(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows);

} // namespace zsql
} // namespace qmx
