/*
 * Converts text between UTF-16 units and bytes in memory, as UTF-8 or one byte per unit, and lets
 * a test replace the outcome of a call. The whole-text conversions first work out the full size,
 * then ask Scripted whether a standing failure or a queued answer decides the call, and only
 * otherwise write through Produce. The streaming conversion asks Scripted first and then moves the
 * caller's pointers as far as input and room allow. The script and the call record change even in
 * const calls, and nothing here locks them, so one converter must not be shared between threads.
 */
#include "tests/support/TestConverter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/text/String.h"

namespace qmx
{
namespace test
{

namespace
{

// ICU's warning for a result that filled the destination exactly, without a zero.
constexpr int32_t kStatusNotTerminated = -124;

// The ICU contract for a result of `size` units written into `capacity`.
template <class Unit, class Map>
int32_t Produce(Unit* destination, int32_t capacity, int32_t size, int32_t* status, Map map)
{
    // A negative capacity counts as no room, so nothing is written and the destination may then be
    // null.
    const int32_t n = std::min(size, std::max(capacity, 0));
    for (int32_t i = 0; i < n; ++i)
        destination[i] = map(i);
    // The start of the text is written even when it does not fit. With size 5, a capacity of 3
    // writes 3 units and sets the too-small status, 5 writes all and sets the warning, and 6 also
    // writes the zero at index 5 and leaves the status as it was.
    if (size > capacity)
        *status = I_Converter::kStatusBufferTooSmall;
    else if (size == capacity)
        *status = kStatusNotTerminated;
    else
        destination[size] = 0;
    // The full size is returned in each case, so a caller can measure with capacity 0 and call
    // again with enough room.
    return size;
}

// The Unicode replacement character, which stands in for input that cannot be converted.
constexpr char16_t kReplacement = 0xFFFD;

bool IsUtf8Name(const std::string& name)
{
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 0x7F can have.
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

void AppendUtf8(uint32_t c, std::string& out)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
        return;
    }
    // The number of bytes after the lead byte, each carrying 6 bits. U+20AC needs 2: the lead is
    // 0xE0 | 0x2 = 0xE2, and the loop adds 0x82 and 0xAC.
    const int trail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static const uint8_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[trail] | (c >> (6 * trail)));
    for (int k = trail - 1; k >= 0; --k)
        out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

std::string EncodeUtf8(const UChar* source, int32_t length)
{
    std::string out;
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t c = source[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // The index is checked before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement. A pair is joined and ++i consumes its second half:
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (high && i + 1 < length && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (source[++i] - 0xDC00u);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        AppendUtf8(c, out);
    }
    return out;
}

// Decodes the sequence at source into units (one or two of them, *count) and
// returns the bytes it took; 0 for a sequence cut by the end of the input when
// more may follow (not flushing). A malformed byte gives U+FFFD and takes 1.
int32_t DecodeOneUtf8(const char* source, int32_t available, bool flush, char16_t* units, int32_t* count)
{
    const uint8_t lead = static_cast<uint8_t>(source[0]);
    // The lead byte's top bits give the length of the sequence. A trail byte in the lead position,
    // or 0xF8 and above, gives 0 and is treated as malformed.
    const int32_t n = lead < 0x80             ? 1
                      : (lead & 0xE0) == 0xC0 ? 2
                      : (lead & 0xF0) == 0xE0 ? 3
                      : (lead & 0xF8) == 0xF0 ? 4
                                              : 0;
    *count = 1;
    // Set in advance so that the early returns below leave one replacement unit as the result.
    units[0] = kReplacement;
    if (n == 0)
        return 1;
    if (n > available)
        return flush ? 1 : 0;
    // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t c = n == 1 ? lead : lead & (0x7Fu >> n);
    for (int32_t k = 1; k < n; ++k)
    {
        const uint8_t trail = static_cast<uint8_t>(source[k]);
        // Only the lead is consumed, so the byte that broke the sequence is decoded again on its
        // own: E2 41 42 gives U+FFFD, 'A', 'B'.
        if ((trail & 0xC0) != 0x80)
            return 1;
        c = c << 6 | (trail & 0x3Fu);
    }
    if (c >= 0x10000)
    {
        // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
        // whose lower ten bits 0x200 give DE00.
        c -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        *count = 2;
    }
    else
        units[0] = static_cast<char16_t>(c);
    return n;
}

std::u16string DecodeUtf8(const char* source, int32_t length)
{
    std::u16string out;
    char16_t units[2];
    int32_t count = 0;
    for (int32_t i = 0; i < length;)
    {
        // Flushing is on, so at least one byte is taken per round and the loop ends even on a cut
        // sequence.
        i += DecodeOneUtf8(source + i, length - i, true, units, &count);
        out.append(units, static_cast<size_t>(count));
    }
    return out;
}

} // namespace

// A plain counter without synchronisation, so it is exact only while converters are created and
// destroyed on one thread.
int32_t TestConverter::sLiveCount = 0;

// The initialisers read mEncoding and mIsUtf8, not the moved-from parameter, so the members must
// stay declared in the order encoding, flag, size.
TestConverter::TestConverter(std::string encoding, uint8_t maxCharSize)
    : mEncoding(std::move(encoding)), mIsUtf8(IsUtf8Name(mEncoding)), mMaxCharSize(maxCharSize != 0 ? maxCharSize
                                                                                   : mIsUtf8        ? 3
                                                                                                    : 1)
{
    ++sLiveCount;
}

TestConverter::~TestConverter()
{
    --sLiveCount;
}

const String& TestConverter::get_Encoding() const
{
    // Built on first use and kept, so the returned reference stays valid as long as the converter
    // lives.
    if (!mEncodingText)
        mEncodingText = std::make_unique<String>(mEncoding.c_str());
    return *mEncodingText;
}

bool TestConverter::Scripted(const void* destination, int32_t capacity, int32_t length, int32_t realSize,
                             int32_t* status, int32_t* result) const
{
    // Recorded before anything is decided, so failed and scripted calls are counted too. The
    // length is the caller's own, for example -1 for zero-terminated text.
    mCalls.push_back(Call{destination, capacity, length});
    // A standing failure comes before the script and uses up none of its answers. Zero and
    // negative values, which are warnings in ICU, do not switch it on.
    if (mFailStatus > 0)
    {
        *status = mFailStatus;
        *result = 0;
        return true;
    }
    if (mScript.empty())
        return false;
    // Copied, because pop_front destroys the element.
    const Answer answer = mScript.front();
    mScript.pop_front();
    *status = answer.status;
    *result = answer.result == Answer::kRealSize ? realSize : answer.result;
    return true;
}

int32_t TestConverter::fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                                  int32_t* status) const
{
    int32_t result = 0;
    // A negative length means zero-terminated text, which is measured here; a null source is not
    // scanned.
    const int32_t units =
        length >= 0 || !source ? length : static_cast<int32_t>(std::char_traits<char16_t>::length(source));
    if (mIsUtf8)
    {
        // The text is encoded before Scripted is asked, since a scripted answer may need the real
        // size.
        const std::string bytes = EncodeUtf8(source, std::max(units, 0));
        const int32_t size = units < 0 ? units : static_cast<int32_t>(bytes.size());
        if (Scripted(destination, capacity, length, size, status, &result))
            return result;
        return Produce(destination, capacity, size, status, [&bytes](int32_t i) { return bytes[i]; });
    }
    if (Scripted(destination, capacity, length, units, status, &result))
        return result;
    // Each unit is mapped alone, so the size equals the unit count and a surrogate pair becomes
    // two question marks.
    return Produce(destination, capacity, units, status,
                   [source](int32_t i) { return source[i] <= 0xFF ? static_cast<char>(source[i]) : '?'; });
}

int32_t TestConverter::toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                                int32_t* status) const
{
    int32_t result = 0;
    const int32_t bytes = length >= 0 || !source ? length : static_cast<int32_t>(std::strlen(source));
    if (mIsUtf8)
    {
        const std::u16string units = DecodeUtf8(source, std::max(bytes, 0));
        const int32_t size = bytes < 0 ? bytes : static_cast<int32_t>(units.size());
        if (Scripted(destination, capacity, length, size, status, &result))
            return result;
        return Produce(destination, capacity, size, status, [&units](int32_t i) { return units[i]; });
    }
    if (Scripted(destination, capacity, length, bytes, status, &result))
        return result;
    // Without the step through unsigned char, a signed char 0xE9 would widen to 0xFFE9 instead of
    // 0x00E9.
    return Produce(destination, capacity, bytes, status,
                   [source](int32_t i) { return static_cast<UChar>(static_cast<unsigned char>(source[i])); });
}

