// qmx::ENode_Pred_IsNull: e IS NULL, or with the NOT flag e IS NOT NULL, over one
// expression (child 1). It is never UNKNOWN: IS NULL answers 1 for a NULL value,
// IS NOT NULL for any other value.
//
// Display name "IS NULL" (node name "IS NOT NUL" with the NOT flag), 1 to 2
// operands.
#pragma once

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

class ENode_Pred_IsNull : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_IsNull(const smart_ptr<I_ENode>& expression, bool notNull);
    ~ENode_Pred_IsNull() override;

    // Reads the expression for the record only to learn whether it is NULL; 1 when
    // that differs from the NOT flag. The null flag stays clear.
    int32_t long_val(uint32_t recId) override;
    // Over a leaf of a field that cannot be NULL: the integer constant of the NOT
    // flag (0 for IS NULL, 1 for IS NOT NULL); otherwise no replacement.
    smart_ptr<I_ENode> OptimiseSelf() override;
    const char* get_NodeName() const override;
    EPredType get_PredType() const override { return kPred_IsNull; }

    bool get_NotFlag() const { return mNotNull; }

private:
    const bool mNotNull;
};

} // namespace qmx
