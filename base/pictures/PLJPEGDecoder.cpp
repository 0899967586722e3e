#include "base/pictures/PLJPEGDecoder.h"

#include "base/pictures/JpegErrorTrap.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"

namespace qmx
{

namespace
{

// libjpeg, its object and its trap, outside the frame that calls setjmp. Making one
// opens libjpeg on first use and throws when it cannot.
struct Decompressor
{
    ~Decompressor()
    {
        if (created)
            lib.jpeg_destroy_decompress(&info);
    }

    const JpegFunctions& lib = Jpeg();
    jpeg_decompress_struct info{};
    JpegErrorTrap trap;
    bool created = false;
};

// False after a libjpeg error (its message in the trap). The bitmap's own exceptions
// pass as thrown: no libjpeg frame lies between here and them.
bool Decompress(Decompressor& d, const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    const JpegFunctions& lib = d.lib;
    d.info.err = InstallJpegErrorTrap(lib, d.trap);
    if (setjmp(d.trap.jump))
        return false;
    lib.jpeg_CreateDecompress(&d.info, JPEG_LIB_VERSION, sizeof d.info);
    d.created = true;
    lib.jpeg_mem_src(&d.info, data, size);
    lib.jpeg_read_header(&d.info, TRUE);

    const bool grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Before libjpeg sizes its own buffers by the frame; it would fill a picture of
    // any size from missing data.
    PLPicDecoder::CheckDecodedSize("JPEG", d.info.image_width, d.info.image_height, grey ? 8 : 24, size);
    lib.jpeg_start_decompress(&d.info);
    bitmap.Create(d.info.output_width, d.info.output_height, grey ? 8 : 24);

    uint8_t** lines = bitmap.GetLineArray();
    while (d.info.output_scanline < d.info.output_height)
        lib.jpeg_read_scanlines(&d.info, lines + d.info.output_scanline, d.info.output_height - d.info.output_scanline);
    lib.jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

PLJPEGDecoder::PLJPEGDecoder() = default;

PLJPEGDecoder::~PLJPEGDecoder() = default;

void PLJPEGDecoder::DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    Decompressor decompressor;
    if (!Decompress(decompressor, data, size, bitmap))
        ThrowPictureUndecodable("JPEG", decompressor.trap.message);
}

} // namespace qmx
