// The outer-join comparisons of the old WHERE style between two columns:
// ENode_Pred_StarEqual ("*=", left outer, type 7), ENode_Pred_EqualStar ("=*",
// right outer, type 8) and ENode_Pred_StarEqualStar ("*=*", full outer, type 9).
// They carry their two operands and their type from the parser to the SQL layer's
// join construction, which reads them instead of evaluating them; as conditions on
// records they select nothing.
#pragma once

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

template <EPredType predType> class ENode_Pred_OuterJoin : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_OuterJoin(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    ~ENode_Pred_OuterJoin() override;

    // 0 for every record; the null flag is left as it is.
    int32_t long_val(uint32_t) override { return 0; }
    EPredType get_PredType() const override { return predType; }
};

using ENode_Pred_StarEqual = ENode_Pred_OuterJoin<kPred_StarEqual>;
using ENode_Pred_EqualStar = ENode_Pred_OuterJoin<kPred_EqualStar>;
using ENode_Pred_StarEqualStar = ENode_Pred_OuterJoin<kPred_StarEqualStar>;

extern template class ENode_Pred_OuterJoin<kPred_StarEqual>;
extern template class ENode_Pred_OuterJoin<kPred_EqualStar>;
extern template class ENode_Pred_OuterJoin<kPred_StarEqualStar>;

} // namespace qmx
