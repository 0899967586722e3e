/*
 * Tests whether an expression is NULL for a record, and folds the test to a constant when the
 * field read cannot be NULL.
 */
#include "engine/search/predicates/ENode_Pred_IsNull.h"

#include "base/object/I_Field.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

ENode_Pred_IsNull::ENode_Pred_IsNull(const smart_ptr<I_ENode>& expression, bool notNull)
    : ENode_Pred_CmpOp(expression), mNotNull(notNull)
{
    InitInfo("IS NULL", 1, 2);
}

ENode_Pred_IsNull::~ENode_Pred_IsNull() = default;

int32_t ENode_Pred_IsNull::long_val(uint32_t recId)
{
    mIsNull = false;
    I_ENode* expression = ChildAt(1);
    // The value is dropped, but the call must precede is_null, which reports on the latest
    // evaluation.
    expression->long_val(recId);
    return expression->is_null() != mNotNull ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_IsNull::OptimiseSelf()
{
    const auto* leaf = FieldLeafOf(ChildAt(1));
    // Anything but a leaf with a known, non-nullable field must be tested per record.
    if (!leaf || leaf->get_Type() != kNode_Field || !leaf->get_Field() || leaf->get_Field()->get_Nullable())
        return nullptr;
    return smart_ptr<I_ENode>(new ENode_Int(mNotNull ? 1 : 0));
}

const char* ENode_Pred_IsNull::get_NodeName() const
{
    return mNotNull ? "IS NOT NUL" : "IS NULL";
}

} // namespace qmx
