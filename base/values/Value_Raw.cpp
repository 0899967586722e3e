/*
 * Manages one heap buffer through three pointers and moves bytes between it and text, index keys,
 * streams and packets. Resizing and reading fill a new buffer, drop the old one with Clear and
 * install the new one with Adopt, which frees nothing itself. Text and non-empty values of the
 * same type arrive through put_Data, which cuts to the allocation instead of growing it. Null
 * changes go through the virtual put_IsNull, so the same code serves subclasses with and without a
 * null flag.
 */
#include "base/values/Value_Raw.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Packet.h"
#include "base/text/String.h"
#include "base/values/ValueForms.h"

namespace qmx
{

// The UTF-16 put_String forms copy the units straight from memory, so the stored byte order is the
// machine's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16 text is stored low byte first");

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// Counts data bytes only, without the two length bytes of a key.
constexpr uint32_t kIndexKeyLimit = 255;
constexpr uint8_t kFirstLetter = 'a';
constexpr int8_t kLastBeforeWrap = 'y';

// Size 0 gives null, so an allocation of 0 and having no buffer are the same state.
uint8_t* NewZeroed(uint32_t size)
{
    return size ? new uint8_t[size]() : nullptr;
}

} // namespace

Value_Raw::Value_Raw() = default;

Value_Raw::Value_Raw(uint32_t size, uint32_t overhead) : mOverhead(static_cast<uint8_t>(overhead))
{
    Alloc(size);
}

Value_Raw::Value_Raw(const Value_Raw& other) : I_Value(), I_ValueBinary(), I_Serializable(), mOverhead(other.mOverhead)
{
    // The whole allocation is reproduced, not just the data, so the copy can later hold as much as
    // the original.
    Alloc(other.get_Allocated());
    const uint32_t length = other.DataLength();
    if (length)
        std::memcpy(mStart, other.mStart, length);
    mEndData = mStart + length;
}

Value_Raw::~Value_Raw()
{
    delete[] mStart;
}

const INTERFACE_ITEM* Value_Raw::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)},
                                           {IID_I_ValueBinary, OffsetOf<I_ValueBinary>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {0, 0}};
    return table;
}

// Without a buffer all three pointers become null, so every length computed from them is 0.
void Value_Raw::Adopt(uint8_t* buffer, uint32_t size, uint32_t length)
{
    mStart = buffer;
    mEndAlloc = buffer ? buffer + size : nullptr;
    mEndData = buffer ? buffer + length : nullptr;
}

void Value_Raw::Alloc(uint32_t size)
{
    Adopt(NewZeroed(size), size, 0);
}

// Resetting the pointers keeps the destructor or a second Clear from deleting the same buffer
// again.
void Value_Raw::Clear()
{
    delete[] mStart;
    InitSelf();
}

uint8_t* Value_Raw::AllocCopy(const uint8_t* first, const uint8_t* last)
{
    if (first == last)
        return mStart;
    const uint32_t size = static_cast<uint32_t>(last - first);
    // The copy is made before Clear because the range may lie in the old buffer; a failed
    // allocation also leaves the value unchanged.
    uint8_t* buffer = new uint8_t[size];
    std::memcpy(buffer, first, size);
    Clear();
    Adopt(buffer, size, size);
    return mStart;
}

uint32_t Value_Raw::GrowBy(uint32_t n)
{
    // The sum is taken in 64 bits so that it cannot wrap: 0xFFFFFFFF + 1 gives 0x100000000 and
    // throws before anything has changed.
    const uint64_t size = static_cast<uint64_t>(get_Allocated()) + n;
    if (size > UINT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);
    const uint32_t length = DataLength();
    uint8_t* buffer = NewZeroed(static_cast<uint32_t>(size));
    if (length)
        std::memcpy(buffer, mStart, length);
    Clear();
    Adopt(buffer, static_cast<uint32_t>(size), length);
    return static_cast<uint32_t>(size);
}

uint32_t Value_Raw::TruncateTo(uint32_t size)
{
    // With 10 data bytes, size 4 keeps 4; with 4 data bytes, size 10 keeps 4 and leaves 6 zeros
    // behind them.
    const uint32_t kept = std::min(size, DataLength());
    uint8_t* buffer = NewZeroed(size);
    if (kept)
        std::memcpy(buffer, mStart, kept);
    Clear();
    Adopt(buffer, size, kept);
    return kept;
}

bool Value_Raw::put_Allocated(uint32_t size)
{
    const uint32_t allocated = get_Allocated();
    if (size > allocated)
        GrowBy(size - allocated);
    else if (size < allocated)
        TruncateTo(size);
    return true;
}

