#include "base/text/Converters.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

#include "base/errors/xException.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// A buffer of this many units leaves a capacity of INT32_MAX, the most a converter can be told.
constexpr int64_t kMaxBufferSize = int64_t(std::numeric_limits<int32_t>::max()) + 1;

template <class Unit>
void FreeResult(Unit*& result, int32_t& length, const Unit* inlineBuffer)
{
    if (result != inlineBuffer)
        delete[] result;
    result = nullptr;
    length = 0;
}

// The conversion scheme shared by both holders. `firstSize` is the first estimate of
// the buffer in units (bytes), terminator included, worked out in 64 bits so that a
// huge text cannot wrap it to a small number; `retryRoom` is added to the size that
// a converter reports as needed when it answers "buffer too small". The converter is
// always told one unit less than the buffer holds, which keeps room for the zero
// that ends the result. An estimate beyond what a converter can be told starts in the
// inline buffer, so that the converter reports the real size. Only one retry is made:
// a converter that asks twice has failed.
template <class Unit, class Call>
void RunConversion(Unit*& result, int32_t& length, Unit* inlineBuffer, int64_t firstSize, int64_t retryRoom,
                   Call convert)
{
    int64_t size = firstSize <= kMaxBufferSize ? firstSize : int64_t(ConverterBase::kInlineSize);
    for (int attempt = 0;; ++attempt)
    {
        result = size <= ConverterBase::kInlineSize ? inlineBuffer : new Unit[size];
        int32_t status = 0;
        const int32_t produced = convert(result, static_cast<int32_t>(size - 1), &status);
        if (status <= 0 && produced >= 0 && produced < size)
        {
            result[produced] = 0;
            length = produced;
            return;
        }
        FreeResult(result, length, inlineBuffer);
        const bool retry = attempt == 0 && status == I_Converter::kStatusBufferTooSmall && produced >= 0 &&
                           int64_t(produced) + retryRoom <= kMaxBufferSize;
        if (!retry)
            throw xInternalError(kErrInternal);
        size = int64_t(produced) + retryRoom;
    }
}

} // namespace

ConverterBase::ConverterBase(const char* encoding)
    : mConverter(nullptr), mOwns(encoding != nullptr), mMaxBytesPerChar(0)
{
    if (encoding)
    {
        mConverter = CreateConverter(encoding);
    }
    else
    {
        smart_ptr<I_Localizable> system = GetLocalizableSys();
        if (system)
            mConverter = system->get_IOConverter();
    }
    if (mConverter)
        mMaxBytesPerChar = mConverter->getMaxCharSize();
}

ConverterBase::ConverterBase(I_Converter* converter)
    : mConverter(converter), mOwns(false), mMaxBytesPerChar(converter ? converter->getMaxCharSize() : 0)
{
}

ConverterBase::~ConverterBase()
{
    if (mOwns)
        delete mConverter;
}

void ConverterBase::ThrowConversionError()
{
    throw xInternalError(kErrInternal);
}

StToUTF16::StToUTF16(uint32_t, const char* encoding) : ConverterBase(encoding) {}

StToUTF16::StToUTF16(uint32_t, I_Converter* converter) : ConverterBase(converter) {}

StToUTF16::StToUTF16(const char* text, int32_t length, I_Converter* converter) : ConverterBase(converter)
{
    Convert(text, length);
}

StToUTF16::StToUTF16(const char* text, int32_t length, const char* encoding) : ConverterBase(encoding)
{
    Convert(text, length);
}

StToUTF16::~StToUTF16()
{
    Free();
}

void StToUTF16::Free()
{
    FreeResult(mResult, mLength, mInline);
}

void StToUTF16::Convert(const char* text, int32_t length)
{
    Free();
    if (!text)
        return;
    if (length == -1)
        length = static_cast<int32_t>(std::strlen(text));
    if (length < 0 || !mConverter)
        ThrowConversionError();

    I_Converter* converter = mConverter;
    RunConversion(mResult, mLength, mInline, int64_t(length) + 1, 1,
                  [=](UChar* buffer, int32_t capacity, int32_t* status)
                  { return converter->toUChars(buffer, capacity, text, length, status); });
}

StFromUTF16::StFromUTF16(I_Converter* converter) : ConverterBase(converter) {}

