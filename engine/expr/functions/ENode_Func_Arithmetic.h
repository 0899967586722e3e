// The arithmetic operators +, -, *, / and %: operator nodes over two or more
// operands, folded from left to right. The result type follows the operands
// (ENode_Func::SetResultType): integer operands give integer arithmetic, a double
// operand a double result, and the fold is made in the arithmetic of that type
// whichever accessor reads it, its value then converted (NumberCast) to the
// accessor's: an integer quotient read as a double stays truncated (7 / 2 is 3.0
// inside 1.5 * (7 / 2)), and a double result read as an integer is its truncation,
// never a fold of operands cut to integers first. Integer results read with
// long_val are folded in 32 bits, with llong_val and double_val in 64 bits; a node
// whose result type is not yet known folds in the accessor's own arithmetic.
//
// NULL: a NULL operand gives NULL, and so does a divisor equal to zero (integer 0
// or double 0.0) for / and %; the operands after it are not read. Integer results
// wrap around in their width; the smallest integer divided by -1 is itself and its
// remainder 0 (the division the processor would trap on is never made). Integer
// division truncates toward zero and the remainder takes the dividend's sign;
// double remainders are fmod's.
//
// Display names "+", "-", "*", "/", "%"; bounds 2 to no limit.
//
// Slot order: those of ENode_Func_Oper, with long_val, llong_val, double_val and
// get_OperType overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Oper.h"

namespace qmx
{

// What sets one operator apart: its code, its display name, whether its fold
// starts from zero (else from the first operand), and its step (T& folded, T
// operand), which gives false for a value it cannot compute.
struct PlusOperator
{
    static constexpr EOperType kCode = kOper_Plus;
    static constexpr const char* kName = "+";
    static constexpr bool kFromZero = true;
    template <class T> static bool Step(T& folded, T operand);
};

struct MinusOperator
{
    static constexpr EOperType kCode = kOper_Minus;
    static constexpr const char* kName = "-";
    static constexpr bool kFromZero = false;
    template <class T> static bool Step(T& folded, T operand);
};

struct MultOperator
{
    static constexpr EOperType kCode = kOper_Mult;
    static constexpr const char* kName = "*";
    static constexpr bool kFromZero = false;
    template <class T> static bool Step(T& folded, T operand);
};

struct DivOperator
{
    static constexpr EOperType kCode = kOper_Div;
    static constexpr const char* kName = "/";
    static constexpr bool kFromZero = false;
    template <class T> static bool Step(T& folded, T operand);
};

struct ModOperator
{
    static constexpr EOperType kCode = kOper_Mod;
    static constexpr const char* kName = "%";
    static constexpr bool kFromZero = false;
    template <class T> static bool Step(T& folded, T operand);
};

// Instantiated for the five operators only (ENode_Func_Arithmetic.cpp).
template <class Operator> class ENode_Func_Arithmetic : public ENode_Func_Oper
{
public:
    ENode_Func_Arithmetic(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Arithmetic(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return Operator::kCode; }

protected:
    ENode_Func_Arithmetic();

private:
    void InitInfo();
    // The value in the arithmetic of the result type, converted to T.
    template <class T> T Value(uint32_t recId);
};

class ENode_Func_Plus final : public ENode_Func_Arithmetic<PlusOperator>
{
public:
    using ENode_Func_Arithmetic::ENode_Func_Arithmetic;
};

class ENode_Func_Minus final : public ENode_Func_Arithmetic<MinusOperator>
{
public:
    using ENode_Func_Arithmetic::ENode_Func_Arithmetic;
};

class ENode_Func_Mult final : public ENode_Func_Arithmetic<MultOperator>
{
public:
    using ENode_Func_Arithmetic::ENode_Func_Arithmetic;
};

class ENode_Func_Div final : public ENode_Func_Arithmetic<DivOperator>
{
public:
    using ENode_Func_Arithmetic::ENode_Func_Arithmetic;
};

// Also the built-in function "mod", made without operands by its factory.
class ENode_Func_Mod final : public ENode_Func_Arithmetic<ModOperator>
{
public:
    using ENode_Func_Arithmetic::ENode_Func_Arithmetic;
    ENode_Func_Mod() = default;
};

} // namespace qmx
