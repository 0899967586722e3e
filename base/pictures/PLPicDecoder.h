// The base of the picture decoders: a picture in memory becomes a bitmap.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"

namespace qmx
{

class PLBmp;

class PLPicDecoder : public noncopyable
{
public:
    ~PLPicDecoder() override;

    // Decodes the `size` bytes at `data` into `bitmap`. With bitsPerPixel 0 the bitmap
    // keeps the depth that the decoder gives the picture (8, 24 or 32); 24 or 32
    // converts to that depth. Progress is not reported: `reserved` must be null.
    //
    // Throws ThrowPictureUndecodable for data the decoder cannot read, ThrowPictureNoRoom
    // for a bitmap too large, and ThrowPictureInvalidCall for null data, a null bitmap
    // or another depth. After a failure the bitmap's content is unspecified.
    void MakeBmpFromMemory(const uint8_t* data, uint32_t size, PLBmp* bitmap, uint16_t bitsPerPixel = 0,
                           const void* reserved = nullptr);

protected:
    PLPicDecoder();

    // Reads every byte it uses from data[0, size); the picture's own depth.
    virtual void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) = 0;
};

} // namespace qmx
