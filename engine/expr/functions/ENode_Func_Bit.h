// The bitwise functions, integer nodes (ENode_Func_Int) in both widths: long_val
// works on the arguments' 32-bit values, llong_val on their 64-bit values; the
// double and the decimal text follow from llong_val.
//
// ENode_Func_BitAnd, ENode_Func_BitOr, ENode_Func_BitXor ("BitAnd", "BitOr",
//   "BitXor", 2 arguments): a AND b, a OR b, a XOR b.
// ENode_Func_BitNot ("BitNot", 1): the complement of every bit.
// ENode_Func_BitCount ("BitCount", 1): the number of set bits, 0 to 32 or 0 to 64.
//
// NULL: a NULL first argument (the second is then not read) or a NULL second one.
//
// Slot order: those of ENode_Func_Int, with long_val and llong_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

struct BitAndOperator
{
    static constexpr const char* kName = "BitAnd";
    template <class T> static T Apply(T a, T b) { return a & b; }
};

struct BitOrOperator
{
    static constexpr const char* kName = "BitOr";
    template <class T> static T Apply(T a, T b) { return a | b; }
};

struct BitXorOperator
{
    static constexpr const char* kName = "BitXor";
    template <class T> static T Apply(T a, T b) { return a ^ b; }
};

// Instantiated for the three operators above only (ENode_Func_Bit.cpp).
template <class Operator> class ENode_Func_BitBinary final : public ENode_Func_Int
{
public:
    ENode_Func_BitBinary();
    ENode_Func_BitBinary(const smart_ptr<I_ENode>& a, const smart_ptr<I_ENode>& b);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
    template <class T> T Combined(uint32_t recId);
};

using ENode_Func_BitAnd = ENode_Func_BitBinary<BitAndOperator>;
using ENode_Func_BitOr = ENode_Func_BitBinary<BitOrOperator>;
using ENode_Func_BitXor = ENode_Func_BitBinary<BitXorOperator>;

class ENode_Func_BitNot final : public ENode_Func_Int
{
public:
    ENode_Func_BitNot();
    explicit ENode_Func_BitNot(const smart_ptr<I_ENode>& a);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
};

class ENode_Func_BitCount final : public ENode_Func_Int
{
public:
    ENode_Func_BitCount();
    explicit ENode_Func_BitCount(const smart_ptr<I_ENode>& a);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

    // The set bits of a 32-bit word, by a parallel bit sum.
    static int32_t CountBits(uint32_t word);

private:
    void InitInfo();
};

} // namespace qmx
