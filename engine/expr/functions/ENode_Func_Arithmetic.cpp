/*
 * Evaluates the arithmetic operators by folding a node's operands with a step function per
 * operator. An accessor calls Value, which picks the arithmetic from the node's result type, hands
 * the matching Step to Fold and converts the outcome to the accessor's type. The steps carry the
 * wrapping and zero-divisor rules, while the template class holds what the operators share. Since
 * the template bodies live here, the instantiations at the end supply them to other sources.
 */
#include "engine/expr/functions/ENode_Func_Arithmetic.h"

#include <cmath>
#include <type_traits>

#include "base/values/NumberCast.h"

namespace qmx
{

namespace
{

// Integer steps go through the unsigned type, whose arithmetic wraps by definition.
template <class T> using Unsigned = std::make_unsigned_t<T>;

} // namespace

// Integers wrap: 2147483647 + 1 in 32 bits is -2147483648. Signed addition would be undefined
// there.
template <class T> bool PlusOperator::Step(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) + static_cast<Unsigned<T>>(operand));
    else
        folded += operand;
    return true;
}

// The fold starts from the first operand, so 10, 3, 2 gives 10 - 3 = 7, then 7 - 2 = 5; starting
// from zero would negate the first operand.
template <class T> bool MinusOperator::Step(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) - static_cast<Unsigned<T>>(operand));
    else
        folded -= operand;
    return true;
}

template <class T> bool MultOperator::Step(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) * static_cast<Unsigned<T>>(operand));
    else
        folded *= operand;
    return true;
}

template <class T> bool DivOperator::Step(T& folded, T operand)
{
    // Also catches -0.0, which compares equal to zero. `folded` is left untouched when the step
    // refuses.
    if (operand == 0)
        return false;
    if constexpr (std::is_integral_v<T>)
    {
        // Dividing the smallest value by -1 traps; the negation wraps to the dividend.
        if (operand == -1)
        {
            folded = static_cast<T>(Unsigned<T>(0) - static_cast<Unsigned<T>>(folded));
            return true;
        }
    }
    folded /= operand;
    return true;
}

template <class T> bool ModOperator::Step(T& folded, T operand)
{
    if (operand == 0)
        return false;
    // The test for -1 comes first so that % is not evaluated for it; the smallest value % -1 is
    // undefined although the remainder is 0. Otherwise -7 % 3 is -1.
    if constexpr (std::is_integral_v<T>)
        folded = operand == -1 ? 0 : static_cast<T>(folded % operand);
    else
        folded = std::fmod(folded, operand);
    return true;
}

template <class Operator> ENode_Func_Arithmetic<Operator>::ENode_Func_Arithmetic()
{
    InitInfo();
}

template <class Operator>
ENode_Func_Arithmetic<Operator>::ENode_Func_Arithmetic(const smart_ptr<I_ENode>& left,
                                                       const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

template <class Operator>
ENode_Func_Arithmetic<Operator>::ENode_Func_Arithmetic(const smart_ptr<ArgArray>& operands)
    : ENode_Func_Oper(operands)
{
    InitInfo();
}

template <class Operator> void ENode_Func_Arithmetic<Operator>::InitInfo()
{
    ENode_Func::InitInfo(Operator::kName, 2, kNoMaxArgs);
}

// The result type, not the accessor, chooses the arithmetic: 1.5 + 1.5 read with long_val folds to
// 3.0 and gives 3, whereas cutting the operands to integers first would give 2.
template <class Operator> template <class T> T ENode_Func_Arithmetic<Operator>::Value(uint32_t recId)
{
    switch (get_ResultType())
    {
    case kResult_Double:
    case kResult_String:
        // Text results share the double branch, so a fraction in an operand survives until the
        // final conversion.
        return NumberCast<T>(Fold<double>(recId, Operator::kFromZero, Operator::template Step<double>));
    case kResult_Int:
    case kResult_DateTime:
    case kResult_Date:
    case kResult_Time:
        // 32-bit readers keep 32-bit arithmetic, which wraps in its own width.
        if constexpr (std::is_same_v<T, int32_t>)
            return Fold<int32_t>(recId, Operator::kFromZero, Operator::template Step<int32_t>);
        else
            return NumberCast<T>(Fold<int64_t>(recId, Operator::kFromZero, Operator::template Step<int64_t>));
    default:
        return Fold<T>(recId, Operator::kFromZero, Operator::template Step<T>);
    }
}

template <class Operator> int32_t ENode_Func_Arithmetic<Operator>::long_val(uint32_t recId)
{
    return Value<int32_t>(recId);
}

template <class Operator> int64_t ENode_Func_Arithmetic<Operator>::llong_val(uint32_t recId)
{
    return Value<int64_t>(recId);
}

template <class Operator> double ENode_Func_Arithmetic<Operator>::double_val(uint32_t recId)
{
    return Value<double>(recId);
}

// A new operator needs its own line here, or its node class will not link.
template class ENode_Func_Arithmetic<PlusOperator>;
template class ENode_Func_Arithmetic<MinusOperator>;
template class ENode_Func_Arithmetic<MultOperator>;
template class ENode_Func_Arithmetic<DivOperator>;
template class ENode_Func_Arithmetic<ModOperator>;

} // namespace qmx
