/*
 * Gives the operator nodes their text form and their constant folding, both built on the value
 * accessors that the derived operators supply. Evaluating sets the null flag as a side effect, so
 * each path here calls the accessor first and reads mIsNull afterwards.
 */
#include "engine/expr/functions/ENode_Func_Oper.h"

#include <algorithm>
#include <cstring>

#include "base/text/NumberConversions.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"

namespace qmx
{

namespace
{

// u_lltou needs 21 units with its zero, u_ftos 14.
constexpr int32_t kScratchUnits = 32;

} // namespace

ENode_Func_Oper::ENode_Func_Oper()
{
    mLengthType = kLength_Fixed;
    mDefinedLength = kTextLength;
}

ENode_Func_Oper::ENode_Func_Oper(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func(left, right)
{
    mLengthType = kLength_Fixed;
    mDefinedLength = kTextLength;
}

ENode_Func_Oper::ENode_Func_Oper(const smart_ptr<ArgArray>& operands) : ENode_Func(operands)
{
    mLengthType = kLength_Fixed;
    mDefinedLength = kTextLength;
}

UChar* ENode_Func_Oper::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    // Formatted aside first: a small buffer gets a cut text, never one written past it.
    UChar scratch[kScratchUnits];
    const UChar* end =
        get_ResultType() == kResult_Int ? u_lltou(llong_val(recId), scratch) : u_ftos(double_val(recId), scratch);
    // Tested after the evaluation, so the null flag is up to date for the record even when nothing
    // is written.
    if (limit == 0)
        return buffer;
    // For example 12345 with a limit of 4 has 5 units, cut to 3: the buffer gets "123" and a zero
    // unit, and the result is buffer + 3.
    int32_t units = mIsNull ? 0 : static_cast<int32_t>(end - scratch);
    if (limit > 0)
        units = std::min(units, limit - 1);
    std::memcpy(buffer, scratch, static_cast<size_t>(units) * sizeof(UChar));
    buffer[units] = 0;
    return buffer + units;
}

void ENode_Func_Oper::Optimise_Constants()
{
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* operand = ChildAt(i);
        if (!operand || operand->is_const())
            continue;
        if (smart_ptr<I_ENode> replacement = operand->OptimiseSelf())
            ReplaceChild(i, replacement);
    }
}

smart_ptr<I_ENode> ENode_Func_Oper::OptimiseSelf()
{
    // The order matters: operands pulled up from nested operators are then seen by the constant
    // pass, and is_const is asked only after that pass may have replaced the last non-constant
    // operand.
    Optimise_PullUp();
    Optimise_Constants();
    if (!is_const())
    {
        Optimise_SuppressConstants();
        return nullptr;
    }
    smart_ptr<I_ENode> leaf;
    if (get_ResultType() == kResult_Double)
    {
        // A constant node has the same value for every record, so record 0 serves.
        const double value = double_val(0);
        if (!mIsNull)
            leaf = new ENode_Double(value);
    }
    else
    {
        const int64_t value = llong_val(0);
        if (!mIsNull)
            leaf = new ENode_Int(value);
    }
    if (!leaf)
        leaf = new ENode_Null();
    return leaf;
}

} // namespace qmx