void Value_Raw::put_ByteLength(uint32_t length)
{
    mEndData = mStart + std::min(length, get_Allocated());
    // With an allocation of 8 and length 3, bytes 3 to 7 are zeroed. Equal ends, which include the
    // case without a buffer, skip the memset.
    if (get_Type() == kTypeFixedBinary && mEndData != mEndAlloc)
        std::memset(mEndData, 0, static_cast<size_t>(mEndAlloc - mEndData));
}

// Unlike put_ByteLength, this moves only the end of the data and zeroes nothing, whatever the
// type.
uint32_t Value_Raw::put_Length(uint32_t n)
{
    mEndData = mStart + std::min(n, get_Allocated());
    return DataLength();
}

uint32_t Value_Raw::get_ByteLengthForIndex() const
{
    return std::min(DataLength(), kIndexKeyLimit);
}

void Value_Raw::CopyToIndex(void* key, bool) const
{
    uint8_t* bytes = static_cast<uint8_t*>(key);
    const uint32_t length = DataLength();
    // High byte first lets a byte comparison order the lengths: 255 is 00 FF and 256 is 01 00. The
    // key needs room for the length bytes plus the whole allocation.
    bytes[0] = static_cast<uint8_t>(length >> 8);
    bytes[1] = static_cast<uint8_t>(length);
    if (length != 0)
        std::memcpy(bytes + kKeyLengthBytes, mStart, length);
    if (length < get_Allocated())
        std::memset(bytes + kKeyLengthBytes + length, 0, get_Allocated() - length);
}

void Value_Raw::CopyFromIndex(const void* key, bool)
{
    // Clears the null flag of a nullable value even when the key holds no data; put_ByteLength
    // does not touch that flag.
    put_IsNull(false);
    // KeyLength caps the stored length at the allocation, so the copy below fits the buffer.
    const uint32_t length = KeyLength(key);
    if (length != 0)
        std::memcpy(mStart, KeyData(key), length);
    put_ByteLength(length);
}

void Value_Raw::put_IsNull(bool isNull)
{
    if (!isNull)
        return;
    mEndData = mStart;
    if (mStart)
        mStart[0] = 0;
}

void Value_Raw::Assign(const I_Value& other)
{
    // Tested before the type, so a null value of any type empties this one.
    if (other.get_IsNull())
    {
        put_IsNull(true);
        return;
    }
    if (other.get_Type() != get_Type())
        return;
    const uint32_t length = static_cast<uint32_t>(other.end() - other.begin());
    if (length != 0)
    {
        put_Data(other.begin(), length);
        return;
    }
    // An empty value stays empty and not null: put_Data would make it null.
    if (gEraseInformation && mEndData != mStart)
        std::memset(mStart, 0, DataLength());
    mEndData = mStart;
}

uint32_t Value_Raw::get_Data(uint8_t* out, uint32_t n) const
{
    const uint32_t count = out ? std::min(n, DataLength()) : 0;
    if (count)
        std::memcpy(out, mStart, count);
    return count;
}

void Value_Raw::put_Data(const uint8_t* bytes, uint32_t n)
{
    if (!bytes || n == 0)
    {
        put_IsNull(true);
        return;
    }
    // For a nullable value the flag is cleared before the buffer test, so content put without a
    // buffer leaves it empty but not null.
    put_IsNull(false);
    if (!mStart)
        return;
    const uint32_t count = std::min(n, get_Allocated());
    // Kept for the erasure below: when 2 bytes replace 6, bytes 2 to 5 are zeroed.
    uint8_t* const oldEnd = mEndData;
    // The bytes may come from this value's own buffer.
    std::memmove(mStart, bytes, count);
    mEndData = mStart + count;
    if (gEraseInformation && mEndData < oldEnd)
        std::memset(mEndData, 0, static_cast<size_t>(oldEnd - mEndData));
}

String Value_Raw::get_String(int32_t maxChars) const
{
    const uint32_t length = DataLength();
    // A negative maxChars means the whole data.
    const uint32_t count = maxChars < 0 ? length : std::min(static_cast<uint32_t>(maxChars), length);
    if (count == 0)
        return String();
    return String(reinterpret_cast<const char*>(mStart), static_cast<int32_t>(count));
}

char* Value_Raw::get_String(char* out, int32_t maxChars) const
{
    if (!out || maxChars <= 0)
        return nullptr;
    get_Data(reinterpret_cast<uint8_t*>(out), static_cast<uint32_t>(maxChars));
    return out;
}

// maxChars counts bytes here, not units: 4 fills at most two UTF-16 units.
UChar* Value_Raw::get_String(UChar* out, int32_t maxChars) const
{
    if (!out || maxChars <= 0)
        return nullptr;
    get_Data(reinterpret_cast<uint8_t*>(out), static_cast<uint32_t>(maxChars));
    return out;
}

