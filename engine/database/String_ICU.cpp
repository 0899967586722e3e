/*
 * Holds UTF-16 text in a zero-terminated buffer, either in a small room inside the object or on
 * the heap, and keeps a separate 8-bit buffer for callers that want bytes. Adopt installs a new
 * buffer and frees the old one; ReplaceUnits is the common edit behind inserting, appending and
 * removing a range, in place when the result fits and in a new buffer otherwise. mCapacity counts
 * the terminating zero, so mLength must stay below it while there is a buffer. Byte text is
 * widened or narrowed directly when it is ASCII and the converter keeps ASCII, and converted
 * otherwise. The memory of the string objects themselves is recycled per thread.
 */
#include "engine/database/String_ICU.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/text/NumberConversions.h"
#include "base/text/TextRoutines.h"
#include "engine/index/text/UnitText.h"
#include "icu/Converter_ICU.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInsufficientMemory = 0x53502;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;
// With a position of 0 or less this count makes Remove empty the text at once; with a later
// position it is clamped and cuts everything from there on.
constexpr int32_t kRemoveAll = 0x7FFFFFFF;
// Longest text of a number form: a 64-bit decimal with its sign, or "%g" of a double.
constexpr int32_t kNumberUnits = 32;

// Capacity of a buffer that must hold `length` units: the length, the growth
// reserve and the terminating zero. Throws std::bad_alloc when that exceeds the
// 32-bit range of the capacity field.
int32_t GrownCapacity(int64_t length)
{
    // The reserve lets a run of appends share one allocation: 10 units give 10 + 16 + 1 = 27, and
    // 100 units give 100 + 25 + 1 = 126. The sum is taken in 64 bits so that it cannot wrap before
    // the check.
    const int64_t extra = length <= 15 ? 16 : length / 4;
    const int64_t capacity = length + extra + 1;
    if (capacity > INT32_MAX)
        throw std::bad_alloc();
    return static_cast<int32_t>(capacity);
}

// This thread's freed string blocks, read once per allocation: constant-initialized
// and trivially destroyed, so that every use is one thread-local access. The
// cleaner, armed with the first kept block, gives them back to the heap when the
// thread ends; the thread's strings then take and free blocks of the heap directly.
struct KeptBlocks
{
    // Used as a stack: the block freed last is handed out first.
    void* blocks[String_ICU::kKeptBlocks];
    int32_t count;
    // Set once the cleaner's destructor is registered for this thread, so that later frees skip
    // that step.
    bool armed;
    // Set when the thread is ending; from then on operator delete must not keep a block, because
    // nothing would empty the list again.
    bool gone;
};
thread_local KeptBlocks tKept{};

struct KeptBlocksCleaner
{
    // Empty on purpose: the call is only there to be a use of the thread-local cleaner, which is
    // what gets its destructor registered.
    void Arm() {}
    ~KeptBlocksCleaner()
    {
        KeptBlocks& kept = tKept;
        // Marked before the list is emptied, so that a string destroyed later in the thread's end
        // goes straight to the heap.
        kept.gone = true;
        while (kept.count != 0)
            ::operator delete(kept.blocks[--kept.count]);
    }
};
thread_local KeptBlocksCleaner tCleaner;

// Out of line and after the block is kept, so that operator delete reaches the
// thread's blocks by one thread-local access; the cleaner's first use registers its
// destructor.
__attribute__((noinline)) void ArmCleaner(KeptBlocks& kept)
{
    kept.armed = true;
    tCleaner.Arm();
}

// N to 2 x N bytes by two moves of N bytes that overlap in the middle; both are
// loaded before either is stored, so the ranges may overlap.
template <size_t N> inline void MoveOverlapping(char* to, const char* from, size_t bytes)
{
    // With N = 8 and 10 bytes, the head covers bytes 0 to 7 and the tail bytes 2 to 9. Fewer than
    // N bytes would read before the start of the source, and more than 2 x N would leave a gap in
    // the middle.
    char head[N];
    char tail[N];
    std::memcpy(head, from, N);
    std::memcpy(tail, from + bytes - N, N);
    std::memcpy(to, head, N);
    std::memcpy(to + bytes - N, tail, N);
}

// Up to 24 units by moves of a constant size instead of a call of a string move,
// whose start every short string paid; the ranges may overlap.
inline void MoveShortUnits(UChar* to, const UChar* from, int32_t length)
{
    char* const target = reinterpret_cast<char*>(to);
    const char* const source = reinterpret_cast<const char*>(from);
    // 24 units are 48 bytes, just what two moves of 24 cover, so a longer text must not come here.
    // Five units are 10 bytes and take the branch of 8. The count is even, so below 4 only 2 and 0
    // remain.
    const size_t bytes = size_t(length) * 2;
    if (bytes > 32)
        MoveOverlapping<24>(target, source, bytes);
    else if (bytes >= 16)
        MoveOverlapping<16>(target, source, bytes);
    else if (bytes >= 8)
        MoveOverlapping<8>(target, source, bytes);
    else if (bytes >= 4)
        MoveOverlapping<4>(target, source, bytes);
    else if (bytes != 0)
        std::memcpy(target, source, 2);
}

inline bool IsTrimmedSpace(UChar32 c)
{
    // u_isWhitespace leaves out the no-break spaces such as U+00A0, so Trim keeps those.
    return c == 0x20 || u_isWhitespace(c);
}

inline bool IsXmlControl(UChar unit)
{
    // Tab and line breaks are among these units too. All of them lie below 0x100, which is why
    // AddXmlEncoding gets by with two hexadecimal digits.
    return unit <= 0x1F || (unit >= 0x7F && unit <= 0x9F);
}

