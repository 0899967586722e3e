/*
 * Implements a reference-counted string that holds its text as 8-bit ASCII or as 16-bit units, and
 * a factory for such strings. Settle moves a text to units when it is not ASCII or the default
 * code page does not keep ASCII, so a byte matches one unit and positions mean the same in both
 * forms. New buffers are installed through AdoptUnits and AdoptBytes, which free the old one.
 * Comparing, appending and splicing between strings stay in bytes where both sides allow it. Const
 * readers may change the form, so a pointer from GetBufferA can die in GetBufferU, and the
 * reverse.
 */
#include "remote/text/ZC_String_Custom.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "base/text/NumberConversions.h"
#include "icu/Converter_ICU.h"
#include "remote/core/ClientErrors.h"
#include "remote/text/ClientTextRoutines.h"

namespace qmx
{

namespace
{

constexpr int32_t kMinimumGrowth = 16;

// Room for `capacity` characters and a terminator, which is written; the text is
// the caller's to fill.
template <class Char> Char* NewChars(int64_t capacity)
{
    // A negative capacity counts as 0, which still allocates the one character of the terminator.
    // The limit below keeps capacities within int32_t: callers compute them in 64 bits and cast
    // them back after this call.
    capacity = std::max<int64_t>(capacity, 0);
    if (capacity >= INT32_MAX)
        throw xInsufficientError(kErrInsufficientMemory);
    Char* buffer = new (std::nothrow) Char[size_t(capacity) + 1];
    if (!buffer)
        throw xInsufficientError(kErrInsufficientMemory);
    buffer[0] = 0;
    return buffer;
}

int32_t LengthOf(const char* text)
{
    return text ? int32_t(std::strlen(text)) : 0;
}

int32_t LengthOf(const UChar* text)
{
    return zu_strlen_wchar(text);
}

// The text's extent: -1 means up to its terminator, any other length is taken as
// given but never past the terminator.
template <class Char> int32_t Extent(const Char* text, int32_t length)
{
    if (!text)
        return 0;
    if (length < 0)
        return LengthOf(text);
    int32_t n = 0;
    // The bound is tested before the character, so a text without a terminator is not read past
    // `length`. A text of "ab", a zero and "cd" with length 5 gives 2.
    while (n < length && text[n] != 0)
        ++n;
    return n;
}

// Copies the smaller of the text's extent and the capacity, then terminates. "abcdef" with length
// -1 and capacity 4 gives "abcd"; with capacity 10 the 6 characters are copied and 4 places stay
// spare. The caller owns the buffer.
template <class Char> Char* AllocAndCopy(int32_t capacity, const Char* text, int32_t length)
{
    Char* buffer = NewChars<Char>(capacity);
    const int32_t count = std::min(Extent(text, length), std::max(capacity, 0));
    std::copy(text, text + count, buffer);
    buffer[count] = 0;
    return buffer;
}

// `length` goes in as a request, where -1 means up to the terminator, and comes back as the number
// of characters copied, which callers use as capacity and length alike. A null text gives null and
// leaves `length` as it was.
template <class Char> Char* AllocByCopy(const Char* text, int32_t& length)
{
    if (!text)
        return nullptr;
    length = Extent(text, length);
    return AllocAndCopy(length, text, length);
}

// ASCII text, character for character.
std::u16string Widen(const char* text, int32_t length)
{
    std::u16string units(size_t(length), u'\0');
    for (int32_t i = 0; i < length; ++i)
        units[size_t(i)] = WidenByte(text[i]);
    return units;
}

std::string Narrow(const UChar* text, int32_t length)
{
    std::string bytes(size_t(length), '\0');
    for (int32_t i = 0; i < length; ++i)
        bytes[size_t(i)] = NarrowUnit(text[i]);
    return bytes;
}

// The other string's text as units without changing it, except that an 8-bit
// string of this library widens itself in place, which loses nothing.
std::u16string UnitsOf(const I_String& other)
{
    const UChar* units = other.GetBufferU();
    return units ? std::u16string(units, size_t(other.get_Length())) : std::u16string();
}

// The other string's text as the bytes of an 8-bit text, when it has that form: an
// 8-bit string's own bytes, or units that are all ASCII. The other is not changed.
bool AsciiBytesOf(const I_String& other, std::string& bytes)
{
    if (other.get_IsSingleByte())
    {
        const char* own = other.GetBufferA(nullptr);
        bytes = own ? std::string(own, size_t(other.get_Length())) : std::string();
        return true;
    }
    const UChar* units = other.GetBufferU();
    const int32_t length = units ? other.get_Length() : 0;
    if (!IsAscii(units, length))
        return false;
    bytes = Narrow(units, length);
    return true;
}

// Compares mapped units as unsigned numbers and lets the first difference decide; when the common
// part is equal, the shorter text sorts first. "ab" against "abc" matches over 2 units and gives
// -1.
template <class Char, class Map> int32_t Order(const Char* a, int32_t lengthA, const Char* b, int32_t lengthB, Map map)
{
    const int32_t common = std::min(lengthA, lengthB);
    for (int32_t i = 0; i < common; ++i)
    {
        const UChar x = map(a[i]);
        const UChar y = map(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

UChar AsUnit(UChar unit)
{
    return unit;
}

// Converting a signed char directly would turn the byte 0x80 into 0xFF80, so the step through
// WidenByte is needed.
UChar AsUnit(char byte)
{
    return WidenByte(byte);
}

template <class Char> int32_t CompareChars(const Char* a, int32_t lengthA, const Char* b, int32_t lengthB)
{
    return Order(a, lengthA, b, lengthB, [](Char c) { return AsUnit(c); });
}

template <class Char> int32_t CaseCompareChars(const Char* a, int32_t lengthA, const Char* b, int32_t lengthB)
{
    return Order(a, lengthA, b, lengthB, [](Char c) { return zu_tolower(AsUnit(c)); });
}

// Formatted into a stack buffer large enough for any value of the type.
template <class... Args> std::string Format(const char* format, Args... args)
{
    // The longest result asked for here is "0x" with 16 hex digits and the terminator, 19 of the
    // 64 bytes.
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

char* AllocAndCopyA(int32_t capacity, const char* text, int32_t length)
{
    return AllocAndCopy(capacity, text, length);
}

UChar* AllocAndCopyU(int32_t capacity, const UChar* text, int32_t length)
{
    return AllocAndCopy(capacity, text, length);
}

char* AllocByCopyA(const char* text, int32_t& length)
{
    return AllocByCopy(text, length);
}

UChar* AllocByCopyU(const UChar* text, int32_t& length)
{
    return AllocByCopy(text, length);
}

// ---------------------------------------------------------------------------------
// Construction and identity

ZC_String_Custom::ZC_String_Custom(const ZC_String_Custom& other) : I_String(), mIsUnicode(other.mIsUnicode)
{
    // Without a buffer there is just the form to copy, which the initialiser has done.
    if (!other.mBuffer)
        return;
    // The other's length serves as the capacity too, so its spare room is not carried over.
    if (mIsUnicode)
        AdoptUnits(AllocAndCopyU(other.mLength, other.Units(), other.mLength), other.mLength, other.mLength);
    else
        AdoptBytes(AllocAndCopyA(other.mLength, other.Bytes(), other.mLength), other.mLength, other.mLength);
}

ZC_String_Custom::~ZC_String_Custom()
{
    Free();
    // The encoded copy made by GetBufferA is a separate buffer that Free does not touch.
    delete[] mEncoded;
}

ZC_String_Custom* ZC_String_Custom::MakeUnits(const UChar* text, int32_t length)
{
    // The unique_ptr deletes the new string if SetTo throws on a failed allocation.
    std::unique_ptr<ZC_String_Custom> made(new ZC_String_Custom());
    made->SetTo(text, length);
    return made.release();
}

// Keeps the bytes as they are when the text is ASCII and both its encoding and the default code
// page keep ASCII; other text is decoded into units. A null converter stands for the default code
// page.
ZC_String_Custom* ZC_String_Custom::MakeBytes(const char* text, int32_t length, I_Converter* converter)
{
    std::unique_ptr<ZC_String_Custom> made(new ZC_String_Custom());
    // Set before the early return, so that an empty result is in the 8-bit form.
    made->mIsUnicode = false;
    I_Converter& reader = converter ? *converter : DefaultCodePage();
    // In an encoding that keeps ASCII a zero byte is the zero character, which ends
    // the text; in any other (UTF-16) it may be half of a character.
    const bool keepsAscii = KeepsAscii(&reader);
    const int32_t extent = keepsAscii ? Extent(text, length) : (!text ? 0 : length < 0 ? LengthOf(text) : length);
    // An empty text gets no buffer. The Compare that takes a string ranks such a string below one
    // that holds an empty buffer.
    if (extent == 0)
        return made.release();
    if (keepsAscii && IsAscii(text, extent) && DefaultCodePageKeepsAscii())
    {
        made->AdoptBytes(AllocAndCopyA(extent, text, extent), extent, extent);
        return made.release();
    }
    // The units, like any, up to a zero.
    const StToUTF16 units(text, extent, &reader);
    made->SetTo(units.u_str(), units.length());
    return made.release();
}

ZC_String_Custom* ZC_String_Custom::MakeFilled(int32_t capacity, UChar fill, int32_t count)
{
    capacity = std::max(capacity, 0);
    // std::clamp needs an upper bound that is not below 0, so the capacity is raised to 0 first.
    // Capacity 8 with count 12 fills 8 units.
    count = std::clamp(count, 0, capacity);
    std::unique_ptr<ZC_String_Custom> made(new ZC_String_Custom());
    UChar* buffer = NewChars<UChar>(capacity);
    std::fill(buffer, buffer + count, fill);
    buffer[count] = 0;
    made->AdoptUnits(buffer, capacity, count);
    return made.release();
}

ZC_String_Custom* ZC_String_Custom::MakeFilled(int32_t capacity, char fill, int32_t count)
{
    capacity = std::max(capacity, 0);
    count = std::clamp(count, 0, capacity);
    std::unique_ptr<ZC_String_Custom> made(new ZC_String_Custom());
    char* buffer = NewChars<char>(capacity);
    std::fill(buffer, buffer + count, fill);
    buffer[count] = 0;
    made->AdoptBytes(buffer, capacity, count);
    // A fill byte outside ASCII may not stay in the 8-bit form, so the text is checked once it is
    // stored.
    made->Settle();
    return made.release();
}

int32_t ZC_String_Custom::Release() const
{
    if (--mRefCount == 0)
    {
        delete this;
        // The count is gone with the object, so a constant is returned and not the member.
        return 0;
    }
    return int32_t(mRefCount);
}

void* ZC_String_Custom::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* ZC_String_Custom::GetInterfaceTable() const
{
    // The table is filled once, from whichever object calls first. That serves the others as well,
    // because the offset of the interface is a matter of the class and not of the object.
    static const INTERFACE_ITEM table[] = {{IID_I_String, OffsetOf<I_String>(this)}, {0, 0}};
    return table;
}

I_String* ZC_String_Custom::Clone() const
{
    return new ZC_String_Custom(*this);
}

// The form flag tells which array type to delete, so it must not change while a buffer is held.
// The flag itself is left alone: an emptied string keeps its form.
void ZC_String_Custom::Free() const
{
    if (mIsUnicode)
        delete[] Units();
    else
        delete[] Bytes();
    mBuffer = nullptr;
    mCapacity = 0;
    mLength = 0;
}

// Restores the rule of the 8-bit form after bytes from a caller were stored. Decoding can give
// fewer units than there were bytes, so the length is taken from the units, while the capacity
// does not shrink. When it converts, pointers into the old bytes become invalid.
void ZC_String_Custom::Settle() const
{
    if (mIsUnicode || !mBuffer || (IsAscii(Bytes(), mLength) && DefaultCodePageKeepsAscii()))
        return;
    const std::u16string units = FromDefaultCodePage(Bytes(), mLength);
    const int32_t length = int32_t(units.size());
    const int32_t capacity = std::max(mCapacity, length);
    AdoptUnits(AllocAndCopyU(capacity, units.data(), length), capacity, length);
}

// Needs no converter, because the 8-bit form holds ASCII, whose bytes are its units. The capacity
// is carried over, so room reserved earlier is still there. Without a buffer just the flag
// changes.
void ZC_String_Custom::WidenInPlace() const
{
    if (mIsUnicode)
        return;
    if (!mBuffer)
    {
        mIsUnicode = true;
        return;
    }
    UChar* units = NewChars<UChar>(mCapacity);
    zu_a2u_wchar(Bytes(), units, mLength, true);
    AdoptUnits(units, mCapacity, mLength);
}

// Gives units without changing the string. In the 8-bit form the widened text lives in `copy`,
// which must therefore outlive the returned pointer. A string without a buffer gives an empty text
// and not null, so callers can read the result without a test.
const UChar* ZC_String_Custom::UnitsView(std::u16string& copy) const
{
    if (!mBuffer)
        return u"";
    if (mIsUnicode)
        return Units();
    copy = Widen(Bytes(), mLength);
    return copy.c_str();
}

// Takes ownership of `buffer`, which must come from new[] and have one place beyond `capacity` for
// the terminator. Free has to run before the flag is set, as it deletes by the old form. Capacity
// and length arrive by value, so a caller may pass mCapacity and mLength although Free sets both
// to 0.
void ZC_String_Custom::AdoptUnits(UChar* buffer, int32_t capacity, int32_t length) const
{
    Free();
    mIsUnicode = true;
    mBuffer = buffer;
    mCapacity = capacity;
    mLength = length;
}

// Same order as AdoptUnits: the old buffer is deleted under the old form flag, then the new state
// is stored.
void ZC_String_Custom::AdoptBytes(char* buffer, int32_t capacity, int32_t length) const
{
    Free();
    mIsUnicode = false;
    mBuffer = buffer;
    mCapacity = capacity;
    mLength = length;
}

// ---------------------------------------------------------------------------------
// Setting

void ZC_String_Custom::SetTo(const smart_ptr<const I_String>& other)
{
    // A null and an empty source both leave this string without a buffer, in the form it had.
    if (!other || other->get_IsEmpty())
    {
        Free();
        return;
    }
    std::string bytes;
    // A source in units stays in units even when it is ASCII. Both branches work on a copy of the
    // text, so a string can be set to itself.
    if (other->get_IsSingleByte() && AsciiBytesOf(*other, bytes))
    {
        SetTo(bytes.c_str(), int32_t(bytes.size()));
    }
    else
    {
        const std::u16string units = UnitsOf(*other);
        SetTo(units.c_str(), int32_t(units.size()));
    }
}

void ZC_String_Custom::SetTo(const UChar* text, int32_t length)
{
    if (!text)
    {
        Free();
        return;
    }
    // The copy is made before the old buffer goes: the text may lie in it.
    UChar* copy = AllocByCopyU(text, length);
    // AllocByCopyU has cut `length` to the real extent, so the new buffer has no spare room.
    AdoptUnits(copy, length, length);
}

void ZC_String_Custom::SetTo(const char* text, int32_t length)
{
    if (!text)
    {
        Free();
        return;
    }
    char* copy = AllocByCopyA(text, length);
    AdoptBytes(copy, length, length);
    // Comes last, because it reads the stored bytes and their length, and may replace them.
    Settle();
}

// ---------------------------------------------------------------------------------
// Comparing

int32_t ZC_String_Custom::Compare(const smart_ptr<const I_String>& other) const
{
    const bool otherHasText = other && (other->get_IsSingleByte() ? other->GetBufferA(nullptr) != nullptr
                                                                  : other->GetBufferU() != nullptr);
    // Having a buffer decides before the text does. No buffer here against a buffer there gives 0
    // - 1 = -1, and two strings without one are equal; a string with an empty buffer sorts above
    // one with none.
    if (!mBuffer || !otherHasText)
        return (mBuffer ? 1 : 0) - (otherHasText ? 1 : 0);
    std::string bytes;
    if (!mIsUnicode && AsciiBytesOf(*other, bytes))
        return CompareChars(Bytes(), mLength, bytes.data(), int32_t(bytes.size()));
    const std::u16string units = UnitsOf(*other);
    std::u16string copy;
    return CompareChars(UnitsView(copy), mLength, units.data(), int32_t(units.size()));
}

int32_t ZC_String_Custom::Compare(const UChar* text, int32_t length) const
{
    // Null, length 0 and a text that begins with a zero all count as the empty text, which equals
    // an empty string.
    const bool noText = !text || length == 0 || text[0] == 0;
    if (mLength == 0)
        return noText ? 0 : -1;
    if (noText)
        return 1;
    const std::u16string mine = mIsUnicode ? std::u16string(Units(), size_t(mLength)) : Widen(Bytes(), mLength);
    // A positive length limits both sides: "abcd" against "abx" with length 2 looks at "ab" alone
    // and gives 0. A negative length compares the whole texts.
    if (length > 0)
        return zu_strncmp_uu_wchar(mine.c_str(), text, length);
    return CompareChars(mine.data(), int32_t(mine.size()), text, LengthOf(text));
}

int32_t ZC_String_Custom::Compare(const char* text, int32_t length) const
{
    if (!text)
        return 1;
    const int32_t extent = Extent(text, length);
    // ASCII has the same values as bytes and as units, so the text need not be decoded. The empty
    // literal takes the place of a missing buffer.
    if (!mIsUnicode && IsAscii(text, extent))
        return CompareChars(mBuffer ? Bytes() : "", mLength, text, extent);
    const std::u16string theirs = FromDefaultCodePage(text, extent);
    std::u16string copy;
    return CompareChars(UnitsView(copy), mLength, theirs.data(), int32_t(theirs.size()));
}

// Brings the other text to bytes or units and leaves the comparison to the overload for that form.
// Null sorts below this string even when this one is empty.
int32_t ZC_String_Custom::CaseCompare(const smart_ptr<const I_String>& other, uint32_t options) const
{
    if (!other)
        return 1;
    std::string bytes;
    if (!mIsUnicode && AsciiBytesOf(*other, bytes))
        return CaseCompare(bytes.c_str(), int32_t(bytes.size()), options);
    const std::u16string units = UnitsOf(*other);
    return CaseCompare(units.c_str(), int32_t(units.size()), options);
}

// Lower-cases both sides unit by unit through zu_tolower: "ABC" against "abd" first differs at c
// and d and gives -1. The options have no effect on the result.
int32_t ZC_String_Custom::CaseCompare(const UChar* text, int32_t length, uint32_t) const
{
    if (!text)
        return 1;
    const int32_t extent = Extent(text, length);
    std::u16string copy;
    return CaseCompareChars(UnitsView(copy), mLength, text, extent);
}

int32_t ZC_String_Custom::CaseCompare(const char* text, int32_t length, uint32_t) const
{
    if (!text)
        return 1;
    const int32_t extent = Extent(text, length);
    if (!mIsUnicode && IsAscii(text, extent))
        return CaseCompareChars(mBuffer ? Bytes() : "", mLength, text, extent);
    const std::u16string theirs = FromDefaultCodePage(text, extent);
    std::u16string copy;
    return CaseCompareChars(UnitsView(copy), mLength, theirs.data(), int32_t(theirs.size()));
}

bool ZC_String_Custom::StartsWith(const smart_ptr<const I_String>& other) const
{
    // The other text has to be shorter than this one, so "abc" does not count as starting with
    // "abc". An empty other text matches whenever this one is not empty.
    if (!other || other->get_Length() >= mLength)
        return false;
    const std::u16string units = UnitsOf(*other);
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (At(int32_t(i)) != units[i])
            return false;
    }
    return true;
}

bool ZC_String_Custom::EndsWith(const smart_ptr<const I_String>& other) const
{
    if (!other || other->get_Length() >= mLength)
        return false;
    const std::u16string units = UnitsOf(*other);
    // Positive, because the other text is shorter: for "report.txt" and ".txt" it is 10 - 4 = 6,
    // where the comparison starts.
    const int32_t offset = mLength - int32_t(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (At(offset + int32_t(i)) != units[i])
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Buffers

UChar* ZC_String_Custom::GetBufferU(int32_t size)
{
    // The caller writes into the returned buffer and then calls ReleaseBufferU, which sets the
    // length and the terminator.
    size = std::max(size, 0);
    // An 8-bit text is dropped here, not widened.
    if (!mIsUnicode)
    {
        Free();
        mIsUnicode = true;
    }
    // A buffer that is large enough stays, with its text. A larger request replaces it with an
    // empty one, and the old text is lost.
    if (!mBuffer || mCapacity < size)
        AdoptUnits(NewChars<UChar>(size), size, 0);
    return Units();
}

// Const, yet it changes an 8-bit string to units, which frees the bytes that GetBufferA returned
// before. The result is null when there is no buffer.
const UChar* ZC_String_Custom::GetBufferU() const
{
    WidenInPlace();
    return Units();
}

void ZC_String_Custom::ReleaseBufferU(int32_t length)
{
    if (!mIsUnicode)
        throw xInternalError(kErrMustNotBeCalled);
    if (!mBuffer)
        return;
    // A negative length measures what the caller wrote, up to the first zero or the full capacity.
    if (length < 0)
        length = Extent(Units(), mCapacity);
    // With capacity 10 a length of 12 becomes 10, and the terminator then takes the additional
    // place that NewChars allocates.
    mLength = std::min(length, mCapacity);
    Units()[mLength] = 0;
}

// Hands the buffer to the caller, who has to free it with delete[]. The string keeps its form and
// is left without text; the result is null when it had no buffer.
UChar* ZC_String_Custom::GetBufferOwnershipU()
{
    if (!mIsUnicode)
        throw xInternalError(kErrMustNotBeCalled);
    UChar* buffer = Units();
    mBuffer = nullptr;
    mCapacity = 0;
    mLength = 0;
    return buffer;
}

// The 8-bit counterpart of GetBufferU: the text is lost when the string was in units or the buffer
// is too small. ReleaseBufferA has to follow the writing.
char* ZC_String_Custom::GetBufferA(int32_t size)
{
    size = std::max(size, 0);
    if (mIsUnicode)
    {
        Free();
        mIsUnicode = false;
    }
    if (!mBuffer || mCapacity < size)
        AdoptBytes(NewChars<char>(size), size, 0);
    return Bytes();
}

// Answers with the string's own bytes, with its units narrowed in place, or with an encoded copy
// kept in mEncoded. The copy lasts until the next call that encodes or until the string is
// deleted, and does not follow later changes of the text. Without a buffer the string turns to the
// 8-bit form and the result is null.
const char* ZC_String_Custom::GetBufferA(const char* encoding) const
{
    if (!mBuffer)
    {
        mIsUnicode = false;
        return nullptr;
    }
    const std::unique_ptr<Converter_ICU> named(encoding ? new Converter_ICU(encoding) : nullptr);
    I_Converter& writer = named ? *named : DefaultCodePage();
    if (KeepsAscii(&writer))
    {
        if (!mIsUnicode)
            return Bytes();
        if (IsAscii(Units(), mLength) && DefaultCodePageKeepsAscii())
        {
            // Allocated at the full capacity, so the change of form loses no reserved room.
            // Pointers into the units become invalid below.
            char* bytes = NewChars<char>(mCapacity);
            zu_u2a_wchar(Units(), bytes, mLength, true);
            AdoptBytes(bytes, mCapacity, mLength);
            return Bytes();
        }
    }
    std::u16string copy;
    const StFromUTF16 encoded(UnitsView(copy), mLength, &writer);
    char* bytes = NewChars<char>(encoded.length());
    // The added 1 copies the terminator along.
    std::memcpy(bytes, encoded.c_str(), size_t(encoded.length()) + 1);
    // The earlier copy goes when the new one is complete, so a conversion or allocation that
    // throws leaves it in place.
    delete[] mEncoded;
    mEncoded = bytes;
    return mEncoded;
}

void ZC_String_Custom::ReleaseBufferA(int32_t length)
{
    if (mIsUnicode)
        throw xInternalError(kErrMustNotBeCalled);
    if (!mBuffer)
        return;
    if (length < 0)
        length = Extent(Bytes(), mCapacity);
    mLength = std::min(length, mCapacity);
    Bytes()[mLength] = 0;
    // The caller may have written bytes outside ASCII. Settle then replaces the buffer, so the
    // pointer from GetBufferA must not be used after this call.
    Settle();
}

char* ZC_String_Custom::GetBufferOwnershipA()
{
    if (mIsUnicode)
        throw xInternalError(kErrMustNotBeCalled);
    char* buffer = Bytes();
    mBuffer = nullptr;
    mCapacity = 0;
    mLength = 0;
    return buffer;
}

// ---------------------------------------------------------------------------------
// Numbers

void ZC_String_Custom::PutNumber(const char* text, bool append)
{
    // A string in units stays in units. The number's text is ASCII, so widening it byte by byte
    // gives the right characters without a converter.
    if (!append)
    {
        if (mIsUnicode)
            SetTo(Widen(text, LengthOf(text)).c_str(), -1);
        else
            SetTo(text, -1);
    }
    else if (mIsUnicode)
        AppendUnits(Widen(text, LengthOf(text)).c_str(), LengthOf(text));
    else
        AppendBytes(text, LengthOf(text));
}

void ZC_String_Custom::ConvertInt_10(int32_t value)
{
    char text[kLongTextSize];
    za_ltoa(value, text);
    PutNumber(text, false);
}

void ZC_String_Custom::ConvertUInt_10(uint32_t value)
{
    char text[kULongTextSize];
    za_ultoa(value, text);
    PutNumber(text, false);
}

void ZC_String_Custom::ConvertLLong_10(int64_t value)
{
    char text[kLLongTextSize];
    za_lltoa(value, text);
    PutNumber(text, false);
}

void ZC_String_Custom::ConvertULLong_10(uint64_t value)
{
    char text[kLLongTextSize];
    za_ulltoa(value, text);
    PutNumber(text, false);
}

// The cast shows a negative value as its two's complement: -1 gives 0xFFFFFFFF, while 10 gives 0xA
// without leading zeros.
void ZC_String_Custom::ConvertInt_16(int32_t value)
{
    PutNumber(Format("0x%" PRIX32, static_cast<uint32_t>(value)).c_str(), false);
}

// As for 32 bits, but -1 gives 0x and 16 times F.
void ZC_String_Custom::ConvertLLong_16(int64_t value)
{
    PutNumber(Format("0x%" PRIX64, static_cast<uint64_t>(value)).c_str(), false);
}

void ZC_String_Custom::ConvertDouble(double value)
{
    char text[kDoubleTextSize];
    za_ftoa(value, text);
    PutNumber(text, false);
}

void ZC_String_Custom::ConvertAndAppendInt_10(int32_t value)
{
    char text[kLongTextSize];
    za_ltoa(value, text);
    PutNumber(text, true);
}

void ZC_String_Custom::ConvertAndAppendUInt_10(uint32_t value)
{
    char text[kULongTextSize];
    za_ultoa(value, text);
    PutNumber(text, true);
}

void ZC_String_Custom::ConvertAndAppendLLong_10(int64_t value)
{
    char text[kLLongTextSize];
    za_lltoa(value, text);
    PutNumber(text, true);
}

void ZC_String_Custom::ConvertAndAppendULLong_10(uint64_t value)
{
    char text[kLLongTextSize];
    za_ulltoa(value, text);
    PutNumber(text, true);
}

void ZC_String_Custom::ConvertAndAppendDouble(double value)
{
    char text[kDoubleTextSize];
    za_ftoa(value, text);
    PutNumber(text, true);
}

// The parser is chosen by the form, so the text is read where it lies and the string does not
// change. The other parsers work the same way.
int32_t ZC_String_Custom::ParseInt() const
{
    return mIsUnicode ? u_utol(Units()) : za_atol(Bytes());
}

uint32_t ZC_String_Custom::ParseUInt() const
{
    return mIsUnicode ? u_ustoul(Units()) : za_atoul(Bytes());
}

int64_t ZC_String_Custom::ParseLLong() const
{
    return mIsUnicode ? u_utoll(Units()) : za_atoll(Bytes());
}

uint64_t ZC_String_Custom::ParseULLong() const
{
    return mIsUnicode ? u_ustoull(Units()) : za_atoull(Bytes());
}

double ZC_String_Custom::ParseDouble() const
{
    return mIsUnicode ? u_utof(Units()) : za_atof(Bytes());
}

// ---------------------------------------------------------------------------------
// Appending and editing

void ZC_String_Custom::AppendUnits(const UChar* text, int32_t length)
{
    if (length <= 0)
        return;
    UChar* target = Units();
    // The free room is found by subtraction, as adding the lengths could overflow. Growth adds the
    // text's length, or 16 if that is more: with capacity and length both 5, adding 3 units gives
    // capacity 21 and length 8.
    if (!mBuffer || length > mCapacity - mLength)
    {
        const int64_t capacity = int64_t(mCapacity) + std::max(length, kMinimumGrowth);
        target = NewChars<UChar>(capacity);
        std::copy(Units(), Units() + mLength, target);
        // The text may lie in the old buffer, which goes only after the copy.
        std::copy(text, text + length, target + mLength);
        const int32_t newLength = mLength + length;
        AdoptUnits(target, int32_t(capacity), newLength);
    }
    else
    {
        // memmove lets the text come from this same buffer.
        std::memmove(target + mLength, text, size_t(length) * sizeof(UChar));
        mLength += length;
    }
    // Needed on both paths: NewChars writes a zero at the start of a new buffer alone, where the
    // copy overwrites it, and leaves the rest uninitialised.
    Units()[mLength] = 0;
}

// Callers must pass ASCII, because the bytes are stored without a call of Settle. It grows as
// AppendUnits does, but also when the text would just fill the free room: capacity 8 holding 5
// bytes becomes 24 when 3 are added.
void ZC_String_Custom::AppendBytes(const char* text, int32_t length)
{
    if (length <= 0)
        return;
    char* target = Bytes();
    if (!mBuffer || length >= mCapacity - mLength)
    {
        const int64_t capacity = int64_t(mCapacity) + std::max(length, kMinimumGrowth);
        target = NewChars<char>(capacity);
        std::copy(Bytes(), Bytes() + mLength, target);
        std::copy(text, text + length, target + mLength);
        const int32_t newLength = mLength + length;
        AdoptBytes(target, int32_t(capacity), newLength);
    }
    else
    {
        std::memmove(target + mLength, text, size_t(length));
        mLength += length;
    }
    Bytes()[mLength] = 0;
}

void ZC_String_Custom::Append(const smart_ptr<const I_String>& other)
{
    if (!other)
        return;
    std::string bytes;
    // Both paths copy the other text before this string changes, so a string can be appended to
    // itself.
    if (!mIsUnicode && AsciiBytesOf(*other, bytes))
    {
        AppendBytes(bytes.data(), int32_t(bytes.size()));
        return;
    }
    const std::u16string units = UnitsOf(*other);
    WidenInPlace();
    AppendUnits(units.data(), int32_t(units.size()));
}

void ZC_String_Custom::Append(const UChar* text, int32_t length)
{
    const int32_t extent = Extent(text, length);
    if (!mIsUnicode && IsAscii(text, extent))
    {
        AppendBytes(Narrow(text, extent).data(), extent);
        return;
    }
    // Widening cannot free `text`: if it lies in this string's buffer, the string is already in
    // units and nothing is replaced.
    WidenInPlace();
    AppendUnits(text, extent);
}

void ZC_String_Custom::Append(const char* text, int32_t length)
{
    const int32_t extent = Extent(text, length);
    if (!mIsUnicode && IsAscii(text, extent) && DefaultCodePageKeepsAscii())
    {
        AppendBytes(text, extent);
        return;
    }
    // Decoded before this text changes: it may lie in this string's buffer.
    const std::u16string units = FromDefaultCodePage(text, extent);
    WidenInPlace();
    AppendUnits(units.data(), int32_t(units.size()));
}

void ZC_String_Custom::Append(UChar unit)
{
    Append(&unit, 1);
}

// Expects a position and count already cut to the text, as Mid, Left and Right do. The new string
// has its own copy and ends early at a zero inside the range, because MakeUnits and MakeBytes
// measure the extent again.
smart_ptr<I_String> ZC_String_Custom::Part(int32_t position, int32_t count) const
{
    if (mIsUnicode)
        return smart_ptr<I_String>(MakeUnits(mBuffer ? Units() + position : nullptr, count));
    return smart_ptr<I_String>(MakeBytes(mBuffer ? Bytes() + position : nullptr, count, nullptr));
}

// For "abcdef", position 4 and count 10 leave a rest of 2 and give "ef". A negative count takes
// the whole rest, and a position past the end gives an empty string.
smart_ptr<I_String> ZC_String_Custom::Mid(int32_t position, int32_t count) const
{
    position = std::clamp(position, 0, mLength);
    const int32_t rest = mLength - position;
    return Part(position, count < 0 ? rest : std::min(count, rest));
}

smart_ptr<I_String> ZC_String_Custom::Left(int32_t count) const
{
    return Part(0, std::clamp(count, 0, mLength));
}

smart_ptr<I_String> ZC_String_Custom::Right(int32_t count) const
{
    count = std::clamp(count, 0, mLength);
    // The count is clamped first, so the position cannot fall below 0.
    return Part(mLength - count, count);
}

// Puts `length` characters of `text` in the place of `count` characters at `position`; insertion,
// removal and replacement all come here. The text must already be in this string's form, because
// it is copied as raw memory in characters of that size. A range outside the text is cut to it.
void ZC_String_Custom::Splice(int32_t position, int32_t count, const void* text, int32_t length)
{
    position = std::clamp(position, 0, mLength);
    count = std::clamp(count, 0, mLength - position);
    if (count == 0 && length == 0)
        return;
    const int32_t tail = mLength - position - count;
    // Inserting 3 characters at position 4 of a full string of 10 gives newLength 13 and capacity
    // 10 + 16 = 26. The new text takes places 4 to 6, the tail of 6 goes to 7 to 12, and the
    // terminator to 13. When the result fits, the capacity stays the same, though a new buffer is
    // still made.
    const int64_t newLength = int64_t(mLength) - count + length;
    const int64_t capacity =
        newLength > mCapacity ? int64_t(mCapacity) + std::max<int64_t>(newLength - mCapacity, kMinimumGrowth)
                              : mCapacity;
    const size_t unit = mIsUnicode ? sizeof(UChar) : 1;
    // Built beside the text, so that an inserted text from this very buffer stays whole.
    char* built = mIsUnicode ? reinterpret_cast<char*>(NewChars<UChar>(capacity)) : NewChars<char>(capacity);
    const char* old = static_cast<const char*>(mBuffer);
    if (old)
        std::memcpy(built, old, size_t(position) * unit);
    if (length > 0)
        std::memcpy(built + size_t(position) * unit, text, size_t(length) * unit);
    if (old)
        std::memcpy(built + size_t(position + length) * unit, old + size_t(position + count) * unit,
                    size_t(tail) * unit);
    std::memset(built + size_t(newLength) * unit, 0, unit);
    if (mIsUnicode)
        AdoptUnits(reinterpret_cast<UChar*>(built), int32_t(capacity), int32_t(newLength));
    else
        AdoptBytes(built, int32_t(capacity), int32_t(newLength));
}

// Brings the text to this string's form before Splice copies it: bytes if this string is 8-bit and
// the other is ASCII, otherwise units, with this string widened first. A null other counts as
// empty, so the range is just removed.
void ZC_String_Custom::SpliceString(int32_t position, int32_t count, const smart_ptr<const I_String>& other)
{
    std::string bytes;
    if (!mIsUnicode && (!other || AsciiBytesOf(*other, bytes)))
    {
        Splice(position, count, bytes.data(), int32_t(bytes.size()));
        return;
    }
    const std::u16string units = other ? UnitsOf(*other) : std::u16string();
    WidenInPlace();
    Splice(position, count, units.data(), int32_t(units.size()));
}

void ZC_String_Custom::Insert(int32_t position, const smart_ptr<const I_String>& other)
{
    SpliceString(position, 0, other);
}

void ZC_String_Custom::Remove()
{
    // Gives up the buffer and its capacity, whereas removing a range keeps the capacity.
    Free();
}

void ZC_String_Custom::Remove(int32_t position, int32_t count)
{
    // Null is fine here, as Splice does not read the text at length 0. Count 100 at position 2 of
    // "hello" is cut to 3 and leaves "he".
    Splice(position, count, nullptr, 0);
}

void ZC_String_Custom::Reverse()
{
    if (mIsUnicode)
        std::reverse(Units(), Units() + mLength);
    else
        std::reverse(Bytes(), Bytes() + mLength);
}

// Moves the terminator and leaves buffer and capacity alone. A negative length, or one that would
// not shorten the text, changes nothing and gives false.
bool ZC_String_Custom::Truncate(int32_t length)
{
    if (length < 0 || length >= mLength)
        return false;
    mLength = length;
    if (mIsUnicode)
        Units()[length] = 0;
    else
        Bytes()[length] = 0;
    return true;
}

void ZC_String_Custom::Trim()
{
    int32_t end = mLength;
    while (end > 0 && zu_isspace_wchar(At(end - 1)))
        --end;
    int32_t start = 0;
    while (start < end && zu_isspace_wchar(At(start)))
        ++start;
    // The end is cut first, so `start`, counted from the front, still fits. For two spaces, "ab"
    // and one space, end is 4 and start is 2. A text of spaces alone has end 0 and start 0 and is
    // emptied by this one step.
    if (end < mLength)
        Splice(end, mLength - end, nullptr, 0);
    if (start > 0)
        Splice(0, start, nullptr, 0);
}

void ZC_String_Custom::Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other)
{
    SpliceString(position, count, other);
}

// The first pass looks for a result that the 8-bit form cannot hold and widens the string, which
// also ends that pass. It must finish before the second pass stores anything: if a locale maps i
// to U+0130, NarrowUnit would cut that to 0x30, the digit 0.
void ZC_String_Custom::MapCase(UChar (*map)(UChar))
{
    for (int32_t i = 0; i < mLength && !mIsUnicode; ++i)
    {
        if (map(At(i)) >= 0x80)
            WidenInPlace();
    }
    for (int32_t i = 0; i < mLength; ++i)
    {
        const UChar mapped = map(At(i));
        if (mIsUnicode)
            Units()[i] = mapped;
        else
            Bytes()[i] = NarrowUnit(mapped);
    }
}

void ZC_String_Custom::ToUpper()
{
    MapCase(zu_toupper);
}

void ZC_String_Custom::ToLower()
{
    MapCase(zu_tolower);
}

// ---------------------------------------------------------------------------------
// Searching and characters

int32_t ZC_String_Custom::Find(UChar unit, int32_t start) const
{
    // A negative start counts as 0, and a start at or past the end finds nothing.
    for (int32_t i = std::max(start, 0); i < mLength; ++i)
    {
        if (At(i) == unit)
            return i;
    }
    return -1;
}

int32_t ZC_String_Custom::ReverseFind(UChar unit) const
{
    for (int32_t i = mLength - 1; i >= 0; --i)
    {
        if (At(i) == unit)
            return i;
    }
    return -1;
}

int32_t ZC_String_Custom::FindOneOf(const UChar* set, int32_t start) const
{
    if (!set)
        return -1;
    for (int32_t i = std::max(start, 0); i < mLength; ++i)
    {
        const UChar c = At(i);
        // zu_strchr_wchar finds the terminator for a zero unit, so without the first test a zero
        // inside this text would count as a member of the set.
        if (c != 0 && zu_strchr_wchar(set, c))
            return i;
    }
    return -1;
}

int32_t ZC_String_Custom::FindOneOf(const char* set, int32_t start) const
{
    if (!set)
        return -1;
    // The temporary lives until the end of the full expression, so its pointer stays valid during
    // the search.
    return FindOneOf(FromDefaultCodePage(set, LengthOf(set)).c_str(), start);
}

int32_t ZC_String_Custom::Find(const UChar* text, int32_t start) const
{
    const int32_t length = LengthOf(text);
    // A null or empty text is not found anywhere, not even at position 0.
    if (length == 0)
        return -1;
    // The bound keeps i + matched inside this text. Searching "ababc" for "abc" matches 2 units at
    // 0, fails at the third, and succeeds at 2.
    for (int32_t i = std::max(start, 0); i + length <= mLength; ++i)
    {
        int32_t matched = 0;
        while (matched < length && At(i + matched) == text[matched])
            ++matched;
        if (matched == length)
            return i;
    }
    return -1;
}

int32_t ZC_String_Custom::IndexOf(const smart_ptr<const I_String>& other) const
{
    if (!other)
        return -1;
    return Find(UnitsOf(*other).c_str(), 0);
}

UChar ZC_String_Custom::get_CharAt(int32_t position) const
{
    // As an unsigned number a negative position is larger than the length, so one test covers both
    // ends: -1 becomes 4294967295.
    if (static_cast<uint32_t>(position) >= static_cast<uint32_t>(mLength))
        return 0;
    return At(position);
}

void ZC_String_Custom::put_CharAt(int32_t position, UChar unit)
{
    // Stores into a string already in units and leaves an 8-bit one unchanged. The position is
    // clamped: 9 in a text of 3 units writes the last one, at 2.
    if (mIsUnicode && mLength > 0)
        Units()[std::clamp(position, 0, mLength - 1)] = unit;
}

void ZC_String_Custom::put_CharAt(int32_t position, char character)
{
    // Acts on the 8-bit form alone. The test for an empty text also keeps the upper bound of the
    // clamps below from becoming -1.
    if (mIsUnicode || mLength == 0)
        return;
    if (IsAscii(&character, 1) && DefaultCodePageKeepsAscii())
    {
        Bytes()[std::clamp(position, 0, mLength - 1)] = character;
        return;
    }
    // Stored as the unit it makes, when it makes exactly one (a lead byte of a
    // multi-byte encoding alone makes none).
    const std::u16string unit = FromDefaultCodePage(&character, 1);
    if (unit.size() != 1)
        return;
    // The 8-bit form cannot hold this unit, so the whole text is widened before the store.
    WidenInPlace();
    Units()[std::clamp(position, 0, mLength - 1)] = unit[0];
}

// ---------------------------------------------------------------------------------
// Factory

void* ZC_StringFactory::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* ZC_StringFactory::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_StringFactory, OffsetOf<I_StringFactory>(this)}, {0, 0}};
    return table;
}

I_String* ZC_StringFactory::CreateString(const UChar* text)
{
    return ZC_String_Custom::MakeUnits(text, -1);
}

I_String* ZC_StringFactory::CreateString(const UChar* begin, const UChar* end)
{
    if (!begin)
        return new ZC_String_Custom();
    // A reversed range becomes length 0; a negative difference would be taken as a request to read
    // up to the terminator.
    return ZC_String_Custom::MakeUnits(begin, end > begin ? int32_t(end - begin) : 0);
}

I_String* ZC_StringFactory::CreateString(const UChar* text, int32_t length)
{
    return ZC_String_Custom::MakeUnits(text, length);
}

I_String* ZC_StringFactory::CreateString(const char* text, int32_t length, const char* encoding)
{
    if (!encoding)
        return ZC_String_Custom::MakeBytes(text, length, nullptr);
    // May live on the stack, because MakeBytes finishes its decoding before it returns.
    Converter_ICU named(encoding);
    return ZC_String_Custom::MakeBytes(text, length, &named);
}

I_String* ZC_StringFactory::CreateString(const char* text, int32_t length, I_Converter* converter)
{
    return ZC_String_Custom::MakeBytes(text, length, converter);
}

I_String* ZC_StringFactory::CreateString(int32_t capacity, UChar fill, int32_t count)
{
    return ZC_String_Custom::MakeFilled(capacity, fill, count);
}

I_String* ZC_StringFactory::CreateString(int32_t capacity, char fill, int32_t count)
{
    return ZC_String_Custom::MakeFilled(capacity, fill, count);
}

I_StringFactory* GetStringFactory()
{
    // One factory serves all callers and is made on the first call, so the returned pointer must
    // not be deleted.
    static ZC_StringFactory factory;
    return &factory;
}

} // namespace qmx
