// qmx::ENode_Func_Neg: the unary minus (operator code 9 of make_enode), over its
// one operand, display name "UNARY MINUS". The value is the operand's negated in
// the width asked for; the smallest integer of a width stays itself (wrapping),
// and a zero double gives +0.0, never -0.0. A NULL operand gives NULL.
//
// Slot order: those of ENode_Func_Num, with long_val, llong_val and double_val
// overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Num.h"

namespace qmx
{

class ENode_Func_Neg final : public ENode_Func_Num
{
public:
    ENode_Func_Neg();
    explicit ENode_Func_Neg(const smart_ptr<I_ENode>& operand);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;

private:
    void InitInfo();
    // The one operand, none before the node has one.
    I_ENode* Operand() const;
};

} // namespace qmx
