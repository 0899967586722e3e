/*
 * Implements the string interface over a std::u16string, together with the factory that creates
 * such strings. mText holds the content; mBytes is scratch space for the 8-bit views, filled from
 * mText when such a buffer is requested and copied back only by ReleaseBufferA. String arguments
 * are first turned into a separate std::u16string by TextOf, and 8-bit ones by Widen or Decode. A
 * writable buffer must be followed by the matching release call, which fixes the final length.
 * Out-of-range positions are clamped or ignored, while failed conversions and bad capacities raise
 * xInternalError.
 */
#include "tests/support/TestString.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/errors/xException.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;

// A null text counts as empty whatever length comes with it, and any negative length means
// zero-terminated. Callers replace a null pointer with u"" themselves, so the library gets a valid
// pointer along with the 0.
size_t LengthOf(const UChar* text, int32_t length)
{
    if (!text)
        return 0;
    if (length >= 0)
        return static_cast<size_t>(length);
    return std::char_traits<char16_t>::length(text);
}

// Lower and upper case lie 32 apart in ASCII: 'A' is 65 and 'a' is 97. Units outside A to Z,
// accented letters included, come back unchanged.
UChar FoldAscii(UChar unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<UChar>(unit + 32) : unit;
}

UChar UpperAscii(UChar unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<UChar>(unit - 32) : unit;
}

// The range from tab to carriage return is 9 to 13, so it also takes in line feed, vertical tab
// and form feed.
bool IsAsciiSpace(UChar unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

int32_t Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Declared separately because GCC does not accept the attribute in this place on a definition. It
// lets the compiler check the arguments against the format.
std::u16string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::u16string Printed(const char* format, ...)
{
    // The longest integer printed here has 20 characters, such as -9223372036854775808, and %G is
    // shorter still, so 64 is enough. A longer format would be cut off by vsnprintf.
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return TestString::Widen(buffer, -1);
}

// Shared by both XML methods. No entity is the beginning of another, so the order of the entries
// does not affect decoding; keep that true when adding one.
const struct
{
    UChar plain;
    const char16_t* entity;
} kXmlEntities[] = {{u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"}};

} // namespace

// The constructors add one and the destructor takes one away, so a test can compare the count
// before and after to find leaked strings. It is a plain integer, so strings must not be created
// or destroyed on several threads at once.
int32_t TestString::sLiveCount = 0;

TestString::TestString()
{
    ++sLiveCount;
}

TestString::TestString(std::u16string text) : mText(std::move(text))
{
    ++sLiveCount;
}

// Copies the text only. mCapacity and mBytes are not taken over, so a clone of a reserved string
// does not report the reserved capacity.
TestString::TestString(const TestString& other) : I_String(), mText(other.mText)
{
    ++sLiveCount;
}

TestString::~TestString()
{
    --sLiveCount;
}

TestString* TestString::Reserved(int32_t capacity, UChar fill, int32_t count)
{
    // INT32_MAX is refused because the terminator added to the capacity below would overflow.
    if (capacity < 0 || capacity == INT32_MAX || count < 0 || count > capacity)
        throw xInternalError(kErrInternalInvalidParameter, "TestString");
    auto* string = new TestString(std::u16string(static_cast<size_t>(count), fill));
    // Records a figure for get_Capacity and allocates nothing. Capacity 10 with count 3 gives a
    // text of 3 units and a reported capacity of 11.
    string->mCapacity = capacity + 1;
    return string;
}

const INTERFACE_ITEM* TestString::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_String, OffsetOf<I_String>(this)}, {0, 0}};
    return table;
}

std::u16string TestString::Widen(const char* text, int32_t length)
{
    if (!text)
        return std::u16string();
    const size_t n = length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
    std::u16string result(n, u'\0');
    // Going through unsigned char maps each byte to the unit of the same number. Where char is
    // signed, 0xE9 would otherwise become 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < n; ++i)
        result[i] = static_cast<unsigned char>(text[i]);
    return result;
}

