/*
 * Creates predicate nodes and hands them out as raw pointers. Only the IN factory checks its
 * arguments; the others pass theirs on as they come, so a missing operand is not reported at this
 * level.
 */
#include "engine/search/predicates/PredicateNodeFactory.h"

#include <cstdint>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLeftOperandMissing = 0x90502;  // ERR_METHOD_LEFT_OPERAND_MISSING
constexpr uint32_t kErrRightOperandMissing = 0x90503; // ERR_METHOD_RIGHT_OPERAND_MISSING

} // namespace

ENode_Pred* make_enode_pred_in(const smart_ptr<I_ENode>& operand, const smart_ptr<ENodeArray>& values, bool isNot)
{
    // The operand is checked before the list, so when both are missing the left-operand error is
    // the one thrown.
    if (!operand)
        throw xMethodError(kErrLeftOperandMissing, "In");
    if (!values)
        throw xMethodError(kErrRightOperandMissing, "In");
    return new ENode_Pred_In(operand, values, isNot);
}

ENode_Pred* make_enode_pred_cmp(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right)
{
    // The type moves from the middle of the argument list to its end, as New_Pred_CmpOp takes both
    // operands first.
    return ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type);
}

ENode_Pred* make_enode_pred_isnull(const smart_ptr<I_ENode>& operand, bool isNot)
{
    return new ENode_Pred_IsNull(operand, isNot);
}

ENode_Pred* make_enode_pred_between(const smart_ptr<I_ENode>& operand, const smart_ptr<I_ENode>& low,
                                    const smart_ptr<I_ENode>& high, bool isNot)
{
    return new ENode_Pred_Between(operand, low, high, isNot);
}

} // namespace qmx
