/*
 * Holds the text of a string value in a buffer it owns, as UTF-16 units or 8-bit characters, and
 * moves it to and from other values, numbers, index keys, streams and packets. Three pointers
 * describe the buffer: its start, the end of the text and the end of the allocation; one flag
 * tells which form the bytes have. Setters funnel into DoAssign, CopyBytes or StoreBytes, which
 * cut the text to the capacity, set the form and then move the end with SetEnd. Client-side
 * (remote) values keep bytes as they come, while server-side ones convert them through a
 * localizable and its converters. The two derived classes add a real null state and a buffer that
 * follows the text's size, so their resizing has to come before the base class copies anything.
 */
#include "base/values/Value_string.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Packet.h"
#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "base/values/ValueForms.h"
#include "base/values/Value_Numeric.h"

namespace qmx
{

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16 text is stored low byte first");

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;            // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kIndexKeyLimit = 255;
// Units of the key buffers: a key holds at most 255 bytes, so at most 255 characters.
constexpr int32_t kKeyUnits = 256;
// The longest number text (a Double, 40 characters) and its terminator; the number
// readers look at no more characters than that.
constexpr uint32_t kNumberTextUnits = 40;
constexpr UChar kFirstLetter = u'a';
constexpr int32_t kLastBeforeWrap = 'y';

// Reduces a result of any size to -1, 0 or 1: for -5 it is 0 - 1 = -1. The comparisons below
// return this form whatever magnitude memcmp or the collation gives.
int32_t Sign(int64_t c)
{
    return (c > 0) - (c < 0);
}

// A 32-bit size, or xInternalError 0x99513.
uint32_t CheckedSize(uint64_t size)
{
    if (size > UINT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);
    return static_cast<uint32_t>(size);
}

// Bytes of the allocation for `chars` characters: 2 x chars + 2 (none below 0).
uint32_t AllocationFor(int64_t chars)
{
    // For 10 characters this is 22 bytes, for 0 it is 2, so an empty text still gets a terminator.
    // INT32_MAX characters would need 2^32 bytes, one more than fits, and throw in CheckedSize.
    // The product is formed in 64 bits so that it cannot wrap before that test.
    return chars < 0 ? 0 : CheckedSize(2 * static_cast<uint64_t>(chars) + 2);
}

// Keeps a length within int32_t, the type in which the converters and ResizeChars take it; a
// longer text is cut, not refused.
uint32_t ClampedLength(size_t n)
{
    return static_cast<uint32_t>(std::min<size_t>(n, INT32_MAX));
}

// The units written between `first` and the address a converter call returned,
// which is null when the localizable does not convert and at most first + capacity.
uint32_t UnitsWritten(const UChar* first, const UChar* returned, uint32_t capacity)
{
    if (!returned || returned < first)
        return 0;
    return std::min(static_cast<uint32_t>(returned - first), capacity);
}

// Zero-extends each byte, so 0xE9 becomes the unit 0x00E9. No encoding is consulted, and the
// unsigned source type keeps bytes from 0x80 up from being sign-extended.
void Widen(const uint8_t* bytes, uint32_t n, UChar* units)
{
    for (uint32_t i = 0; i < n; ++i)
        units[i] = bytes[i];
}

// Units, so that the text may be read as UTF-16; an odd size gets one spare byte.
UChar* NewBuffer(uint32_t size)
{
    // Size 0 gives null, which is why the methods below test mStart before writing. The trailing
    // parentheses zero the buffer, so a fresh one already reads as terminated empty text. A size
    // of 5 takes 3 units, though the value goes on counting 5 bytes as allocated.
    return size ? new UChar[(static_cast<size_t>(size) + 1) / 2]() : nullptr;
}

[[noreturn]] void ThrowConversionError()
{
    throw xInternalError(kErrInternalError);
}

// Bytes that `units` UTF-16 units can take in the converter's 8-bit form: its
// largest number of bytes per character for each unit, and ten more characters'
// worth for the state and signature bytes a stateful converter adds (ICU's
// UCNV_GET_MAX_BYTES_FOR_STRING). Throws xInternalError 0x99513 above 2^31 - 2.
uint32_t EightBitRoom(const I_Converter& converter, uint32_t units)
{
    constexpr uint64_t kStateChars = 10;
    const uint64_t perChar = std::max<uint8_t>(converter.getMaxCharSize(), 1);
    // With 5 units and 3 bytes per character this is (5 + 10) x 3 = 45 bytes. A reported size of 0
    // counts as 1, so there is room in that case too.
    const uint64_t room = (units + kStateChars) * perChar;
    if (room >= INT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);
    return static_cast<uint32_t>(room);
}

// Text converted to a converter's 8-bit form: `length` bytes followed by zero
// bytes up to the end of the buffer.
struct EightBitText
{
    std::unique_ptr<char[]> bytes;
    uint32_t length;
};

// The 8-bit form of `count` units, converted in full into room of at least
// `minimumRoom` bytes; throws xInternalError 0x99000 when the converter fails.
EightBitText ToEightBit(const I_Converter& converter, const UChar* units, uint32_t count, uint32_t minimumRoom = 0)
{
    const uint32_t room = std::max(EightBitRoom(converter, count), minimumRoom);
    // One spare zero byte, so that the text can be padded to a whole number of units.
    EightBitText text{std::unique_ptr<char[]>(new char[static_cast<size_t>(room) + 1]()), 0};
    int32_t status = 0;
    const int32_t produced =
        converter.fromUChars(text.bytes.get(), static_cast<int32_t>(room), units, static_cast<int32_t>(count), &status);
    // A status above zero counts as failure; zero and negative ones pass. A count above the room
    // means that the output did not fit, so it is treated as a failure too and no cut text is
    // handed on.
    if (status > 0 || produced < 0 || static_cast<uint32_t>(produced) > room)
        ThrowConversionError();
    text.length = static_cast<uint32_t>(produced);
    return text;
}

bool IsUtf16Name(const String& encoding)
{
    return encoding.caseCompare("UTF-16") == 0 || encoding.caseCompare("UTF16") == 0;
}

} // namespace

template <class T> UChar* Convert_Type_To_Str(const T* number, UChar* out)
{
    return numeric_text::Format(*number, out);
}

template <class T> void Convert_Str_To_Type(const UChar* text, T* number)
{
    // Parsing goes into a local that starts as T(), so the caller's number gets its new value in
    // one store after Parse has returned, and keeps its old one if Parse throws.
    T value = T();
    numeric_text::Parse(text, value);
    *number = value;
}

// The two templates are defined in a source file, so code elsewhere can link to them just for the
// types instantiated here; a new number type needs its own line.
#define QMX_TEXT_NUMBER_KIND(T)                                                                                        \
    template UChar* Convert_Type_To_Str<T>(const T*, UChar*);                                                          \
    template void Convert_Str_To_Type<T>(const UChar*, T*);
