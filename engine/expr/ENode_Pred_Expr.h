// qmx::ENode_Pred_Expr: a value expression used as a condition (WHERE price): the
// expression's integer value for the record, true when it is not 0. Optimisation
// puts the wrapped expression itself in the node's place.
//
// Display name "Pred_Expr", exactly one operand.
#pragma once

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class ENode_Pred_Expr : public ENode_Pred
{
public:
    explicit ENode_Pred_Expr(const smart_ptr<I_ENode>& expression);

    // The expression's long_val (its own conversion of doubles and texts), with the
    // expression's null flag, so that a NOT above reads this record's NULL and not
    // the flag of an earlier one.
    int32_t long_val(uint32_t recId) override;
    // The wrapped expression.
    smart_ptr<I_ENode> OptimiseSelf() override;
};

} // namespace qmx
