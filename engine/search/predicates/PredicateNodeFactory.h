// The factories through which the SQL tree parser builds the predicate nodes of
// the search layer without naming their classes. A new node has reference count 0;
// the caller takes the first reference.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/NodeFactory.h"

namespace qmx
{

class I_ENode;

// IN, or NOT IN with isNot, over the operand and the value list (ENode_Pred_In),
// new. Throws xMethodError
// ERR_METHOD_LEFT_OPERAND_MISSING (0x90502) without an operand and
// ERR_METHOD_RIGHT_OPERAND_MISSING (0x90503) without a list, both with "In".
ENode_Pred* make_enode_pred_in(const smart_ptr<I_ENode>& operand, const smart_ptr<ENodeArray>& values, bool isNot);
// The comparison that ENode_Pred_CmpOp::New_Pred_CmpOp makes for (left, right, type).
ENode_Pred* make_enode_pred_cmp(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right);
// IS NULL, or IS NOT NULL with isNot, over the operand (ENode_Pred_IsNull), new.
ENode_Pred* make_enode_pred_isnull(const smart_ptr<I_ENode>& operand, bool isNot);
// BETWEEN, or NOT BETWEEN with isNot (ENode_Pred_Between), new.
ENode_Pred* make_enode_pred_between(const smart_ptr<I_ENode>& operand, const smart_ptr<I_ENode>& low,
                                    const smart_ptr<I_ENode>& high, bool isNot);

} // namespace qmx
