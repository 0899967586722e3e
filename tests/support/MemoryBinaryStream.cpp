/*
 * Backs a binary stream with one byte vector. DoPut appends at the end whatever the read position
 * is, while DoGet and Seek share that position and keep it between 0 and the vector's size, so the
 * unread count never goes negative.
 */
#include "tests/support/MemoryBinaryStream.h"

#include <algorithm>
#include <cstring>

namespace qmx
{
namespace test
{

MemoryBinaryStream::MemoryBinaryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

std::vector<uint8_t> MemoryBinaryStream::get_Unread() const
{
    return std::vector<uint8_t>(mBytes.begin() + static_cast<std::ptrdiff_t>(mReadPos), mBytes.end());
}

void MemoryBinaryStream::PushBack(const std::vector<uint8_t>& bytes)
{
    uint8_t* place = AllocSpaceWBack(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), place);
}

uint32_t MemoryBinaryStream::DoPut(const void* buffer, uint32_t count)
{
    ++mDoPutCalls;
    // A short write is reported by the return value: with a limit of 3, a put of 10 bytes appends
    // 3 and returns 3.
    const uint32_t n = std::min(count, mPutLimit);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    mBytes.insert(mBytes.end(), bytes, bytes + n);
    return n;
}

uint32_t MemoryBinaryStream::DoGet(void* buffer, uint32_t count)
{
    ++mDoGetCalls;
    mDoGetRequests.push_back(count);
    const size_t available = mBytes.size() - mReadPos;
    // Asked for 8 with a limit of 5 and 2 bytes left, this delivers 2; at the end it delivers 0.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>({count, mGetLimit, available}));
    if (n > 0)
        std::memcpy(buffer, mBytes.data() + mReadPos, n);
    mReadPos += n;
    return n;
}

uint64_t MemoryBinaryStream::Seek(uint64_t position, ESeekMode origin)
{
    const uint64_t size = mBytes.size();
    uint64_t target = 0;
    switch (origin)
    {
    case kFromStart:
        target = position;
        break;
    case kFromCurrent:
        target = mReadPos + position;
        break;
    case kBackFromCurrent:
        // The subtraction is unsigned, so going back too far is caught first and lands on 0
        // instead of wrapping.
        target = position > mReadPos ? 0 : mReadPos - position;
        break;
    case kBackFromEnd:
        target = position > size ? 0 : size - position;
        break;
    }
    mReadPos = static_cast<size_t>(std::min(target, size));
    return mReadPos;
}

const INTERFACE_ITEM* MemoryBinaryStream::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