QMX_TEXT_NUMBER_KIND(bool)
QMX_TEXT_NUMBER_KIND(uint8_t)
QMX_TEXT_NUMBER_KIND(int16_t)
QMX_TEXT_NUMBER_KIND(uint16_t)
QMX_TEXT_NUMBER_KIND(int32_t)
QMX_TEXT_NUMBER_KIND(uint32_t)
QMX_TEXT_NUMBER_KIND(int64_t)
QMX_TEXT_NUMBER_KIND(uint64_t)
QMX_TEXT_NUMBER_KIND(float)
QMX_TEXT_NUMBER_KIND(double)
#undef QMX_TEXT_NUMBER_KIND

// Construction.

Value_string::Value_string() : mLocalizable(GetLocalizableSys().get()) {}

// A null localizable is replaced by the system one. The value starts with empty text, and a
// negative maxChars leaves it without a buffer, so that later texts are dropped.
Value_string::Value_string(int32_t maxChars, const smart_ptr<I_Localizable>& localizable)
    : mLocalizable(localizable ? localizable.get() : GetLocalizableSys().get())
{
    Allocate(AllocationFor(maxChars));
}

// Takes over the model's settings and allocation size but none of its text. The kept string of
// HandOut is left out of the list, since its reference count has to reflect one owning value.
Value_string::Value_string(EmptyLike, const Value_string& model)
    : I_Value(), I_Serializable(), mLocalizable(model.mLocalizable), mIsRemote(model.mIsRemote),
      mIsSingleByte(model.mIsSingleByte), mConversionKnown(model.mConversionKnown),
      mNeedsConversion(model.mNeedsConversion)
{
    Allocate(model.get_Allocated());
}

void Value_string::put_Localizable(I_Localizable* localizable)
{
    mLocalizable = localizable ? localizable : GetLocalizableSys().get();
    // The cached flag was worked out from the old localizable's storage encoding, so it must be
    // found again before the next key is read.
    mConversionKnown = false;
}

Value_string::Value_string(const Value_string& other) : Value_string(EmptyLike(), other)
{
    // The delegated constructor has already made a zeroed buffer of the same size, so copying the
    // text's bytes is enough: whatever follows them is zero and ends the text.
    const uint32_t bytes = other.ByteLength();
    if (bytes)
        std::memcpy(mStart, other.mStart, bytes);
    mEndData = mStart + bytes;
}

Value_string::~Value_string()
{
    // The buffer was allocated as an array of UChar, so it must be deleted through that type and
    // not through the byte pointer mStart.
    delete[] Units();
    // As a string's destructor: once the library that made it has shut down, its
    // code may be gone.
    if (mHandedOut && String::sFactory)
        mHandedOut->Release();
}

const INTERFACE_ITEM* Value_string::GetInterfaceTable() const
{
    // Filled at the first call from that object's layout and used again by later calls, which is
    // right as long as the base offsets are the same for every object that comes here.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Value, OffsetOf<I_Value>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Value> Value_string::Clone(bool copyData) const
{
    // Without copyData the clone is an empty value with the same capacity, form and localizable,
    // ready to be filled.
    Value_string* clone = copyData ? new Value_string(*this) : new Value_string(EmptyLike(), *this);
    return smart_ptr<I_Value>(clone);
}

// Buffer.

void Value_string::Adopt(UChar* buffer, uint32_t size)
{
    mStart = reinterpret_cast<uint8_t*>(buffer);
    mEndAlloc = buffer ? mStart + size : nullptr;
    mEndData = mStart;
}

void Value_string::Allocate(uint32_t size)
{
    Adopt(NewBuffer(size), size);
}

void Value_string::Replace(UChar* buffer, uint32_t size)
{
    delete[] Units();
    Adopt(buffer, size);
}

void Value_string::Reallocate(uint32_t size)
{
    // The new buffer is allocated before the old one is deleted, so a failed allocation leaves the
    // value as it was. The old text is not carried over.
    UChar* buffer = NewBuffer(size);
    Replace(buffer, size);
}

bool Value_string::put_Allocated(uint32_t size)
{
    // An equal size keeps buffer and text; any other size discards the text. Callers that still
    // need it must copy it first.
    if (size != get_Allocated())
        Reallocate(size);
    return true;
}

void Value_string::SetEnd(uint32_t bytes)
{
    if (!mStart)
        return;
    // A length beyond the allocation is cut to it. Up to two zero bytes are written after the
    // text, enough to end either form; when the text fills the allocation there is no room and
    // nothing is written, so readers must go by the length and not count on a terminator.
    mEndData = mStart + std::min(bytes, get_Allocated());
    std::memset(mEndData, 0, std::min<size_t>(static_cast<size_t>(mEndAlloc - mEndData), 2));
}

void Value_string::put_ByteLength(uint32_t length)
{
    if (!mStart)
        return;
    // Unlike SetEnd, this clears everything behind the text up to the end of the allocation, so no
    // bytes of an earlier, longer text remain.
    mEndData = mStart + std::min(length, get_Allocated());
    std::memset(mEndData, 0, static_cast<size_t>(mEndAlloc - mEndData));
}

// Finds the end of a text that was put into the buffer without a length: the first zero character,
// or the end of the allocation when there is none. In UTF-16 form an odd last byte is not looked
// at.
void Value_string::LocateEnd()
{
    if (!mStart)
        return;
    const uint32_t allocated = get_Allocated();
    uint32_t bytes = 0;
    if (mIsSingleByte)
    {
        const void* zero = std::memchr(mStart, 0, allocated);
        bytes = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - mStart) : allocated;
    }
    else
    {
        const UChar* units = Units();
        const uint32_t count = allocated / 2;
        uint32_t i = 0;
#if defined(__SSE2__)
        // Eight units a step, the last step moved back to end at the buffer's end: it
        // reads again units the step before found not zero, so that its first zero is
        // still the first of the text, and no unit-wise tail is left. Two mask bits a
        // unit.
        if (count >= 8)
        {
            const __m128i zero = _mm_setzero_si128();
            for (;; i += 8)
            {
                // With 11 units the steps start at 0 and at min(8, 3) = 3, so the second one reads
                // units 3 to 10. This needs at least 8 units, or count - 8 would wrap.
                const uint32_t at = std::min(i, count - 8);
                const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
                const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(lanes, zero));
                if (zeros != 0)
                {
                    // The mask has two bits a unit, so the index of its lowest set bit is already
                    // a byte offset: a zero in lane 3 sets bits 6 and 7, and 6 bytes is where unit
                    // 3 begins.
                    mEndData = mStart + 2 * at + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(zeros)));
                    return;
                }
                if (at == count - 8)
                    break;
            }
            mEndData = mStart + 2 * count;
            return;
        }