void Value_Raw::put_String(const String& text)
{
    if (text.isSingleByte())
        put_String(text.getBufferA(nullptr), static_cast<const char*>(nullptr));
    else
        put_Data(reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<uint32_t>(text.length()) * 2);
}

void Value_Raw::put_String(const UChar* first, const UChar* last)
{
    if (first && !last)
        last = first + std::char_traits<char16_t>::length(first);
    // Three units give 6 bytes; a null first gives 0 bytes and so a null value.
    put_Data(reinterpret_cast<const uint8_t*>(first), first ? static_cast<uint32_t>(last - first) * 2 : 0);
}

void Value_Raw::put_String(const char* first, const char* last)
{
    if (first && !last)
        last = first + std::strlen(first);
    put_Data(reinterpret_cast<const uint8_t*>(first), first ? static_cast<uint32_t>(last - first) : 0);
}

void Value_Raw::Init()
{
    if (!mStart)
    {
        put_IsNull(true);
        return;
    }
    std::memset(mStart, kFirstLetter, get_Allocated());
    mEndData = mEndAlloc;
    put_IsNull(false);
}

void Value_Raw::Increment()
{
    if (!mStart)
        return;
    // The first byte alone decides, so abc becomes bbb; y gives z, and z wraps to a. Read as
    // signed, bytes from 0x80 up are negative and do not wrap: 0xFF becomes 0.
    const int8_t first = static_cast<int8_t>(mStart[0]);
    const uint8_t next = first > kLastBeforeWrap ? kFirstLetter : static_cast<uint8_t>(first + 1);
    std::memset(mStart, next, DataLength());
}

void Value_Raw::From(const smart_ptr<I_IStream>& stream, bool)
{
    // The old buffer goes first, so a read that throws leaves none. The earlier allocation is not
    // restored: the received length becomes the new one.
    Clear();
    bool noBuffer = true;
    stream->get(noBuffer);
    if (noBuffer)
    {
        put_IsNull(true);
        return;
    }
    put_IsNull(false);
    uint32_t length = 0;
    stream->get(length);
    if (length == 0)
        return;
    std::unique_ptr<uint8_t[]> buffer = internal::ReadIntoNewBuffer<uint8_t>(
        length, length,
        [&stream](void* destination, uint32_t n) { internal::ReadStreamBytes(*stream, destination, n); });
    // Ownership passes to the value only once the read has succeeded; until then the unique_ptr
    // frees the buffer on an exception.
    Adopt(buffer.release(), length, length);
}

void Value_Raw::From(I_PacketRcv* packet, bool)
{
    Clear();
    if (packet->get_BoolParam())
    {
        put_IsNull(true);
        return;
    }
    put_IsNull(false);
    const uint32_t length = packet->get_ULongParam();
    if (length == 0)
        return;
    std::unique_ptr<uint8_t[]> buffer = internal::ReadIntoNewBuffer<uint8_t>(
        length, length,
        [packet](void* destination, uint32_t n) { internal::ReadPacketBytes(*packet, destination, n); });
    Adopt(buffer.release(), length, length);
}

void Value_Raw::To(const smart_ptr<I_OStream>& stream, bool) const
{
    // The items must be written in the order in which From reads them.
    stream->put(mStart == nullptr);
    if (!mStart)
        return;
    const uint32_t length = DataLength();
    stream->put(length);
    if (length)
        stream->put(static_cast<const void*>(mStart), length);
}

void Value_Raw::To(I_PacketSnd* packet, bool) const
{
    // The target count is taken before the first put: with 4 parameters already in the packet it
    // is 5, however many of the three items follow.
    FixParamCount count(*packet, static_cast<uint16_t>(packet->get_ParamCount() + 1));
    packet->put_BoolParam(mStart == nullptr);
    if (!mStart)
        return;
    const uint32_t length = DataLength();
    packet->put_ULongParam(length);
    if (length)
        packet->put_BinaryParam(mStart, length);
}

// The instances are compiled into libzbase for the host and the other libraries.
// Their headers declare no `extern template`: with it, GCC 12 turns calls on a
// freshly made value into calls of __cxa_pure_virtual (a devirtualisation fault
// with several bases and an out-of-line base constructor).
template class Value_Raw_T<type_traits<uint8_t>, kTypeFixedBinary>;
template class Value_Raw_T<type_traits<uint8_t>, kTypeVarBinary>;
template class Value_Raw_Null_T<type_traits<uint8_t>, kTypeFixedBinary>;
template class Value_Raw_Null_T<type_traits<uint8_t>, kTypeVarBinary>;

} // namespace qmx
