/*
 * Turns TIFF data in memory into a bitmap by letting libtiff expand the image into an RGBA raster,
 * then copying that raster row by row. The order of the checks matters: libtiff must accept the
 * file and its form, and the dimensions must pass CheckDecodedSize, before the bitmap and the
 * raster are allocated. Each failure leaves as an exception.
 */
#include "base/pictures/PLTIFFDecoder.h"

#include <new>
#include <vector>

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/TiffMemoryStream.h"

namespace qmx
{

namespace
{

constexpr const char* kFormat = "TIFF";

} // namespace

PLTIFFDecoder::PLTIFFDecoder() = default;

PLTIFFDecoder::~PLTIFFDecoder() = default;

void PLTIFFDecoder::DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    TiffMemoryStream stream(data, size);
    const TiffFunctions& lib = Tiff();
    TiffMemoryStream::Handle tiff = stream.Open("r");
    if (!tiff)
        ThrowPictureUndecodable(kFormat, stream.GetError("not a TIFF file"));

    // libtiff expects room for 1024 characters here and writes its reason into it when it refuses
    // the image.
    char reason[1024] = "";
    if (!lib.TIFFRGBAImageOK(tiff.get(), reason))
        ThrowPictureUndecodable(kFormat, reason);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t extraSamples = 0;
    uint16_t* extraKinds = nullptr;
    lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    lib.TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraSamples, &extraKinds);
    // Both start at 0 and stay so when the tag is absent, so a missing dimension is refused here
    // as well.
    if (width == 0 || height == 0)
        ThrowPictureUndecodable(kFormat, "no pixels");

    // The RGBA raster that libtiff decodes into is the largest buffer: 32 bits a pixel.
    CheckDecodedSize(kFormat, width, height, 32, size);
    const uint16_t depth = extraSamples > 0 ? 32 : 24;
    bitmap.Create(width, height, depth);
    std::vector<uint32_t> raster;
    try
    {
        raster.resize(static_cast<size_t>(width) * height);
    }
    catch (const std::bad_alloc&)
    {
        ThrowPictureNoRoom();
    }
    if (!lib.TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        ThrowPictureUndecodable(kFormat, stream.GetError("unreadable pixels"));

    uint8_t** lines = bitmap.GetLineArray();
    const uint32_t step = depth / 8;
    for (uint32_t y = 0; y < height; ++y)
    {
        // The raster has no padding between rows: with width 100, row 2 starts at element 200.
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
        uint8_t* out = lines[y];
        for (uint32_t x = 0; x < width; ++x, out += step)
        {
            // A raster pixel holds red in its lowest byte, while the bitmap stores blue first:
            // 0xFF030201 becomes the bytes 03 02 01, then FF for alpha at 32 bits.
            out[0] = static_cast<uint8_t>(TIFFGetB(in[x]));
            out[1] = static_cast<uint8_t>(TIFFGetG(in[x]));
            out[2] = static_cast<uint8_t>(TIFFGetR(in[x]));
            if (step == 4)
                out[3] = static_cast<uint8_t>(TIFFGetA(in[x]));
        }
    }
}

} // namespace qmx
