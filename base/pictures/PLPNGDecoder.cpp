#include "base/pictures/PLPNGDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PngLibrary.h"

namespace qmx
{

namespace
{

// libpng, its objects, the unread rest of the data and the message of a fatal error,
// outside the frame that calls setjmp. libpng ends a fatal error by calling the error
// function, which must not return: it keeps the message and jumps back to that setjmp.
// Making one opens libpng on first use and throws when it cannot.
struct PngReader
{
    ~PngReader() { lib.png_destroy_read_struct(&png, &info, nullptr); }

    const PngFunctions& lib = Png();
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* next = nullptr;
    size_t left = 0;
    char message[128] = "";
};

void OnPngError(png_structp png, png_const_charp message)
{
    // Png() returns the table it already gave the reader: it cannot throw here.
    const PngFunctions& lib = Png();
    PngReader* reader = static_cast<PngReader*>(lib.png_get_error_ptr(png));
    std::strncpy(reader->message, message, sizeof reader->message - 1);
    lib.png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, size_t count)
{
    const PngFunctions& lib = Png();
    PngReader* reader = static_cast<PngReader*>(lib.png_get_io_ptr(png));
    if (count > reader->left)
        lib.png_error(png, "truncated data");
    std::memcpy(out, reader->next, count);
    reader->next += count;
    reader->left -= count;
}

// False after a libpng error (its message in the reader). The bitmap's own exceptions
// pass as thrown: no libpng frame lies between here and them.
bool ReadPng(PngReader& r, uint32_t size, PLBmp& bitmap)
{
    const PngFunctions& lib = r.lib;
    if (setjmp(PngJumpBuffer(lib, r.png)))
        return false;
    lib.png_set_read_fn(r.png, &r, ReadPngBytes);
    lib.png_read_info(r.png, r.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int sampleBits = 0;
    int colourType = 0;
    lib.png_get_IHDR(r.png, r.info, &width, &height, &sampleBits, &colourType, nullptr, nullptr, nullptr);
    if (sampleBits == 16)
        lib.png_set_strip_16(r.png);
    if (sampleBits < 8)
    {
        if (colourType == PNG_COLOR_TYPE_GRAY)
            lib.png_set_expand_gray_1_2_4_to_8(r.png);
        else
            lib.png_set_packing(r.png);
    }
    uint16_t depth = 8;
    switch (colourType)
    {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        lib.png_set_gray_to_rgb(r.png);
        lib.png_set_bgr(r.png);
        depth = 32;
        break;
    case PNG_COLOR_TYPE_RGB:
        lib.png_set_bgr(r.png);
        depth = 24;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        lib.png_set_bgr(r.png);
        depth = 32;
        break;
    default:
        break;
    }
    lib.png_set_interlace_handling(r.png);
    lib.png_read_update_info(r.png, r.info);

    PLPicDecoder::CheckDecodedSize("PNG", width, height, depth, size);
    bitmap.Create(width, height, depth);
    if (lib.png_get_rowbytes(r.png, r.info) > bitmap.GetBytesPerLine())
        lib.png_error(r.png, "unexpected row size");
    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_colorp entries = nullptr;
        int count = 0;
        lib.png_get_PLTE(r.png, r.info, &entries, &count);
        PLPixel32* palette = bitmap.GetPalette();
        std::fill(palette, palette + 256, PLPixel32{0, 0, 0, 0});
        for (int i = 0; i < std::min(count, 256); ++i)
            palette[i] = PLPixel32{entries[i].blue, entries[i].green, entries[i].red, 0};
    }
    lib.png_read_image(r.png, bitmap.GetLineArray());
    return true;
}

} // namespace

PLPNGDecoder::PLPNGDecoder() = default;

PLPNGDecoder::~PLPNGDecoder() = default;

void PLPNGDecoder::DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    PngReader reader;
    reader.next = data;
    reader.left = size;
    reader.png = reader.lib.png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
    if (reader.png)
        reader.info = reader.lib.png_create_info_struct(reader.png);
    if (!reader.info)
        ThrowPictureNoRoom();
    if (!ReadPng(reader, size, bitmap))
        ThrowPictureUndecodable("PNG", reader.message);
}

} // namespace qmx