// Value of one hexadecimal digit of a character reference, read the way the
// writer's upper-case digits need it (a lower-case letter gives a larger value).
inline uint32_t XmlDigitValue(UChar unit)
{
    // '7' is 0x37 and gives 7; 'B' is 0x42 and gives 0x42 - 0x37 = 11.
    return unit <= u'9' ? uint32_t(unit) - 0x30 : uint32_t(unit) - 0x37;
}

// Compares exactly `count` units without stopping at a zero, so the caller must first make sure
// that many are left in the text.
inline bool UnitsMatch(const UChar* text, const char16_t* ascii, int32_t count)
{
    return std::char_traits<char16_t>::compare(text, ascii, count) == 0;
}

smart_ptr<I_String> NewString(const UChar* text, int32_t length)
{
    return smart_ptr<I_String>(new String_ICU(text, length));
}

// Gives out a bare pointer that the callers here only pass to KeepsAscii; null when there is no
// system localizable.
I_Converter* DefaultConverter()
{
    const smart_ptr<I_Localizable> system = GetLocalizableSys();
    return system ? system->get_IOConverter() : nullptr;
}

// The length of a text of ASCII bytes (length -1: up to its zero), which may be
// empty: the converter too makes an empty text of it; -1 for any other text.
int32_t AsciiLength(const char* text, int32_t length)
{
    if (!text || length < -1)
        return -1;
    const size_t count = length == -1 ? std::strlen(text) : size_t(length);
    // The callers add one for the zero and store the sum in a 32-bit capacity, so a count of
    // INT32_MAX or more is turned away.
    if (count >= size_t(INT32_MAX))
        return -1;
    for (size_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return -1;
    return static_cast<int32_t>(count);
}

} // namespace

// The result belongs to the caller, who frees it with delete[]. A negative length is measured and
// written back through the reference.
UChar* AllocByCopyU(const UChar* text, int32_t& length)
{
    if (!text)
        return nullptr;
    if (length < 0)
        length = u_strlen(text);
    UChar* buffer = new UChar[size_t(length) + 1];
    u_memcpy(buffer, text, length);
    buffer[length] = 0;
    return buffer;
}

// The capacity does not include the zero here, unlike mCapacity. A longer text is cut: capacity 4
// and a text of 6 units give a buffer of 5 units with the first 4 and the zero. The caller owns
// the result.
UChar* AllocAndCopyU(int32_t capacity, const UChar* text, int32_t length)
{
    capacity = std::max(capacity, 0);
    UChar* buffer = new UChar[size_t(capacity) + 1];
    int32_t copied = 0;
    if (text)
    {
        copied = length < 0 ? u_strlen(text) : length;
        copied = std::min(copied, capacity);
        u_memcpy(buffer, text, copied);
    }
    buffer[copied] = 0;
    return buffer;
}

String_ICU::String_ICU(const UChar* text, int32_t length)
{
    AdoptCopy(text, length);
}

String_ICU::String_ICU(const char* text, int32_t length, const char* encoding)
{
    // Most texts made from bytes are ASCII names and keys in the default encoding:
    // they are widened without a conversion.
    if (!encoding && AdoptAscii(text, length, DefaultConverter()))
        return;
    StToUTF16 converted(text, length, encoding);
    AdoptCopy(converted.u_str(), converted.length());
}

String_ICU::String_ICU(const char* text, int32_t length, I_Converter* converter)
{
    if (AdoptAscii(text, length, converter))
        return;
    StToUTF16 converted(text, length, converter);
    AdoptCopy(converted.u_str(), converted.length());
}

// Returns false before touching the object when the text is not ASCII or the converter does not
// keep ASCII, so the constructors can go on to the full conversion.
bool String_ICU::AdoptAscii(const char* text, int32_t length, const I_Converter* converter)
{
    const int32_t count = KeepsAscii(converter) ? AsciiLength(text, length) : -1;
    if (count < 0)
        return false;
    // Strictly less, because the terminating zero needs a unit of the inline room as well.
    UChar* buffer = count < kInlineUnits ? mInline : new UChar[size_t(count) + 1];
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<UChar>(static_cast<unsigned char>(text[i]));
    buffer[count] = 0;
    Adopt(buffer, count + 1, count);
    return true;
}

String_ICU::String_ICU(int32_t capacity, UChar fill, int32_t count)
{
    // INT32_MAX is refused because the stored capacity is one larger and would overflow.
    if (capacity < 0 || capacity == INT32_MAX || count < 0 || count > capacity)
        throw xInternalError(kErrInternalInvalidParameter, "String_ICU");
    UChar* buffer = new (std::nothrow) UChar[size_t(capacity) + 1];
    if (!buffer)
        throw xInsufficientError(kErrInsufficientMemory);
    // Only `count` units are filled. Capacity 10 and count 3 allocate 11 units, fill the first
    // three and put the zero at index 3; the units after it stay uninitialized.
    u_memset(buffer, fill, count);
    buffer[count] = 0;
    Adopt(buffer, capacity + 1, count);
}

String_ICU::String_ICU(const String_ICU& other) : I_String()
{
    // The copy takes the text alone: neither the spare capacity nor the 8-bit buffer of the other
    // string comes with it.
    AdoptCopy(other.mBuffer, other.mLength);
}

String_ICU::~String_ICU()
{
    // The inline room is part of the object and must not reach delete[].
    if (mBuffer != mInline)
        delete[] mBuffer;
    delete[] mBufferA;
}

// Reuses this thread's last freed block when there is one. The size check sends a derived class of
// another size to the heap, since the kept blocks fit a String_ICU only.
void* String_ICU::operator new(std::size_t size)
{
    KeptBlocks& kept = tKept;
    if (size == sizeof(String_ICU) && kept.count != 0)
        return kept.blocks[--kept.count];
    return ::operator new(size);
}