#endif
        // Four units a step: a word holds a zero unit exactly when this test is true
        // of it (a borrow only starts at a zero unit).
        constexpr uint64_t kLow = 0x0001000100010001u;
        constexpr uint64_t kHigh = 0x8000800080008000u;
        for (; i + 4 <= count; i += 4)
        {
            uint64_t word = 0;
            std::memcpy(&word, units + i, sizeof word);
            // For a zero unit the subtraction gives 0xFFFF and the complement 0xFFFF, so its top
            // bit survives; 0x0041 gives 0x0040 and 0xFFBE, whose common top bit is clear. The
            // test says that a zero is in the word, not where, so the loop after it finds the
            // exact unit and also handles the last units that fill no word.
            if ((word - kLow) & ~word & kHigh)
                break;
        }
        while (i < count && units[i] != 0)
            ++i;
        bytes = 2 * i;
    }
    mEndData = mStart + bytes;
}

// Copies get_StorageSize bytes into the existing buffer, which must be at least that large, and
// then sets the end of the text by its first zero. The source may be unaligned, as it is read with
// unaligned loads or memcpy.
void Value_string::TakeStored(const char* stored)
{
    const uint32_t size = get_StorageSize();
#if defined(__SSE2__)
    // The copy and the search of the first zero unit in the same steps of eight
    // units, the last step moved back as in LocateEnd. Stored units without a zero
    // leave the search to the units after them, as LocateEnd goes on.
    if (!mIsSingleByte && size >= 16 && size % 2 == 0)
    {
        const uint32_t count = size / 2;
        const __m128i zero = _mm_setzero_si128();
        uint32_t end = count;
        for (uint32_t i = 0;; i += 8)
        {
            const uint32_t at = std::min(i, count - 8);
            const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 2 * at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mStart + 2 * at), lanes);
            const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(lanes, zero));
            // The first hit is kept: end equals count until a zero is found, and later blocks must
            // not move it. The copy goes on regardless, so the bytes behind the terminator arrive
            // as well. The bit index is halved here because end counts units, not bytes.
            if (zeros != 0 && end == count)
                end = at + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(zeros))) / 2;
            if (at == count - 8)
                break;
        }
        if (end < count)
        {
            mEndData = mStart + 2 * end;
            return;
        }
        const UChar* units = Units();
        const uint32_t allocatedUnits = get_Allocated() / 2;
        while (end < allocatedUnits && units[end] != 0)
            ++end;
        mEndData = mStart + 2 * end;
        return;
    }
#endif
    if (size != 0)
        std::memcpy(mStart, stored, size);
    LocateEnd();
}

uint32_t Value_string::get_ByteLengthForIndex() const
{
    // The length must fit the single length byte in front of a key. A UTF-16 text of 200
    // characters has 400 bytes and is cut to 255, and code that halves this count sees 127 whole
    // characters.
    return std::min(ByteLength(), kIndexKeyLimit);
}

uint32_t Value_string::get_Type() const
{
    return kTypeString;
}

String Value_string::get_TypeString(const char* encoding) const
{
    return TypeCode2String(kTypeString, encoding);
}

// This class has no null state of its own: null is stored as empty text, and false changes
// nothing. Value_string_null adds the flag, which is why the setters here call this even where the
// base has nothing to do.
void Value_string::put_IsNull(bool isNull)
{
    if (isNull)
        SetEnd(0);
}

// Localisation.

I_Localizable* Value_string::Localizable() const
{
    return mLocalizable ? mLocalizable : GetLocalizableSys().get();
}

I_Converter* Value_string::IOConverter() const
{
    // The value's own localizable comes first and the system one is the fallback when it has no
    // I/O converter. The result can still be null, and callers then handle the text unconverted.
    I_Converter* converter = mLocalizable ? mLocalizable->get_IOConverter() : nullptr;
    if (!converter)
    {
        smart_ptr<I_Localizable> system = GetLocalizableSys();
        converter = system ? system->get_IOConverter() : nullptr;
    }
    return converter;
}

I_Collator* Value_string::Collator() const
{
    return mLocalizable ? mLocalizable->get_Collator() : nullptr;
}

// Works out once whether index keys need converting, which is when the storage encoding is not
// named as UTF-16. The flag can be true only with a localizable present, so KeyUnits may use
// mLocalizable without a test of its own.
void Value_string::SetupConversionFlag() const
{
    if (mConversionKnown)
        return;
    mNeedsConversion = mLocalizable && !IsUtf16Name(mLocalizable->get_StorageEncoding());
    mConversionKnown = true;
}

// Setting text.

void Value_string::Assign(const UChar* first, const UChar* last)
{
    if (!first)
    {
        put_IsNull(true);
        return;
    }
    DoAssign(first, last);
    put_IsNull(false);
}

// Stores UTF-16 units; a null last means that the text ends at its first zero unit. Text beyond
// the capacity is cut without an error, and a value without a buffer stores nothing.
void Value_string::DoAssign(const UChar* first, const UChar* last)
{
    if (!last)
        last = first + std::char_traits<char16_t>::length(first);
    if (!mStart)
        return;
    const uint32_t count = std::min(static_cast<uint32_t>(last - first), CapacityUnits());
    // The source may be part of this value's own text, so the two ranges can overlap and memcpy
    // would not do.
    std::memmove(mStart, first, 2 * static_cast<size_t>(count));
    mIsSingleByte = false;
    SetEnd(2 * count);
}

void Value_string::CopyBytes(const void* bytes, uint32_t n)
{
    if (!mStart)
        return;
    // The limit is in characters although each one takes a byte here, so a value holds the same
    // number of characters in either form.
    const uint32_t count = std::min(n, CapacityUnits());
    std::memmove(mStart, bytes, count);
    mIsSingleByte = true;
    SetEnd(count);
}

// Decides the form in which 8-bit text is kept. A remote value stores the bytes as they are, even
// when a converter is passed; otherwise the text is converted to UTF-16 with the given converter
// or, failing that, the I/O converter. The conversion writes the buffer while it reads the text,
// so callers must pass text that lies outside it.
void Value_string::StoreBytes(const char* text, uint32_t n, I_Converter* converter)
{
    I_Localizable* localizable = mIsRemote ? nullptr : Localizable();
    if (localizable && !converter)
        converter = IOConverter();
    if (!localizable || !converter)
        CopyBytes(text, n);
    else if (mStart)
    {
        const uint32_t capacity = CapacityUnits();
        UChar* units = Units();
        const UChar* last = localizable->ConvertToUnicode(text, static_cast<int32_t>(n), units,
                                                          static_cast<int32_t>(capacity), converter);
        if (last)
        {
            mIsSingleByte = false;
            SetEnd(2 * UnitsWritten(units, last, capacity));
        }
        else
        {
            // A localizable that converts nothing (the client library's) leaves the
            // text in its own bytes, which travel as 8-bit text.
            CopyBytes(text, n);
        }
    }
    put_IsNull(false);
}

