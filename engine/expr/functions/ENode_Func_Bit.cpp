/*
 * Evaluates bitwise functions on integer arguments in 32 or 64 bits, as the accessor asks. Each
 * accessor reads its operands through ReadOperand, sets mIsNull from the outcome and returns 0
 * when the node is NULL. The two-argument functions share one template that differs only in
 * Operator::Apply, while the complement and the bit count are separate classes.
 */
#include "engine/expr/functions/ENode_Func_Bit.h"

#include "engine/expr/functions/ENode_Func_Oper.h"

namespace qmx
{

namespace
{

// The argument in T; false (the node NULL) when it is missing or NULL.
template <class T> bool ReadOperand(I_ENode* argument, uint32_t recId, T& value)
{
    if (!argument)
        return false;
    // `value` is filled even when the argument turns out NULL, so callers must go by the returned
    // flag.
    value = oper_detail::ValueOf<T>(*argument, recId);
    return !argument->is_null();
}

} // namespace

template <class Operator> ENode_Func_BitBinary<Operator>::ENode_Func_BitBinary()
{
    InitInfo();
}

template <class Operator>
ENode_Func_BitBinary<Operator>::ENode_Func_BitBinary(const smart_ptr<I_ENode>& a, const smart_ptr<I_ENode>& b)
    : ENode_Func_Int(a, b)
{
    InitInfo();
}

template <class Operator> void ENode_Func_BitBinary<Operator>::InitInfo()
{
    ENode_Func::InitInfo(Operator::kName, 2, 2);
}

template <class Operator> template <class T> T ENode_Func_BitBinary<Operator>::Combined(uint32_t recId)
{
    T a = 0;
    T b = 0;
    // The order matters: the child count guards both ChildAt calls, and || stops at the first
    // NULL, leaving the second operand unread.
    mIsNull = get_ChildCount() < 2 || !ReadOperand(ChildAt(1), recId, a) || !ReadOperand(ChildAt(2), recId, b);
    // For 12 and 10, AND gives 8, OR gives 14 and XOR gives 6.
    return mIsNull ? 0 : Operator::Apply(a, b);
}

template <class Operator> int32_t ENode_Func_BitBinary<Operator>::long_val(uint32_t recId)
{
    return Combined<int32_t>(recId);
}

template <class Operator> int64_t ENode_Func_BitBinary<Operator>::llong_val(uint32_t recId)
{
    return Combined<int64_t>(recId);
}

// The template bodies are in this source, so these lines provide the code behind the three aliases
// in the header.
template class ENode_Func_BitBinary<BitAndOperator>;
template class ENode_Func_BitBinary<BitOrOperator>;
template class ENode_Func_BitBinary<BitXorOperator>;

ENode_Func_BitNot::ENode_Func_BitNot()
{
    InitInfo();
}

ENode_Func_BitNot::ENode_Func_BitNot(const smart_ptr<I_ENode>& a) : ENode_Func_Int(a)
{
    InitInfo();
}

void ENode_Func_BitNot::InitInfo()
{
    ENode_Func::InitInfo("BitNot", 1, 1);
}

int32_t ENode_Func_BitNot::long_val(uint32_t recId)
{
    int32_t a = 0;
    mIsNull = !get_ChildCount() || !ReadOperand(ChildAt(1), recId, a);
    // The complement of a is -a - 1: 5 gives -6 and 0 gives -1.
    return mIsNull ? 0 : ~a;
}

int64_t ENode_Func_BitNot::llong_val(uint32_t recId)
{
    int64_t a = 0;
    mIsNull = !get_ChildCount() || !ReadOperand(ChildAt(1), recId, a);
    return mIsNull ? 0 : ~a;
}

ENode_Func_BitCount::ENode_Func_BitCount()
{
    InitInfo();
}

ENode_Func_BitCount::ENode_Func_BitCount(const smart_ptr<I_ENode>& a) : ENode_Func_Int(a)
{
    InitInfo();
}

void ENode_Func_BitCount::InitInfo()
{
    ENode_Func::InitInfo("BitCount", 1, 1);
}

// Sums neighbouring fields in parallel, doubling their width: pairs, nibbles, then bytes. For 0xFF
// the word goes 0xAA, 0x44, 0x08, and the result is 8.
int32_t ENode_Func_BitCount::CountBits(uint32_t word)
{
    word = (word & 0x55555555u) + ((word >> 1) & 0x55555555u);
    word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
    // Masking once after the addition is enough, because a sum of two nibble counts is at most 8
    // and fits in four bits.
    word = (word + (word >> 4)) & 0x0F0F0F0Fu;
    word += word >> 8;
    word += word >> 16;
    // The upper bytes hold partial sums and are dropped. The low byte has the total, at most 32,
    // so it cannot overflow.
    return static_cast<int32_t>(word & 0xFFu);
}

int32_t ENode_Func_BitCount::long_val(uint32_t recId)
{
    int32_t a = 0;
    mIsNull = !get_ChildCount() || !ReadOperand(ChildAt(1), recId, a);
    // Negative values are counted by their two's complement bits: -1 gives 32 here and 64 in
    // llong_val.
    return mIsNull ? 0 : CountBits(static_cast<uint32_t>(a));
}

int64_t ENode_Func_BitCount::llong_val(uint32_t recId)
{
    int64_t a = 0;
    mIsNull = !get_ChildCount() || !ReadOperand(ChildAt(1), recId, a);
    if (mIsNull)
        return 0;
    const uint64_t bits = static_cast<uint64_t>(a);
    // The first cast keeps the low half and the shift brings down the high half, so each bit is
    // counted once.
    return CountBits(static_cast<uint32_t>(bits)) + CountBits(static_cast<uint32_t>(bits >> 32));
}

} // namespace qmx
