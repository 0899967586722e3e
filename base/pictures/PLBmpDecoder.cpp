/*
 * Decodes in two phases. ReadLayout checks the headers, masks, palette and row extent against the
 * data size and condenses them into a Layout. DoDecode then creates the bitmap, and ReadPalette
 * and ReadRow read from that Layout without bounds checks of their own, so the order must stay. A
 * file refused by ReadLayout leaves the target bitmap untouched.
 */
#include "base/pictures/PLBmpDecoder.h"

#include <algorithm>
#include <cstring>

#include "base/pictures/BmpFormat.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"

namespace qmx
{

namespace
{

using namespace bmp;

constexpr const char* kFormat = "BMP";

[[noreturn]] void Fail(const char* reason)
{
    ThrowPictureUndecodable(kFormat, reason);
}

// One colour component of a bit-field pixel, scaled to 8 bits.
class MaskedChannel
{
public:
    // A zero mask must skip the bit counting, which is undefined for 0; mBits then stays 0 and
    // Extract answers 0. Mask 0x07E0 gives shift 5 and, from the remaining 0x3F, 6 bits.
    explicit MaskedChannel(uint32_t mask) : mMask(mask)
    {
        if (mask != 0)
        {
            mShift = static_cast<uint32_t>(__builtin_ctz(mask));
            mBits = 32 - static_cast<uint32_t>(__builtin_clz(mask >> mShift));
        }
    }

