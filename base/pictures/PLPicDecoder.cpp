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
    PLAnyBmp decoded;
    DoDecode(data, size, decoded);
    bitmap->CreateCopy(decoded, bitsPerPixel);
}

} // namespace qmx
