// qmx::ENode_Pred_CmpOp_Desc: the placeholder of a comparison whose operand types
// are not known when it is built (an unresolved column, a parameter, the NULL
// literal). It answers the predicate type it stands for, so the planner and AND/OR
// see the comparison before preparation; its Preprocess answers the typed
// comparison that is to take its place.
//
// A placeholder still stands after preparation when an operand had no type then: a
// variable that held no value yet when a routine body was prepared. Its truth is
// that of the typed comparison made at the first evaluation that finds both types
// known; until then it is UNKNOWN.
//
// Display name "CmpOp_Desc"; no operand bound applies.
#pragma once

#include <cstdint>

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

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
    // The typed comparison's answer and null flag for the record; 0 with the null
    // flag set while an operand's type is not known. The typed comparison is made
    // once and kept: a later change of an operand's type does not change it, as
    // with a comparison typed at preparation.
    int32_t long_val(uint32_t recId) override;

private:
    const EPredType mType;
    smart_ptr<ENode_Pred> mTyped;
};

} // namespace qmx