void Value_string::put_String(const char* first, const char* last, I_Converter* converter)
{
    if (!first)
    {
        put_IsNull(true);
        return;
    }
    StoreBytes(first, ClampedLength(last ? static_cast<size_t>(last - first) : std::strlen(first)), converter);
}

void Value_string::put_String(const char* first, const char* last)
{
    put_String(first, last, nullptr);
}

void Value_string::put_String(const UChar* first, const UChar* last)
{
    if (first && !last)
        last = first + std::char_traits<char16_t>::length(first);
    Assign(first, last);
}

void Value_string::put_String(const String& text)
{
    // An empty String is passed on with a non-null address, so it gives empty text and not a null
    // value.
    if (text.isEmpty())
        put_String(u"", nullptr);
    else if (text.isSingleByte())
        put_String(text.getBufferA(nullptr), static_cast<const char*>(nullptr));
    else
        put_String(text.c_str(), static_cast<const UChar*>(nullptr));
}

void Value_string::Assign(const I_Value& other)
{
    if (other.get_IsNull())
    {
        put_IsNull(true);
        return;
    }
    // The null state is cleared before the text is copied. Assigning a value to itself stops after
    // this, as its text is already in place.
    put_IsNull(false);
    if (&other == this)
        return;
    if (other.get_Type() != kTypeString)
    {
        if (get_Convertor(other.get_Type(), kTypeString))
        {
            // The converters write UTF-16 units.
            mIsSingleByte = false;
            internal::AssignConverted(other, *this);
        }
        return;
    }
    // Only a client-side value can hold 8-bit text, which goes over as bytes.
    if (other.get_IsRemote())
    {
        const auto* text = dynamic_cast<const Value_string*>(&other);
        if (text && text->mIsSingleByte)
        {
            CopyBytes(text->mStart, text->ByteLength());
            return;
        }
    }
    // The remaining case is taken as UTF-16, so the byte length is halved to get units. DoAssign
    // copies with memmove and cuts to the capacity.
    const UChar* first = reinterpret_cast<const UChar*>(other.begin());
    DoAssign(first, first + other.get_ByteLength() / 2);
}

// Stores the source's UTF-16 text, as it is without a converter, or else as the converter's 8-bit
// bytes written straight into this buffer, with the whole allocation as room.
void Value_string::DoAssignFromUTF16(const I_Value& source, I_Converter* converter)
{
    if (source.get_IsNull())
    {
        put_IsNull(true);
        return;
    }
    const UChar* units = reinterpret_cast<const UChar*>(source.begin());
    const uint32_t length = source.get_Length();
    if (!converter)
    {
        DoAssign(units, units + length);
        put_IsNull(false);
        return;
    }
    // The source's units must not be overwritten while they are converted.
    std::u16string own;
    if (&source == this)
    {
        own.assign(units, length);
        units = own.data();
    }
    int32_t status = 0;
    const int32_t produced =
        mStart ? converter->fromUChars(reinterpret_cast<char*>(mStart), static_cast<int32_t>(get_Allocated()), units,
                                       static_cast<int32_t>(length), &status)
               : 0;
    // A negative count becomes 0, and put_ByteLength cuts a count larger than the allocation. It
    // also zeroes the rest, which matters when source is this value and its old units lie behind
    // the shorter converted text.
    put_ByteLength(static_cast<uint32_t>(std::max(produced, 0)));
    put_IsNull(false);
}

// Typed access.

template <class T> void Value_string::PutNumber(T value)
{
    UChar text[kNumberTextUnits + 1];
    // Formats into a local array and stores the result through put_String, so a number's text is
    // subject to the same capacity and null handling as other text.
    const UChar* last = Convert_Type_To_Str(&value, text);
    put_String(text, last);
}

template <class T> T Value_string::GetNumber() const
{
    // The buffer need not hold a terminator within the allocation, so the readers
    // get a terminated copy of the first characters.
    UChar text[kNumberTextUnits + 1];
    const uint32_t count = std::min(CharLength(), kNumberTextUnits);
    if (mIsSingleByte)
        Widen(mStart, count, text);
    else if (count)
        std::memcpy(text, mStart, 2 * static_cast<size_t>(count));
    text[count] = 0;
    T number = T();
    Convert_Str_To_Type(text, &number);
    return number;
}

#define QMX_TEXT_TYPED_PAIR(Name, T)                                                                                   \
    void Value_string::put_##Name(T value)                                                                             \
    {                                                                                                                  \
        PutNumber(value);                                                                                              \
    }                                                                                                                  \
    T Value_string::get_##Name() const                                                                                 \
    {                                                                                                                  \
        return GetNumber<T>();                                                                                         \
    }
QMX_TEXT_TYPED_PAIR(Boolean, bool)
QMX_TEXT_TYPED_PAIR(Byte, uint8_t)
QMX_TEXT_TYPED_PAIR(Short, int16_t)
QMX_TEXT_TYPED_PAIR(UShort, uint16_t)
QMX_TEXT_TYPED_PAIR(Medium, int32_t)
QMX_TEXT_TYPED_PAIR(Long, int32_t)
QMX_TEXT_TYPED_PAIR(ULong, uint32_t)
QMX_TEXT_TYPED_PAIR(LLong, int64_t)
QMX_TEXT_TYPED_PAIR(ULLong, uint64_t)
QMX_TEXT_TYPED_PAIR(Float, float)
QMX_TEXT_TYPED_PAIR(Double, double)
#undef QMX_TEXT_TYPED_PAIR

// Reading text.

String Value_string::get_String(int32_t maxChars) const
{
    const uint32_t length = CharLength();
    // A negative maxChars means no limit, and a limit larger than the text is harmless.
    const uint32_t count = maxChars < 0 ? length : std::min(static_cast<uint32_t>(maxChars), length);
    if (count == 0)
        return String();
    if (mIsSingleByte)
        return String(reinterpret_cast<const char*>(mStart), static_cast<int32_t>(count));
    return HandOut(Units(), static_cast<int32_t>(count));
}