// A block may be freed on another thread than the one that took it; it then joins the list of the
// freeing thread. That works because every block comes from the global operator new with the same
// size. A full list or an ending thread sends the block to the heap.
void String_ICU::operator delete(void* block, std::size_t size) noexcept
{
    KeptBlocks& kept = tKept;
    if (size == sizeof(String_ICU) && !kept.gone && kept.count < kKeptBlocks)
    {
        kept.blocks[kept.count++] = block;
        if (!kept.armed)
            ArmCleaner(kept);
        return;
    }
    ::operator delete(block);
}

const INTERFACE_ITEM* String_ICU::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_String, OffsetOf<I_String>(this)}, {0, 0}};
    return table;
}

// Makes this string a copy of the text, with no spare capacity. A null text changes nothing, and a
// negative length means up to the zero.
void String_ICU::AdoptCopy(const UChar* text, int32_t length)
{
    if (!text)
        return;
    if (length < 0)
        length = u_strlen(text);
    if (length < kInlineUnits)
    {
        // The text may lie in the room itself.
        static_assert(kInlineUnits <= 24, "MoveShortUnits reaches every text the room holds");
        MoveShortUnits(mInline, text, length);
        mInline[length] = 0;
        // The former heap buffer is freed only here, after the move, so the text may have been
        // part of it. The capacity is given as length + 1 and not as the whole room, so a longer
        // text set later comes through AdoptCopy again.
        Adopt(mInline, length + 1, length);
        return;
    }
    UChar* buffer = AllocByCopyU(text, length);
    Adopt(buffer, length + 1, length);
}

// Takes ownership of a buffer made with new UChar[], or points at the inline room. The old heap
// buffer is freed first, so whatever is needed from it must already be copied, and it must not be
// passed in again. No zero is written here: the caller puts it in place.
void String_ICU::Adopt(UChar* buffer, int32_t capacity, int32_t length)
{
    if (mBuffer != mInline)
        delete[] mBuffer;
    mBuffer = buffer;
    mCapacity = capacity;
    mLength = length;
}

I_String* String_ICU::Clone() const
{
    return new String_ICU(*this);
}

void String_ICU::SetTo(const smart_ptr<const I_String>& other)
{
    if (!other || other->get_IsEmpty())
        Remove();
    else
        SetTo(other->GetBufferU(), other->get_Length());
}

void String_ICU::SetTo(const UChar* text, int32_t length)
{
    // From here on the length is a real count, so the comparison with the capacity and the moves
    // below can rely on it.
    length = MeasureUnits(text, length);
    if (length == 0)
    {
        Remove();
        return;
    }
    // A text of 10 units needs a capacity of 11. When it fits, the present buffer is refilled, so
    // setting texts of similar length again and again allocates nothing.
    if (mCapacity < length + 1)
    {
        // The text may be a part of the old buffer: AdoptCopy copies before freeing it.
        AdoptCopy(text, length);
        return;
    }
    // A text value hands out each row's text through a string it refills here.
    if (length < kInlineUnits)
        MoveShortUnits(mBuffer, text, length);
    else
        u_memmove(mBuffer, text, length);
    mLength = length;
    mBuffer[length] = 0;
}

void String_ICU::SetTo(const char* text, int32_t length)
{
    // The cast picks the constructor that takes an encoding name; a bare nullptr would fit the one
    // taking a converter just as well.
    StToUTF16 converted(text, length, static_cast<const char*>(nullptr));
    SetTo(converted.u_str(), converted.length());
}

int32_t String_ICU::Compare(const smart_ptr<const I_String>& other) const
{
    const int32_t otherLength = other ? other->get_Length() : 0;
    // An empty string may have no buffer at all, so both empty cases are settled before ICU gets
    // the pointers.
    if (mLength == 0)
        return otherLength == 0 ? 0 : -1;
    if (otherLength == 0)
        return 1;
    // The last argument asks for code point order: a surrogate pair sorts after U+FF5E, although
    // its lead unit, 0xD800 to 0xDBFF, is the smaller number.
    return u_strCompare(mBuffer, mLength, other->GetBufferU(), otherLength, true);
}

int32_t String_ICU::Compare(const UChar* text, int32_t length) const
{
    return u_strCompare(TextOrEmpty(mBuffer), mLength, TextOrEmpty(text), MeasureUnits(text, length), true);
}

int32_t String_ICU::Compare(const char* text, int32_t length) const
{
    StToUTF16 converted(text, length, static_cast<const char*>(nullptr));
    if (mLength == 0)
        return converted.length() == 0 ? 0 : -1;
    if (converted.length() == 0)
        return 1;
    return u_strCompare(mBuffer, mLength, converted.u_str(), converted.length(), true);
}

int32_t String_ICU::CaseCompare(const smart_ptr<const I_String>& other, uint32_t options) const
{
    if (!other)
        return CaseCompare(kNoUnits, 0, options);
    return CaseCompare(other->GetBufferU(), other->get_Length(), options);
}

