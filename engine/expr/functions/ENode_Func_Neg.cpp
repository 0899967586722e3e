#include "engine/expr/functions/ENode_Func_Neg.h"

#include <cstdint>
#include <type_traits>

#include "engine/expr/functions/ENode_Func_Oper.h"

namespace qmx
{

namespace
{

// The operand's value in T negated, its null flag copied to `isNull`. Integers are
// negated unsigned, so that the smallest value wraps to itself instead of
// overflowing; a zero double gives +0.0.
template <class T> T NegatedValue(I_ENode* operand, uint32_t recId, bool& isNull)
{
    const T value = operand ? oper_detail::ValueOf<T>(*operand, recId) : T{};
    isNull = !operand || operand->is_null();
    if (isNull)
        return T{};
    if constexpr (std::is_floating_point_v<T>)
        return value == 0 ? T{} : -value;
    else
    {
        using Unsigned = std::make_unsigned_t<T>;
        return static_cast<T>(Unsigned{0} - static_cast<Unsigned>(value));
    }
}

} // namespace

ENode_Func_Neg::ENode_Func_Neg()
{
    InitInfo();
}

ENode_Func_Neg::ENode_Func_Neg(const smart_ptr<I_ENode>& operand) : ENode_Func_Num(operand)
{
    InitInfo();
}

void ENode_Func_Neg::InitInfo()
{
    ENode_Func::InitInfo("UNARY MINUS", 1, 1);
}

I_ENode* ENode_Func_Neg::Operand() const
{
    return get_ChildCount() ? ChildAt(1) : nullptr;
}

int32_t ENode_Func_Neg::long_val(uint32_t recId)
{
    return NegatedValue<int32_t>(Operand(), recId, mIsNull);
}

int64_t ENode_Func_Neg::llong_val(uint32_t recId)
{
    return NegatedValue<int64_t>(Operand(), recId, mIsNull);
}

double ENode_Func_Neg::double_val(uint32_t recId)
{
    return NegatedValue<double>(Operand(), recId, mIsNull);
}

} // namespace qmx
