// The memory sink that the encoders write into: one array of a maximum size fixed
// when the sink is opened.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"

namespace qmx
{

class PLMemSink : public noncopyable
{
public:
    PLMemSink();
    // Frees an array that was not detached.
    ~PLMemSink() override;

    // Closes an open sink, then prepares an array of `maxSize` bytes (new[]). Answers
    // 0, or ERR_INSUFFICIENT_MEMORY (0x53502) when the array cannot be had (the sink
    // then stays closed). A memory sink has no name: `name` is not used.
    int32_t Open(const char* name, uint32_t maxSize);
    // Appends the bytes. Throws ThrowPictureNoRoom when they would pass the maximum
    // size (nothing of them is written) and ThrowPictureInvalidCall when the sink is
    // not open.
    void WriteNBytes(const uint8_t* data, uint32_t count);

    bool IsOpen() const { return mBytes != nullptr; }
    // The array, null while closed.
    uint8_t* GetBytes() const { return mBytes; }
    // The bytes written since Open.
    uint32_t GetDataSize() const { return mDataSize; }
    uint32_t GetMaxDataSize() const { return mMaxSize; }

    // Hands the array to the caller, who frees it with delete[], and closes the sink.
    uint8_t* Detach();
    // Frees the array; the sizes become 0. Nothing for a closed sink.
    void Close();

private:
    uint8_t* mBytes = nullptr;
    uint32_t mDataSize = 0;
    uint32_t mMaxSize = 0;
};

} // namespace qmx