int32_t String_ICU::CaseCompare(const UChar* text, int32_t length, uint32_t options) const
{
    // A null text counts as empty whatever length came with it.
    if (!text)
        length = 0;
    // A length of -1 is not measured here: it counts as a non-empty text.
    if (mLength == 0)
        return length == 0 ? 0 : -1;
    if (length == 0)
        return 1;
    length = MeasureUnits(text, length);
    // Names are mostly ASCII: default folding of ASCII is plain lower-casing, so the
    // equal ASCII prefix is skipped here and ICU folds only from the first unit that
    // is not ASCII. (Turkic folding maps 'I' otherwise, so options keep ICU's path.)
    int32_t i = 0;
    if (options == U_FOLD_CASE_DEFAULT)
    {
        const int32_t common = std::min(mLength, length);
        for (; i < common; ++i)
        {
            const UChar a = mBuffer[i];
            const UChar b = text[i];
            // Leaves i on this unit, so that ICU compares both texts from here on.
            if (a >= 0x80 || b >= 0x80)
                break;
            const int32_t fa = a >= u'A' && a <= u'Z' ? a + 0x20 : a;
            const int32_t fb = b >= u'A' && b <= u'Z' ? b + 0x20 : b;
            // Only the sign of the result carries meaning; its size is the distance of two folded
            // letters here and a difference of lengths below.
            if (fa != fb)
                return fa - fb;
        }
        // One text is a prefix of the other, or they are equal: "Name" against "name!" matches
        // four units and gives 4 - 5 = -1.
        if (i == common)
            return mLength - length;
    }
    UErrorCode status = U_ZERO_ERROR;
    return u_strCaseCompare(mBuffer + i, mLength - i, text + i, length - i, options, &status);
}

int32_t String_ICU::CaseCompare(const char* text, int32_t length, uint32_t options) const
{
    StToUTF16 converted(text, length, static_cast<const char*>(nullptr));
    return CaseCompare(converted.u_str(), converted.length(), options);
}

bool String_ICU::StartsWith(const smart_ptr<const I_String>& other) const
{
    const int32_t otherLength = other ? other->get_Length() : 0;
    // The prefix must be shorter than the text: "abc" starts with "ab" but not with "abc". An
    // empty or null prefix is accepted for a text that is not empty.
    if (otherLength >= mLength)
        return false;
    return otherLength == 0 || u_memcmp(mBuffer, other->GetBufferU(), otherLength) == 0;
}

bool String_ICU::EndsWith(const smart_ptr<const I_String>& other) const
{
    const int32_t otherLength = other ? other->get_Length() : 0;
    if (otherLength >= mLength)
        return false;
    // The same strict rule as in StartsWith. For a text of 10 units and an ending of 4, the
    // comparison begins at unit 6.
    return otherLength == 0 || u_memcmp(mBuffer + mLength - otherLength, other->GetBufferU(), otherLength) == 0;
}

// Lends the buffer for writing up to `size` units and a zero; ReleaseBufferU must follow to set
// the new length. A buffer that is large enough keeps its text, while a larger one starts out
// empty and the old text is lost.
UChar* String_ICU::GetBufferU(int32_t size)
{
    size = std::max(size, 0);
    // Compared in 64 bits, since size + 1 would overflow for INT32_MAX; that value never fits and
    // ends in the throw below.
    if (mCapacity >= int64_t(size) + 1)
        return mBuffer;
    if (size == INT32_MAX)
        throw std::bad_alloc();
    UChar* buffer = new UChar[size_t(size) + 1];
    buffer[0] = 0;
    Adopt(buffer, size + 1, 0);
    return mBuffer;
}

void String_ICU::ReleaseBufferU(int32_t length)
{
    if (!mBuffer)
    {
        mLength = 0;
        return;
    }
    // The writer may have left no zero: a measured length stops at the capacity.
    if (length < 0)
    {
        const UChar* zero = std::char_traits<char16_t>::find(mBuffer, size_t(mCapacity), 0);
        length = zero ? int32_t(zero - mBuffer) : mCapacity - 1;
    }
    // One unit is kept for the zero: with a capacity of 8, a reported length of 20 becomes 7.
    mLength = std::min(length, mCapacity - 1);
    mBuffer[mLength] = 0;
}

// The caller gets the text and frees it with delete[], and the string is left empty without a
// buffer. The inline room cannot be given away, so its text goes out as a heap copy; when that
// allocation fails, null is returned and the string keeps its text.
UChar* String_ICU::GetBufferOwnershipU()
{
    UChar* buffer = mBuffer;
    if (buffer == mInline)
    {
        buffer = new (std::nothrow) UChar[size_t(mCapacity)];
        if (!buffer)
            return nullptr;
        // One more than the length, to bring the terminating zero along.
        u_memcpy(buffer, mInline, mLength + 1);
    }
    mBuffer = nullptr;
    mCapacity = 0;
    mLength = 0;
    return buffer;
}

char* String_ICU::GetBufferA(int32_t size)
{
    size = std::max(size, 0);
    if (size == INT32_MAX)
        throw std::bad_alloc();
    delete[] mBufferA;
    // Cleared before the allocation, so that a throwing new does not leave a pointer to freed
    // memory for the destructor.
    mBufferA = nullptr;
    mBufferA = new char[size_t(size) + 1];
    mBufferA[0] = 0;
    mBufferASize = size + 1;
    return mBufferA;
}

// The bytes belong to the string and last until the next GetBufferA call or its destruction,
// unless GetBufferOwnershipA hands them over. They are a snapshot: later edits of the text do not
// reach them. An empty text gives null.
const char* String_ICU::GetBufferA(const char* encoding) const
{
    delete[] mBufferA;
    mBufferA = nullptr;
    mBufferASize = 0;
    if (mLength < 1)
        return nullptr;
    // Paths and names are mostly ASCII: they are narrowed without a conversion.
    if (!encoding && NarrowAsciiIntoBufferA())
        return mBufferA;
    StFromUTF16 converted(mBuffer, mLength, encoding);
    const int32_t length = converted.length();
    mBufferA = new char[size_t(length) + 1];
    std::memcpy(mBufferA, converted.c_str(), size_t(length));
    mBufferA[length] = 0;
    mBufferASize = length + 1;
    return mBufferA;
}

