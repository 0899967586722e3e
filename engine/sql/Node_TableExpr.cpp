/*
 * Stores the clauses of a query block and refuses each step of running them.
 */
#include "engine/sql/Node_TableExpr.h"

#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_TableExpr::Node_TableExpr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                               const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having)
    : mFrom(from), mWhere(where), mGroupBy(groupBy), mHaving(having)
{
}

void Node_TableExpr::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("Table expression");
}

void Node_TableExpr::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // Execution and select list binding refuse on their own, so a caller that skips PreprocessSql
    // still gets the error instead of an empty result.
    RefuseQueryForm("Table expression");
}

void Node_TableExpr::PreprocessSelectList(SqlEnvironment&)
{
    RefuseQueryForm("Table expression");
}

} // namespace zsql
} // namespace qmx
