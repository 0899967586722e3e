// qmx::zsql::Node_QueryWith: a query with a common table expression, WITH name
// (columns) AS (query) statement.
//
// Preparation prepares the query (in an environment of its own, so that its tables
// do not join the statement's table list), hands the statement over as the
// environment's statement node, which the front end then executes, and prepares it
// with the node named in the environment, where a FROM item whose name equals the
// WITH name byte for byte takes the node as its query. The node stays reachable
// through the FROM items that took it, and through the query blocks prepared while
// it was named, which name it again for what they bind when they run.
//
// Execution runs the query once, with the column names imposed on its result; later
// executions do nothing, so a plan holding it is not kept in the plan pool.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_QueryWith : public Node_QueryExpr
{
public:
    // `name` is UTF-8, as written.
    explicit Node_QueryWith(const std::string& name) : mName(name) {}
    // The columns of the common table expression, its name, its defining query and
    // the statement that reads it.
    Node_QueryWith(const smart_ptr<ColumnName_List>& columns, const std::string& name,
                   const smart_ptr<Node_QueryExpr>& query, const smart_ptr<SqlNode>& statement)
        : mColumns(columns), mQuery(query), mStatement(statement), mName(name)
    {
    }

    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the query when it has not run yet; its cursor becomes the node's and the
    // environment's result.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The query's.
    uint32_t get_ColumnCount() override;
    // "With", then the query and the statement (until it is handed over) one step
    // deeper.
    void Dump(I_OStream& stream) override;

    // The name of the common table expression, UTF-8.
    const std::string& get_Name() const { return mName; }

    const smart_ptr<ColumnName_List> mColumns;
    const smart_ptr<Node_QueryExpr> mQuery;
    // Null once preparation handed it to the environment.
    smart_ptr<SqlNode> mStatement;

private:
    const std::string mName;
};

// Names a WITH in an environment while it lives: a FROM item prepared there whose
// name is the WITH's takes its query. What the environment named before is named
// again on every exit. The WITH (may be none) must outlive it.
class WithInScope
{
public:
    WithInScope(SqlEnvironment& environment, Node_QueryWith* with);
    ~WithInScope();
    WithInScope(const WithInScope&) = delete;
    WithInScope& operator=(const WithInScope&) = delete;

private:
    SqlEnvironment& mEnvironment;
    Node_QueryWith* const mBefore;
};

} // namespace zsql
} // namespace qmx