bool String_ICU::NarrowAsciiIntoBufferA() const
{
    const UChar* units = mBuffer;
    const int32_t length = mLength;
    UChar bits = 0;
    // All units are combined and tested once after the loop: any unit of 0x80 or more leaves a bit
    // at or above 0x80 set, as 0x61 | 0xE9 = 0xE9 shows.
    for (int32_t i = 0; i < length; ++i)
        bits |= units[i];
    if (bits >= 0x80 || !KeepsAscii(DefaultConverter()))
        return false;
    char* bytes = new char[size_t(length) + 1];
    for (int32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(units[i]);
    bytes[length] = 0;
    mBufferA = bytes;
    mBufferASize = length + 1;
    return true;
}

// Ends writing into the buffer lent by GetBufferA(size): the bytes become the string's text
// through the default encoding. The 8-bit buffer itself stays allocated.
void String_ICU::ReleaseBufferA(int32_t length)
{
    if (!mBufferA)
        return;
    // The search for the zero stops at the buffer's size; when there is none, the line below cuts
    // the length by one to make room for it.
    if (length < 0)
        length = int32_t(strnlen(mBufferA, size_t(mBufferASize)));
    length = std::min(length, mBufferASize - 1);
    mBufferA[length] = 0;
    SetTo(mBufferA, length);
}

// The caller frees the bytes with delete[]; null when no 8-bit buffer exists. The UTF-16 text is
// not affected.
char* String_ICU::GetBufferOwnershipA()
{
    char* buffer = mBufferA;
    mBufferA = nullptr;
    mBufferASize = 0;
    return buffer;
}

void String_ICU::SetToAscii(const char* ascii, int32_t length)
{
    // The length must not exceed kNumberUnits. No zero is needed here, because SetTo gets the
    // length.
    UChar units[kNumberUnits];
    u_charsToUChars(ascii, units, length);
    SetTo(units, length);
}

void String_ICU::AppendAscii(const char* ascii, int32_t length)
{
    UChar units[kNumberUnits];
    u_charsToUChars(ascii, units, length);
    ReplaceUnits(mLength, 0, units, length);
}

void String_ICU::ConvertInt_10(int32_t value)
{
    UChar units[kNumberUnits];
    // The conversion routine returns the end of what it wrote, so the difference is the length.
    // The other decimal forms work the same way, and the appending ones pass it to ReplaceUnits at
    // mLength.
    SetTo(units, int32_t(u_ltou(value, units) - units));
}

void String_ICU::ConvertUInt_10(uint32_t value)
{
    UChar units[kNumberUnits];
    SetTo(units, int32_t(u_ultous(value, units) - units));
}

void String_ICU::ConvertLLong_10(int64_t value)
{
    UChar units[kNumberUnits];
    SetTo(units, int32_t(u_lltou(value, units) - units));
}

void String_ICU::ConvertULLong_10(uint64_t value)
{
    UChar units[kNumberUnits];
    SetTo(units, int32_t(u_ulltous(value, units) - units));
}

void String_ICU::ConvertInt_16(int32_t value)
{
    char text[kNumberUnits];
    // A negative value is shown by its bit pattern: -1 gives 0xFFFFFFFF, and 255 gives 0xFF.
    // snprintf returns the length without the zero.
    SetToAscii(text, std::snprintf(text, sizeof text, "0x%" PRIX32, uint32_t(value)));
}

void String_ICU::ConvertLLong_16(int64_t value)
{
    char text[kNumberUnits];
    // At most 18 characters, the prefix and 16 digits, so the local buffer is large enough.
    SetToAscii(text, std::snprintf(text, sizeof text, "0x%" PRIX64, uint64_t(value)));
}

void String_ICU::ConvertDouble(double value)
{
    UChar units[kNumberUnits];
    SetTo(units, int32_t(u_ftos(value, units) - units));
}

void String_ICU::ConvertAndAppendInt_10(int32_t value)
{
    UChar units[kNumberUnits];
    ReplaceUnits(mLength, 0, units, int32_t(u_ltou(value, units) - units));
}

void String_ICU::ConvertAndAppendUInt_10(uint32_t value)
{
    UChar units[kNumberUnits];
    ReplaceUnits(mLength, 0, units, int32_t(u_ultous(value, units) - units));
}

void String_ICU::ConvertAndAppendLLong_10(int64_t value)
{
    UChar units[kNumberUnits];
    ReplaceUnits(mLength, 0, units, int32_t(u_lltou(value, units) - units));
}

void String_ICU::ConvertAndAppendULLong_10(uint64_t value)
{
    UChar units[kNumberUnits];
    ReplaceUnits(mLength, 0, units, int32_t(u_ulltous(value, units) - units));
}

void String_ICU::ConvertAndAppendDouble(double value)
{
    UChar units[kNumberUnits];
    ReplaceUnits(mLength, 0, units, int32_t(u_ftos(value, units) - units));
}

int32_t String_ICU::ParseInt() const
{
    return u_utol(mBuffer);
}

uint32_t String_ICU::ParseUInt() const
{
    return u_ustoul(mBuffer);
}

int64_t String_ICU::ParseLLong() const
{
    return u_utoll(mBuffer);
}

uint64_t String_ICU::ParseULLong() const
{
    return u_ustoull(mBuffer);
}

double String_ICU::ParseDouble() const
{
    return u_utof(mBuffer);
}

// Puts `length` units of `text` in the place of `count` units from `start`. A count of 0 inserts,
// a length of 0 removes, and a start of mLength appends.
void String_ICU::ReplaceUnits(int32_t start, int32_t count, const UChar* text, int32_t length)
{
    length = MeasureUnits(text, length);
    // The range is clamped to the text instead of being refused: in a text of 5 units, start 3 and
    // count 10 replace the last 2.
    start = std::clamp(start, 0, mLength);
    count = std::clamp(count, 0, mLength - start);
    if (count == 0 && length == 0)
        return;

    // Replacing 3 units from index 2 of "abcdef" by one unit gives 6 - 3 + 1 = 4 units and a tail
    // of 1. The new length is taken in 64 bits, so a result that is too long reaches the check in
    // GrownCapacity.
    const int64_t newLength = int64_t(mLength) - count + length;
    const int32_t tail = mLength - start - count;
    if (newLength + 1 > mCapacity)
    {
        const int32_t capacity = GrownCapacity(newLength);
        // The old buffer stays alive until Adopt, so a text that lies inside it can still be read
        // while the new one is filled.
        UChar* buffer = new UChar[size_t(capacity)];
        u_memcpy(buffer, mBuffer, start);
        u_memcpy(buffer + start, text, length);
        u_memcpy(buffer + start + length, mBuffer + start + count, tail);
        Adopt(buffer, capacity, int32_t(newLength));
    }
    else
    {
        // An insert taken from this very buffer would be overwritten by the tail move.
        std::unique_ptr<UChar[]> copy;
        if (text >= mBuffer && text < mBuffer + mCapacity)
        {
            copy.reset(new UChar[size_t(length)]);
            text = u_memcpy(copy.get(), text, length);
        }
        // The tail moves before the insert is written, since a longer insert would overwrite it.
        // Equal lengths leave it where it is.
        if (length != count && tail > 0)
            u_memmove(mBuffer + start + length, mBuffer + start + count, tail);
        u_memcpy(mBuffer + start, text, length);
        mLength = int32_t(newLength);
    }
    mBuffer[mLength] = 0;
}

void String_ICU::Append(const smart_ptr<const I_String>& other)
{
    if (other)
        ReplaceUnits(mLength, 0, other->GetBufferU(), other->get_Length());
}

void String_ICU::Append(const UChar* text, int32_t length)
{
    ReplaceUnits(mLength, 0, text, length);
}

void String_ICU::Append(const char* text, int32_t length)
{
    StToUTF16 converted(text, length, static_cast<const char*>(nullptr));
    ReplaceUnits(mLength, 0, converted.u_str(), converted.length());
}

void String_ICU::Append(UChar unit)
{
    // Room is needed for the unit and the zero behind it. Otherwise ReplaceUnits allocates with a
    // reserve, so the appends that follow mostly take this short way again.
    if (mLength + 1 < mCapacity)
    {
        mBuffer[mLength++] = unit;
        mBuffer[mLength] = 0;
    }
    else
    {
        ReplaceUnits(mLength, 0, &unit, 1);
    }
}

smart_ptr<I_String> String_ICU::Mid(int32_t position, int32_t count) const
{
    position = std::max(position, 0);
    // Past the end the result is empty, but a count that is not negative still sets its capacity,
    // so the caller gets room for that many units.
    if (position >= mLength)
        return count < 0 ? smart_ptr<I_String>(new String_ICU()) : smart_ptr<I_String>(new String_ICU(count, u'\0', 0));
    const int32_t rest = mLength - position;
    // From "hello", position 1 and count 10 give the remaining 4 units, "ello"; a negative count
    // also means up to the end.
    return NewString(mBuffer + position, count < 0 ? rest : std::min(count, rest));
}

smart_ptr<I_String> String_ICU::Left(int32_t count) const
{
    return NewString(TextOrEmpty(mBuffer), std::clamp(count, 0, mLength));
}

smart_ptr<I_String> String_ICU::Right(int32_t count) const
{
    count = std::clamp(count, 0, mLength);
    // For "hello" and a count of 2 the copy starts at 5 - 2 = 3. The clamp keeps the start inside
    // the text.
    return NewString(TextOrEmpty(mBuffer) + mLength - count, count);
}

void String_ICU::Insert(int32_t position, const smart_ptr<const I_String>& other)
{
    if (other)
        ReplaceUnits(position, 0, other->GetBufferU(), other->get_Length());
}

void String_ICU::Remove()
{
    Remove(0, kRemoveAll);
}

void String_ICU::Remove(int32_t position, int32_t count)
{
    if (position <= 0 && count == kRemoveAll)
    {
        // The buffer is kept for the next text. The zero is written only when there is a buffer to
        // hold it.
        mLength = 0;
        if (mBuffer)
            mBuffer[0] = 0;
        return;
    }
    ReplaceUnits(position, count, nullptr, 0);
}

void String_ICU::Reverse()
{
    bool sawLead = false;
    // The middle unit of an odd length is swapped with itself but has to be looked at: in a letter
    // followed by a surrogate pair it is the lead, and no other step would see it.
    for (int32_t i = 0, j = mLength - 1; i <= j; ++i, --j)
    {
        const UChar a = mBuffer[i];
        const UChar b = mBuffer[j];
        sawLead = sawLead || U16_IS_LEAD(a) || U16_IS_LEAD(b);
        mBuffer[i] = b;
        mBuffer[j] = a;
    }
    if (!sawLead)
        return;
    // Reversal turned every pair into trail-then-lead; put them back in order.
    for (int32_t i = 0; i + 1 < mLength; ++i)
    {
        if (U16_IS_TRAIL(mBuffer[i]) && U16_IS_LEAD(mBuffer[i + 1]))
        {
            // A letter and a pair, reversed, read trail, lead, letter; the swap makes it lead,
            // trail, letter. The extra step then passes over the pair just repaired.
            std::swap(mBuffer[i], mBuffer[i + 1]);
            ++i;
        }
    }
}

// Can only shorten: a negative length, or one that is not below the present length, returns false
// and changes nothing.
bool String_ICU::Truncate(int32_t length)
{
    if (length < 0 || length >= mLength)
        return false;
    mLength = length;
    mBuffer[length] = 0;
    return true;
}

void String_ICU::Trim()
{
    int32_t end = mLength;
    // Goes back by whole code points, so a surrogate pair is tested as one character. The end is
    // cut first, which leaves fewer units to shift when the front is removed.
    while (end > 0)
    {
        int32_t before = end;
        UChar32 c;
        U16_PREV(mBuffer, 0, before, c);
        if (!IsTrimmedSpace(c))
            break;
        end = before;
    }
    if (end != mLength)
    {
        mLength = end;
        mBuffer[end] = 0;
    }
    int32_t start = 0;
    // A text made up of spaces only has a length of 0 by now, and the loop does not run.
    while (start < mLength)
    {
        int32_t after = start;
        UChar32 c;
        U16_NEXT(mBuffer, after, mLength, c);
        if (!IsTrimmedSpace(c))
            break;
        start = after;
    }
    // "  ab " first loses its last unit, then start reaches 2 and the two leading units are
    // removed.
    if (start > 0)
        ReplaceUnits(0, start, nullptr, 0);
}

// A null replacement removes the range.
void String_ICU::Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other)
{
    if (other)
        ReplaceUnits(position, count, other->GetBufferU(), other->get_Length());
    else
        ReplaceUnits(position, count, nullptr, 0);
}

