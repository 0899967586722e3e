#include "engine/expr/functions/ENode_Func_String.h"

#include "base/object/InterfaceIds.h"
#include "base/text/I_Localizable.h"
#include "base/text/NumberConversions.h"
#include "base/object/I_Field.h"

namespace qmx
{

namespace
{

// Room for the text that u_utol reads (11 characters), and for u_utoll's and
// u_utof's (20 and 40).
constexpr int32_t kLongTextUnits = 30;
constexpr int32_t kWideTextUnits = 50;

} // namespace

int32_t ENode_Func_String::long_val(uint32_t recId)
{
    UChar text[kLongTextUnits] = {0};
    str_val(recId, text, kLongTextUnits);
    return mIsNull ? 0 : u_utol(text);
}

int64_t ENode_Func_String::llong_val(uint32_t recId)
{
    UChar text[kWideTextUnits] = {0};
    str_val(recId, text, kWideTextUnits);
    return mIsNull ? 0 : u_utoll(text);
}

double ENode_Func_String::double_val(uint32_t recId)
{
    UChar text[kWideTextUnits] = {0};
    str_val(recId, text, kWideTextUnits);
    return mIsNull ? 0.0 : u_utof(text);
}

int32_t ENode_Func_String::define_length(uint32_t recId)
{
    I_ENode* first = get_ChildCount() ? ChildAt(1) : nullptr;
    return first ? first->max_length(recId) : 0;
}

void ENode_Func_String::setup_length_type()
{
    I_ENode* first = get_ChildCount() ? ChildAt(1) : nullptr;
    mLengthType = first && first->GetLengthType() == kLength_Variable ? kLength_Variable : kLength_Fixed;
}

smart_ptr<I_ENode> ENode_Func_String::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    mLocale = nullptr;
    bool chosen = false;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* child = ChildAt(i);
        I_Field* field = child ? child->GetSingleField() : nullptr;
        const I_Localizable* localizable =
            field ? static_cast<const I_Localizable*>(field->QueryInterface(IID_I_Localizable)) : nullptr;
        if (!localizable)
            continue;
        if (chosen)
        {
            // Two arguments read localizable fields: neither locale is preferred.
            mLocale = nullptr;
            break;
        }
        mLocale = localizable->get_Locale();
        chosen = true;
    }
    return nullptr;
}

void ENode_Func_String::SetResultType()
{
    mResultType = kResult_String;
}

} // namespace qmx
