/*
 * Derives the double and text forms of an integer function node from its llong_val.
 */
#include "engine/expr/functions/ENode_Func_Int.h"

#include <algorithm>
#include <cstring>

#include "base/text/NumberConversions.h"

namespace qmx
{

void ENode_Func_Int::SetResultType()
{
    mResultType = kResult_Int;
}

double ENode_Func_Int::double_val(uint32_t recId)
{
    return static_cast<double>(llong_val(recId));
}

UChar* ENode_Func_Int::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // Evaluated before the buffer test, so the null flag is brought up to date even without a
    // buffer.
    const int64_t value = llong_val(recId);
    if (!buffer)
        return nullptr;
    // 20 characters hold every signed 64-bit decimal, one more the zero.
    UChar text[24];
    int32_t n = static_cast<int32_t>(u_lltou(value, text) - text);
    // For 12345 and a limit of 4, n falls from 5 to 3 and the text is 123.
    if (limit >= 0 && limit < n)
        n = std::max(limit - 1, 0);
    std::memcpy(buffer, text, static_cast<size_t>(n) * sizeof(UChar));
    buffer[n] = 0;
    return buffer + n;
}

} // namespace qmx
