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
    // Throws ThrowPictureUndecodable for data the decoder cannot read or a picture that
    // CheckDecodedSize refuses, ThrowPictureNoRoom
    // for a bitmap too large, and ThrowPictureInvalidCall for null data, a null bitmap
    // or another depth. After a failure the bitmap's content is unspecified.
    void MakeBmpFromMemory(const uint8_t* data, uint32_t size, PLBmp* bitmap, uint16_t bitsPerPixel = 0,
                           const void* reserved = nullptr);

    // Decoded pixels of a picture never exceed this many bytes.
    static constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 28;
    // Pictures of up to this many decoded bytes are decoded whatever the size of
    // their data.
    static constexpr uint64_t kFreelyDecodedBytes = uint64_t{1} << 24;
    // Larger ones may decode to at most this many bytes per byte of data: far above
    // what the formats' compression gives real pictures, far below what a damaged or
    // crafted header can claim.
    static constexpr uint64_t kMaxDecodedBytesPerDataByte = 1000;

    // For the decoders, with the header's dimensions before anything of their size
    // is allocated: throws ThrowPictureUndecodable(format, ...) when width x height
    // pixels of bitsPerPixel (rows padded as a bitmap pads them) exceed
    // kMaxDecodedBytes, or exceed both kFreelyDecodedBytes and
    // kMaxDecodedBytesPerDataByte x size.
    static void CheckDecodedSize(const char* format, uint32_t width, uint32_t height, uint16_t bitsPerPixel,
                                 uint32_t size);

protected:
    PLPicDecoder();

    // Reads every byte it uses from data[0, size); the picture's own depth.
    virtual void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) = 0;
};

} // namespace qmx