// Returns the text as a String and tries to reuse the string object handed out the last time,
// which saves an allocation when the caller has dropped the earlier String. If someone still holds
// it, its contents must not change under them, so a new one is made.
String Value_string::HandOut(const UChar* units, int32_t count) const
{
    I_String* const kept = mHandedOut;
    if (kept && count <= kKeptUnits)
    {
        // The string's own reference, taken first: 2 references in all mean that no
        // other string holds the implementation.
        if (kept->AddRef() == 2)
        {
            try
            {
                kept->SetTo(units, count);
            }
            catch (...)
            {
                // The reference taken for the test has not yet passed to a String, so it has to be
                // given back before the exception leaves.
                kept->Release();
                throw;
            }
            // The String takes over the reference from AddRef, so this path has no Release of its
            // own and the count stays at 2 until the caller lets go.
            return String(smart_ptr<I_String>(kept, false), String::AdoptTag());
        }
        kept->Release();
    }
    return HandOutAnew(units, count);
}

String Value_string::HandOutAnew(const UChar* units, int32_t count) const
{
    if (mHandedOut)
        mHandedOut->Release();
    // Cleared before the new string is made: if CreateString throws, the destructor would
    // otherwise release the old one a second time.
    mHandedOut = nullptr;
    // A long text is not kept twice for the value's life.
    if (count > kKeptUnits)
        return String(units, count);
    const smart_ptr<I_String> made(String::sFactory->CreateString(units, count));
    mHandedOut = made.get();
    // This is the value's own reference. The one in made goes away at the end of the method, and
    // the String returned has to hold its own, so that HandOut can tell from the count whether a
    // caller still uses it.
    mHandedOut->AddRef();
    return String(mHandedOut, String::ShareTag());
}

UChar* Value_string::get_String(UChar* out, int32_t maxChars) const
{
    if (!mStart)
        return out;
    // A caller without a limit gives room for get_MaxChars units and the terminator.
    const uint32_t length = std::min(CharLength(), CapacityUnits());
    // Here maxChars does not include the terminator: with a limit of 5, up to 5 units and then a
    // zero are written, so out needs 6. The result is the address of that zero. Without a buffer
    // nothing is written at all.
    const uint32_t limit = maxChars < 0 ? length : std::min(static_cast<uint32_t>(maxChars), length);
    uint32_t i = 0;
    if (mIsSingleByte)
    {
        for (; i < limit && mStart[i] != 0; ++i)
            out[i] = mStart[i];
    }
    else
    {
        const UChar* units = Units();
        for (; i < limit && units[i] != 0; ++i)
            out[i] = units[i];
    }
    out[i] = 0;
    return out + i;
}

char* Value_string::get_String(char* out, int32_t maxChars) const
{
    // A client-side value does not convert its UTF-16 text to bytes; null tells the caller so and
    // leaves out untouched.
    if (mIsRemote && !mIsSingleByte && maxChars > 0)
        return nullptr;
    return get_String(out, maxChars, nullptr);
}

char* Value_string::get_String(char* out, int32_t maxChars, I_Converter* converter) const
{
    if (maxChars <= 0)
        return out;
    // In contrast to the UChar version, maxChars includes the terminator here: 5 allows 4 bytes of
    // text and the zero. That is why 0 and negative limits return before anything is written.
    const uint32_t room = static_cast<uint32_t>(maxChars) - 1;
    uint32_t count = 0;
    if (mIsSingleByte)
    {
        count = std::min(ByteLength(), room);
        std::memcpy(out, mStart, count);
    }
    else if (I_Localizable* localizable = CharLength() ? Localizable() : nullptr)
    {
        const char* last = localizable->ConvertFromUnicode(Units(), static_cast<int32_t>(CharLength()), out,
                                                           static_cast<int32_t>(room), converter);
        // A conversion that returns null gives an empty, terminated text, and the count is held to
        // the room so that the terminator stays inside the caller's buffer.
        count = last && last >= out ? std::min(static_cast<uint32_t>(last - out), room) : 0;
    }
    out[count] = 0;
    return out + count;
}

// Comparison.

int32_t Value_string::Compare(const I_Value& other, COMPARE_TYPE kind) const
{
    if (kind == kCompareCollate)
        return Sign(pzu_strcoll_uu(Units(), static_cast<int32_t>(CharLength()),
                                   reinterpret_cast<const UChar*>(other.begin()),
                                   static_cast<int32_t>(other.get_Length()), Collator()));
    if (kind != kCompareBinary)
        return 0;
    const uint32_t n = ByteLength();
    const uint32_t m = other.get_ByteLength();
    // Binary order puts the shorter text first whatever its characters: "b" with 2 bytes comes
    // before "aa" with 4. The bytes are compared for equal lengths only, so this order is
    // consistent but not alphabetical.
    if (n != m)
        return n < m ? -1 : 1;
    return n ? Sign(std::memcmp(mStart, other.begin(), n)) : 0;
}

// Turns a key, one length byte followed by up to 255 bytes, into UTF-16 units and returns their
// number. The array passed in must have kKeyUnits entries. For unconverted UTF-16 a length byte of
// 6 gives 3 units, and an odd last byte is ignored.
int32_t Value_string::KeyUnits(const void* key, UChar* units) const
{
    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    const uint32_t count = bytes[0];
    SetupConversionFlag();
    if (mNeedsConversion)
    {
        // Keys hold the storage encoding's bytes; their characters are what the
        // conversion gives, not a count derived from the bytes.
        const UChar* last =
            mLocalizable->ConvertToUnicode(reinterpret_cast<const char*>(bytes + 1), static_cast<int32_t>(count), units,
                                           kKeyUnits, mLocalizable->get_StorageConverter());
        return static_cast<int32_t>(UnitsWritten(units, last, kKeyUnits));
    }
    if (mIsSingleByte)
    {
        Widen(bytes + 1, count, units);
        return static_cast<int32_t>(count);
    }
    // Copied so that the units are read aligned.
    std::memcpy(units, bytes + 1, count);
    return static_cast<int32_t>(count / 2);
}

int32_t Value_string::CompareIndexValues(const void* key1, const void* key2, bool) const
{
    UChar a[kKeyUnits];
    UChar b[kKeyUnits];
    const int32_t na = KeyUnits(key1, a);
    const int32_t nb = KeyUnits(key2, b);
    return Sign(pzu_strcoll_uu(a, na, b, nb, Collator()));
}

// Gives the indexed part of a value as units, either widened into the caller's array or in the
// value's own memory, so both must live as long as the result is used. This object's form decides
// how the bytes are read; the value passed must hold its text in the same form.
const UChar* Value_string::ValueUnits(const I_Value& value, UChar* widened, int32_t& count) const
{
    const uint32_t bytes = value.get_ByteLengthForIndex();
    if (mIsSingleByte)
    {
        const uint32_t n = std::min<uint32_t>(bytes, kKeyUnits);
        Widen(value.begin(), n, widened);
        count = static_cast<int32_t>(n);
        return widened;
    }
    count = static_cast<int32_t>(bytes / 2);
    return reinterpret_cast<const UChar*>(value.begin());
}

