/*
 * Holds one double and answers number requests straight from it, while text requests go through a
 * cached string. define_length fills that cache on demand and Assign renews it with the value, so
 * number, text and length agree.
 */
#include "engine/expr/ENode_Double.h"

#include "base/values/I_Value.h"
#include "base/values/NumberCast.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_approximate.h"
#include "engine/expr/ConstTextForms.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

constexpr int32_t kTextRoom = 40;

} // namespace

ENode_Double::ENode_Double(double value) : ENode_Const(kNode_DoubleConst), mValue(value)
{
    mResultType = kResult_Double;
    mLengthType = kLength_Fixed;
}

int32_t ENode_Double::long_val(uint32_t)
{
    return NumberCast<int32_t>(mValue);
}

int64_t ENode_Double::llong_val(uint32_t)
{
    return NumberCast<int64_t>(mValue);
}

double ENode_Double::double_val(uint32_t)
{
    return mValue;
}

UChar* ENode_Double::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // Must run before mText is dereferenced, since the constructor leaves that pointer null.
    define_length(recId);
    return CopyTextForm(*mText, mDefinedLength, buffer, limit);
}

String* ENode_Double::str_val(uint32_t recId, int32_t limit)
{
    define_length(recId);
    return NewTextForm(*mText, limit);
}

void ENode_Double::Assign(const smart_ptr<I_ENode>& source)
{
    // A null source leaves the value and its text as they were.
    if (!source)
        return;
    mValue = source->double_val(0);
    // Done at once because define_length would take the old text, with its non-zero length, as
    // still current.
    UpdateText();
}

int32_t ENode_Double::define_length(uint32_t)
{
    if (mDefinedLength == 0 || !mText)
        UpdateText();
    return mDefinedLength;
}

smart_ptr<I_Value> ENode_Double::toValue()
{
    smart_ptr<I_Value> value(internal::CreateValue(kTypeDouble, 0, &gDoubleDefaultPrecision, &gDoubleDefaultScale));
    if (value)
        value->put_Double(mValue);
    return value;
}

void ENode_Double::DumpSelf(I_OStream& stream)
{
    printDouble(stream, mValue);
}

void ENode_Double::UpdateText()
{
    // Later calls rewrite the same String object in place.
    if (!mText)
        mText.reset(new String(kTextRoom, UChar(0), 0));
    mText->setDouble(mValue);
    mDefinedLength = mText->length();
}

} // namespace qmx
