#include "engine/sql/routines/Node_VariableDef.h"

#include "base/io/I_Stream.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/CursorToVariables.h"

namespace qmx
{
namespace zsql
{

Node_VariableDef::Node_VariableDef(const std::string& name, const smart_ptr<ENode_TypeDef>& type,
                                   const smart_ptr<ENode_Const>& defaultValue)
    : mName(name), mType(type), mDefault(defaultValue)
{
}

Node_VariableDef::~Node_VariableDef() = default;

void Node_VariableDef::PreprocessSql(SqlEnvironment& environment)
{
    smart_ptr<ENode_ParameterDef> definition(new ENode_ParameterDef(mName.c_str(), mType, kParam_InOut));
    definition->Preprocess(&environment);
    // The value is a copy: the DEFAULT literal is one node for every name of its
    // DECLARE, and the first assignment binds the variable to the node it is given,
    // so handing over the literal itself would let an assignment to one variable
    // write into the others. A date or time literal reads its text in the
    // database's format, hence the literal's own preparation first.
    smart_ptr<I_ENode> initial;
    if (mDefault)
    {
        mDefault->Preprocess(&environment);
        initial = ConstantForAssignment(*mDefault);
    }
    else
        initial = new ENode_Null();
    definition->Assign(initial);
    mDefinition = definition;
}

void Node_VariableDef::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_VariableDef::DeclareIn(Node_Block& block)
{
    block.put_VariableDefinition(mDefinition);
}

void Node_VariableDef::Dump(I_OStream& stream)
{
    print(stream, "Declare Variable");
    stream.IndentRight();
    print(stream, mName.c_str());
    print(stream, smart_ptr<I_Node>(mType.get()));
    print(stream, smart_ptr<I_Node>(mDefault.get()));
    stream.IndentLeft();
}

Node_VariableDef* make_variable_declaration(const std::string& name, const smart_ptr<ENode_TypeDef>& type,
                                            const smart_ptr<ENode_Const>& defaultValue)
{
    return new Node_VariableDef(name, type, defaultValue);
}

} // namespace zsql
} // namespace qmx
