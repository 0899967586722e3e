/*
 * Wraps each newly allocated routine statement in a smart pointer before it leaves, so the caller
 * never handles a bare one. Definitions and RETURN keep their own node types in the result, while
 * the drops and CALL come back as plain SqlNode. The functions share no state, check no argument
 * and can be called in any order.
 */
#include "engine/sql/routines/RoutineFactories.h"

#include "engine/expr/ENode_TypeDef.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Function_Def.h"
#include "engine/sql/routines/Node_Return.h"

namespace qmx
{
namespace zsql
{

smart_ptr<Node_Procedure_Def> make_proc_def(const std::string& name, bool orReplace,
                                            const smart_ptr<RoutineParameterArray>& parameters,
                                            const smart_ptr<Node_Block>& body)
{
    return smart_ptr<Node_Procedure_Def>(new Node_Procedure_Def(name, orReplace, parameters, body));
}

smart_ptr<Node_Function_Def> make_func_def(const std::string& name, bool orReplace,
                                           const smart_ptr<RoutineParameterArray>& parameters,
                                           const smart_ptr<Node_Block>& body,
                                           const smart_ptr<ENode_TypeDef>& resultType)
{
    // The result type and the body change places here: this function takes the body first, the
    // node's constructor the result type first. Keep that in mind when adding a parameter to
    // either.
    return smart_ptr<Node_Function_Def>(new Node_Function_Def(name, orReplace, parameters, resultType, body));
}

smart_ptr<SqlNode> make_procedure_drop(const std::string& name, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_ProcedureDropDef(name, ifExists));
}

smart_ptr<SqlNode> make_func_drop(const std::string& name, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_FunctionDropDef(name, ifExists));
}

smart_ptr<SqlNode> make_call_statement(const std::string& name, const smart_ptr<RoutineArgumentArray>& arguments)
{
    return smart_ptr<SqlNode>(new Node_CallProcedureDef(name, arguments));
}

smart_ptr<Node_Return> make_return_statement(const smart_ptr<I_ENode>& value)
{
    return smart_ptr<Node_Return>(new Node_Return(value));
}

} // namespace zsql
} // namespace qmx
