#include "engine/expr/functions/ENode_Func_Arithmetic.h"

#include <cmath>
#include <type_traits>

namespace qmx
{

namespace
{

// Integer steps go through the unsigned type, whose arithmetic wraps by definition.
template <class T> using Unsigned = std::make_unsigned_t<T>;

template <class T> bool Sum(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) + static_cast<Unsigned<T>>(operand));
    else
        folded += operand;
    return true;
}

template <class T> bool Difference(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) - static_cast<Unsigned<T>>(operand));
    else
        folded -= operand;
    return true;
}

template <class T> bool Product(T& folded, T operand)
{
    if constexpr (std::is_integral_v<T>)
        folded = static_cast<T>(static_cast<Unsigned<T>>(folded) * static_cast<Unsigned<T>>(operand));
    else
        folded *= operand;
    return true;
}

template <class T> bool Quotient(T& folded, T operand)
{
    if (operand == 0)
        return false;
    if constexpr (std::is_integral_v<T>)
    {
        // Dividing the smallest value by -1 traps; the negation wraps to the dividend.
        if (operand == -1)
            folded = static_cast<T>(Unsigned<T>(0) - static_cast<Unsigned<T>>(folded));
        else
            folded /= operand;
    }
    else
    {
        folded /= operand;
    }
    return true;
}

template <class T> bool Modulo(T& folded, T operand)
{
    if (operand == 0)
        return false;
    if constexpr (std::is_integral_v<T>)
        folded = operand == -1 ? 0 : static_cast<T>(folded % operand);
    else
        folded = std::fmod(folded, operand);
    return true;
}

} // namespace

ENode_Func_Plus::ENode_Func_Plus(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

ENode_Func_Plus::ENode_Func_Plus(const smart_ptr<ArgArray>& operands) : ENode_Func_Oper(operands)
{
    InitInfo();
}

void ENode_Func_Plus::InitInfo()
{
    ENode_Func::InitInfo("+", 2, kNoMaxArgs);
}

int32_t ENode_Func_Plus::long_val(uint32_t recId)
{
    return Fold<int32_t>(recId, true, Sum<int32_t>);
}

int64_t ENode_Func_Plus::llong_val(uint32_t recId)
{
    return Fold<int64_t>(recId, true, Sum<int64_t>);
}

double ENode_Func_Plus::double_val(uint32_t recId)
{
    return Fold<double>(recId, true, Sum<double>);
}

ENode_Func_Minus::ENode_Func_Minus(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

ENode_Func_Minus::ENode_Func_Minus(const smart_ptr<ArgArray>& operands) : ENode_Func_Oper(operands)
{
    InitInfo();
}

void ENode_Func_Minus::InitInfo()
{
    ENode_Func::InitInfo("-", 2, kNoMaxArgs);
}

int32_t ENode_Func_Minus::long_val(uint32_t recId)
{
    return Fold<int32_t>(recId, false, Difference<int32_t>);
}

int64_t ENode_Func_Minus::llong_val(uint32_t recId)
{
    return Fold<int64_t>(recId, false, Difference<int64_t>);
}

double ENode_Func_Minus::double_val(uint32_t recId)
{
    return Fold<double>(recId, false, Difference<double>);
}

ENode_Func_Mult::ENode_Func_Mult(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

ENode_Func_Mult::ENode_Func_Mult(const smart_ptr<ArgArray>& operands) : ENode_Func_Oper(operands)
{
    InitInfo();
}

void ENode_Func_Mult::InitInfo()
{
    ENode_Func::InitInfo("*", 2, kNoMaxArgs);
}

int32_t ENode_Func_Mult::long_val(uint32_t recId)
{
    return Fold<int32_t>(recId, false, Product<int32_t>);
}

int64_t ENode_Func_Mult::llong_val(uint32_t recId)
{
    return Fold<int64_t>(recId, false, Product<int64_t>);
}

double ENode_Func_Mult::double_val(uint32_t recId)
{
    return Fold<double>(recId, false, Product<double>);
}

ENode_Func_Div::ENode_Func_Div(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

ENode_Func_Div::ENode_Func_Div(const smart_ptr<ArgArray>& operands) : ENode_Func_Oper(operands)
{
    InitInfo();
}

void ENode_Func_Div::InitInfo()
{
    ENode_Func::InitInfo("/", 2, kNoMaxArgs);
}

int32_t ENode_Func_Div::long_val(uint32_t recId)
{
    return Fold<int32_t>(recId, false, Quotient<int32_t>);
}

int64_t ENode_Func_Div::llong_val(uint32_t recId)
{
    return Fold<int64_t>(recId, false, Quotient<int64_t>);
}

double ENode_Func_Div::double_val(uint32_t recId)
{
    return Fold<double>(recId, false, Quotient<double>);
}

ENode_Func_Mod::ENode_Func_Mod()
{
    InitInfo();
}

ENode_Func_Mod::ENode_Func_Mod(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_Oper(left, right)
{
    InitInfo();
}

ENode_Func_Mod::ENode_Func_Mod(const smart_ptr<ArgArray>& operands) : ENode_Func_Oper(operands)
{
    InitInfo();
}

void ENode_Func_Mod::InitInfo()
{
    ENode_Func::InitInfo("%", 2, kNoMaxArgs);
}

int32_t ENode_Func_Mod::long_val(uint32_t recId)
{
    return Fold<int32_t>(recId, false, Modulo<int32_t>);
}

int64_t ENode_Func_Mod::llong_val(uint32_t recId)
{
    return Fold<int64_t>(recId, false, Modulo<int64_t>);
}

double ENode_Func_Mod::double_val(uint32_t recId)
{
    return Fold<double>(recId, false, Modulo<double>);
}

} // namespace qmx