// Builds a 16-byte prefix for quick comparisons, from the collator's primary ranks if it can give
// them and otherwise from the start of its sort key. kind records the first case, since the two
// sorts of bytes cannot be compared with each other. False means that there is no prefix.
bool Value_string::UnitsPrefix(const UChar* units, int32_t count, SortKeyPrefix& prefix) const
{
    prefix = SortKeyPrefix();
    I_Collator* collator = Collator();
    uint8_t bytes[16] = {};
    if (!collator)
        return false;
    if (collator->getPrimaryRanks(units, count, bytes, 16) >= 0)
        prefix.kind = SortKeyPrefix::kPrimaryRanks;
    else if (collator->getSortKeyPrefix(units, count, bytes, 16) <= 0)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        // The first byte ends up in the highest position, so comparing high and then low as
        // unsigned numbers gives the same order as comparing the 16 bytes one by one. A key
        // starting 01 02 gives a high of 0x0102 followed by six more bytes.
        prefix.high = prefix.high << 8 | bytes[i];
        prefix.low = prefix.low << 8 | bytes[8 + i];
    }
    return true;
}

bool Value_string::IndexKeyPrefix(const void* key, SortKeyPrefix& prefix) const
{
    UChar units[kKeyUnits];
    const int32_t count = KeyUnits(key, units);
    return UnitsPrefix(units, count, prefix);
}

bool Value_string::ValuePrefix(const I_Value& value, SortKeyPrefix& prefix) const
{
    UChar widened[kKeyUnits];
    int32_t count = 0;
    const UChar* units = ValueUnits(value, widened, count);
    return UnitsPrefix(units, count, prefix);
}

int32_t Value_string::ValueSortKey(const I_Value& value, uint8_t* key, int32_t capacity) const
{
    I_Collator* collator = Collator();
    // Without a collator there is no sort key, and 0 reports that nothing was written.
    if (!collator)
        return 0;
    UChar widened[kKeyUnits];
    int32_t count = 0;
    const UChar* units = ValueUnits(value, widened, count);
    return collator->getSortKey(units, count, key, capacity);
}

// Compares a value with a stored key; a negative result means that the value sorts first. A
// keyLength other than 0 limits both sides to that many units: with 3, "abcdef" and a key of
// "abcxyz" are equal.
int32_t Value_string::CompareToIndexValue(const smart_ptr<const I_Value>& value, const void* key, uint32_t keyLength,
                                          bool) const
{
    UChar k[kKeyUnits];
    int32_t nk = KeyUnits(key, k);
    UChar widened[kKeyUnits];
    int32_t nv = 0;
    const UChar* v = ValueUnits(*value, widened, nv);
    if (keyLength != 0)
    {
        const int32_t limit = static_cast<int32_t>(std::min<uint32_t>(keyLength, INT32_MAX));
        nv = std::min(nv, limit);
        nk = std::min(nk, limit);
    }
    // The same units are the same text under every collator: a look-up that finds
    // its text asks the collator nothing about it.
    if (nv == nk && std::char_traits<char16_t>::compare(v, k, size_t(nv)) == 0)
        return 0;
    return Sign(pzu_strcoll_uu(v, nv, k, nk, Collator()));
}

// Index form.

void Value_string::CopyToIndex(void* key, bool) const
{
    uint8_t* bytes = static_cast<uint8_t*>(key);
    // The count is at most 255, so it fits the length byte, and the caller must provide up to 256
    // bytes. The text is written in the form it has in the buffer, without conversion.
    const uint32_t count = get_ByteLengthForIndex();
    bytes[0] = static_cast<uint8_t>(count);
    if (count)
        std::memcpy(bytes + 1, mStart, count);
}

void Value_string::CopyFromIndex(const void* key, bool)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    // Within the capacity, so that the text keeps its terminator and its length
    // never passes get_MaxChars.
    const uint32_t room = mIsSingleByte ? CapacityUnits() : 2 * CapacityUnits();
    const uint32_t count = std::min<uint32_t>(bytes[0], room);
    if (count)
        std::memcpy(mStart, bytes + 1, count);
    SetEnd(count);
    put_IsNull(false);
}

// Test data.

void Value_string::Init()
{
    const uint32_t capacity = CapacityUnits();
    if (capacity == 0)
    {
        put_IsNull(true);
        return;
    }
    if (mIsSingleByte)
    {
        std::memset(mStart, kFirstLetter, capacity);
        SetEnd(capacity);
    }
    else
    {
        // In UTF-16 form half the capacity is filled: a capacity of 10 gives five letters.
        std::fill_n(Units(), capacity / 2, kFirstLetter);
        SetEnd(2 * (capacity / 2));
    }
    put_IsNull(false);
}

// Replaces the whole text by repetitions of the character after its first one, keeping the length:
// "aaa" becomes "bbb". 'y' still goes to 'z', and 'z', being greater than 'y', wraps to 'a'.
void Value_string::Increment()
{
    if (!mStart)
        return;
    if (mIsSingleByte)
    {
        const int32_t first = static_cast<int8_t>(mStart[0]);
        std::memset(mStart, first > kLastBeforeWrap ? kFirstLetter : static_cast<uint8_t>(first + 1), ByteLength());
    }
    else
    {
        UChar* units = Units();
        const int32_t first = units[0];
        std::fill_n(units, CharLength(), first > kLastBeforeWrap ? kFirstLetter : static_cast<UChar>(first + 1));
    }
}

// Stream form.

void Value_string::To(const smart_ptr<I_OStream>& stream, bool) const
{
    const uint32_t length = CharLength();
    // No converter is looked up for remote values, 8-bit text or empty text. Those are written as
    // held: the length in characters, then, unless it is 0, the form flag and the bytes.
    I_Converter* converter = mIsRemote || mIsSingleByte || length == 0 ? nullptr : IOConverter();
    if (!converter)
    {
        stream->put(length);
        if (length == 0)
            return;
        stream->put(mIsSingleByte);
        stream->put(static_cast<const void*>(mStart), mIsSingleByte ? length : 2 * length);
        return;
    }
    // Converted before anything is written, so that a failure leaves the stream as
    // it was. The field is 2 x L bytes, L the characters, unless the converted text
    // needs more: then L is its bytes halved (rounded up), and the reader, which
    // takes 2 x L bytes and ends the text at its first zero byte, still gets it all.
    const EightBitText text = ToEightBit(*converter, Units(), length, 2 * length);
    // Three characters that convert to 7 bytes give max(3, 4) = 4, so 8 bytes are written, the
    // last one a zero from the buffer's padding. If they convert to 2 bytes, the field stays at 3
    // units and 4 zero bytes follow the text.
    const uint32_t fieldUnits = std::max(length, (text.length + 1) / 2);
    stream->put(fieldUnits);
    stream->put(false);
    stream->put(static_cast<const void*>(text.bytes.get()), 2 * fieldUnits);
}

