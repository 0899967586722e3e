#include "engine/search/predicates/ENode_Pred_CmpOp.h"

#include "engine/search/predicates/DomainOrder.h"
#include "engine/search/predicates/ENode_Pred_CmpOp_Desc.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"
#include "engine/search/predicates/ENode_Pred_OuterJoin.h"

namespace qmx
{

namespace
{

// Whether the operand's type may still change: a leaf of it has no type yet and is
// no NULL, as a column name before it is bound or a parameter before it takes its
// value. A function over such a leaf answers a type that preparation may change.
bool TypeStillOpen(const I_ENode& operand)
{
    const uint32_t count = operand.get_ChildCount();
    if (count == 0)
        return operand.get_ResultType() == I_ENode::kResult_Unknown && operand.get_FuncType() != I_ENode::kFunc_Null;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> child = operand.get_Child(i);
        if (child && TypeStillOpen(*child))
            return true;
    }
    return false;
}

// Unknown while the type may still change, so that the comparison waits for the
// preparation of its operands.
I_ENode::ResultType ResultTypeOf(const smart_ptr<I_ENode>& operand)
{
    return operand && !TypeStillOpen(*operand) ? operand->get_ResultType() : I_ENode::kResult_Unknown;
}

// A text operand can be read into a buffer sized once: its length is fixed and
// known (GetBytes answers -1 for an unbounded one, and at least 2 for any length).
bool FitsFixedBuffer(I_ENode& operand)
{
    return operand.GetLengthType() != I_ENode::kLength_Variable && operand.GetBytes(0) >= 2;
}

template <class Int, class Double, class Str, class Text, class Binary>
ENode_Pred* MakeTyped(bool binary, I_ENode::ResultType cmp, const smart_ptr<I_ENode>& left,
                      const smart_ptr<I_ENode>& right)
{
    if (binary)
        return new Binary(left, right);
    switch (cmp)
    {
    case I_ENode::kResult_Double:
        return new Double(left, right);
    case I_ENode::kResult_String:
        if (FitsFixedBuffer(*left) && FitsFixedBuffer(*right))
            return new Str(left, right);
        return new Text(left, right);
    default:
        return new Int(left, right);
    }
}

} // namespace

// The five typed classes of the operator.
#define QMX_TYPED_CMP_CASE(predType, Op)                                                                               \
    case predType:                                                                                                     \
        return MakeTyped<ENode_Pred_##Op##_Int, ENode_Pred_##Op##_Double, ENode_Pred_##Op##_Str,                       \
                         ENode_Pred_##Op##_Text, ENode_Pred_##Op##_Binary>(binary, cmp, left, right);

ENode_Pred* ENode_Pred_CmpOp::New_Pred_CmpOp(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right,
                                             EPredType type)
{
    // The outer-join comparisons are made whatever their operand types: they are
    // read by the join construction, not evaluated.
    switch (type)
    {
    case kPred_StarEqual:
        return new ENode_Pred_StarEqual(left, right);
    case kPred_EqualStar:
        return new ENode_Pred_EqualStar(left, right);
    case kPred_StarEqualStar:
        return new ENode_Pred_StarEqualStar(left, right);
    default:
        break;
    }
    // Binary operands have no result type: they are typed by what they are.
    const bool binary = left && right && IsBinaryOperand(*left) && IsBinaryOperand(*right);
    const ResultType cmp = CmpType(ResultTypeOf(left), ResultTypeOf(right));
    if (cmp == kResult_Unknown && !binary)
        return new ENode_Pred_CmpOp_Desc(left, right, type);
    switch (type)
    {
        QMX_TYPED_CMP_CASE(kPred_Less, Less)
        QMX_TYPED_CMP_CASE(kPred_LessEqual, LessEqual)
        QMX_TYPED_CMP_CASE(kPred_NotEqual, NotEqual)
        QMX_TYPED_CMP_CASE(kPred_GreaterEqual, GreaterEqual)
        QMX_TYPED_CMP_CASE(kPred_Greater, Greater)
        QMX_TYPED_CMP_CASE(kPred_Equal, Equal)
    default:
        return new ENode_Pred();
    }
}

#undef QMX_TYPED_CMP_CASE

ENode_Pred* ENode_Pred_CmpOp::New_Pred_CmpOp(const smart_ptr<I_ENode>& operand, EPredType)
{
    // Asking works a function operand's result type out, as the two-operand form does.
    ResultTypeOf(operand);
    return new ENode_Pred();
}

} // namespace qmx
