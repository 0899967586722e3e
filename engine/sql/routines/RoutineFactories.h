// The factories through which the tree walk builds the statements of stored
// routines: CREATE PROCEDURE and CREATE FUNCTION, DROP PROCEDURE and DROP FUNCTION,
// CALL and RETURN. Names arrive as the statement's UTF-8 text as written. Nothing
// reaches the database here: the statements act when they run.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "engine/sql/routines/Node_Procedure_Def.h"

namespace qmx
{

class ENode_TypeDef;

namespace zsql
{

class Node_Block;
class Node_Function_Def;
class Node_Return;

// The parameters become the body's declared arguments (0x93501 for a repeated name).
smart_ptr<Node_Procedure_Def> make_proc_def(const std::string& name, bool orReplace,
                                            const smart_ptr<RoutineParameterArray>& parameters,
                                            const smart_ptr<Node_Block>& body);
smart_ptr<Node_Function_Def> make_func_def(const std::string& name, bool orReplace,
                                           const smart_ptr<RoutineParameterArray>& parameters,
                                           const smart_ptr<Node_Block>& body,
                                           const smart_ptr<ENode_TypeDef>& resultType);
smart_ptr<SqlNode> make_procedure_drop(const std::string& name, bool ifExists);
smart_ptr<SqlNode> make_func_drop(const std::string& name, bool ifExists);
// `arguments` never null: empty for CALL p().
smart_ptr<SqlNode> make_call_statement(const std::string& name, const smart_ptr<RoutineArgumentArray>& arguments);
// `value` null for a RETURN without an expression.
smart_ptr<Node_Return> make_return_statement(const smart_ptr<I_ENode>& value);

} // namespace zsql
} // namespace qmx
