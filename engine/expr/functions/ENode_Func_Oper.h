// qmx::ENode_Func_Oper: the base of the operators that the node factories make by
// operator code (Plus, Minus, Concat, Mult, Div, Mod). An operator holds two or
// more operands, the left one first, and folds them from left to right, so a chain
// of one operator needs one node. Each operator class answers its code through
// get_OperType; the function-node base merges and folds only the operators whose
// operands commute and associate (Plus, Mult).
//
// The text form is the decimal text of llong_val for an integer result and the
// "%g" text of double_val otherwise: at most 21 units, within the fixed maximum
// length of 30 that every constructor sets.
//
// Slot order: those of ENode_Func (str_val and OptimiseSelf overridden), then
// get_OperType.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

// The operator codes, the same numbers as the operator codes of the node factories.
enum EOperType : int32_t
{
    kOper_None = 0,
    kOper_Plus = 3,
    kOper_Minus = 4,
    kOper_Concat = 5,
    kOper_Mult = 6,
    kOper_Div = 7,
    kOper_Mod = 8
};

class ENode_Func_Oper : public ENode_Func
{
public:
    // The maximum length in UTF-16 units of every operator's text form.
    static constexpr int32_t kTextLength = 30;

    ENode_Func_Oper();
    ENode_Func_Oper(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Oper(const smart_ptr<ArgArray>& operands);

    // The value's text; nothing but the zero unit for NULL (the position is the
    // buffer's). At most limit - 1 units and a zero unit are written (none at all
    // for a limit of 0); a negative limit does not cut. A null buffer gives null.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // Merges nested operators of the same kind (Plus, Mult), optimises the
    // non-constant operands, then replaces a wholly constant node by its value
    // (ENode_Double for a double result, else ENode_Int; ENode_Null for NULL), or
    // else folds the constant operands of Plus and Mult into one. Gives the
    // replacement, or none to keep this node.
    smart_ptr<I_ENode> OptimiseSelf() override;

    virtual EOperType get_OperType() const = 0;

    // Each operand that is not constant is replaced by what its OptimiseSelf gives,
    // when that is a node.
    void Optimise_Constants();

protected:
    // The operands folded from left to right through `step` (T& folded, T operand)
    // with the accessor of T (long_val, llong_val, double_val). From zero when
    // `fromZero`, else from the first operand. A NULL operand, or a step that gives
    // false (a zero divisor), sets the null flag and gives 0 at once; the later
    // operands are not read. Without the first operand the value is NULL.
    template <class T, class Step> T Fold(uint32_t recId, bool fromZero, Step step);

private:
    // False for a missing or NULL operand.
    template <class T> bool ReadOperand(uint32_t index, uint32_t recId, T& value);
    template <class T> T SetNull()
    {
        mIsNull = true;
        return 0;
    }
};

namespace oper_detail
{

template <class T> T ValueOf(I_ENode& operand, uint32_t recId);

template <> inline int32_t ValueOf<int32_t>(I_ENode& operand, uint32_t recId)
{
    return operand.long_val(recId);
}

template <> inline int64_t ValueOf<int64_t>(I_ENode& operand, uint32_t recId)
{
    return operand.llong_val(recId);
}

template <> inline double ValueOf<double>(I_ENode& operand, uint32_t recId)
{
    return operand.double_val(recId);
}

} // namespace oper_detail

template <class T> bool ENode_Func_Oper::ReadOperand(uint32_t index, uint32_t recId, T& value)
{
    I_ENode* operand = index <= get_ChildCount() ? ChildAt(index) : nullptr;
    if (!operand)
        return false;
    value = oper_detail::ValueOf<T>(*operand, recId);
    return !operand->is_null();
}

template <class T, class Step> T ENode_Func_Oper::Fold(uint32_t recId, bool fromZero, Step step)
{
    T folded = 0;
    uint32_t next = 1;
    if (!fromZero)
    {
        if (!ReadOperand(1, recId, folded))
            return SetNull<T>();
        next = 2;
    }
    for (const uint32_t count = get_ChildCount(); next <= count; ++next)
    {
        T value = 0;
        if (!ReadOperand(next, recId, value) || !step(folded, value))
            return SetNull<T>();
    }
    mIsNull = false;
    return folded;
}

} // namespace qmx