void TestConverter::toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit,
                             bool flush, int32_t* status) const
{
    const int32_t room = static_cast<int32_t>(targetLimit - *target);
    const int32_t available = static_cast<int32_t>(sourceLimit - *source);
    int32_t result = 0;
    // A scripted answer or failure sets only the status here: both pointers stay where they were
    // and the result is dropped.
    if (Scripted(*target, room, available, available, status, &result))
        return;
    if (mIsUtf8)
    {
        char16_t units[2];
        int32_t count = 0;
        while (*source < sourceLimit)
        {
            const int32_t taken =
                DecodeOneUtf8(*source, static_cast<int32_t>(sourceLimit - *source), flush, units, &count);
            // The cut sequence stays unread and the status is untouched, so the caller can pass
            // these bytes again with the rest behind them.
            if (taken == 0)
                return;
            // A surrogate pair is never split. With room for one unit, the source stays at the
            // pair's lead byte, ready for a call with a new buffer.
            if (count > targetLimit - *target)
            {
                *status = kStatusBufferTooSmall;
                return;
            }
            std::copy(units, units + count, *target);
            *target += count;
            *source += taken;
        }
        return;
    }
    const int32_t n = std::min(room, available);
    for (int32_t i = 0; i < n; ++i)
        (*target)[i] = static_cast<UChar>(static_cast<unsigned char>((*source)[i]));
    *target += n;
    *source += n;
    // Only unread input is an error; a target filled exactly by the last byte leaves the status
    // alone. No terminating zero is written in this overload.
    if (n < available)
        *status = kStatusBufferTooSmall;
}

} // namespace test
} // namespace qmx
