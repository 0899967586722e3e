// qmx::ENode_Pred_Not: NOT over one predicate (child 1). NOT UNKNOWN is UNKNOWN.
// Also the truth node of IS NOT (over an ENode_Truth_Value), and the node of the
// built-in function "not", whose operand arrives through the argument assignment.
//
// Display name "NOT", exactly one operand (checked by AssignArgs and Preprocess).
#pragma once

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class ENode_Pred_Not : public ENode_Pred
{
public:
    ENode_Pred_Not();
    explicit ENode_Pred_Not(const smart_ptr<ENode_Pred>& operand);

    // The operand's null flag copied; 1 for an operand of 0, else 0. Without an
    // operand (a "not" node never given one) UNKNOWN.
    int32_t long_val(uint32_t recId) override;
    EPredType get_PredType() const override { return kPred_Not; }
};

} // namespace qmx
