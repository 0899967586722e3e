/*
 * Holds the operands and link name of a join condition. Being a predicate and not a statement
 * node, it refuses through Preprocess.
 */
#include "engine/sql/Node_Table_JoinOnUsingLink.h"

#include "engine/sql/Node_Table_NonJoin.h"
#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_Table_JoinOnUsingLink::Node_Table_JoinOnUsingLink(const smart_ptr<Node_Table_Join::OperandArray>& operands,
                                                       const smart_ptr<Node_Table_NonJoin>& left,
                                                       const smart_ptr<Node_Table_NonJoin>& right,
                                                       const String& linkName)
    : mOperands(operands), mLeft(left), mRight(right), mLinkName(linkName)
{
}

// Defined here because the operand type is only forward-declared in the headers this class
// includes.
Node_Table_JoinOnUsingLink::~Node_Table_JoinOnUsingLink() = default;

smart_ptr<I_ENode> Node_Table_JoinOnUsingLink::Preprocess(Environment*)
{
    // This call throws, so no return value follows.
    RefuseQueryForm("Join through a link");
}

} // namespace zsql
} // namespace qmx