void String_ICU::MapCase(bool upper)
{
    if (mLength == 0)
        return;
    // The mapped text may be longer than the buffer (a sharp s becomes "SS"), so
    // it is mapped beside the text and copied or adopted afterwards.
    constexpr int32_t kLocalSize = 256;
    UChar local[kLocalSize];
    std::unique_ptr<UChar[]> heap;
    UChar* target = local;
    int32_t capacity = kLocalSize;
    // Starting with at least the string's own capacity means that a second pass is needed only
    // when the mapping outgrows it.
    if (mCapacity > kLocalSize)
    {
        heap.reset(new UChar[size_t(mCapacity)]);
        target = heap.get();
        capacity = mCapacity;
    }
    // Target and capacity are captured by reference, so the second call writes to the enlarged
    // buffer. The status starts anew each time, because ICU does nothing when it is handed a
    // failed one.
    auto map = [&]()
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t mapped = upper ? u_strToUpper(target, capacity, mBuffer, mLength, nullptr, &status)
                                     : u_strToLower(target, capacity, mBuffer, mLength, nullptr, &status);
        return std::make_pair(mapped, status);
    };
    auto [mapped, status] = map();
    // On overflow ICU still reports the full length it needs, which sizes the buffer for the
    // second pass.
    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        capacity = GrownCapacity(mapped);
        heap.reset(new UChar[size_t(capacity)]);
        target = heap.get();
        std::tie(mapped, status) = map();
    }
    // A failed mapping leaves the text as it was.
    if (U_FAILURE(status))
        return;
    // The text keeps its buffer if the result and its zero fit; otherwise the heap buffer is
    // handed over, or a new one is filled. Six units with one sharp s in a buffer of 7 map to 7
    // units: that does not fit, and the local array is copied into a buffer of 7 + 16 + 1 = 24.
    if (mapped < mCapacity)
    {
        u_memcpy(mBuffer, target, mapped);
    }
    else if (heap && mapped < capacity)
    {
        Adopt(heap.release(), capacity, mapped);
    }
    else
    {
        const int32_t grown = GrownCapacity(mapped);
        UChar* buffer = new UChar[size_t(grown)];
        u_memcpy(buffer, target, mapped);
        Adopt(buffer, grown, mapped);
    }
    mLength = mapped;
    mBuffer[mLength] = 0;
}

