/*
 * Turns the one text that a node builds into each form a caller can ask for. Both str_val forms
 * call the virtual BuildValue, keep its NULL answer in mIsNull and cut the text to the caller's
 * room. The number forms run the buffer form on a local array and parse what it wrote, so they
 * test mIsNull only after that call has set it. Preprocess works apart from this path and settles
 * which locale get_Locale reports.
 */
#include "engine/expr/functions/ENode_Func_String.h"

#include <algorithm>

#include "base/object/I_Field.h"
#include "base/object/InterfaceIds.h"
#include "base/text/I_Localizable.h"
#include "base/text/NumberConversions.h"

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

UChar* ENode_Func_String::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    std::u16string value;
    // A capacity of 10 asks for 9 units, since the tenth holds the closing zero. A capacity of 0
    // still evaluates the value, so mIsNull is set even though nothing can be written.
    mIsNull = !BuildValue(recId, limit < 0 ? -1 : std::max(limit - 1, 0), value);
    if (limit == 0)
        return buffer;
    // What a NULL evaluation read before it met the NULL is not its value.
    if (mIsNull)
        value.clear();
    const size_t units = limit < 0 ? value.size() : std::min(value.size(), static_cast<size_t>(limit - 1));
    std::copy(value.data(), value.data() + units, buffer);
    buffer[units] = 0;
    // The result points at the closing zero, so its distance from the buffer is the length. NULL
    // and an empty text both give the start; mIsNull tells them apart.
    return buffer + units;
}

String* ENode_Func_String::str_val(uint32_t recId, int32_t limit)
{
    std::u16string value;
    mIsNull = !BuildValue(recId, limit, value);
    if (mIsNull)
        return nullptr;
    const size_t units = limit < 0 ? value.size() : std::min(value.size(), static_cast<size_t>(limit));
    return new String(value.data(), static_cast<int32_t>(units));
}

bool ENode_Func_String::BuildValue(uint32_t, int32_t, std::u16string&)
{
    return false;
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
    // Cleared first, so that a repeated preparation does not keep an earlier choice.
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
        // The flag, not mLocale, marks the first find, so a localizable field whose locale is null
        // still counts as one.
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
