/*
 * Passes the wrapped expression's value through as the condition until OptimiseSelf offers that
 * expression as the node's replacement.
 */
#include "engine/expr/ENode_Pred_Expr.h"

namespace qmx
{

ENode_Pred_Expr::ENode_Pred_Expr(const smart_ptr<I_ENode>& expression) : ENode_Pred(expression)
{
    InitInfo("Pred_Expr", 1, 1);
}

int32_t ENode_Pred_Expr::long_val(uint32_t recId)
{
    if (get_ChildCount() == 0)
    {
        mIsNull = true;
        return 0;
    }
    I_ENode* expression = ChildAt(1);
    const int32_t value = expression->long_val(recId);
    // Read after long_val, because evaluating the record updates the flag.
    mIsNull = expression->is_null();
    return value;
}

smart_ptr<I_ENode> ENode_Pred_Expr::OptimiseSelf()
{
    return get_Child(1);
}

} // namespace qmx