void String_ICU::ToUpper()
{
    MapCase(true);
}

void String_ICU::ToLower()
{
    MapCase(false);
}

int32_t String_ICU::Find(UChar unit, int32_t start) const
{
    start = std::clamp(start, 0, mLength);
    if (start == mLength)
        return -1;
    // The search is bounded by the length and not by a zero, so a zero unit inside the text can be
    // found. The result counts from the start of the whole text, not from `start`.
    const UChar* found = std::char_traits<char16_t>::find(mBuffer + start, size_t(mLength - start), unit);
    return found ? int32_t(found - mBuffer) : -1;
}

int32_t String_ICU::ReverseFind(UChar unit) const
{
    for (int32_t i = mLength - 1; i >= 0; --i)
    {
        if (mBuffer[i] == unit)
            return i;
    }
    return -1;
}

int32_t String_ICU::FindOneOf(const UChar* set, int32_t start) const
{
    if (!set || start > mLength)
        return -1;
    // The set ends at its zero, so the zero itself is never one of the units looked for.
    const size_t setLength = size_t(u_strlen(set));
    for (int32_t i = std::max(start, 0); i < mLength; ++i)
    {
        if (std::char_traits<char16_t>::find(set, setLength, mBuffer[i]))
            return i;
    }
    return -1;
}

int32_t String_ICU::FindOneOf(const char* set, int32_t start) const
{
    if (!set)
        return -1;
    StToUTF16 converted(set, -1, static_cast<const char*>(nullptr));
    return FindOneOf(TextOrEmpty(converted.u_str()), start);
}

int32_t String_ICU::Find(const UChar* text, int32_t start) const
{
    if (!text || text[0] == 0)
        return -1;
    start = std::clamp(start, 0, mLength);
    if (start == mLength)
        return -1;
    // The -1 says that the sought text ends at its zero. ICU does not report a match that would
    // split a surrogate pair, whereas the search for a single unit compares plain units.
    const UChar* found = u_strFindFirst(mBuffer + start, mLength - start, text, -1);
    return found ? int32_t(found - mBuffer) : -1;
}

