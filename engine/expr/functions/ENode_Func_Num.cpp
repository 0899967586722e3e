/*
 * Turns a numeric node's value into text by asking the accessor that matches the result type, and
 * sums the argument lengths for the fixed maximum length.
 */
#include "engine/expr/functions/ENode_Func_Num.h"

#include "engine/expr/functions/ArgumentLengths.h"
#include "engine/expr/functions/NumberTexts.h"

namespace qmx
{

ENode_Func_Num::ENode_Func_Num()
{
    mLengthType = kLength_Fixed;
}

ENode_Func_Num::ENode_Func_Num(const smart_ptr<I_ENode>& arg) : ENode_Func(arg)
{
    mLengthType = kLength_Fixed;
}

UChar* ENode_Func_Num::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    switch (get_ResultType())
    {
    case kResult_Int:
        return WriteIntegerText(llong_val(recId), buffer, limit);
    case kResult_Double:
        return WriteDoubleText(double_val(recId), buffer, limit);
    default:
        // Not even a zero unit is written here, so the buffer keeps whatever it held.
        return buffer;
    }
}

int32_t ENode_Func_Num::define_length(uint32_t recId)
{
    return SumOfArgumentLengths(*this, recId);
}

} // namespace qmx
