/*
 * Runs the three kinds of loop over one shared step, which executes the body once and turns the
 * exceptions of LEAVE and ITERATE into a bool: true to go on, false to stop. Each ExecuteSql is
 * then a bare while statement, and the kinds differ only in where, if at all, they test a
 * condition. Preparation comes first and may replace that condition, so the passes test the
 * prepared one.
 */
#include "engine/sql/routines/Node_Loops.h"

#include "base/io/I_Stream.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/ExecutionRun.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/LoopExits.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Runs the body once: false when a LEAVE ended the loop. An ITERATE only ends the pass.
bool RunPass(SqlNode& body, SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain)
{
    try
    {
        body.ExecuteSql(environment, explain);
    }
    catch (const xLeaveIssued&)
    {
        return false;
    }
    catch (const xIterateIssued&)
    {
    }
    return true;
}

// A condition's preparation may hand back a node to stand in its place.
void PrepareCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& environment)
{
    // A null result keeps the condition as it is. The parameter refers to the node's own member,
    // so a replacement is also what Dump prints afterwards.
    if (const smart_ptr<I_ENode> prepared = condition->Preprocess(&environment))
        condition = prepared;
}

void DumpLoop(I_OStream& stream, const char* title, const smart_ptr<I_Node>& first, const smart_ptr<I_Node>& second)
{
    print(stream, title);
    stream.IndentRight();
    print(stream, first);
    print(stream, second);
    stream.IndentLeft();
}

} // namespace

Node_Loop::Node_Loop(const smart_ptr<SqlNode>& body) : mBody(body) {}

Node_Loop::~Node_Loop() = default;

void Node_Loop::PreprocessSql(SqlEnvironment& environment)
{
    mBody->PreprocessSql(environment);
}

void Node_Loop::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    while (RunPass(*mBody, environment, explain))
    {
    }
}

void Node_Loop::Dump(I_OStream& stream)
{
    DumpLoop(stream, "Procedure: Loop", smart_ptr<I_Node>(mBody), nullptr);
}

// The condition arrives as an ENode_Pred but is kept as an I_ENode, because preparation may put
// another kind of node in its place.
Node_While::Node_While(const smart_ptr<ENode_Pred>& condition, const smart_ptr<SqlNode>& body)
    : mCondition(condition), mBody(body)
{
}

Node_While::~Node_While() = default;

void Node_While::PreprocessSql(SqlEnvironment& environment)
{
    PrepareCondition(mCondition, environment);
    mBody->PreprocessSql(environment);
}

void Node_While::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The order of the operands matters: the test comes first, so the body may never run. A
    // condition that holds twice and then fails is tested 3 times for 2 passes.
    while (ConditionHolds(*mCondition) && RunPass(*mBody, environment, explain))
    {
    }
}

void Node_While::Dump(I_OStream& stream)
{
    DumpLoop(stream, "Procedure: While", smart_ptr<I_Node>(mCondition), smart_ptr<I_Node>(mBody));
}

Node_Repeat::Node_Repeat(const smart_ptr<SqlNode>& body, const smart_ptr<ENode_Pred>& condition)
    : mCondition(condition), mBody(body)
{
}

Node_Repeat::~Node_Repeat() = default;

void Node_Repeat::PreprocessSql(SqlEnvironment& environment)
{
    PrepareCondition(mCondition, environment);
    mBody->PreprocessSql(environment);
}

void Node_Repeat::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The pass comes first, so the body runs at least once. After a LEAVE the left side is false
    // and the condition is not evaluated at all. A condition that first holds after the third pass
    // gives 3 passes and 3 tests.
    while (RunPass(*mBody, environment, explain) && !ConditionHolds(*mCondition))
    {
    }
}

void Node_Repeat::Dump(I_OStream& stream)
{
    DumpLoop(stream, "Procedure: Repeat", smart_ptr<I_Node>(mBody), smart_ptr<I_Node>(mCondition));
}

} // namespace zsql
} // namespace qmx
