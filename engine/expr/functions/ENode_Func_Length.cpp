#include "engine/expr/functions/ENode_Func_Length.h"

#include <string>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

ENode_Func_Length::ENode_Func_Length()
{
    InitInfo();
}

ENode_Func_Length::ENode_Func_Length(const smart_ptr<I_ENode>& text) : ENode_Func_Int(text)
{
    InitInfo();
}

void ENode_Func_Length::InitInfo()
{
    ENode_Func::InitInfo("Char_Length", 1, 1);
}

int32_t ENode_Func_Length::long_val(uint32_t recId)
{
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Func_Length::llong_val(uint32_t recId)
{
    I_ENode* argument = get_ChildCount() ? ChildAt(1) : nullptr;
    std::u16string text;
    mIsNull = !argument || !ReadArgumentText(*argument, recId, -1, text);
    return mIsNull ? 0 : static_cast<int64_t>(text.size());
}

ENode_Func_OctetLength::ENode_Func_OctetLength()
{
    InitInfo();
}

ENode_Func_OctetLength::ENode_Func_OctetLength(const smart_ptr<I_ENode>& text) : ENode_Func_Int(text)
{
    InitInfo();
}

void ENode_Func_OctetLength::InitInfo()
{
    ENode_Func::InitInfo("Octet_Length", 1, 1);
}

ENode_Func_BitLength::ENode_Func_BitLength()
{
    InitInfo();
}

ENode_Func_BitLength::ENode_Func_BitLength(const smart_ptr<I_ENode>& text) : ENode_Func_Int(text)
{
    InitInfo();
}

void ENode_Func_BitLength::InitInfo()
{
    ENode_Func::InitInfo("Bit_Length", 1, 1);
}

} // namespace qmx
