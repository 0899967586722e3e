// The cursor over rows of values that a query without FROM, VALUES and one-row
// SELECTs return: the rows' expressions are evaluated into a one-table RAM result
// with columns of the values' types; without names the columns take default names.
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

// The environment's maker when it carries one, else the engine's own, which makes
// the rows into a RAM result table of the environment's SQL database that the
// cursor drops when it goes (columns of the first row's value types, nullable); the
// SQL database keeps the table of one row for the next cursor of the same columns.
// Throws xInternalError ERR_INTERNAL_FUNC (0x99515) "CursorOnValues" when the
// environment has neither.
class SqlEnvironment;
smart_ptr<I_Cursor> MakeCursorOnValues(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows);

} // namespace zsql
} // namespace qmx
