/*
 * Picks the decoder by the leading bytes of the data and passes it the same data and target
 * bitmap. The decoder is a temporary that lasts for that one call.
 */
#include "base/pictures/PLAnyPicDecoder.h"

#include <cstring>

#include "base/pictures/PLBmpDecoder.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PLJPEGDecoder.h"
#include "base/pictures/PLPNGDecoder.h"
#include "base/pictures/PLTIFFDecoder.h"

namespace qmx
{

namespace
{

// The size test comes first, so data shorter than the signature is never read past its end. The
// length is passed in because the TIFF signatures contain a zero byte, where strlen would stop.
bool StartsWith(const uint8_t* data, uint32_t size, const char* signature, uint32_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}

} // namespace

PLAnyPicDecoder::PLAnyPicDecoder() = default;

PLAnyPicDecoder::~PLAnyPicDecoder() = default;

void PLAnyPicDecoder::DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    if (StartsWith(data, size, "BM", 2))
        PLBmpDecoder().MakeBmpFromMemory(data, size, &bitmap);
    else if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
        PLJPEGDecoder().MakeBmpFromMemory(data, size, &bitmap);
    else if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        PLPNGDecoder().MakeBmpFromMemory(data, size, &bitmap);
    else if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        PLTIFFDecoder().MakeBmpFromMemory(data, size, &bitmap);
    else
        ThrowPictureUndecodable("picture", "unknown format");
}

} // namespace qmx
