// qmx::ENode_Pred_CmpOp_Desc: the placeholder of a comparison whose operand types
// are not known when it is built (an unresolved column, a parameter, the NULL
// literal). It answers the predicate type it stands for, so the planner and AND/OR
// see the comparison before preparation; its Preprocess answers the typed
// comparison that is to take its place.
//
// Display name "CmpOp_Desc"; no operand bound applies.
#pragma once

#include <cstdint>

#include "engine/search/ENode_Pred_CmpOp.h"

namespace qmx
{

class ENode_Pred_CmpOp_Desc : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_CmpOp_Desc(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right, EPredType type);

    EPredType get_PredType() const override { return mType; }
    // Throws xWarning ERR_WARNING_NULL_COMPARE (0x1501), without parameters and
    // before anything is preprocessed, when an operand is the NULL literal.
    // Otherwise preprocesses the left and then the right operand and answers
    // New_Pred_CmpOp over them (a fresh placeholder when a type is still not
    // known); this node is left as it was.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // Not a value: 0, 0.0 and no text, the null flag untouched.
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;

private:
    const EPredType mType;
};

} // namespace qmx
