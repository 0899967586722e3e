/*
 * Collects output in one array that never grows: Open fixes its capacity, WriteNBytes appends, and
 * Detach or Close ends the use. A null mBytes marks the sink as closed.
 */
#include "base/pictures/PLMemSink.h"

#include <cstring>
#include <new>

#include "base/pictures/PLErrors.h"

namespace qmx
{

namespace
{

constexpr int32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY

} // namespace

PLMemSink::PLMemSink() = default;

PLMemSink::~PLMemSink()
{
    delete[] mBytes;
}

int32_t PLMemSink::Open(const char*, uint32_t maxSize)
{
    Close();
    // new[] of 0 bytes still gives a distinct array, so an open sink is never null.
    mBytes = new (std::nothrow) uint8_t[maxSize];
    if (!mBytes)
        return kErrInsufficientMemory;
    mMaxSize = maxSize;
    return 0;
}

void PLMemSink::WriteNBytes(const uint8_t* data, uint32_t count)
{
    if (!mBytes)
        ThrowPictureInvalidCall();
    // mDataSize never exceeds mMaxSize, so this cannot wrap, while mDataSize + count could.
    if (count > mMaxSize - mDataSize)
        ThrowPictureNoRoom();
    if (count > 0)
        std::memcpy(mBytes + mDataSize, data, count);
    mDataSize += count;
}

uint8_t* PLMemSink::Detach()
{
    uint8_t* bytes = mBytes;
    mBytes = nullptr;
    mDataSize = 0;
    mMaxSize = 0;
    return bytes;
}

void PLMemSink::Close()
{
    // Detach clears the members first; deleting null is harmless.
    delete[] Detach();
}

} // namespace qmx