void Value_string::From(const smart_ptr<I_IStream>& stream, bool)
{
    uint32_t length = 0;
    stream->get(length);
    // A length of 0 has no flag or bytes behind it, and makes the value null.
    if (length == 0)
    {
        Assign(nullptr, nullptr);
        return;
    }
    bool singleByte = false;
    stream->get(singleByte);
    const auto read = [&stream](void* destination, uint32_t n) { internal::ReadStreamBytes(*stream, destination, n); };
    // The sum and product are formed in 64 bits, so a huge length from the stream reaches the
    // check without wrapping. The size covers the characters and two spare units.
    const uint32_t size = internal::CheckedStreamSize((static_cast<uint64_t>(length) + 2) * 2);
    if (singleByte)
    {
        // The bytes are read before the value's buffer is touched, so a failing read leaves the
        // old text in place.
        std::unique_ptr<char[]> bytes = internal::ReadIntoNewBuffer<char>(length, length, read);
        if (CapacityUnits() < length)
            Reallocate(size);
        StoreBytes(bytes.get(), length, nullptr);
        return;
    }
    const uint32_t field = 2 * length;
    // The text is emptied before the read: bytes may go straight into the buffer, and a read that
    // fails halfway must not leave the old length over partly new contents.
    SetEnd(0);
    if (CapacityUnits() < length)
        Replace(internal::ReadIntoNewBuffer<UChar>(size, field, read).release(), size);
    else
        read(mStart, field);
    mIsSingleByte = false;
    I_Converter* converter = mIsRemote ? nullptr : IOConverter();
    if (!converter)
    {
        SetEnd(field);
        put_IsNull(false);
        return;
    }
    // The field holds the I/O encoding's bytes, zero-padded after the text.
    const size_t n = strnlen(reinterpret_cast<const char*>(mStart), field);
    // StoreBytes converts into this same buffer, so the bytes have to be moved out of it first.
    std::unique_ptr<char[]> bytes(new char[n + 1]);
    std::memcpy(bytes.get(), mStart, n);
    SetEnd(0);
    StoreBytes(bytes.get(), static_cast<uint32_t>(n), converter);
}

// Packet forms.

void Value_string::To(I_PacketSnd* packet, bool) const
{
    // The count is raised by one for the whole value, although the branches put one parameter for
    // an empty text and three otherwise: length, form flag and bytes.
    FixParamCount count(*packet, static_cast<uint16_t>(packet->get_ParamCount() + 1));
    if (mIsRemote)
        To_OnClientSide(*packet);
    else
        To_OnServerSide(*packet);
}

// Sends the text as held, with its length in bytes. Null and empty texts both go out as a bare 0,
// which the receiving methods turn into null.
void Value_string::To_OnClientSide(I_PacketSnd& packet) const
{
    const uint32_t n = ByteLength();
    packet.put_ULongParam(n);
    if (n == 0)
        return;
    packet.put_BoolParam(mIsSingleByte);
    packet.put_BinaryParam(mStart, n);
}

void Value_string::To_OnServerSide(I_PacketSnd& packet) const
{
    const uint32_t n = ByteLength();
    if (n == 0 || mIsSingleByte)
    {
        To_OnClientSide(packet);
        return;
    }
    if (!packet.get_IsSingleByte())
    {
        To_OnServerSide_U(packet);
        return;
    }
    // A converter that works in bytes may still need several per character (UTF-8).
    const EightBitText text = ToEightBit(*packet.get_Converter(), Units(), CharLength());
    packet.put_ULongParam(text.length);
    if (text.length == 0)
        return;
    packet.put_BoolParam(true);
    packet.put_BinaryParam(text.bytes.get(), text.length);
}

void Value_string::To_OnServerSide_U(I_PacketSnd& packet) const
{
    I_Converter* converter = packet.get_Converter();
    if (!converter)
    {
        To_OnClientSide(packet);
        return;
    }
    const EightBitText text = ToEightBit(*converter, Units(), CharLength());
    packet.put_ULongParam(text.length);
    if (text.length == 0)
        return;
    // The flag is false although the bytes are in the packet converter's encoding.
    // From_OnServerSide_U relies on this: it converts back if its packet has a converter and
    // otherwise takes the bytes as UTF-16.
    packet.put_BoolParam(false);
    packet.put_BinaryParam(text.bytes.get(), text.length);
}

void Value_string::From(I_PacketRcv* packet, bool)
{
    if (mIsRemote)
        From_OnClientSide(*packet);
    else
        From_OnServerSide(*packet);
}

// Reads n bytes into the buffer, replacing it if it has fewer than size bytes; a new buffer is
// filled before the old one is freed. The end is left at the start of the text, so the caller has
// to set the form and then call SetEnd.
void Value_string::ReadPacketText(I_PacketRcv& packet, uint32_t n, uint32_t size)
{
    const auto read = [&packet](void* destination, uint32_t count)
    { internal::ReadPacketBytes(packet, destination, count); };
    SetEnd(0);
    if (get_Allocated() < size)
        Replace(internal::ReadIntoNewBuffer<UChar>(size, n, read).release(), size);
    else
        read(mStart, n);
}

void Value_string::From_OnClientSide(I_PacketRcv& packet)
{
    const uint32_t n = packet.get_ULongParam();
    if (n == 0)
    {
        Assign(nullptr, nullptr);
        return;
    }
    const bool singleByte = packet.get_BoolParam();
    // n bytes of UTF-16 need n + 2; n characters of 8-bit text need 2 x n + 2, so
    // that get_MaxChars covers them.
    const uint64_t size = singleByte ? 2 * static_cast<uint64_t>(n) + 2 : static_cast<uint64_t>(n) + 2;
    ReadPacketText(packet, n, internal::CheckedPacketSize(size));
    mIsSingleByte = singleByte;
    SetEnd(n);
    put_IsNull(false);
}

void Value_string::From_OnServerSide(I_PacketRcv& packet)
{
    const uint32_t n = packet.get_ULongParam();
    if (n == 0)
    {
        Assign(nullptr, nullptr);
        return;
    }
    if (!packet.get_BoolParam())
    {
        From_OnServerSide_U(packet, n);
        return;
    }
    // Each byte is allowed one UTF-16 unit, plus a terminator, so converted text cannot run out of
    // room. The bytes go to a separate buffer because StoreBytes writes its result into this one.
    const uint32_t size = internal::CheckedPacketSize(2 * static_cast<uint64_t>(n) + 2);
    std::unique_ptr<char[]> bytes = internal::ReadIntoNewBuffer<char>(
        n, n, [&packet](void* destination, uint32_t count) { internal::ReadPacketBytes(packet, destination, count); });
    if (get_Allocated() < size)
        Reallocate(size);
    StoreBytes(bytes.get(), n, nullptr);
}

