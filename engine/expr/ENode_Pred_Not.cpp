/*
 * Evaluates a negated predicate in three-valued logic: the operand is evaluated first, its null
 * flag is taken over, and a known value is then inverted.
 */
#include "engine/expr/ENode_Pred_Not.h"

namespace qmx
{

namespace
{

constexpr const char* kDisplayName = "NOT";

} // namespace

ENode_Pred_Not::ENode_Pred_Not()
{
    InitInfo(kDisplayName, 1, 1);
}

ENode_Pred_Not::ENode_Pred_Not(const smart_ptr<ENode_Pred>& operand) : ENode_Pred(smart_ptr<I_ENode>(operand))
{
    InitInfo(kDisplayName, 1, 1);
}

int32_t ENode_Pred_Not::long_val(uint32_t recId)
{
    if (get_ChildCount() == 0)
    {
        mIsNull = true;
        return 0;
    }
    I_ENode* operand = ChildAt(1);
    const int32_t value = operand->long_val(recId);
    // Asked after long_val, because evaluating the operand is what settles the flag.
    mIsNull = operand->is_null();
    if (mIsNull)
        return 0;
    return value == 0 ? 1 : 0;
}

} // namespace qmx
