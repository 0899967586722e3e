/*
 * Stands in for a comparison until its operands have types, then hands over to the typed one made
 * by New_Pred_CmpOp. Preprocess answers a replacement node, while long_val serves a node that
 * stayed in the tree by making the typed comparison itself and delegating to it.
 */
#include "engine/search/predicates/ENode_Pred_CmpOp_Desc.h"

#include "engine/search/predicates/xWarning.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWarningNullCompare = 0x1501; // ERR_WARNING_NULL_COMPARE

smart_ptr<I_ENode> Prepared(const smart_ptr<I_ENode>& operand, Environment* environment)
{
    if (!operand)
        return operand;
    smart_ptr<I_ENode> replacement = operand->Preprocess(environment);
    // No answer from Preprocess means the operand stays as it is, so the old one is used on.
    return replacement ? replacement : operand;
}

} // namespace

ENode_Pred_CmpOp_Desc::ENode_Pred_CmpOp_Desc(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right,
                                             EPredType type)
    : ENode_Pred_CmpOp(left, right), mType(type)
{
    InitInfo("CmpOp_Desc", 0, -1);
}

smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::Preprocess(Environment* environment)
{
    if (is_CompareToNull())
        throw xWarning(kErrWarningNullCompare);
    const smart_ptr<I_ENode> left = Prepared(get_Child(1), environment);
    const smart_ptr<I_ENode> right = Prepared(get_Child(2), environment);
    return smart_ptr<I_ENode>(New_Pred_CmpOp(left, right, mType));
}

int32_t ENode_Pred_CmpOp_Desc::long_val(uint32_t recId)
{
    if (!mTyped)
    {
        const smart_ptr<ENode_Pred> typed(New_Pred_CmpOp(get_Child(1), get_Child(2), mType));
        // The factory gave another placeholder, so a type is still open. It is dropped and not
        // kept in mTyped, so that the next evaluation tries again.
        if (dynamic_cast<ENode_Pred_CmpOp_Desc*>(typed.get()))
            return ENode_Pred_CmpOp::long_val(recId);
        mTyped = typed;
    }
    const int32_t truth = mTyped->long_val(recId);
    // Callers ask this node for the null flag, not the typed one, so it is copied after each
    // evaluation.
    mIsNull = mTyped->is_null();
    return truth;
}

} // namespace qmx
