/*
 * Converts text between UTF-16 and a code page through one ICU handle per object, opened by the
 * constructor and closed by the destructor. Init reads the handle's type once and keeps two facts
 * from it, one of which lets fromUChars copy plain ASCII itself. The status travels as a plain
 * integer holding ICU's codes, in and out, so a failure passed in makes ICU convert nothing. The
 * routines at the end serve callers without a converter by making a default one for the call.
 */
#include "icu/Converter_ICU.h"

#include <algorithm>
#include <string>

#include <unicode/ucnv.h>

#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr int32_t kEncodingNameUnits = 64;

// Made on first use and deleted by ReleaseSharedEncoding: a function-local static
// would outlive the string factory, which then never frees its text.
String* sSharedEncoding = nullptr;

// The reference stays valid until ReleaseSharedEncoding deletes the string.
String& SharedEncoding()
{
    if (!sSharedEncoding)
        sSharedEncoding = new String(u"UTF-16");
    return *sSharedEncoding;
}

} // namespace

void Converter_ICU::ReleaseSharedEncoding()
{
    delete sSharedEncoding;
    // Cleared so that the next SharedEncoding makes a new string and a second release deletes
    // nothing.
    sSharedEncoding = nullptr;
}

Converter_ICU::Converter_ICU()
{
    UErrorCode status = U_ZERO_ERROR;
    // The status is not kept: a null handle is the only sign of failure, and the other methods
    // test for it or leave it to ICU.
    mConverter = ucnv_open(nullptr, &status);
    Init();
}

Converter_ICU::Converter_ICU(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    mConverter = ucnv_open(name, &status);
    Init();
}

void Converter_ICU::Init()
{
    if (!mConverter)
        return;
    const UConverterType type = ucnv_getType(mConverter);
    // Calls back into getType, so the handle has to be set before. The virtual call is well
    // defined during construction because the class is final.
    mKeepsAscii = KeepsAscii(this);
    switch (type)
    {
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF16:
        mIsSingleByte = false;
        break;
    // UTF-8 and the multi-byte code pages land here too; getMaxCharSize tells how many bytes a
    // character can take.
    default:
        mIsSingleByte = true;
        break;
    }
}

Converter_ICU::~Converter_ICU()
{
    if (mConverter)
        ucnv_close(mConverter);
}

const String& Converter_ICU::get_Encoding() const
{
    String& encoding = SharedEncoding();
    UChar name[kEncodingNameUnits];
    UErrorCode status = U_ZERO_ERROR;
    // ICU returns the full length even when the name was cut, so a name of 70 units comes back as
    // 70 with 64 in the buffer; the min below keeps the copy inside it.
    const int32_t length = mConverter ? ucnv_getDisplayName(mConverter, nullptr, name, kEncodingNameUnits, &status) : 0;
    // A longer name has been cut at the capacity (ICU reports the overflow).
    if (!mConverter || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR))
        encoding.remove();
    else
        encoding.setTo(name, std::min(length, kEncodingNameUnits));
    return encoding;
}

int32_t Converter_ICU::getType() const
{
    return mConverter ? int32_t(ucnv_getType(mConverter)) : -1;
}

uint8_t Converter_ICU::getMaxCharSize() const
{
    return mConverter ? uint8_t(ucnv_getMaxCharSize(mConverter)) : 0;
}

int32_t Converter_ICU::fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                                  int32_t* status) const
{
    UErrorCode code = UErrorCode(*status);
    // Arguments that fail this test go on to ICU, which sets the error code for them.
    if (mKeepsAscii && U_SUCCESS(code) && source && length >= -1 && capacity >= 0 && (destination || capacity == 0))
    {
        // Paths and names are mostly ASCII: they are narrowed here, which ICU would
        // do unit by unit through its converter.
        int32_t count = 0;
        while ((length < 0 ? source[count] != 0 : count < length) && source[count] < 0x80)
            ++count;
        // True only when the whole text was ASCII. Otherwise nothing has been written yet, and ICU
        // converts from the start.
        if (length < 0 ? source[count] == 0 : count == length)
        {
            // Five units into a capacity of 3 write three bytes, set the overflow error and return
            // 5; a capacity of 5 gives the warning, and 6 adds the zero.
            for (int32_t i = 0; i < std::min(count, capacity); ++i)
                destination[i] = static_cast<char>(source[i]);
            if (count < capacity)
            {
                destination[count] = 0;
                if (*status == U_STRING_NOT_TERMINATED_WARNING)
                    *status = U_ZERO_ERROR;
            }
            else
                *status = count == capacity ? U_STRING_NOT_TERMINATED_WARNING : U_BUFFER_OVERFLOW_ERROR;
            return count;
        }
    }
    const int32_t needed = ucnv_fromUChars(mConverter, destination, capacity, source, length, &code);
    *status = code;
    return needed;
}

int32_t Converter_ICU::toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                                int32_t* status) const
{
    UErrorCode code = UErrorCode(*status);
    const int32_t needed = ucnv_toUChars(mConverter, destination, capacity, source, length, &code);
    *status = code;
    return needed;
}

void Converter_ICU::toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit,
                             bool flush, int32_t* status) const
{
    UErrorCode code = UErrorCode(*status);
    // Converts in pieces: ICU advances both pointers and keeps an incomplete character in the
    // converter for the next call. flush marks the last piece, so a character still incomplete
    // then is an error.
    ucnv_toUnicode(mConverter, target, targetLimit, source, sourceLimit, nullptr, flush, &code);
    *status = code;
}

I_Converter* CreateConverter_void_icu()
{
    return new Converter_ICU();
}

I_Converter* CreateConverter_a_icu(const char* encoding)
{
    return new Converter_ICU(encoding);
}

bool KeepsAscii(const I_Converter* converter)
{
    if (!converter)
        return false;
    const int32_t type = converter->getType();
    // A converter without a handle has type -1 and matches none of these.
    return type == UCNV_UTF8 || type == UCNV_US_ASCII || type == UCNV_LATIN_1;
}

int32_t zu_FromUnicodeToDefaultCP_icu(const UChar* source, int32_t length, char* target, int32_t capacity)
{
    // Any negative length is resolved here, while fromUChars itself takes only -1.
    if (source && length < 0)
        length = int32_t(std::char_traits<UChar>::length(source));
    Converter_ICU converter;
    int32_t status = 0;
    const int32_t needed = converter.fromUChars(target, capacity, source, source ? length : 0, &status);
    // On overflow the needed length exceeds what was written: 10 needed with a capacity of 4 gives
    // 4. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    return std::clamp(needed, 0, std::max(capacity, 0));
}

int32_t zu_FromDefaultCPToUnicode_icu(const char* source, int32_t length, UChar* target, int32_t capacity)
{
    if (source && length < 0)
        length = int32_t(std::char_traits<char>::length(source));
    // As above in the other direction; the status is dropped, so the count is all the caller
    // learns.
    Converter_ICU converter;
    int32_t status = 0;
    const int32_t needed = converter.toUChars(target, capacity, source, source ? length : 0, &status);
    return std::clamp(needed, 0, std::max(capacity, 0));
}

} // namespace qmx
