/*
 * Holds a literal either as text or as decoded bytes and serves it through the number, string and
 * value accessors. Construction picks the form: mIsBinary records it, and each constructor ends in
 * SetMetrics, which derives the result type and length from what was stored. A malformed
 * hexadecimal literal is only remembered there and raises its error in Preprocess. The one-shot
 * variant runs the base accessors and then clears the shared mText, so whichever accessor comes
 * first uses the text up.
 */
#include "engine/expr/ENode_Str.h"

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "base/text/HexDump.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/expr/ConstTextForms.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrValueInvalid = 0x62000; // ERR_VALUE_INVALID

} // namespace

ENode_Str::ENode_Str(const UChar* text, int32_t count) : ENode_Const(kNode_StrConst), mText(text, count)
{
    SetMetrics();
}

ENode_Str::ENode_Str(const String& text) : ENode_Const(kNode_StrConst), mText(text)
{
    SetMetrics();
}

ENode_Str::ENode_Str(const char* text, bool hex)
    : ENode_Const(kNode_StrConst), mText(hex ? String() : String(text, -1, GetConverter_UTF8()))
{
    if (hex)
    {
        mIsBinary = true;
        // A null text counts as length 0. The form is checked before decoding, while length still
        // counts digits; mByteCount is read from length after the call, so DataFromHexString must
        // have turned it into the byte count.
        uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
        if (!IsWellFormedHexString(text, length))
            mMalformedHex = String(text, -1, GetConverter_UTF8());
        mBytes.reset(DataFromHexString(text, length));
        mByteCount = mBytes ? length : 0;
    }
    SetMetrics();
}

smart_ptr<I_ENode> ENode_Str::Preprocess(Environment*)
{
    if (!mMalformedHex.isEmpty())
        throw xValueError(kErrValueInvalid, mMalformedHex.c_str());
    return nullptr;
}

ENode_Str::ENode_Str(int32_t room) : ENode_Const(kNode_StrConst), mText(std::max(room, 0), UChar(0), 0)
{
    SetMetrics();
}

// Must run after the text and bytes are in place. The last branch serves a constant that only
// reserves room: a capacity of 11 gives a length of 10, and max keeps a capacity of 0 from giving
// -1.
void ENode_Str::SetMetrics()
{
    mResultType = kResult_String;
    mLengthType = kLength_Fixed;
    if (mIsBinary)
        mDefinedLength = static_cast<int32_t>(mByteCount);
    else if (!mText.isEmpty())
        mDefinedLength = mText.length();
    else
        mDefinedLength = std::max(mText.getCapacity() - 1, 0);
}

int32_t ENode_Str::long_val(uint32_t)
{
    return mText.parseInt();
}

int64_t ENode_Str::llong_val(uint32_t)
{
    return mText.parseLLong();
}

double ENode_Str::double_val(uint32_t)
{
    return mText.parseDouble();
}

UChar* ENode_Str::str_val(uint32_t, UChar* buffer, int32_t limit)
{
    if (!mIsBinary)
        return CopyTextForm(mText, mDefinedLength, buffer, limit);
    if (!buffer)
        return nullptr;
    uint32_t n = mByteCount;
    // A negative limit means no limit. With 5 bytes and a limit of 4, n becomes 3, the fourth byte
    // is zeroed and the result is buffer + 2.
    if (limit >= 0 && static_cast<uint32_t>(limit) < n)
        n = limit > 0 ? static_cast<uint32_t>(limit - 1) : 0;
    uint8_t* start = reinterpret_cast<uint8_t*>(buffer);
    if (n > 0)
        std::memcpy(start, mBytes.get(), n);
    // The end is a whole unit past the bytes: an odd count gets one zero byte of
    // padding, so that text readers of the buffer never see a misaligned end.
    if (n % 2 != 0)
        start[n] = 0;
    return buffer + (n + 1) / 2;
}

// The caller owns the returned String, as Assign does through its unique_ptr.
String* ENode_Str::str_val(uint32_t, int32_t limit)
{
    if (mIsBinary)
        return new String();
    return NewTextForm(mText, limit);
}

void ENode_Str::Assign(const smart_ptr<I_ENode>& source)
{
    if (source)
    {
        const std::unique_ptr<String> text(source->str_val(0, -1));
        if (text)
            mText = *text;
    }
    // Recomputed even when no text came in, so a constant that only had room reserved drops to
    // length 0.
    mDefinedLength = mText.length();
}

smart_ptr<I_Value> ENode_Str::toValue()
{
    if (mIsBinary)
    {
        // A local copy, because CreateValue takes a pointer and mByteCount must stay as it is.
        uint32_t size = mByteCount;
        smart_ptr<I_Value> value(internal::CreateValue(kTypeVarBinary, 0, &size));
        if (!value)
            return nullptr;
        if (auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary)))
            binary->put_Data(mBytes.get(), mByteCount);
        return value;
    }
    smart_ptr<I_Value> value(new Value_string(mText.length(), smart_ptr<I_Localizable>()));
    value->put_String(mText);
    return value;
}

void ENode_Str::DumpSelf(I_OStream& stream)
{
    print(stream, mText);
}

int32_t ENode_ErrorStr::long_val(uint32_t recId)
{
    // The result is taken before the clear because the base accessor reads mText; a second call
    // parses an empty text.
    const int32_t value = ENode_Str::long_val(recId);
    mText.clear();
    return value;
}

int64_t ENode_ErrorStr::llong_val(uint32_t recId)
{
    const int64_t value = ENode_Str::llong_val(recId);
    mText.clear();
    return value;
}

double ENode_ErrorStr::double_val(uint32_t recId)
{
    const double value = ENode_Str::double_val(recId);
    mText.clear();
    return value;
}

UChar* ENode_ErrorStr::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // The end pointer lies in the caller's buffer, so clearing mText does not affect it.
    UChar* end = ENode_Str::str_val(recId, buffer, limit);
    mText.clear();
    return end;
}

String* ENode_ErrorStr::str_val(uint32_t recId, int32_t limit)
{
    String* text = ENode_Str::str_val(recId, limit);
    mText.clear();
    return text;
}

} // namespace qmx
