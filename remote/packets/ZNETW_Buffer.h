// qmx::ZNETW_Buffer: the growable byte buffer that holds one packet while it is
// built or read. It keeps a data size (bytes written so far) and a current
// position, which writes advance and reads step through.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace qmx
{

class ZNETW_Buffer
{
public:
    static constexpr uint32_t kDefaultCapacity = 1024;

    // Memory that cannot be had, here and wherever the buffer grows, throws
    // xInsufficientError ERR_INSUFFICIENT_MEMORY (0x53502).
    explicit ZNETW_Buffer(uint32_t capacity = kDefaultCapacity);
    // A buffer that holds a secret is wiped and then freed through
    // internal::pFreeSecretBytes when it dies.
    ~ZNETW_Buffer();

    ZNETW_Buffer(const ZNETW_Buffer&) = delete;
    ZNETW_Buffer& operator=(const ZNETW_Buffer&) = delete;

    // Writes at the current position and advances it; the data size grows to cover
    // the bytes. A write that does not fit grows the capacity to the first of
    // trunc(capacity x 1.7), trunc(that x 1.7), ... above what is needed, keeps the
    // data and sets the position to the end of the data first. A capacity beyond
    // 32 bits, or one the system refuses, throws xInsufficientError
    // ERR_INSUFFICIENT_MEMORY (0x53502).
    void Write(const void* data, uint32_t size)
    {
        if (static_cast<uint64_t>(mPosition) + size > mCapacity)
            Reserve(size);
        if (size > 0)
            std::memcpy(mStart.get() + mPosition, data, size);
        mPosition += size;
        if (mPosition > mDataSize)
            mDataSize = mPosition;
    }
    // Overwrites bytes inside the data; neither the position nor the data size move.
    // Bytes beyond the data throw xInternalError ERR_INTERNAL_INVALID_PARAMETER.
    void WriteAt(uint32_t offset, const void* data, uint32_t size);
    // The current position, which then moves on by `size`. The caller keeps reads
    // inside the data (PacketRcv checks every read first).
    const uint8_t* Read(uint32_t size)
    {
        const uint8_t* at = mStart.get() + mPosition;
        mPosition += size;
        return at;
    }
    void Rewind(uint32_t size);
    void Move_To_FirstPosition() { mPosition = 0; }
    void Move_To_LastPosition() { mPosition = mDataSize; }
    // Adds `size` to the data size and answers the current position, so that `size`
    // bytes can be read into the buffer in place; grows like Write when needed.
    uint8_t* get_Buffer_For_FillingOut(uint32_t size);

    uint32_t get_Capacity() const { return mCapacity; }
    uint32_t get_DataSize() const { return mDataSize; }
    const uint8_t* get_Start() const { return mStart.get(); }
    const uint8_t* get_CurrentPosition() const { return mStart.get() + mPosition; }
    const uint8_t* get_LastPosition() const { return mStart.get() + mDataSize; }
    // The position as an offset from the start.
    uint32_t get_Offset() const { return mPosition; }
    // From now on every block that the buffer lets go of (the one it grows out of,
    // the last one when it dies) is wiped before it is freed.
    void put_HoldsSecret(bool holdsSecret) { mHoldsSecret = holdsSecret; }
    bool get_HoldsSecret() const { return mHoldsSecret; }

private:
    // Room for `size` more bytes at the current position, which a write past the
    // capacity needs.
    void Reserve(uint32_t size);
    // Lets go of `block` of `size` bytes, wiping it first when the buffer holds a
    // secret.
    void Release(std::unique_ptr<uint8_t[]>& block, uint32_t size);

    std::unique_ptr<uint8_t[]> mStart;
    uint32_t mCapacity;
    uint32_t mDataSize = 0;
    uint32_t mPosition = 0;
    bool mHoldsSecret = false;
};

namespace internal
{
// Frees a block that held a secret, which is already zeroed when it is called
// (the buffers above and the envelope of a packet holding a secret). Tests
// replace it to look at the bytes at that moment.
extern void (*pFreeSecretBytes)(uint8_t* bytes, uint32_t size);
} // namespace internal

} // namespace qmx
