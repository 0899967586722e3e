// qmx::zsql::Node_TableExpr: the FROM, WHERE, GROUP BY and HAVING of a query block,
// as the block sees it: the block hands it its select list and DISTINCT, and asks
// it to bind the select list once the FROM tables are known. Preparation and
// execution of the clauses belong to the table-expression kinds.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/Node_SelectList.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_TableExpr : public SqlNode
{
public:
    // Checks the prepared select list against the FROM tables and the grouping.
    virtual void PreprocessSelectList(SqlEnvironment& environment) = 0;

    smart_ptr<Node_SelectList> mSelectList;
    bool mDistinct = false;
    // The FROM list is one derived table whose columns are known only once it has
    // run: the select list is then prepared at execution.
    bool mFromQueryDeferred = false;

protected:
    Node_TableExpr() = default;
};

} // namespace zsql
} // namespace qmx