// The result has one byte for each unit. Units above 0xFF become '?', so the euro sign 0x20AC
// gives one question mark and a surrogate pair gives two.
std::string TestString::Narrow(const std::u16string& text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return result;
}

std::u16string TestString::Decode(const char* text, int32_t length, I_Converter* converter)
{
    if (!text)
        return std::u16string();
    const int32_t n = length >= 0 ? length : static_cast<int32_t>(std::strlen(text));
    std::u16string result(static_cast<size_t>(n), u'\0');
    int32_t status = 0;
    // The first try allows one unit for each input byte. If that is too small, the returned count
    // is the size needed and the conversion is run again with exactly that much room.
    int32_t needed = converter->toUChars(result.data(), n, text, n, &status);
    if (status == I_Converter::kStatusBufferTooSmall)
    {
        result.assign(static_cast<size_t>(needed), u'\0');
        // The status has to be cleared, or the second call would start with the first call's error
        // still in it.
        status = 0;
        needed = converter->toUChars(result.data(), needed, text, n, &status);
    }
    // Only positive codes count as failures; zero and negative ones are accepted.
    if (status > 0)
        throw xInternalError(kErrInternal);
    result.resize(static_cast<size_t>(needed));
    return result;
}

std::string TestString::Encode(const std::u16string& text, I_Converter* converter)
{
    const int32_t n = static_cast<int32_t>(text.size());
    // Sized for the worst case the converter reports: 5 units at up to 3 bytes each reserve 15
    // bytes. The unused tail is cut off at the end.
    std::string result(static_cast<size_t>(n) * converter->getMaxCharSize(), '\0');
    int32_t status = 0;
    int32_t needed = converter->fromUChars(result.data(), static_cast<int32_t>(result.size()), text.data(), n, &status);
    if (status == I_Converter::kStatusBufferTooSmall)
    {
        result.assign(static_cast<size_t>(needed), '\0');
        status = 0;
        needed = converter->fromUChars(result.data(), needed, text.data(), n, &status);
    }
    if (status > 0)
        throw xInternalError(kErrInternal);
    result.resize(static_cast<size_t>(needed));
    return result;
}

// Returns a copy, which lets a string be appended to or inserted into itself without reading text
// that is being changed. The length is passed explicitly, so embedded zeros survive; a null
// pointer gives empty text.
std::u16string TestString::TextOf(const smart_ptr<const I_String>& other)
{
    if (!other)
        return std::u16string();
    return std::u16string(other->GetBufferU(), static_cast<size_t>(other->get_Length()));
}

// Keeps positions within 0 to the length, so the std::u16string calls below do not throw
// out_of_range. For "hello", -3 gives 0, 2 stays 2 and 9 gives 5.
size_t TestString::Clamp(int32_t position) const
{
    if (position <= 0)
        return 0;
    return std::min(static_cast<size_t>(position), mText.size());
}

