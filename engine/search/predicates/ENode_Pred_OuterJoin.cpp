/*
 * Builds the three outer-join comparison nodes from one template, whose type argument alone
 * decides the display name.
 */
#include "engine/search/predicates/ENode_Pred_OuterJoin.h"

namespace qmx
{

namespace
{

constexpr const char* DisplayName(EPredType type)
{
    return type == kPred_StarEqual ? "*=" : type == kPred_EqualStar ? "=*" : "*=*";
}

} // namespace

template <EPredType predType>
ENode_Pred_OuterJoin<predType>::ENode_Pred_OuterJoin(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Pred_CmpOp(left, right)
{
    InitInfo(DisplayName(predType), 2, 2);
}

template <EPredType predType> ENode_Pred_OuterJoin<predType>::~ENode_Pred_OuterJoin() = default;

// The member bodies are visible only here, so these instantiations supply the code that the
// header's extern template declarations leave out.
template class ENode_Pred_OuterJoin<kPred_StarEqual>;
template class ENode_Pred_OuterJoin<kPred_EqualStar>;
template class ENode_Pred_OuterJoin<kPred_StarEqualStar>;

} // namespace qmx
