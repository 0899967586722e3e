// String constants: text literals and hexadecimal (binary) literals; ENode_ErrorStr
// gives its text once.
//
// Fixed length: the byte count of a binary constant; else the text's length, or
// for an empty text the room it was made with less one (0 when it has none).
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_Str : public ENode_Const
{
public:
    ENode_Str(const UChar* text, int32_t count);
    explicit ENode_Str(const String& text);
    // hex false: the text read as UTF-8. hex true: a binary constant whose bytes are
    // the hexadecimal digits of the text decoded (DataFromHexString); its text is empty.
    // A hexadecimal text that is not whole pairs of digits is refused when the
    // constant is prepared.
    ENode_Str(const char* text, bool hex);
    // An empty text with room for `room` characters.
    explicit ENode_Str(int32_t room);

    // The text parsed by String::parseInt, parseLLong and parseDouble at each call.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // Text: the defined length, limit - 1 characters when the limit is below it, never
    // more than the text has, and a terminating zero. Binary: the bytes (limit - 1
    // when the limit is below the byte count) at the buffer's start, no terminator;
    // gives the buffer plus the units those bytes fill, an odd count padded with one
    // zero byte.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // The text's first characters (at most the limit); the empty text for a binary
    // constant.
    String* str_val(uint32_t recId, int32_t limit) override;
    // The text becomes the source's text when it gives one; the defined length becomes
    // the text's length. The bytes are not touched.
    void Assign(const smart_ptr<I_ENode>& source) override;
    // ERR_VALUE_INVALID (0x62000, the hexadecimal text) for a malformed binary
    // constant; nothing else to prepare.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // A String (type 19) value with the text's length as maximum and no locale, or a
    // VarBinary (type 22) value of the bytes.
    smart_ptr<I_Value> toValue() override;
    // The text; nothing when it is empty.
    void DumpSelf(I_OStream& stream) override;

    const String& get_Text() const { return mText; }
    bool get_IsBinary() const { return mIsBinary; }
    const uint8_t* get_Bytes() const { return mBytes.get(); }
    uint32_t get_ByteCount() const { return mByteCount; }

protected:
    String mText;

private:
    void SetMetrics();

    bool mIsBinary = false;
    std::unique_ptr<uint8_t[]> mBytes;
    uint32_t mByteCount = 0;
    // The text of a binary constant that is not whole pairs of digits; empty otherwise.
    String mMalformedHex;
};

// "@@LastErrorMessage" and "@@LastErrorQuery" after a failed statement: each value
// accessor gives what ENode_Str gives and then the text is cleared.
class ENode_ErrorStr : public ENode_Str
{
public:
    explicit ENode_ErrorStr(const String& text) : ENode_Str(text) {}

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
};

} // namespace qmx
