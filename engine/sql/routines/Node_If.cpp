/*
 * Picks one body out of several by testing conditions in order. Conditions and bodies lie in two
 * parallel arrays counted from 1, so item i of one belongs to item i of the other. Preparation may
 * exchange conditions but must keep both arrays aligned, or execution would run the body of
 * another branch.
 */
#include "engine/sql/routines/Node_If.h"

#include "base/io/I_Stream.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/ExecutionRun.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kRoom = 10;

} // namespace

Node_If::Node_If()
    : mArrayOfConditions(new ConditionArray(kRoom, true)), mArrayOfStatements(new BranchArray(kRoom, true))
{
}

Node_If::~Node_If() = default;

void Node_If::AddBranch(const smart_ptr<I_ENode>& condition, const smart_ptr<I_SqlNode>& body)
{
    mArrayOfConditions->AddItem(condition);
    mArrayOfStatements->AddItem(body);
}

void Node_If::PreprocessSql(SqlEnvironment& environment)
{
    ConditionArray& conditions = *mArrayOfConditions;
    for (uint32_t i = 1; i <= conditions.get_Count(); ++i)
    {
        const smart_ptr<I_ENode> prepared = conditions.get_ItemAt(i)->Preprocess(&environment);
        if (prepared)
        {
            // The replacement goes in after item i - 1 and so lands at i again. For i = 3,
            // removing item 3 moves the old item 4 down to 3, and inserting after item 2 moves it
            // back to 4. A null result leaves the condition as it was.
            conditions.RemoveItemAt(i);
            conditions.InsertAfterAt(prepared, i - 1);
        }
    }
    // Every body is prepared, since which one runs is known only when the conditions are
    // evaluated.
    for (uint32_t i = 1; i <= mArrayOfStatements->get_Count(); ++i)
        mArrayOfStatements->get_ItemAt(i)->PreprocessSql(environment);
}

void Node_If::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    for (uint32_t i = 1; i <= mArrayOfConditions->get_Count(); ++i)
    {
        if (!ConditionHolds(*mArrayOfConditions->get_ItemAt(i)))
            continue;
        mArrayOfStatements->get_ItemAt(i)->ExecuteSql(environment, explain);
        return;
    }
}

void Node_If::Dump(I_OStream& stream)
{
    print(stream, "Procedure: IF");
    stream.IndentRight();
    for (uint32_t i = 1; i <= mArrayOfConditions->get_Count(); ++i)
    {
        print(stream, "if");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mArrayOfConditions->get_ItemAt(i)));
        stream.IndentLeft();
        print(stream, "then");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mArrayOfStatements->get_ItemAt(i)));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
