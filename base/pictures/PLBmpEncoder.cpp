/*
 * Writes the parts in file order: headers, palette, rows. Sizes and offsets are computed first,
 * because the header leads the file and must already state them. When the sink runs out of room it
 * throws, and the parts written before stay in it.
 */
#include "base/pictures/PLBmpEncoder.h"

#include "base/pictures/BmpFormat.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLMemSink.h"

namespace qmx
{

namespace
{

using namespace bmp;

constexpr uint32_t kPaletteEntries = 256;

} // namespace

PLBmpEncoder::PLBmpEncoder() = default;

PLBmpEncoder::~PLBmpEncoder() = default;

void PLBmpEncoder::DoEncode(const PLBmp& bitmap, PLMemSink& sink)
{
    const PLPixel32* palette = bitmap.GetPalette();
    const uint32_t paletteBytes = palette ? 4 * kPaletteEntries : 0;
    // With a palette the pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
    // The bitmap's rows have the BMP row padding already; its storage limit keeps the
    // total within 32 bits.
    const uint32_t imageBytes = bitmap.GetBytesPerLine() * bitmap.GetHeight();

    // Zeroed, so the reserved and resolution fields not set below are 0.
    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLE32(header + 2, pixelOffset + imageBytes);
    PutLE32(header + 10, pixelOffset);
    uint8_t* info = header + kFileHeaderSize;
    PutLE32(info, kInfoHeaderSize);
    PutLE32(info + 4, bitmap.GetWidth());
    // A positive height declares bottom-up rows, which the last loop must match.
    PutLE32(info + 8, bitmap.GetHeight());
    PutLE16(info + 12, 1);
    PutLE16(info + 14, bitmap.GetBitsPerPixel());
    PutLE32(info + 16, kCompressionNone);
    PutLE32(info + 20, imageBytes);
    PutLE32(info + 32, palette ? kPaletteEntries : 0);
    sink.WriteNBytes(header, sizeof header);

    if (palette)
    {
        uint8_t entries[4 * kPaletteEntries];
        for (uint32_t i = 0; i < kPaletteEntries; ++i)
        {
            entries[4 * i] = palette[i].blue;
            entries[4 * i + 1] = palette[i].green;
            entries[4 * i + 2] = palette[i].red;
            // This byte is reserved in the file, so the palette's spare value is not passed on.
            entries[4 * i + 3] = 0;
        }
        sink.WriteNBytes(entries, sizeof entries);
    }

    const uint8_t* const* lines = bitmap.GetLineArray();
    // Counting down to 1 and indexing with r - 1 keeps the unsigned counter from wrapping below 0.
    for (uint32_t r = bitmap.GetHeight(); r > 0; --r)
        sink.WriteNBytes(lines[r - 1], bitmap.GetBytesPerLine());
}

} // namespace qmx
