// The lookup of a name that a FROM clause writes, among the tables and the views of
// the statement's database.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

// A stand-in for the database's views, each with its compiled query, that an
// environment may carry in place of them.
class I_SqlViews
{
public:
    virtual ~I_SqlViews() = default;
    // The prepared query of the view of that name (letter case ignored), or null.
    virtual smart_ptr<Node_QueryExpr> FindViewQuery(const String& name) = 0;
};

// The table (letter case ignored) and the view's query of that name, each null when
// there is none; warnings are off for the lookup and back as they were on every
// exit. The views are the environment's stand-in when it has one, else the
// database's: a view of the database that has no compiled query yet has its stored
// definition compiled, prepared in this environment and kept by the view (a stored
// text that is no view definition: xInternalError ERR_INTERNAL_ERROR, 0x99000, with
// the view's name). Throws xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER (0x51508) with
// the name for a name that is both. The object found joins the environment's used
// objects (once); a name that is neither logs "Table ( or view) is not found:
// <name>" while warnings are on.
void GetTableOrView(SqlEnvironment& environment, const String& name, smart_ptr<I_TableEx>& table,
                    smart_ptr<Node_QueryExpr>& viewQuery);

} // namespace zsql
} // namespace qmx