StFromUTF16::StFromUTF16(const UChar* begin, const UChar* end, I_Converter* converter) : ConverterBase(converter)
{
    Convert(begin, begin ? static_cast<int32_t>(end - begin) : 0);
}

StFromUTF16::StFromUTF16(const UChar* begin, const UChar* end, const char* encoding) : ConverterBase(encoding)
{
    Convert(begin, begin ? static_cast<int32_t>(end - begin) : 0);
}

StFromUTF16::StFromUTF16(const UChar* text, int32_t length, I_Converter* converter) : ConverterBase(converter)
{
    Convert(text, length);
}

StFromUTF16::StFromUTF16(const UChar* text, int32_t length, const char* encoding) : ConverterBase(encoding)
{
    Convert(text, length);
}

StFromUTF16::StFromUTF16(const String& text, I_Converter* converter) : ConverterBase(converter)
{
    Convert(text);
}

StFromUTF16::StFromUTF16(const String& text, const char* encoding) : ConverterBase(encoding)
{
    Convert(text);
}

StFromUTF16::~StFromUTF16()
{
    Free();
}

void StFromUTF16::Free()
{
    FreeResult(mResult, mLength, mInline);
}

void StFromUTF16::Convert(const String& text)
{
    Convert(text.begin(), text.length());
}

void StFromUTF16::Convert(const UChar* text, int32_t length)
{
    Free();
    if (!text)
        return;
    if (length == -1)
        length = pzu_strlen(text);
    if (length < 0 || !mConverter)
        ThrowConversionError();

    // A converter that does not know its character size still needs room for the zero byte.
    const int64_t room = mMaxBytesPerChar ? mMaxBytesPerChar : 1;
    I_Converter* converter = mConverter;
    RunConversion(mResult, mLength, mInline, int64_t(length) * room + room, room,
                  [=](char* buffer, int32_t capacity, int32_t* status)
                  { return converter->fromUChars(buffer, capacity, text, length, status); });
}

StW2U::StW2U(const wchar_t* text, int32_t length)
{
    if (!text)
        return;
    if (length == -1)
        length = static_cast<int32_t>(std::wcslen(text));
    // A wide character becomes at most two units.
    const int64_t capacity = int64_t(length) * 2;
    if (length < 0 || capacity > std::numeric_limits<int32_t>::max())
        throw xInternalError(kErrInternal);

    mResult = new UChar[capacity + 1];
    int32_t produced = 0;
    int32_t status = 0;
    pzu_strFromWCS(mResult, static_cast<int32_t>(capacity), &produced, text, length, &status);
    if (status > 0 || produced < 0 || produced > capacity)
    {
        delete[] mResult;
        mResult = nullptr;
        throw xInternalError(kErrInternal);
    }
    mResult[produced] = 0;
    mLength = produced;
}

StW2U::~StW2U()
{
    delete[] mResult;
}

StU2W::StU2W(const UChar* text, int32_t length)
{
    if (!text)
        return;
    if (length == -1)
        length = pzu_strlen(text);
    if (length < 0 || length == std::numeric_limits<int32_t>::max())
        throw xInternalError(kErrInternal);

    // A unit becomes at most one wide character.
    mResult = new wchar_t[int64_t(length) + 1];
    int32_t produced = 0;
    int32_t status = 0;
    pzu_strToWCS(mResult, length, &produced, text, length, &status);
    if (status > 0 || produced < 0 || produced > length)
    {
        delete[] mResult;
        mResult = nullptr;
        throw xInternalError(kErrInternal);
    }
    mResult[produced] = 0;
    mLength = produced;
}

void StFromUTF16::CheckReadsBackAs(const String& text) const
{
    const StToUTF16 back(mResult, mLength, get_Converter());
    if (back.length() == text.length() && std::equal(text.begin(), text.end(), back.u_str()))
        return;
    String message("encoding ");
    message += get_Converter()->get_Encoding();
    message += ": a character that it cannot carry";
    throw xInternalError(kErrInvalidParameter, message.c_str());
}

StU2W::StU2W(const String& text) : StU2W(text.begin(), text.length()) {}

StU2W::~StU2W()
{
    delete[] mResult;
}

} // namespace qmx
