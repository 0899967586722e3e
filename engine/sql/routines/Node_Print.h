// qmx::zsql::Node_PrintExpr: PRINT expression. Executing it writes the expression's
// text for record 0 to the warnings log under the title "Print" ("NULL" when the
// value gives no text), flushed at once; it leaves no cursor and changes nothing.
// The log counts the warning even when the warnings mode is off and nothing is
// written.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_ENode;

namespace zsql
{

class Node_PrintExpr : public SqlNode
{
public:
    explicit Node_PrintExpr(const smart_ptr<I_ENode>& expression);

    // "Print Expr", then the expression one level deeper.
    void Dump(I_OStream& stream) override;
    // Prepares the expression in the statement's environment and keeps the node that
    // preparation gives in its place.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<I_ENode>& get_Expression() const { return mExpression; }

private:
    smart_ptr<I_ENode> mExpression;
};

smart_ptr<SqlNode> make_print_expr(const smart_ptr<I_ENode>& expression);

} // namespace zsql
} // namespace qmx
