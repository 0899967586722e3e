// qmx::ENode_Pred_Between: value [NOT] BETWEEN low AND high, both bounds included.
// The comparison domain is the value's result type: doubles, texts (CollatedOrder,
// DomainOrder.h), otherwise signed 64-bit integers (dates and times too), widened
// to doubles when the value is an integer and a bound a double (NumericDomain:
// 1 is not BETWEEN 1.5 AND 3.5); three
// binary operands (DomainOrder.h) compare as binary values. The answer
// is UNKNOWN (0 with the null flag set) for BETWEEN and NOT BETWEEN alike when the
// value is NULL, or a bound is NULL and the other bound does not put the value
// outside (3 BETWEEN 5 AND NULL is false, 3 BETWEEN 1 AND NULL unknown).
//
// Children: 1 the value, 2 the low bound, 3 the high bound. Display name "BETWEEN"
// (node name "NOT BETWEEN" with the NOT flag), 3 to 4 operands.
#pragma once

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

class ENode_Pred_Between : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_Between(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& low, const smart_ptr<I_ENode>& high,
                       bool isNot);
    ~ENode_Pred_Between() override;

    int32_t long_val(uint32_t recId) override;
    // Folds what the constants decide: three leaves of one field give the constant
    // of the flag's opposite (1 for BETWEEN); otherwise the operands are optimised in
    // order, then constant bounds that are equal give = (<> for NOT BETWEEN), bounds
    // in the wrong order and a constant value beyond a constant bound give the
    // constant of the flag (0 for BETWEEN), and a node that is all constant gives
    // the integer constant of its value. None when nothing folds.
    smart_ptr<I_ENode> OptimiseSelf() override;
    const char* get_NodeName() const override;
    EPredType get_PredType() const override { return kPred_Between; }

    bool get_NotFlag() const { return mIsNot; }

private:
    // The comparison domain for the operands' present result types.
    ResultType get_Domain() const;
    // Both bounds constant, the value not.
    smart_ptr<I_ENode> FoldConstantBounds();
    // The value and one bound constant: `first` above `second` leaves the value
    // outside whatever the other bound is.
    smart_ptr<I_ENode> FoldOutside(I_ENode& first, I_ENode& second);

    const bool mIsNot;
};

} // namespace qmx
