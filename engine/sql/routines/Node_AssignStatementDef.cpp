/*
 * Carries out one assignment in two phases. Preparation resolves the value and then replaces the
 * target descriptor with the node it stands for; execution reduces the value to a constant and
 * hands it to that node. Preparation therefore has to come first, and it may be repeated, because
 * a resolved target is recognised and left alone.
 */
#include "engine/sql/routines/Node_AssignStatementDef.h"

#include "base/io/I_Stream.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Variables.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/CursorToVariables.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrAssignToSystemVariable = 0x93503; // ERR_ZELKOVA_ASSIGN_TO_SYSTEM_VARIABLE_ERROR

void DumpExpression(I_OStream& stream, const smart_ptr<I_ENode>& node)
{
    if (I_Node* printable = dynamic_cast<I_Node*>(node.get()))
        printable->Dump(stream);
    else
        print(stream, "NUL");
}

} // namespace

Node_AssignStatementDef::Node_AssignStatementDef(const smart_ptr<ENode_Field_Desc>& target,
                                                 const smart_ptr<I_ENode>& value)
    : mTarget(target.get()), mValue(value)
{
}

Node_AssignStatementDef::~Node_AssignStatementDef() = default;

void Node_AssignStatementDef::PreprocessSql(SqlEnvironment& environment)
{
    // A null result means the node stays as it is, so mValue changes just when a replacement comes
    // back.
    if (smart_ptr<I_ENode> replacement = mValue->Preprocess(&environment))
        mValue = replacement;

    ENode_Field_Desc* descriptor = dynamic_cast<ENode_Field_Desc*>(mTarget.get());
    if (descriptor == nullptr)
        return; // prepared before: the target is resolved already
    const std::string& name = descriptor->get_FieldName();
    mIsUserVariable = !name.empty() && name[0] == '@';
    if (mIsUserVariable && name.size() > 1 && name[1] == '@')
        throw xZelkovaError(kErrAssignToSystemVariable, name.c_str());
    if (mIsUserVariable)
    {
        // The name belongs to the descriptor that mTarget may be the last to hold, so neither name
        // nor descriptor may be used after this assignment.
        mTarget = GetUserVariable(&environment, toString(name), true);
        return;
    }
    if (smart_ptr<I_ENode> replacement = mTarget->Preprocess(&environment))
        mTarget = replacement;
    // Looks at mTarget after the replacement above, so the field prepared here is the one Assign
    // will reach; a target without a field leaf skips this step.
    if (ENode_Field* field = FieldLeafOf(mTarget.get()))
        field->PreprocessForAssign(&environment);
}

void Node_AssignStatementDef::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // The constant is complete before Assign touches the target: with x holding 4, SET x = x + 1
    // computes 5 from the old value and then stores it.
    mTarget->Assign(ConstantForAssignment(*mValue));
}

void Node_AssignStatementDef::Dump(I_OStream& stream)
{
    print(stream, "AssignStatementNode");
    stream.IndentRight();
    DumpExpression(stream, mTarget);
    DumpExpression(stream, mValue);
    stream.IndentLeft();
}

Node_AssignStatementDef* make_assign_statement(const smart_ptr<ENode_Field_Desc>& target,
                                               const smart_ptr<I_ENode>& value)
{
    return new Node_AssignStatementDef(target, value);
}

} // namespace zsql
} // namespace qmx
