/*
 * Answers every accessor from one 64-bit value, whatever the record. The decimal text is built on
 * first demand and kept with its length, so code that changes mValue must refresh both once text
 * exists. The second class wraps the numeric and string reads and zeroes the value after each.
 */
#include "engine/expr/ENode_Int.h"

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ConstTextForms.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

// Fits the longest 64-bit decimal, -9223372036854775808: a sign and 19 digits.
constexpr int32_t kTextRoom = 20;

} // namespace

ENode_Int::ENode_Int(int64_t value) : ENode_Const(kNode_IntConst), mValue(value)
{
    mResultType = kResult_Int;
    mLengthType = kLength_Fixed;
}

int32_t ENode_Int::long_val(uint32_t)
{
    // Keeps the low 32 bits: 4294967297 reads as 1, while -1 stays -1.
    return static_cast<int32_t>(static_cast<uint64_t>(mValue));
}

int64_t ENode_Int::llong_val(uint32_t)
{
    return mValue;
}

double ENode_Int::double_val(uint32_t)
{
    return static_cast<double>(mValue);
}

UChar* ENode_Int::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    define_length(recId);
    return CopyTextForm(*mText, mDefinedLength, buffer, limit);
}

String* ENode_Int::str_val(uint32_t recId, int32_t limit)
{
    define_length(recId);
    return NewTextForm(*mText, limit);
}

void ENode_Int::Assign(const smart_ptr<I_ENode>& source)
{
    if (!source)
        return;
    mValue = source->long_val(0);
    UpdateText();
}

int32_t ENode_Int::define_length(uint32_t)
{
    // Length 0 can mean "not built yet" because even the value 0 has a one-character text.
    if (mDefinedLength == 0 || !mText)
        UpdateText();
    return mDefinedLength;
}

smart_ptr<I_Value> ENode_Int::toValue()
{
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, 0));
    if (value)
        value->put_LLong(mValue);
    return value;
}

void ENode_Int::DumpSelf(I_OStream& stream)
{
    String line("ENode_Int( ");
    line.addLLong(mValue);
    line += " )";
    print(stream, line);
}

void ENode_Int::UpdateText()
{
    if (!mText)
        mText.reset(new String(kTextRoom, UChar(0), 0));
    mText->setLLong(mValue);
    mDefinedLength = mText->length();
}

int32_t ENode_ErrorInt::long_val(uint32_t recId)
{
    // The value is taken before Reset clears it: a node holding 5 gives 5 once, then 0.
    const int32_t value = ENode_Int::long_val(recId);
    Reset();
    return value;
}

int64_t ENode_ErrorInt::llong_val(uint32_t recId)
{
    const int64_t value = ENode_Int::llong_val(recId);
    Reset();
    return value;
}

double ENode_ErrorInt::double_val(uint32_t recId)
{
    const double value = ENode_Int::double_val(recId);
    Reset();
    return value;
}

UChar* ENode_ErrorInt::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    UChar* end = ENode_Int::str_val(recId, buffer, limit);
    Reset();
    return end;
}

String* ENode_ErrorInt::str_val(uint32_t recId, int32_t limit)
{
    String* text = ENode_Int::str_val(recId, limit);
    Reset();
    return text;
}

void ENode_ErrorInt::Reset()
{
    mValue = 0;
    // Without this a text built for the old value would outlive it; when none exists,
    // define_length later builds it from 0.
    if (mText)
        UpdateText();
}

} // namespace qmx
