/*
 * Implements RETURN as a C++ exception that carries the expression node out of the routine body.
 * Execution throws the node that preparation left in place.
 */
#include "engine/sql/routines/Node_Return.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_Return::Node_Return(smart_ptr<I_ENode> value) : mValue(std::move(value)) {}

Node_Return::~Node_Return() = default;

void Node_Return::PreprocessSql(SqlEnvironment& environment)
{
    if (!mValue)
        return;
    if (smart_ptr<I_ENode> replacement = mValue->Preprocess(&environment))
        mValue = std::move(replacement);
}

void Node_Return::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // The signal holds its own smart pointer, so the node stays alive for whoever catches it.
    throw xReturnIssued(mValue);
}

void Node_Return::Dump(I_OStream& stream)
{
    print(stream, "Function: Return");
    stream.IndentRight();
    // The cast gives null for a RETURN without a value, and then only the heading is printed.
    if (I_Node* printable = dynamic_cast<I_Node*>(mValue.get()))
        printable->Dump(stream);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
