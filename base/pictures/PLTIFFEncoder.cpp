/*
 * Writes a bitmap as a TIFF file into a memory stream through libtiff and passes the finished
 * bytes to the sink in one call. The tags come first, because libtiff needs the layout before it
 * accepts a row, then the rows from the top down, then the directory. A libtiff failure detected
 * on the way throws before the sink has received anything.
 */
#include "base/pictures/PLTIFFEncoder.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PLMemSink.h"
#include "base/pictures/TiffMemoryStream.h"

namespace qmx
{

namespace
{

constexpr const char* kFormat = "TIFF";
constexpr uint32_t kPaletteEntries = 256;

// Does not return, so the code after a failed step can rely on that step having worked.
[[noreturn]] void Fail(const TiffMemoryStream& stream, const char* step)
{
    ThrowPictureEncoderFailure(kFormat, stream.GetError(step));
}

void WriteTags(const TiffFunctions& lib, TIFF* tiff, const PLBmp& bitmap, uint16_t samples, uint16_t photometric)
{
    lib.TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, bitmap.GetWidth());
    lib.TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, bitmap.GetHeight());
    lib.TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    lib.TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    lib.TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    lib.TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    lib.TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    lib.TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Set after width, sample size and sample count, because libtiff derives its default strip
    // height from the length of a row; the 0 leaves the choice to libtiff.
    lib.TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, lib.TIFFDefaultStripSize(tiff, 0));
    if (photometric != PHOTOMETRIC_PALETTE)
        return;
    // TIFF colour maps hold 16-bit levels: 8-bit level v becomes v * 257.
    uint16_t red[kPaletteEntries], green[kPaletteEntries], blue[kPaletteEntries];
    const PLPixel32* palette = bitmap.GetPalette();
    // An 8-bit palette picture needs a colour map of 256 levels per channel, however few of them
    // the pixels use.
    for (uint32_t i = 0; i < kPaletteEntries; ++i)
    {
        // The factor maps the ends of the range onto each other: 0 stays 0 and 255 becomes 65535.
        red[i] = static_cast<uint16_t>(palette[i].red * 257);
        green[i] = static_cast<uint16_t>(palette[i].green * 257);
        blue[i] = static_cast<uint16_t>(palette[i].blue * 257);
    }
    lib.TIFFSetField(tiff, TIFFTAG_COLORMAP, red, green, blue);
}

} // namespace

PLTIFFEncoder::PLTIFFEncoder() = default;

PLTIFFEncoder::~PLTIFFEncoder() = default;

void PLTIFFEncoder::DoEncode(const PLBmp& bitmap, PLMemSink& sink)
{
    const uint16_t depth = bitmap.GetBitsPerPixel();
    const uint16_t samples = depth == 8 ? 1 : 3;
    // With the grey ramp a pixel's index is already its level, so such a bitmap needs no colour
    // map.
    const uint16_t photometric =
        depth != 8 ? PHOTOMETRIC_RGB : (bitmap.HasGrayPalette() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    const uint32_t width = bitmap.GetWidth();

    std::vector<uint8_t> row;
    try
    {
        // One row without padding: 100 pixels take 100 bytes at depth 8 and 300 bytes otherwise.
        row.resize(static_cast<size_t>(width) * samples);
    }
    catch (const std::bad_alloc&)
    {
        ThrowPictureNoRoom();
    }

    TiffMemoryStream stream;
    const TiffFunctions& lib = Tiff();
    {
        // The handle lives only in this scope, so it is destroyed before the written bytes are
        // taken from the stream.
        TiffMemoryStream::Handle tiff = stream.Open("w");
        if (!tiff)
            Fail(stream, "cannot start the file");
        WriteTags(lib, tiff.get(), bitmap, samples, photometric);

        const uint8_t* const* lines = bitmap.GetLineArray();
        const uint32_t step = depth / 8;
        for (uint32_t y = 0; y < bitmap.GetHeight(); ++y)
        {
            // libtiff may change the row it is given, so it gets a copy, in RGB order.
            if (depth == 8)
            {
                std::memcpy(row.data(), lines[y], width);
            }
            else
            {
                const uint8_t* in = lines[y];
                for (uint32_t x = 0; x < width; ++x, in += step)
                {
                    // Bitmap bytes 01 02 03 (blue, green, red) become 03 02 01; at 32 bits the
                    // step of 4 passes over the fourth byte.
                    row[3 * x] = in[2];
                    row[3 * x + 1] = in[1];
                    row[3 * x + 2] = in[0];
                }
            }
            if (lib.TIFFWriteScanline(tiff.get(), row.data(), y, 0) < 0)
                Fail(stream, "cannot write a row");
        }
        if (!lib.TIFFWriteDirectory(tiff.get()))
            Fail(stream, "cannot write the directory");
    }
    const std::vector<uint8_t>& bytes = stream.GetWritten();
    // The sink takes a 32-bit length, so a longer file is refused rather than cut by the cast
    // below.
    if (bytes.size() > UINT32_MAX)
        ThrowPictureNoRoom();
    sink.WriteNBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace qmx
