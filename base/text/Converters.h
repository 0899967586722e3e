// Holders that convert text between 8-bit encodings and UTF-16 through a
// qmx::I_Converter, and between UTF-16 and the platform's wide characters.
//
// The converter holders convert into an inline buffer of 64 units (bytes) first,
// so short texts (up to 63 characters, or 63 bytes of output) need no heap; longer
// results live in a heap array owned by the holder. A result is always followed by
// a zero unit (byte) that its length does not count.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Converter;
class String;

// The converter of a holder: made from an encoding name (and then owned), or the
// system localisation object's I/O converter, or a given one (neither owned).
class ConverterBase : public noncopyable
{
public:
    // Units (bytes) of the holders' inline buffers.
    static constexpr int32_t kInlineSize = 64;

    // A non-null name makes (and owns) a converter for it; null takes the system
    // localisation object's I/O converter.
    explicit ConverterBase(const char* encoding);
    explicit ConverterBase(I_Converter* converter);
    ~ConverterBase() override;

    I_Converter* get_Converter() const { return mConverter; }

protected:
    // Throws qmx::xInternalError 0x99000 (the converter failed).
    [[noreturn]] static void ThrowConversionError();

    I_Converter* mConverter;
    bool mOwns;
    // The converter's largest number of bytes per character, read at construction.
    uint8_t mMaxBytesPerChar;
};

// 8-bit text to UTF-16.
class StToUTF16 : public ConverterBase
{
public:
    // Empty holders; the number is not used.
    StToUTF16(uint32_t unused, const char* encoding);
    StToUTF16(uint32_t unused, I_Converter* converter);
    // Convert at once. A null text leaves no result; a length of -1 means up to the zero byte.
    StToUTF16(const char* text, int32_t length, I_Converter* converter);
    StToUTF16(const char* text, int32_t length, const char* encoding);
    ~StToUTF16() override;

    // Discards the previous result and converts; throws qmx::xInternalError 0x99000
    // when the converter fails, and then keeps no result.
    void Convert(const char* text, int32_t length);
    // Discards the result.
    void Free();

    // The zero-terminated result, or null when there is none.
    const UChar* u_str() const { return mResult; }
    // In units.
    int32_t length() const { return mLength; }

private:
    UChar* mResult = nullptr;
    int32_t mLength = 0;
    UChar mInline[kInlineSize];
};

// UTF-16 to 8-bit text.
class StFromUTF16 : public ConverterBase
{
public:
    // Empty.
    explicit StFromUTF16(I_Converter* converter);
    // Convert at once. A null text leaves no result; a length of -1 means up to the zero unit.
    StFromUTF16(const UChar* begin, const UChar* end, I_Converter* converter);
    StFromUTF16(const UChar* begin, const UChar* end, const char* encoding);
    StFromUTF16(const UChar* text, int32_t length, I_Converter* converter);
    StFromUTF16(const UChar* text, int32_t length, const char* encoding);
    StFromUTF16(const String& text, I_Converter* converter);
    StFromUTF16(const String& text, const char* encoding);
    ~StFromUTF16() override;

    // Discards the previous result and converts; throws qmx::xInternalError 0x99000
    // when the converter fails, and then keeps no result.
    void Convert(const UChar* text, int32_t length);
    void Convert(const String& text);
    // Discards the result.
    void Free();
    // Checks that the result reads back through the converter as `text`, the text it
    // was converted from: a character that the encoding cannot carry is written as a
    // substitute, which reads back as another text. Throws qmx::xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) naming the encoding when it does not.
    void CheckReadsBackAs(const String& text) const;

    // The zero-terminated result, or null when there is none.
    const char* c_str() const { return mResult; }
    // In bytes.
    int32_t length() const { return mLength; }

private:
    char* mResult = nullptr;
    int32_t mLength = 0;
    char mInline[kInlineSize];
};

// Wide text of the platform to UTF-16, converted at construction with pzu_strFromWCS.
class StW2U : public noncopyable
{
public:
    // A null text leaves no result; a length of -1 means up to the zero character.
    // Throws qmx::xInternalError 0x99000 when the conversion fails.
    explicit StW2U(const wchar_t* text, int32_t length = -1);
    ~StW2U() override;

    // The zero-terminated result, or null.
    const UChar* u_str() const { return mResult; }
    int32_t length() const { return mLength; }

private:
    UChar* mResult = nullptr;
    int32_t mLength = 0;
};

// UTF-16 to wide text of the platform, converted at construction with pzu_strToWCS.
class StU2W : public noncopyable
{
public:
    // A null text leaves no result; a length of -1 means up to the zero unit.
    // Throws qmx::xInternalError 0x99000 when the conversion fails.
    StU2W(const UChar* text, int32_t length);
    explicit StU2W(const String& text);
    ~StU2W() override;

    // The zero-terminated result, or null.
    const wchar_t* w_str() const { return mResult; }
    int32_t length() const { return mLength; }

private:
    wchar_t* mResult = nullptr;
    int32_t mLength = 0;
};

} // namespace qmx