    uint8_t Extract(uint32_t pixel) const
    {
        if (mBits == 0)
            return 0;
        const uint32_t value = (pixel & mMask) >> mShift;
        // Wide channels keep their top 8 bits: the 10-bit value 1023 becomes 1023 >> 2 = 255.
        if (mBits >= 8)
            return static_cast<uint8_t>(value >> (mBits - 8));
        // Dividing by the channel's maximum lets full intensity reach 255, where a plain shift of
        // 5 bits would stop at 248: 31 gives 255 and 16 gives 131.
        return static_cast<uint8_t>(value * 255 / ((1u << mBits) - 1));
    }

private:
    uint32_t mMask;
    uint32_t mShift = 0;
    uint32_t mBits = 0;
};

// The checked geometry that the palette and row readers rely on. Above 8 bits paletteEntries keeps
// the raw header count, which nothing reads.
struct Layout
{
    uint32_t width = 0;
    uint32_t rows = 0;
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = kCompressionNone;
    uint32_t pixelOffset = 0;
    uint64_t rowBytes = 0;
    uint32_t paletteStart = 0;
    uint32_t paletteEntries = 0;
    uint32_t entrySize = 4;
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue
};

// Every field checked, and every byte the rows, palette and masks need within `size`.
Layout ReadLayout(const uint8_t* data, uint32_t size)
{
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        Fail("no BMP file header");
    Layout layout;
    const uint32_t headerSize = GetLE32(data + kFileHeaderSize);
    // Headers longer than the 40-byte one begin with the same fields, so they are accepted and
    // read alike.
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        Fail("unknown information header");
    // The first size check keeps this subtraction from wrapping; adding to headerSize instead
    // could overflow.
    if (headerSize > size - kFileHeaderSize)
        Fail("truncated information header");

    const uint8_t* info = data + kFileHeaderSize;
    // 64 bits, so that negating the lowest 32-bit height, -2147483648, does not overflow.
    int64_t width;
    int64_t height;
    if (headerSize == kCoreHeaderSize)
    {
        width = GetLE16(info + 4);
        height = GetLE16(info + 6);
        layout.bits = GetLE16(info + 10);
        // The core header's palette entries are blue, green, red without a spare byte.
        layout.entrySize = 3;
    }
    else
    {
        width = static_cast<int32_t>(GetLE32(info + 4));
        height = static_cast<int32_t>(GetLE32(info + 8));
        layout.bits = GetLE16(info + 14);
        layout.compression = GetLE32(info + 16);
        layout.paletteEntries = GetLE32(info + 32);
    }
    if (width <= 0 || height == 0)
        Fail("no pixels");
    layout.width = static_cast<uint32_t>(width);
    // A negative height marks rows stored top row first; its magnitude is the row count.
    layout.topDown = height < 0;
    layout.rows = static_cast<uint32_t>(height < 0 ? -height : height);

    const bool bitFields = layout.compression == kCompressionBitFields;
    switch (layout.bits)
    {
    case 1:
    case 4:
    case 8:
    case 24:
        if (layout.compression != kCompressionNone)
            Fail("unsupported compression");
        break;
    case 16:
    case 32:
        if (layout.compression != kCompressionNone && !bitFields)
            Fail("unsupported compression");
        break;
    default:
        Fail("unsupported bits per pixel");
    }

    if (bitFields)
    {
        // The masks have one fixed position, right behind a 40-byte header or inside a longer one.
        // That is why paletteStart below adds their size for the short header alone.
        if (size < kMasksOffset + kMasksSize)
            Fail("truncated bit fields");
        for (uint32_t i = 0; i < 3; ++i)
            layout.masks[i] = GetLE32(data + kMasksOffset + 4 * i);
    }
    else if (layout.bits == 16)
    {
        // Uncompressed 16-bit pixels hold 5 bits per colour. Uncompressed 32-bit pixels need no
        // masks, as ReadRow copies them whole.
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    }

    layout.paletteStart = kFileHeaderSize + headerSize + (headerSize == kInfoHeaderSize && bitFields ? kMasksSize : 0);
    if (layout.bits <= 8)
    {
        const uint32_t all = 1u << layout.bits;
        // A count of 0 means a full palette, 16 entries at 4 bits. A larger count is cut to what
        // an index can reach, which also keeps ReadPalette within the bitmap's 256 entries.
        layout.paletteEntries = layout.paletteEntries == 0 ? all : std::min(layout.paletteEntries, all);
        if (static_cast<uint64_t>(layout.paletteStart) + layout.paletteEntries * layout.entrySize > size)
            Fail("truncated palette");
    }

    layout.pixelOffset = GetLE32(data + 10);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits make (120 + 31) / 32 * 4 = 16 bytes.
    layout.rowBytes = (static_cast<uint64_t>(layout.width) * layout.bits + 31) / 32 * 4;
    // The first test keeps the subtraction from wrapping. The product fits 64 bits even at the
    // extremes, a row being below 2^33 bytes and the rows at most 2^31.
    if (layout.pixelOffset > size || layout.rowBytes * layout.rows > size - layout.pixelOffset)
        Fail("truncated pixel rows");
    return layout;
}

void ReadPalette(const uint8_t* data, const Layout& layout, PLPixel32* palette)
{
    // Replaces the grey ramp from Create, so indices beyond the stored entries show black.
    std::fill(palette, palette + 256, PLPixel32{0, 0, 0, 0});
    const uint8_t* entry = data + layout.paletteStart;
    for (uint32_t i = 0; i < layout.paletteEntries; ++i, entry += layout.entrySize)
        palette[i] = PLPixel32{entry[0], entry[1], entry[2], 0};
}

void ReadRow(const uint8_t* in, const Layout& layout, uint8_t* out)
{
    const uint32_t width = layout.width;
    if (layout.bits <= 8)
    {
        const uint32_t perByte = 8 / layout.bits;
        const uint32_t indexMask = (1u << layout.bits) - 1;
        for (uint32_t x = 0; x < width; ++x)
        {
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            const uint32_t shift = 8 - layout.bits * (x % perByte + 1);
            out[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & indexMask);
        }
        return;
    }
    if (layout.bits == 24 || (layout.bits == 32 && layout.compression == kCompressionNone))
    {
        // File and bitmap share the byte order, so pixels are copied as they are; the padding
        // stays zero from Create.
        std::memcpy(out, in, static_cast<size_t>(width) * (layout.bits / 8));
        return;
    }
    const MaskedChannel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    const uint32_t inStep = layout.bits / 8;
    // 16-bit pixels widen to 24 bits. For 32 bits the fourth byte is not written below and keeps
    // the 0 from Create.
    const uint32_t outStep = layout.bits == 16 ? 3 : 4;
    for (uint32_t x = 0; x < width; ++x, in += inStep, out += outStep)
    {
        const uint32_t pixel = inStep == 2 ? GetLE16(in) : GetLE32(in);
        out[0] = blue.Extract(pixel);
        out[1] = green.Extract(pixel);
        out[2] = red.Extract(pixel);
    }
}

} // namespace

PLBmpDecoder::PLBmpDecoder() = default;

PLBmpDecoder::~PLBmpDecoder() = default;

void PLBmpDecoder::DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap)
{
    const Layout layout = ReadLayout(data, size);
    const uint16_t depth = layout.bits <= 8 ? 8 : (layout.bits == 32 ? 32 : 24);
    bitmap.Create(layout.width, layout.rows, depth);
    if (depth == 8)
        ReadPalette(data, layout, bitmap.GetPalette());

    uint8_t** lines = bitmap.GetLineArray();
    for (uint32_t r = 0; r < layout.rows; ++r)
    {
        const uint32_t y = layout.topDown ? r : layout.rows - 1 - r;
        ReadRow(data + layout.pixelOffset + r * layout.rowBytes, layout, lines[y]);
    }
}

} // namespace qmx
