// qmx::ENode_Pred_RegEx: text [NOT] REGEX pattern (also written REGEXP): a search
// for a match of the ICU regular expression anywhere in the text. The pattern is
// compiled anew for each record, since it may depend on the record. A NULL text or
// pattern, or a pattern that does not compile, gives 0 for REGEX and NOT REGEX
// alike; the null flag is never set. A match that exceeds the time limit of
// qmx::RegEx throws its xInterruptError.
//
// Children: 1 the text, 2 the pattern. Display name "REGEX" (node name "NOT REGEX"
// with the NOT flag), exactly 2 operands.
#pragma once

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

class ENode_Pred_RegEx : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_RegEx(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& pattern, bool isNot);
    ~ENode_Pred_RegEx() override;

    int32_t long_val(uint32_t recId) override;
    // The operands optimised in order; then a new integer constant of the value for
    // RecID 0 when both are constant.
    smart_ptr<I_ENode> OptimiseSelf() override;
    const char* get_NodeName() const override;
    EPredType get_PredType() const override { return kPred_RegEx; }

    bool get_NotFlag() const { return mIsNot; }

private:
    const bool mIsNot;
};

} // namespace qmx
