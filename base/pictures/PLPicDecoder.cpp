/*
 * Checks the caller's arguments, runs the format's DoDecode and converts the depth when asked.
 */
#include "base/pictures/PLPicDecoder.h"

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"

namespace qmx
{

PLPicDecoder::PLPicDecoder() = default;

PLPicDecoder::~PLPicDecoder() = default;

void PLPicDecoder::MakeBmpFromMemory(const uint8_t* data, uint32_t size, PLBmp* bitmap, uint16_t bitsPerPixel,
                                     const void*)
{
    if (!data || !bitmap || (bitsPerPixel != 0 && bitsPerPixel != 24 && bitsPerPixel != 32))
        ThrowPictureInvalidCall();
    if (bitsPerPixel == 0)
    {
        DoDecode(data, size, *bitmap);
        return;
    }
    // CreateCopy needs a separate source bitmap. Decoding into a temporary also keeps the caller's
    // content when DoDecode throws.
    PLAnyBmp decoded;
    DoDecode(data, size, decoded);
    bitmap->CreateCopy(decoded, bitsPerPixel);
}

void PLPicDecoder::CheckDecodedSize(const char* format, uint32_t width, uint32_t height, uint16_t bitsPerPixel,
                                    uint32_t size)
{
    const uint64_t bytesPerLine = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint64_t decoded = bytesPerLine * height;
    if (decoded > kMaxDecodedBytes)
        ThrowPictureUndecodable(format, "picture too large");
    // A few bytes of header can declare a huge picture, so beyond the free allowance the decoded
    // size must stay in proportion to the data.
    if (decoded > kFreelyDecodedBytes && decoded > kMaxDecodedBytesPerDataByte * size)
        ThrowPictureUndecodable(format, "picture too large for its data");
}

} // namespace qmx
