/*
 * Derives the integer and text forms of a function node from its double_val, which each call
 * evaluates afresh.
 */
#include "engine/expr/functions/ENode_Func_Double.h"

#include "engine/expr/functions/NumberTexts.h"

namespace qmx
{

void ENode_Func_Double::SetResultType()
{
    mResultType = kResult_Double;
}

int32_t ENode_Func_Double::long_val(uint32_t recId)
{
    return TruncatedToInteger<int32_t>(double_val(recId));
}

int64_t ENode_Func_Double::llong_val(uint32_t recId)
{
    return TruncatedToInteger<int64_t>(double_val(recId));
}

UChar* ENode_Func_Double::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // Evaluated before the buffer check, so double_val runs even when no text is wanted.
    const double value = double_val(recId);
    if (!buffer)
        return nullptr;
    return WriteDoubleText(value, buffer, limit);
}

} // namespace qmx
