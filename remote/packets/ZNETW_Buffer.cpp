/*
 * Manages the memory behind a packet's bytes: it allocates blocks, moves the data to a larger one
 * when a write does not fit, and wipes blocks that held a secret. Growth and destruction both pass
 * through Release, so the secret flag must be set before either happens to have an effect.
 */
#include "remote/packets/ZNETW_Buffer.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>

#include "base/errors/xException.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{

namespace
{
void FreeSecretBytes(uint8_t* bytes, uint32_t)
{
    delete[] bytes;
}

// A block of `size` bytes; memory that cannot be had is the engine's
// xInsufficientError 0x53502, never the standard library's exception.
std::unique_ptr<uint8_t[]> NewBlock(uint64_t size)
{
    try
    {
        return std::unique_ptr<uint8_t[]>(new uint8_t[size > 0 ? size : 1]);
    }
    catch (const std::bad_alloc&)
    {
        throw xInsufficientError(kErrInsufficientMemory);
    }
}

} // namespace

namespace internal
{
void (*pFreeSecretBytes)(uint8_t* bytes, uint32_t size) = FreeSecretBytes;
} // namespace internal

ZNETW_Buffer::ZNETW_Buffer(uint32_t capacity) : mStart(NewBlock(capacity)), mCapacity(capacity)
{
}

ZNETW_Buffer::~ZNETW_Buffer()
{
    Release(mStart, mCapacity);
}

void ZNETW_Buffer::Release(std::unique_ptr<uint8_t[]>& block, uint32_t size)
{
    // Returning here does not leak: the block stays with its unique_ptr, which frees it on
    // reassignment or destruction.
    if (!mHoldsSecret || !block)
        return;
    OPENSSL_cleanse(block.get(), size > 0 ? size : 1);
    internal::pFreeSecretBytes(block.release(), size);
}

void ZNETW_Buffer::Reserve(uint32_t size)
{
    const uint64_t end = static_cast<uint64_t>(mPosition) + size;
    if (end <= mCapacity)
        return;
    // Integer steps: 1740 x 1.7 in floating point truncates to 2957.
    uint64_t capacity = mCapacity;
    // From capacity 1024 with 2000 bytes needed, the steps are 1740 and then 2958. The `+ 1` keeps
    // tiny capacities growing, since 1 * 17 / 10 is 1 again.
    do
    {
        const uint64_t next = capacity * 17 / 10;
        capacity = next > capacity ? next : capacity + 1;
    } while (capacity <= end);
    if (capacity > UINT32_MAX)
        throw xInsufficientError(kErrInsufficientMemory);
    // Allocated before the old block is released, so a failure leaves the buffer as it was.
    std::unique_ptr<uint8_t[]> grown = NewBlock(capacity);
    std::memcpy(grown.get(), mStart.get(), mDataSize);
    Release(mStart, mCapacity);
    mStart = std::move(grown);
    mCapacity = static_cast<uint32_t>(capacity);
    mPosition = mDataSize;
}

void ZNETW_Buffer::WriteAt(uint32_t offset, const void* data, uint32_t size)
{
    if (static_cast<uint64_t>(offset) + size > mDataSize)
        throw xInternalError(kErrInvalidParameter, "ZNETW_Buffer::WriteAt");
    std::memcpy(mStart.get() + offset, data, size);
}

void ZNETW_Buffer::Rewind(uint32_t size)
{
    mPosition = size < mPosition ? mPosition - size : 0;
}

uint8_t* ZNETW_Buffer::get_Buffer_For_FillingOut(uint32_t size)
{
    Reserve(size);
    // Taken after Reserve, which may have moved the block.
    uint8_t* at = mStart.get() + mPosition;
    mDataSize += size;
    return at;
}

} // namespace qmx
