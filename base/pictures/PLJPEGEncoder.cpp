#include "base/pictures/PLJPEGEncoder.h"

#include <cstdlib>

#include "base/pictures/JpegErrorTrap.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PLMemSink.h"

namespace qmx
{

namespace
{

constexpr uint16_t kMaxQuality = 100;

// libjpeg, its object, its trap and the output that libjpeg allocates with malloc,
// outside the frame that calls setjmp. Making one opens libjpeg on first use and
// throws when it cannot.
struct Compressor
{
    ~Compressor()
    {
        if (created)
            lib.jpeg_destroy_compress(&info);
        std::free(output);
    }

    const JpegFunctions& lib = Jpeg();
    jpeg_compress_struct info{};
    JpegErrorTrap trap;
    bool created = false;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

// False after a libjpeg error (its message in the trap). The bitmap is grey (8 bits
// with the grey ramp), 24 or 32 bits.
bool Compress(Compressor& c, const PLBmp& bitmap, int quality)
{
    const JpegFunctions& lib = c.lib;
    c.info.err = InstallJpegErrorTrap(lib, c.trap);
    if (setjmp(c.trap.jump))
        return false;
    lib.jpeg_CreateCompress(&c.info, JPEG_LIB_VERSION, sizeof c.info);
    c.created = true;
    lib.jpeg_mem_dest(&c.info, &c.output, &c.outputSize);

    c.info.image_width = bitmap.GetWidth();
    c.info.image_height = bitmap.GetHeight();
    switch (bitmap.GetBitsPerPixel())
    {
    case 8:
        c.info.input_components = 1;
        c.info.in_color_space = JCS_GRAYSCALE;
        break;
    case 24:
        c.info.input_components = 3;
        c.info.in_color_space = JCS_EXT_BGR;
        break;
    default:
        c.info.input_components = 4;
        c.info.in_color_space = JCS_EXT_BGRX;
        break;
    }
    lib.jpeg_set_defaults(&c.info);
    lib.jpeg_set_quality(&c.info, quality, TRUE);
    lib.jpeg_start_compress(&c.info, TRUE);
    // libjpeg reads the rows without writing them; its row type is not const.
    JSAMPARRAY lines = const_cast<JSAMPARRAY>(bitmap.GetLineArray());
    while (c.info.next_scanline < c.info.image_height)
        lib.jpeg_write_scanlines(&c.info, lines + c.info.next_scanline, c.info.image_height - c.info.next_scanline);
    lib.jpeg_finish_compress(&c.info);
    return true;
}

} // namespace

PLJPEGEncoder::PLJPEGEncoder() = default;

PLJPEGEncoder::~PLJPEGEncoder() = default;

void PLJPEGEncoder::SetQuality(uint16_t quality)
{
    mQuality = quality > kMaxQuality ? kMaxQuality : quality;
}

void PLJPEGEncoder::DoEncode(const PLBmp& bitmap, PLMemSink& sink)
{
    const PLBmp* source = &bitmap;
    PLAnyBmp colour;
    if (bitmap.GetBitsPerPixel() == 8 && !bitmap.HasGrayPalette())
    {
        colour.CreateCopy(bitmap, 24);
        source = &colour;
    }
    Compressor compressor;
    if (!Compress(compressor, *source, mQuality))
        ThrowPictureEncoderFailure("JPEG", compressor.trap.message);
    if (compressor.outputSize > UINT32_MAX)
        ThrowPictureNoRoom();
    sink.WriteNBytes(compressor.output, static_cast<uint32_t>(compressor.outputSize));
}

} // namespace qmx
