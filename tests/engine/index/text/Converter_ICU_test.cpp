#include "icu/Converter_ICU.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace qmx
{
namespace
{

struct Conversion
{
    int32_t answer = 0;
    int32_t status = 0;
    std::string bytes;
};

constexpr int32_t kBufferSize = 16;
constexpr char kUntouched = '#';

// The answer, status and buffer (every byte, untouched ones as '#') of a conversion
// of `text` into `capacity` bytes, starting from `status`.
template <class ConvertCall>
Conversion Convert(ConvertCall convert, int32_t capacity, int32_t status)
{
    char buffer[kBufferSize];
    std::memset(buffer, kUntouched, sizeof buffer);
    Conversion result;
    result.status = status;
    result.answer = convert(capacity == 0 ? nullptr : buffer, capacity, &result.status);
    result.bytes.assign(buffer, sizeof buffer);
    return result;
}

// What ICU itself answers, through a converter of its own.
Conversion IcuAnswer(const char* encoding, const UChar* text, int32_t length, int32_t capacity, int32_t status)
{
    UErrorCode opened = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &opened);
    EXPECT_TRUE(U_SUCCESS(opened)) << encoding;
    const Conversion answer = Convert(
        [&](char* buffer, int32_t room, int32_t* code)
        {
            UErrorCode icu = UErrorCode(*code);
            const int32_t needed = ucnv_fromUChars(converter, buffer, room, text, length, &icu);
            *code = icu;
            return needed;
        },
        capacity, status);
    ucnv_close(converter);
    return answer;
}

// The copy that an ASCII text takes past ICU answers as ICU does: the length, the
// zero when there is room, the warning at an exact fit, the overflow when the text
// does not fit (with the bytes that did); a text that is not ASCII, a converter that
// does not write ASCII as it is, and a failed status on entry go to ICU.
TEST(ConverterIcuTest, NarrowingAnswersAsIcuWhateverTheRoomAndTheText)
{
    const struct
    {
        const char* encoding;
        const UChar* text;
        int32_t length;
        int32_t capacity;
        int32_t status;
    } cases[] = {
        {"UTF-8", u"/tmp/db.zdb", -1, kBufferSize, U_ZERO_ERROR},
        {"UTF-8", u"/tmp/db.zdb", 5, kBufferSize, U_ZERO_ERROR},
        {"UTF-8", u"/tmp/db.zdb", 11, 11, U_ZERO_ERROR},
        {"UTF-8", u"/tmp/db.zdb", -1, 4, U_ZERO_ERROR},
        {"UTF-8", u"/tmp/db.zdb", -1, 0, U_ZERO_ERROR},
        {"UTF-8", u"", -1, kBufferSize, U_ZERO_ERROR},
        {"UTF-8", u"", 0, 0, U_ZERO_ERROR},
        {"UTF-8", u"abc", -1, kBufferSize, U_STRING_NOT_TERMINATED_WARNING},
        {"UTF-8", u"abc", -1, kBufferSize, U_ILLEGAL_ARGUMENT_ERROR},
        {"UTF-8", u"caf\u00E9", -1, kBufferSize, U_ZERO_ERROR},
        {"UTF-8", u"caf\u00E9", -1, 4, U_ZERO_ERROR},
        {"US-ASCII", u"key", -1, kBufferSize, U_ZERO_ERROR},
        {"ISO-8859-1", u"key", -1, 3, U_ZERO_ERROR},
        {"ISO-8859-1", u"caf\u00E9", -1, kBufferSize, U_ZERO_ERROR},
        {"UTF-16LE", u"key", -1, kBufferSize, U_ZERO_ERROR},
        {"Shift_JIS", u"key", -1, kBufferSize, U_ZERO_ERROR},
    };
    for (const auto& c : cases)
    {
        const Converter_ICU converter(c.encoding);
        const Conversion ours = Convert([&](char* buffer, int32_t room, int32_t* code)
                                    { return converter.fromUChars(buffer, room, c.text, c.length, code); },
                                    c.capacity, c.status);
        const Conversion icu = IcuAnswer(c.encoding, c.text, c.length, c.capacity, c.status);
        const std::string label = std::string(c.encoding) + " length " + std::to_string(c.length) + " capacity " +
                                  std::to_string(c.capacity) + " status " + std::to_string(c.status);
        EXPECT_EQ(ours.answer, icu.answer) << label;
        EXPECT_EQ(ours.status, icu.status) << label;
        EXPECT_EQ(ours.bytes, icu.bytes) << label;
    }
}

} // namespace
} // namespace qmx