int32_t String_ICU::IndexOf(const smart_ptr<const I_String>& other) const
{
    return other ? Find(other->GetBufferU(), 0) : -1;
}

UChar String_ICU::get_CharAt(int32_t position) const
{
    // 0xFFFF is not a character in Unicode, so it can stand for a position outside the text.
    if (position < 0 || position >= mLength)
        return 0xFFFF;
    return mBuffer[position];
}

void String_ICU::put_CharAt(int32_t position, UChar unit)
{
    // Unlike get_CharAt, a position outside is moved to the nearest unit: in a text of 3, position
    // 9 writes index 2. An empty text stays empty.
    if (mLength > 0)
        mBuffer[std::clamp(position, 0, mLength - 1)] = unit;
}

void String_ICU::put_CharAt(int32_t position, char character)
{
    // Stored like a unit when the default converter makes exactly one unit of it
    // (a lead byte of a multi-byte encoding alone makes none).
    StToUTF16 converted(&character, 1, static_cast<const char*>(nullptr));
    if (converted.length() == 1)
        put_CharAt(position, converted.u_str()[0]);
}

void String_ICU::AddXmlEncoding()
{
    // The first pass only sizes the buffer and counts the whole replacement without subtracting
    // the unit it replaces, so the result is an upper bound. For "a<b" it gives 4 and a capacity
    // of 8, while "a&lt;b" and its zero take 7.
    int64_t growth = 0;
    for (int32_t i = 0; i < mLength; ++i)
    {
        const UChar unit = mBuffer[i];
        if (IsXmlControl(unit))
            growth += 6;
        else if (unit == u'&')
            growth += 5;
        else if (unit == u'<' || unit == u'>')
            growth += 4;
    }
    // Nothing to encode: the text keeps its buffer.
    if (growth == 0)
        return;
    if (mLength + growth + 1 > INT32_MAX)
        throw std::bad_alloc();
    const int32_t capacity = int32_t(mLength + growth + 1);
    UChar* buffer = new UChar[size_t(capacity)];
    int32_t out = 0;
    auto put = [&](const char16_t* ascii, int32_t count)
    {
        std::char_traits<char16_t>::copy(buffer + out, ascii, size_t(count));
        out += count;
    };
    static const char16_t kHex[] = u"0123456789ABCDEF";
    for (int32_t i = 0; i < mLength; ++i)
    {
        const UChar unit = mBuffer[i];
        if (IsXmlControl(unit))
        {
            // A line feed, 0x0A, becomes "&#x0A;".
            const char16_t reference[6] = {u'&', u'#', u'x', kHex[(unit >> 4) & 0xF], kHex[unit & 0xF], u';'};
            put(reference, 6);
        }
        else if (unit == u'&')
            put(u"&amp;", 5);
        else if (unit == u'<')
            put(u"&lt;", 4);
        else if (unit == u'>')
            put(u"&gt;", 4);
        else
            buffer[out++] = unit;
    }
    buffer[out] = 0;
    Adopt(buffer, capacity, out);
}

void String_ICU::RemoveXmlEncoding()
{
    if (mLength == 0 || !std::char_traits<char16_t>::find(mBuffer, size_t(mLength), u'&'))
        return;
    // Decoding never makes the text longer, so its present length plus the zero is always enough.
    UChar* buffer = new UChar[size_t(mLength) + 1];
    int32_t out = 0;
    int32_t i = 0;
    // A single pass that does not read its own output: "&amp;lt;" becomes "&lt;" and is not
    // decoded further to "<".
    while (i < mLength)
    {
        const UChar* at = mBuffer + i;
        const int32_t left = mLength - i;
        // An entity is decoded only when all the units it consumes are there; a
        // cut-off one at the end of the text is copied as it stands.
        if (*at == u'&' && left >= 6 && UnitsMatch(at, u"&#x", 3))
        {
            // For "&#x0A;" the digits give 16 * 0 + 10 = 10, a line feed.
            buffer[out++] = UChar(16 * XmlDigitValue(at[3]) + XmlDigitValue(at[4]));
            i += 6;
        }
        else if (*at == u'&' && left >= 5 && UnitsMatch(at, u"&amp", 4))
        {
            buffer[out++] = u'&';
            i += 5;
        }
        else if (*at == u'&' && left >= 4 && UnitsMatch(at, u"&lt", 3))
        {
            buffer[out++] = u'<';
            i += 4;
        }
        else if (*at == u'&' && left >= 4 && UnitsMatch(at, u"&gt", 3))
        {
            buffer[out++] = u'>';
            i += 4;
        }
        else
        {
            buffer[out++] = *at;
            ++i;
        }
    }
    buffer[out] = 0;
    Adopt(buffer, mLength + 1, out);
}

void String_ICU::Escape(UChar unit)
{
    const int32_t count = int32_t(std::count(mBuffer, mBuffer + mLength, unit));
    if (count == 0)
        return;
    if (int64_t(mLength) + count + 1 > INT32_MAX)
        throw std::bad_alloc();
    // One more unit for each match and one for the zero: "it's" with the apostrophe escaped needs
    // 4 + 1 + 1 = 6.
    const int32_t capacity = mLength + count + 1;
    UChar* buffer = new UChar[size_t(capacity)];
    int32_t out = 0;
    // Runs one step past the last unit to copy the zero along. The test of i against mLength keeps
    // that zero from getting a backslash when the unit to escape is itself 0.
    for (int32_t i = 0; i <= mLength; ++i)
    {
        if (mBuffer[i] == unit && i < mLength)
            buffer[out++] = u'\\';
        buffer[out++] = mBuffer[i];
    }
    Adopt(buffer, capacity, mLength + count);
}

} // namespace qmx