void Value_string::From_OnServerSide_U(I_PacketRcv& packet, uint32_t n)
{
    I_Converter* converter = packet.get_Converter();
    if (!converter)
    {
        ReadPacketText(packet, n, internal::CheckedPacketSize(static_cast<uint64_t>(n) + 2));
        mIsSingleByte = false;
        SetEnd(n);
        put_IsNull(false);
        return;
    }
    // The converter's bytes can give up to one unit each.
    const uint32_t size = internal::CheckedPacketSize(2 * static_cast<uint64_t>(n) + 2);
    std::unique_ptr<char[]> bytes = internal::ReadIntoNewBuffer<char>(
        n, n, [&packet](void* destination, uint32_t count) { internal::ReadPacketBytes(packet, destination, count); });
    if (get_Allocated() < size)
        Reallocate(size);
    // Empties the value before the conversion overwrites the buffer, so that an exception below
    // leaves empty text and not a mixture.
    SetEnd(0);
    const uint32_t capacity = CapacityUnits();
    int32_t status = 0;
    const int32_t produced =
        converter->toUChars(Units(), static_cast<int32_t>(capacity), bytes.get(), static_cast<int32_t>(n), &status);
    // A count above the capacity is refused here and not cut, unlike in the setters: a text that
    // came over a packet is stored in full or not at all.
    if (status > 0 || produced < 0 || static_cast<uint32_t>(produced) > capacity)
        ThrowConversionError();
    mIsSingleByte = false;
    SetEnd(2 * static_cast<uint32_t>(produced));
    put_IsNull(false);
}

// Value_string_null.

smart_ptr<I_Value> Value_string_null::Clone(bool copyData) const
{
    // Overridden so that the copy has this class's type; the base version would make a plain
    // Value_string and lose the null state.
    Value_string_null* clone = copyData ? new Value_string_null(*this) : new Value_string_null(EmptyLike(), *this);
    return smart_ptr<I_Value>(clone);
}

void Value_string_null::put_IsNull(bool isNull)
{
    // The flag is what makes a null value differ from an empty one. The base call empties the text
    // when the value becomes null, so no old characters can be read from it.
    mIsNull = isNull;
    Value_string::put_IsNull(isNull);
}

int32_t Value_string_null::Compare(const I_Value& other, COMPARE_TYPE kind) const
{
    const bool otherNull = other.get_IsNull();
    // Two nulls are equal, and a null sorts before any text, the empty one included, for both
    // kinds of comparison. The base class is asked only when both sides have text.
    if (mIsNull || otherNull)
        return mIsNull == otherNull ? 0 : (mIsNull ? -1 : 1);
    return Value_string::Compare(other, kind);
}

// Value_text_null.

void Value_text_null::Resize(uint32_t size)
{
    const uint32_t allocated = get_Allocated();
    // Grows a buffer that is too small and shrinks one more than twice as large as needed, so that
    // small changes in length do not reallocate. For a size of 22, allocations from 22 to 44 bytes
    // stay. A change discards the text; the product is taken in 64 bits to keep it from wrapping.
    if (allocated < size || allocated > 2 * static_cast<uint64_t>(size))
        put_Allocated(size);
}

void Value_text_null::ResizeChars(int32_t n)
{
    // A negative count is raised to 0, which still asks for 2 bytes, so the value gets a buffer
    // with room for a terminator.
    Resize(AllocationFor(std::max(n, 0)));
}

void Value_text_null::DoAssign(const UChar* first, const UChar* last)
{
    if (!last)
        last = first + std::char_traits<char16_t>::length(first);
    // Growing frees the buffer, which may hold the units.
    std::u16string own;
    if (InBuffer(first))
    {
        own.assign(first, last);
        first = own.data();
        last = first + own.size();
    }
    // The buffer is fitted first, because the base method cuts the text to whatever capacity it
    // finds.
    ResizeChars(static_cast<int32_t>(ClampedLength(static_cast<size_t>(last - first))));
    Value_string::DoAssign(first, last);
}

smart_ptr<I_Value> Value_text_null::Clone(bool copyData) const
{
    Value_text_null* clone = copyData ? new Value_text_null(*this) : new Value_text_null(EmptyLike(), *this);
    return smart_ptr<I_Value>(clone);
}

void Value_text_null::Assign(const I_Value& other)
{
    // Self-assignment must not resize, as that could free the text before the base class looks at
    // it. A null source needs no room.
    if (&other != this && !other.get_IsNull())
    {
        // Room for the whole text, or for the longest text form of a value that
        // converts to text; values without a conversion (binary ones, whose
        // maximum is unlimited) leave the room alone.
        if (other.get_Type() == kTypeString)
            ResizeChars(static_cast<int32_t>(std::min<uint32_t>(other.get_Length(), INT32_MAX)));
        else if (get_Convertor(other.get_Type(), kTypeString))
            ResizeChars(static_cast<int32_t>(std::min<uint32_t>(other.get_MaxChars(), INT32_MAX)));
    }
    Value_string_null::Assign(other);
}

void Value_text_null::put_String(const UChar* first, const UChar* last)
{
    if (!first)
    {
        put_IsNull(true);
        return;
    }
    DoAssign(first, last);
    put_IsNull(false);
}

void Value_text_null::DoAssignFromUTF16(const I_Value& source, I_Converter* converter)
{
    // When source is this value, the buffer is left alone, since resizing could free the units
    // still to be converted; the base method then works within the present room.
    if (&source != this && !source.get_IsNull())
    {
        // Room for the widest form and a terminator.
        const uint64_t widest = converter ? converter->getMaxCharSize() : 2;
        // Five characters at up to 3 bytes each ask for 17 bytes. The product is formed in 64 bits
        // and checked, so an excessive size throws and does not wrap.
        Resize(CheckedSize(widest * source.get_Length() + 2));
    }
    Value_string_null::DoAssignFromUTF16(source, converter);
}

void Value_text_null::put_String(const char* first, const char* last, I_Converter* converter)
{
    if (!first)
    {
        put_IsNull(true);
        return;
    }
    const uint32_t n = ClampedLength(last ? static_cast<size_t>(last - first) : std::strlen(first));
    std::string own;
    // Text inside this value's own buffer is copied out first: resizing may free it, and the
    // conversion in StoreBytes would write over it while reading.
    if (InBuffer(first))
    {
        own.assign(first, n);
        first = own.data();
    }
    // One character is reserved for each byte, the most that conversion to UTF-16 is expected to
    // give, so n may exceed the final length.
    ResizeChars(static_cast<int32_t>(n));
    StoreBytes(first, n, converter);
}

} // namespace qmx
