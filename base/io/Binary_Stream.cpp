/*
 * Turns typed values and text into raw byte transfers over a medium that a subclass supplies.
 * Typed calls work out an address and a byte count and go through the raw put and get, which call
 * DoPut and DoGet. Reading takes pushed-back bytes first; writing never touches them. Both
 * directions share mLastCount, so a caller has to look at it before the next call.
 */
#include "base/io/Binary_Stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrStreamWriteError = 0x6050B;         // ERR_STREAM_WRITE_ERROR
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kCopyBlockSize = 4096;

} // namespace

Binary_Stream::~Binary_Stream() = default;

I_OStream& Binary_Stream::put(const void* buffer, uint32_t count)
{
    const uint32_t written = DoPut(buffer, count);
    mLastCount = written;
    // Only a short write touches the error, so one set by an earlier put survives later complete
    // ones.
    if (written < count)
        mLastError = kErrStreamWriteError;
    return *this;
}

I_OStream& Binary_Stream::put(I_IStream& in)
{
    // The source drives the copy: a Binary_Stream calls back into the raw put above once per
    // block, so the last count here is then the last block's, not the total.
    in.get(*this);
    return *this;
}

I_OStream& Binary_Stream::put(bool value)
{
    return PutValue<uint8_t>(value ? 1 : 0);
}

I_OStream& Binary_Stream::put(uint8_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(char value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(int16_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(uint16_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(int32_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(uint32_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(float value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(double value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(int64_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(uint64_t value)
{
    return PutValue(value);
}

I_OStream& Binary_Stream::put(const UChar* text, int32_t count)
{
    if (!text)
        count = 0;
    else if (count == -1)
        count = static_cast<int32_t>(std::char_traits<UChar>::length(text));
    else if (count < 0)
        count = 0;
    // The count is in bytes: "ab" with -1 becomes 2 units and 4 bytes. Even the largest int32_t
    // doubled fits in 32 unsigned bits.
    return put(static_cast<const void*>(text), static_cast<uint32_t>(count) * 2);
}

I_OStream& Binary_Stream::put(const char* text, int32_t count)
{
    if (!text)
        count = 0;
    else if (count == -1)
        count = static_cast<int32_t>(std::strlen(text));
    else if (count < 0)
        count = 0;
    return put(static_cast<const void*>(text), static_cast<uint32_t>(count));
}

I_IStream& Binary_Stream::get(void* buffer, uint32_t count)
{
    uint8_t* const destination = static_cast<uint8_t*>(buffer);
    mLastCount = mWBack ? GetWBack(destination, count) : 0;
    while (mLastCount < count)
    {
        // The first DoGet is made without asking CanRead when nothing has arrived yet. For 10
        // bytes with 4 pushed back, DoGet is asked for 6 at offset 4, and only if CanRead agrees.
        if (mLastCount > 0 && !CanRead())
            break;
        const uint32_t remaining = count - mLastCount;
        const uint32_t arrived = DoGet(destination + mLastCount, remaining);
        if (arrived == 0)
            break;
        // A medium that claims more than it was asked for is held to the request.
        mLastCount += std::min(arrived, remaining);
    }
    return *this;
}

I_IStream& Binary_Stream::get(I_OStream& out)
{
    uint8_t block[kCopyBlockSize];
    for (;;)
    {
        get(block, kCopyBlockSize);
        // A short block does not end the copy, only an empty one: 10000 bytes may go as 4096, 4096
        // and 1808, then a read of 0 stops the loop.
        const uint32_t count = mLastCount;
        if (count == 0)
            break;
        out.put(block, count);
        if (out.get_LastCount() != count)
            break;
    }
    return *this;
}

I_IStream& Binary_Stream::get(bool& value)
{
    // Read as a byte: a stored 2 must not become an invalid bool.
    uint8_t byte = 0;
    get(&byte, 1);
    if (mLastCount == 1)
        value = byte != 0;
    return *this;
}

I_IStream& Binary_Stream::get(uint8_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(char& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(int16_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(uint16_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(int32_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(uint32_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(float& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(double& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(int64_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(uint64_t& value)
{
    return GetValue(value);
}

I_IStream& Binary_Stream::get(UChar* buffer, int32_t count)
{
    // The sign is tested before the cast, as -1 would turn into a huge unsigned count. No
    // terminator is added, and the last count is in bytes.
    return get(static_cast<void*>(buffer), count > 0 ? static_cast<uint32_t>(count) * 2 : 0);
}

uint8_t* Binary_Stream::AllocSpaceWBack(int32_t n)
{
    const uint64_t unread = mWBackEnd - mWBackRead;
    const uint64_t size = unread + static_cast<uint64_t>(n);
    if (n < 0 || size > UINT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);

    // Allocated before any member changes, so a failed allocation leaves the old bytes readable.
    // With 6 bytes unread and n = 3, the new buffer holds 9 and the old bytes move to offset 3;
    // the caller must fill the first 3.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[size]);
    if (unread > 0)
        std::memcpy(fresh.get() + n, mWBack.get() + mWBackRead, unread);
    mWBack = std::move(fresh);
    mWBackRead = 0;
    mWBackEnd = static_cast<uint32_t>(size);
    return mWBack.get();
}

uint32_t Binary_Stream::GetWBack(void* destination, uint32_t count)
{
    if (!mWBack)
        return 0;
    const uint32_t taken = std::min(count, mWBackEnd - mWBackRead);
    if (taken > 0)
        std::memcpy(destination, mWBack.get() + mWBackRead, taken);
    mWBackRead += taken;
    // A drained buffer is dropped, so the next get goes straight to DoGet and a pointer from
    // AllocSpaceWBack is no longer valid.
    if (mWBackRead == mWBackEnd)
    {
        mWBack.reset();
        mWBackEnd = 0;
        mWBackRead = 0;
    }
    return taken;
}

} // namespace qmx
