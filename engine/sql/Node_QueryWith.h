// qmx::zsql::Node_QueryWith: a query with a common table expression, WITH name
// (columns) AS (query) statement. While it is prepared it registers itself in the
// statement environment, where the table references of its statement find it by
// name. What the tree walk builds it from and what the table references read of it
// are declared here; its preparation and execution belong to the query forms of
// WITH, which the engine does not offer yet: preparing one is refused.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/Node_QueryExpr.h"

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

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) with "WITH", so that a
    // WITH statement fails instead of running without a result.
    void PreprocessSql(SqlEnvironment& environment) override;

    // The name of the common table expression, UTF-8.
    const std::string& get_Name() const { return mName; }

    const smart_ptr<ColumnName_List> mColumns;
    const smart_ptr<Node_QueryExpr> mQuery;
    const smart_ptr<SqlNode> mStatement;

private:
    const std::string mName;
};

} // namespace zsql
} // namespace qmx