int32_t TestString::CompareWith(const std::u16string& other, bool foldCase) const
{
    const size_t n = std::min(mText.size(), other.size());
    for (size_t i = 0; i < n; ++i)
    {
        // Units are compared by number after folding to lower case. This affects order as well as
        // equality: '_' sorts after 'B' without folding, but before it once 'B' has become 'b'.
        const UChar a = foldCase ? FoldAscii(mText[i]) : mText[i];
        const UChar b = foldCase ? FoldAscii(other[i]) : other[i];
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "ab" against "abc" gives 0 - 1 = -1.
    return Sign(static_cast<int>(mText.size() > other.size()) - static_cast<int>(mText.size() < other.size()));
}

I_String* TestString::Clone() const
{
    return new TestString(*this);
}

void TestString::SetTo(const smart_ptr<const I_String>& other)
{
    mText = TextOf(other);
}

void TestString::SetTo(const UChar* text, int32_t length)
{
    mText.assign(text ? text : u"", LengthOf(text, length));
}

void TestString::SetTo(const char* text, int32_t length)
{
    mText = Widen(text, length);
}

int32_t TestString::Compare(const smart_ptr<const I_String>& other) const
{
    return CompareWith(TextOf(other), false);
}

int32_t TestString::Compare(const UChar* text, int32_t length) const
{
    return CompareWith(std::u16string(text ? text : u"", LengthOf(text, length)), false);
}

int32_t TestString::Compare(const char* text, int32_t length) const
{
    return CompareWith(Widen(text, length), false);
}

// The options argument is ignored in these overloads; only ASCII letters are folded.
int32_t TestString::CaseCompare(const smart_ptr<const I_String>& other, uint32_t) const
{
    return CompareWith(TextOf(other), true);
}

int32_t TestString::CaseCompare(const UChar* text, int32_t length, uint32_t) const
{
    return CompareWith(std::u16string(text ? text : u"", LengthOf(text, length)), true);
}

int32_t TestString::CaseCompare(const char* text, int32_t length, uint32_t) const
{
    return CompareWith(Widen(text, length), true);
}

bool TestString::StartsWith(const smart_ptr<const I_String>& other) const
{
    const std::u16string prefix = TextOf(other);
    return mText.compare(0, prefix.size(), prefix) == 0;
}

bool TestString::EndsWith(const smart_ptr<const I_String>& other) const
{
    const std::u16string suffix = TextOf(other);
    // The size test must come first, since the subtraction would wrap around for a suffix longer
    // than the text. StartsWith needs none, because compare shortens its range to what is there.
    return suffix.size() <= mText.size() && mText.compare(mText.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int32_t TestString::get_Capacity() const
{
    return std::max(mCapacity, static_cast<int32_t>(mText.size()) + 1);
}

int32_t TestString::get_Length() const
{
    return static_cast<int32_t>(mText.size());
}

bool TestString::get_IsEmpty() const
{
    return mText.empty();
}

UChar* TestString::GetBufferU(int32_t size)
{
    // Only ever grows the text. The added units are zero, which is how ReleaseBufferU can find the
    // end of what the caller wrote.
    if (size > 0 && static_cast<size_t>(size) > mText.size())
        mText.resize(static_cast<size_t>(size));
    return mText.data();
}

const UChar* TestString::GetBufferU() const
{
    return mText.c_str();
}

void TestString::ReleaseBufferU(int32_t length)
{
    const size_t zero = mText.find(u'\0');
    // A negative length means up to the first zero: after GetBufferU(10) on an empty string and
    // writing "abc", the length becomes 3. With no zero, find gives npos and the minimum below
    // keeps the whole text.
    const size_t n = length >= 0 ? static_cast<size_t>(length) : zero;
    mText.resize(std::min(n, mText.size()));
}

UChar* TestString::GetBufferOwnershipU()
{
    // The caller owns this array and must free it with delete[]; the string itself is left empty.
    UChar* buffer = new UChar[mText.size() + 1];
    std::copy(mText.begin(), mText.end(), buffer);
    buffer[mText.size()] = 0;
    mText.clear();
    return buffer;
}

char* TestString::GetBufferA(int32_t size)
{
    // The caller writes into mBytes, so nothing reaches mText until ReleaseBufferA. Another
    // GetBufferA call in between refills mBytes and discards those writes.
    mBytes = Narrow(mText);
    if (size > 0 && static_cast<size_t>(size) > mBytes.size())
        mBytes.resize(static_cast<size_t>(size));
    return mBytes.data();
}

// The result points into mBytes, so it is good only until the next 8-bit buffer call on this
// string. Copy the bytes before asking for a second encoding.
const char* TestString::GetBufferA(const char* encoding) const
{
    if (encoding)
    {
        std::unique_ptr<I_Converter> converter(CreateConverter(encoding));
        mBytes = Encode(mText, converter.get());
    }
    else
    {
        mBytes = Narrow(mText);
    }
    return mBytes.c_str();
}

void TestString::ReleaseBufferA(int32_t length)
{
    // A length beyond the buffer is cut to its size, and a negative one stops at the first zero
    // byte. The bytes are then widened one by one, with no converter involved.
    const size_t n = length >= 0 ? std::min(static_cast<size_t>(length), mBytes.size()) : std::strlen(mBytes.c_str());
    mText = Widen(mBytes.data(), static_cast<int32_t>(n));
}

char* TestString::GetBufferOwnershipA()
{
    const std::string bytes = Narrow(mText);
    char* buffer = new char[bytes.size() + 1];
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    mText.clear();
    return buffer;
}

void TestString::ConvertInt_10(int32_t value)
{
    mText = Printed("%" PRId32, value);
}

void TestString::ConvertUInt_10(uint32_t value)
{
    mText = Printed("%" PRIu32, value);
}

void TestString::ConvertLLong_10(int64_t value)
{
    mText = Printed("%" PRId64, value);
}

void TestString::ConvertULLong_10(uint64_t value)
{
    mText = Printed("%" PRIu64, value);
}

void TestString::ConvertInt_16(int32_t value)
{
    // The cast prints a negative number as its two's complement: -1 becomes FFFFFFFF, in capitals
    // and without a prefix.
    mText = Printed("%" PRIX32, static_cast<uint32_t>(value));
}

void TestString::ConvertLLong_16(int64_t value)
{
    mText = Printed("%" PRIX64, static_cast<uint64_t>(value));
}

void TestString::ConvertDouble(double value)
{
    // %G keeps six significant digits, so 1234567.0 becomes 1.23457E+06 and does not parse back to
    // the same value.
    mText = Printed("%G", value);
}

void TestString::ConvertAndAppendInt_10(int32_t value)
{
    mText += Printed("%" PRId32, value);
}

void TestString::ConvertAndAppendUInt_10(uint32_t value)
{
    mText += Printed("%" PRIu32, value);
}

void TestString::ConvertAndAppendLLong_10(int64_t value)
{
    mText += Printed("%" PRId64, value);
}

void TestString::ConvertAndAppendULLong_10(uint64_t value)
{
    mText += Printed("%" PRIu64, value);
}

void TestString::ConvertAndAppendDouble(double value)
{
    mText += Printed("%G", value);
}

int32_t TestString::ParseInt() const
{
    // Leading blanks are skipped and parsing stops at the first character that does not fit: "
    // 42abc" gives 42, and text without digits gives 0. The temporary from Narrow lives until the
    // statement ends, so the pointer stays valid during the call.
    return static_cast<int32_t>(std::strtol(Narrow(mText).c_str(), nullptr, 10));
}

uint32_t TestString::ParseUInt() const
{
    // strtoul accepts a minus sign and wraps the value, so "-1" gives 4294967295.
    return static_cast<uint32_t>(std::strtoul(Narrow(mText).c_str(), nullptr, 10));
}

int64_t TestString::ParseLLong() const
{
    return std::strtoll(Narrow(mText).c_str(), nullptr, 10);
}

uint64_t TestString::ParseULLong() const
{
    return std::strtoull(Narrow(mText).c_str(), nullptr, 10);
}

double TestString::ParseDouble() const
{
    return std::strtod(Narrow(mText).c_str(), nullptr);
}

void TestString::Append(const smart_ptr<const I_String>& other)
{
    mText += TextOf(other);
}

void TestString::Append(const UChar* text, int32_t length)
{
    mText.append(text ? text : u"", LengthOf(text, length));
}

void TestString::Append(const char* text, int32_t length)
{
    mText += Widen(text, length);
}

void TestString::Append(UChar unit)
{
    mText += unit;
}

smart_ptr<I_String> TestString::Mid(int32_t position, int32_t count) const
{
    const size_t start = Clamp(position);
    // A negative count means up to the end, and a start beyond the text gives an empty string. For
    // "hello", Mid(1, 3) is "ell".
    const size_t n = count < 0 ? std::u16string::npos : static_cast<size_t>(count);
    return smart_ptr<I_String>(new TestString(mText.substr(start, n)));
}

smart_ptr<I_String> TestString::Left(int32_t count) const
{
    return Mid(0, count);
}

smart_ptr<I_String> TestString::Right(int32_t count) const
{
    // Negative counts are raised to 0 before the unsigned cast, so Right(-1) is empty, while
    // Left(-1) goes through Mid and returns the whole text.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), mText.size());
    return smart_ptr<I_String>(new TestString(mText.substr(mText.size() - n)));
}

void TestString::Insert(int32_t position, const smart_ptr<const I_String>& other)
{
    mText.insert(Clamp(position), TextOf(other));
}

void TestString::Remove()
{
    mText.clear();
}

void TestString::Remove(int32_t position, int32_t count)
{
    // A negative count cast to size_t would be huge and erase everything from the position on.
    if (count > 0)
        mText.erase(Clamp(position), static_cast<size_t>(count));
}

void TestString::Reverse()
{
    std::reverse(mText.begin(), mText.end());
}

bool TestString::Truncate(int32_t length)
{
    // True means that something was cut; a length equal to the present one changes nothing and
    // gives false.
    if (length < 0 || static_cast<size_t>(length) >= mText.size())
        return false;
    mText.resize(static_cast<size_t>(length));
    return true;
}

void TestString::Trim()
{
    size_t first = 0;
    size_t last = mText.size();
    while (first < last && IsAsciiSpace(mText[first]))
        ++first;
    // Stopping at first matters for text made only of blanks: the first loop has then reached
    // last, and the result is empty.
    while (last > first && IsAsciiSpace(mText[last - 1]))
        --last;
    mText = mText.substr(first, last - first);
}

void TestString::Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other)
{
    // With a count of zero or less nothing is removed and the text is simply inserted.
    mText.replace(Clamp(position), static_cast<size_t>(std::max(count, 0)), TextOf(other));
}

void TestString::ToUpper()
{
    std::transform(mText.begin(), mText.end(), mText.begin(), UpperAscii);
}

void TestString::ToLower()
{
    std::transform(mText.begin(), mText.end(), mText.begin(), FoldAscii);
}

int32_t TestString::Find(UChar unit, int32_t start) const
{
    const size_t at = mText.find(unit, Clamp(start));
    return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t TestString::ReverseFind(UChar unit) const
{
    const size_t at = mText.rfind(unit);
    return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t TestString::FindOneOf(const UChar* set, int32_t start) const
{
    if (!set)
        return -1;
    const size_t at = mText.find_first_of(set, Clamp(start));
    return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t TestString::FindOneOf(const char* set, int32_t start) const
{
    if (!set)
        return -1;
    const std::u16string units = Widen(set, -1);
    return FindOneOf(units.c_str(), start);
}

int32_t TestString::Find(const UChar* text, int32_t start) const
{
    // Without the start test, Clamp would pull the position back to the end, where an empty
    // pattern matches: Find(u"", 9) on five units would give 5 instead of -1.
    if (!text || start > get_Length())
        return -1;
    const size_t at = mText.find(text, Clamp(start));
    return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t TestString::IndexOf(const smart_ptr<const I_String>& other) const
{
    const size_t at = mText.find(TextOf(other));
    return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

UChar TestString::get_CharAt(int32_t position) const
{
    // Zero is also the answer for a position outside the text, so a caller cannot tell that from
    // an embedded zero unit.
    return position >= 0 && static_cast<size_t>(position) < mText.size() ? mText[position] : 0;
}

void TestString::put_CharAt(int32_t position, UChar unit)
{
    if (position >= 0 && static_cast<size_t>(position) < mText.size())
        mText[position] = unit;
}

void TestString::put_CharAt(int32_t position, char character)
{
    put_CharAt(position, static_cast<UChar>(static_cast<unsigned char>(character)));
}

void TestString::AddXmlEncoding()
{
    // Built in a separate string so that the '&' of an inserted entity is not encoded again: "a<b"
    // becomes "a&lt;b".
    std::u16string result;
    for (UChar unit : mText)
    {
        const auto* entity = std::find_if(std::begin(kXmlEntities), std::end(kXmlEntities),
                                          [unit](const auto& e) { return e.plain == unit; });
        if (entity != std::end(kXmlEntities))
            result += entity->entity;
        else
            result += unit;
    }
    mText = result;
}

void TestString::RemoveXmlEncoding()
{
    std::u16string result;
    // The loop has no step of its own because a match moves on by the entity's length and anything
    // else by one. Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    for (size_t i = 0; i < mText.size();)
    {
        const auto* entity =
            std::find_if(std::begin(kXmlEntities), std::end(kXmlEntities),
                         [&](const auto& e)
                         { return mText.compare(i, std::char_traits<char16_t>::length(e.entity), e.entity) == 0; });
        if (entity != std::end(kXmlEntities))
        {
            result += entity->plain;
            i += std::char_traits<char16_t>::length(entity->entity);
        }
        else
        {
            result += mText[i++];
        }
    }
    mText = result;
}

void TestString::Escape(UChar unit)
{
    std::u16string result;
    for (UChar c : mText)
    {
        // Both kinds of quote and the escape unit itself get the prefix. Escaping with a backslash
        // turns it's into it\'s, and escaping with a single quote doubles each single quote.
        if (c == unit || c == u'\'' || c == u'"')
            result += unit;
        result += c;
    }
    mText = result;
}

TestStringFactory* TestStringFactory::Instance()
{
    static TestStringFactory sInstance;
    return &sInstance;
}

void* TestStringFactory::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {{IID_I_StringFactory, 0}, {0, 0}};
    // Offset 0 in the table is relative to the I_StringFactory part, so the cast has to be made
    // before the lookup.
    return InterfaceTableQueryInterface(static_cast<const I_StringFactory*>(this), table, id);
}

I_String* TestStringFactory::CreateString(const UChar* text)
{
    return CreateString(text, -1);
}

I_String* TestStringFactory::CreateString(const UChar* begin, const UChar* end)
{
    // With a null begin, end is not looked at. Otherwise end must not lie before begin, as a
    // negative length would be read as zero-terminated.
    return CreateString(begin, begin ? static_cast<int32_t>(end - begin) : 0);
}

I_String* TestStringFactory::CreateString(const UChar* text, int32_t length)
{
    auto* string = new TestString();
    string->SetTo(text, length);
    return string;
}

I_String* TestStringFactory::CreateString(const char* text, int32_t length, const char* encoding)
{
    if (!encoding)
        return new TestString(TestString::Widen(text, length));
    // The converter is needed only for this call and is deleted on return; in the overload below
    // it stays the caller's.
    std::unique_ptr<I_Converter> converter(qmx::CreateConverter(encoding));
    return new TestString(TestString::Decode(text, length, converter.get()));
}

I_String* TestStringFactory::CreateString(const char* text, int32_t length, I_Converter* converter)
{
    if (!converter)
        return new TestString(TestString::Widen(text, length));
    return new TestString(TestString::Decode(text, length, converter));
}

I_String* TestStringFactory::CreateString(int32_t capacity, UChar fill, int32_t count)
{
    // A count of -1 fills the whole capacity: capacity 4 with 'x' gives "xxxx".
    return TestString::Reserved(capacity, fill, count == -1 ? capacity : count);
}

I_String* TestStringFactory::CreateString(int32_t capacity, char fill, int32_t count)
{
    // The fill character is sign-extended, so 0xE9 becomes the unit 0xFFE9, unlike in Widen, where
    // it becomes 0x00E9.
    return TestString::Reserved(capacity, static_cast<UChar>(static_cast<int16_t>(static_cast<signed char>(fill))),
                                count);
}

} // namespace test
} // namespace qmx
