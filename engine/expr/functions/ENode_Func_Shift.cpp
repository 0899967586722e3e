#include "engine/expr/functions/ENode_Func_Shift.h"

#include <cstdint>
#include <type_traits>

#include "engine/expr/functions/ENode_Func_Oper.h"

namespace qmx
{

// Shifted unsigned: a left shift into the sign bit is then defined, and wraps.
template <class T> T ShiftLeftOperator::Shift(T value, unsigned distance)
{
    using Unsigned = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<Unsigned>(value) << distance);
}

// Right shifts of negative values are arithmetic in C++17 on every target the
// engine builds for (GCC and Clang define them so).
template <class T> T ShiftRightOperator::Shift(T value, unsigned distance)
{
    return static_cast<T>(value >> distance);
}

template <class Operator> ENode_Func_Shift<Operator>::ENode_Func_Shift()
{
    InitInfo();
}

template <class Operator>
ENode_Func_Shift<Operator>::ENode_Func_Shift(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& count)
    : ENode_Func_Int(value, count)
{
    InitInfo();
}

template <class Operator> void ENode_Func_Shift<Operator>::InitInfo()
{
    ENode_Func::InitInfo(Operator::kName, 2, 2);
}

template <class Operator> template <class T> T ENode_Func_Shift<Operator>::Shifted(uint32_t recId)
{
    mIsNull = true;
    if (get_ChildCount() < 2 || !ChildAt(1) || !ChildAt(2))
        return 0;
    I_ENode& valueNode = *ChildAt(1);
    const T value = oper_detail::ValueOf<T>(valueNode, recId);
    if (valueNode.is_null())
        return 0;
    I_ENode& countNode = *ChildAt(2);
    const T count = oper_detail::ValueOf<T>(countNode, recId);
    if (count == 0 || countNode.is_null())
        return 0;
    mIsNull = false;
    constexpr unsigned kDistanceMask = sizeof(T) * 8 - 1;
    return Operator::Shift(value, static_cast<unsigned>(count) & kDistanceMask);
}

template <class Operator> int32_t ENode_Func_Shift<Operator>::long_val(uint32_t recId)
{
    return Shifted<int32_t>(recId);
}

template <class Operator> int64_t ENode_Func_Shift<Operator>::llong_val(uint32_t recId)
{
    return Shifted<int64_t>(recId);
}

template class ENode_Func_Shift<ShiftLeftOperator>;
template class ENode_Func_Shift<ShiftRightOperator>;

} // namespace qmx
