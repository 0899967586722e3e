/*
 * Keeps the operands and clauses of a join and refuses its preparation.
 */
#include "engine/sql/Node_Table_Join.h"

#include "engine/sql/Node_Table_NonJoin.h"
#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_Table_Join::Node_Table_Join(const smart_ptr<OperandArray>& operands, const smart_ptr<SpecArray>& clauses)
    : mOperands(operands), mSpecifications(clauses)
{
}

// Defined here, where Node_Table_NonJoin.h is included; the header only forward-declares the
// operand type.
Node_Table_Join::~Node_Table_Join() = default;

void Node_Table_Join::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("Joined table");
}

} // namespace zsql
} // namespace qmx
