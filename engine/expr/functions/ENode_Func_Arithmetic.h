// The arithmetic operators +, -, *, / and %: operator nodes over two or more
// operands, folded from left to right in the width of the accessor the caller uses
// (long_val 32-bit, llong_val 64-bit, double_val double). The result type follows
// the operands (ENode_Func::SetResultType): integer operands give integer
// arithmetic, a double operand a double result.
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

class ENode_Func_Plus : public ENode_Func_Oper
{
public:
    ENode_Func_Plus(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Plus(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return kOper_Plus; }

private:
    void InitInfo();
};

class ENode_Func_Minus : public ENode_Func_Oper
{
public:
    ENode_Func_Minus(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Minus(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return kOper_Minus; }

private:
    void InitInfo();
};

class ENode_Func_Mult : public ENode_Func_Oper
{
public:
    ENode_Func_Mult(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Mult(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return kOper_Mult; }

private:
    void InitInfo();
};

class ENode_Func_Div : public ENode_Func_Oper
{
public:
    ENode_Func_Div(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Div(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return kOper_Div; }

private:
    void InitInfo();
};

// Also the built-in function "mod", made without operands by its factory.
class ENode_Func_Mod : public ENode_Func_Oper
{
public:
    ENode_Func_Mod();
    ENode_Func_Mod(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Mod(const smart_ptr<ArgArray>& operands);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    EOperType get_OperType() const override { return kOper_Mod; }

private:
    void InitInfo();
};

} // namespace qmx
