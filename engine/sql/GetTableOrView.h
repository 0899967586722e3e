// The lookup of a name that a FROM clause writes, among the tables and the views of
// the statement's database.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/schema/I_TableEx.h"
#include "engine/sql/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

// The views of an SQL database, each with its compiled query.
class I_SqlViews
{
public:
    virtual ~I_SqlViews() = default;
    // The prepared query of the view of that name (letter case ignored), or null.
    virtual smart_ptr<Node_QueryExpr> FindViewQuery(const String& name) = 0;
};

// The table (letter case ignored) and the view's query of that name, each null when
// there is none; warnings are off for the lookup and back as they were on every
// exit. Throws xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER (0x51508) with the name
// for a name that is both. The object found joins the environment's used objects
// (once); a name that is neither logs "Table ( or view) is not found: <name>" while
// warnings are on.
void GetTableOrView(SqlEnvironment& environment, const String& name, smart_ptr<I_TableEx>& table,
                    smart_ptr<Node_QueryExpr>& viewQuery);

} // namespace zsql
} // namespace qmx
