/*
 * Runs the PRINT statement. Preparation may put another node in the expression's place, and
 * execution asks the node held at that moment for its text and passes it to the warning log.
 */
#include "engine/sql/routines/Node_Print.h"

#include <memory>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_PrintExpr::Node_PrintExpr(const smart_ptr<I_ENode>& expression) : mExpression(expression) {}

void Node_PrintExpr::Dump(I_OStream& stream)
{
    print(stream, "Print Expr");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mExpression.get()));
    stream.IndentLeft();
}

void Node_PrintExpr::PreprocessSql(SqlEnvironment& environment)
{
    if (const smart_ptr<I_ENode> replacement = mExpression->Preprocess(&environment))
        mExpression = replacement;
}

void Node_PrintExpr::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // The unique_ptr owns the string that str_val returns and frees it after logging. A null
    // pointer is logged as the word NULL, while an empty string is logged as empty text.
    const std::unique_ptr<String> text(mExpression->str_val(0, -1));
    if (text)
        LogWarning("Print", text->c_str(), true);
    else
        LogWarning("Print", "NULL", true);
}

smart_ptr<SqlNode> make_print_expr(const smart_ptr<I_ENode>& expression)
{
    return smart_ptr<SqlNode>(new Node_PrintExpr(expression));
}

} // namespace zsql
} // namespace qmx
