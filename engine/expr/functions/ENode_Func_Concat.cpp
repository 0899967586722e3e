#include "engine/expr/functions/ENode_Func_Concat.h"

#include <memory>

#include "base/text/String.h"
#include "engine/expr/functions/ArgumentLengths.h"

namespace qmx
{

ENode_Func_Concat::ENode_Func_Concat()
{
    InitInfo();
}

ENode_Func_Concat::ENode_Func_Concat(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_String(left, right)
{
    InitInfo();
}

ENode_Func_Concat::ENode_Func_Concat(const smart_ptr<ArgArray>& texts) : ENode_Func_String(texts)
{
    InitInfo();
}

void ENode_Func_Concat::InitInfo()
{
    ENode_Func::InitInfo("CONCAT", 1, kNoMaxArgs);
}

UChar* ENode_Func_Concat::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    mIsNull = false;
    if (limit == 0)
        return buffer;
    *buffer = 0;
    UChar* end = buffer;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        // A negative limit does not cut; a room of 1 holds only the zero unit.
        const int32_t room = limit < 0 ? -1 : limit - static_cast<int32_t>(end - buffer);
        if (room == 1)
            break;
        I_ENode* text = ChildAt(i);
        UChar* written = text ? text->str_val(recId, end, room) : nullptr;
        if (!written || text->is_null())
        {
            mIsNull = true;
            *buffer = 0;
            return buffer;
        }
        end = written;
    }
    return end;
}

String* ENode_Func_Concat::str_val(uint32_t recId, int32_t limit)
{
    mIsNull = false;
    auto joined = std::make_unique<String>();
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* text = ChildAt(i);
        const std::unique_ptr<String> part(text ? text->str_val(recId, limit) : nullptr);
        if (!text || text->is_null())
        {
            mIsNull = true;
            return nullptr;
        }
        if (part)
            *joined += *part;
        if (limit >= 0 && joined->length() > limit)
            break;
    }
    if (limit >= 0 && joined->length() > limit)
        joined->truncate(limit);
    return joined.release();
}

int32_t ENode_Func_Concat::define_length(uint32_t recId)
{
    return SumOfArgumentLengths(*this, recId);
}

void ENode_Func_Concat::setup_length_type()
{
    mLengthType = kLength_Fixed;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* text = ChildAt(i);
        if (text && text->GetLengthType() == kLength_Variable)
        {
            mLengthType = kLength_Variable;
            return;
        }
    }
}

} // namespace qmx
