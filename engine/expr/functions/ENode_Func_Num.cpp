#include "engine/expr/functions/ENode_Func_Num.h"

#include <algorithm>
#include <cstring>

#include "base/text/NumberConversions.h"
#include "engine/expr/functions/ArgumentLengths.h"

namespace qmx
{

namespace
{

// u_lltou needs 21 units with its zero, u_ftos 14.
constexpr int32_t kScratchUnits = 32;

} // namespace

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
    // Formatted aside first: a small buffer gets a cut text, never one written past it.
    UChar scratch[kScratchUnits];
    const UChar* end = nullptr;
    switch (get_ResultType())
    {
    case kResult_Int:
        end = u_lltou(llong_val(recId), scratch);
        break;
    case kResult_Double:
        end = u_ftos(double_val(recId), scratch);
        break;
    default:
        return buffer;
    }
    if (limit == 0)
        return buffer;
    int32_t units = static_cast<int32_t>(end - scratch);
    if (limit > 0)
        units = std::min(units, limit - 1);
    std::memcpy(buffer, scratch, static_cast<size_t>(units) * sizeof(UChar));
    buffer[units] = 0;
    return buffer + units;
}

int32_t ENode_Func_Num::define_length(uint32_t recId)
{
    return SumOfArgumentLengths(*this, recId);
}

} // namespace qmx
