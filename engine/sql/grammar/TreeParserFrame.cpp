// The hand-written members of ZSQL_TreeParser.
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"

namespace qmx
{

bool gProduceTreeParserLog = true;

namespace zsql
{

ENodePtr ZSQL_TreeParser::TruthAsInteger(I_ENode& truth)
{
    const int64_t value = truth.long_val(0);
    return ENodePtr(new ENode_Int(value));
}

ENodePtr ZSQL_TreeParser::MakeOperator(int32_t code, const ENodePtr& operand)
{
    return ENodePtr(make_enode(code, operand));
}

ENodePtr ZSQL_TreeParser::MakeOperator(int32_t code, const ENodePtr& left, const ENodePtr& right)
{
    return ENodePtr(make_enode(code, left, right));
}

} // namespace zsql
} // namespace qmx
