/*
 * Holds bitmaps of 8, 24 or 32 bits per pixel as an array of row pointers. PLBmp::Create checks
 * the shape, obtains memory from AllocStorage and records the geometry, and CreateCopy builds on
 * it to duplicate or widen another bitmap. PLAnyBmp supplies that memory from the heap and owns
 * it, while the base part keeps plain pointers into it.
 */
#include "base/pictures/PLBmp.h"

#include <cstring>
#include <new>

#include "base/pictures/PLErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kPaletteEntries = 256;

// Widens a pixel to 32 bits. Depths other than 8 and 24 are read as 32, which holds because Create
// admits no others.
PLPixel32 ReadPixel(const uint8_t* row, uint32_t x, uint16_t bitsPerPixel, const PLPixel32* palette)
{
    switch (bitsPerPixel)
    {
    case 8:
    {
        PLPixel32 entry = palette[row[x]];
        entry.spare = 0;
        return entry;
    }
    case 24:
        return PLPixel32{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default:
        return PLPixel32{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
}

} // namespace

PLBmp::~PLBmp() = default;

void PLBmp::Create(uint32_t width, uint32_t height, uint16_t bitsPerPixel)
{
    if (width == 0 || height == 0 || (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32))
        ThrowPictureInvalidCall();
    // Rounds each row up to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes.
    const uint64_t bytesPerLine = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    if (bytesPerLine * height + static_cast<uint64_t>(height) * sizeof(uint8_t*) > kMaxStorageBytes)
        ThrowPictureNoRoom();

    // Comes before the members are set: if it throws, the bitmap keeps its old geometry.
    const Storage storage = AllocStorage(height, static_cast<uint32_t>(bytesPerLine), bitsPerPixel == 8);
    mWidth = width;
    mHeight = height;
    mBitsPerPixel = bitsPerPixel;
    mBytesPerLine = static_cast<uint32_t>(bytesPerLine);
    mLines = storage.lines;
    mPalette = storage.palette;
    // The initial palette is a grey ramp, so a new 8-bit bitmap satisfies HasGrayPalette until an
    // entry's colour is changed.
    if (mPalette)
        for (uint32_t i = 0; i < kPaletteEntries; ++i)
            mPalette[i] = PLPixel32{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
}

void PLBmp::CreateCopy(const PLBmp& source, uint16_t bitsPerPixel)
{
    // Copying onto itself is refused because Create would replace the very rows to be read.
    // Nothing here reduces colours to a palette, so an 8-bit copy needs an 8-bit source.
    if (&source == this || source.IsEmpty() || (bitsPerPixel == 8 && source.mBitsPerPixel != 8))
        ThrowPictureInvalidCall();
    Create(source.mWidth, source.mHeight, bitsPerPixel);

    if (bitsPerPixel == source.mBitsPerPixel)
    {
        // Equal width and depth mean equal row length, so whole rows are copied, padding included.
        for (uint32_t y = 0; y < mHeight; ++y)
            std::memcpy(mLines[y], source.mLines[y], mBytesPerLine);
        if (mPalette)
            std::memcpy(mPalette, source.mPalette, kPaletteEntries * sizeof(PLPixel32));
        return;
    }
    // 3 or 4 here, since an 8-bit target has already returned above.
    const uint32_t step = bitsPerPixel / 8;
    for (uint32_t y = 0; y < mHeight; ++y)
    {
        uint8_t* out = mLines[y];
        for (uint32_t x = 0; x < mWidth; ++x, out += step)
        {
            const PLPixel32 pixel = ReadPixel(source.mLines[y], x, source.mBitsPerPixel, source.mPalette);
            out[0] = pixel.blue;
            out[1] = pixel.green;
            out[2] = pixel.red;
            if (step == 4)
                out[3] = pixel.spare;
        }
    }
}

// False for a bitmap without a palette; the spare byte is not compared.
bool PLBmp::HasGrayPalette() const
{
    if (!mPalette)
        return false;
    for (uint32_t i = 0; i < kPaletteEntries; ++i)
        if (mPalette[i].blue != i || mPalette[i].green != i || mPalette[i].red != i)
            return false;
    return true;
}

PLAnyBmp::PLAnyBmp() = default;

PLAnyBmp::~PLAnyBmp() = default;

uint32_t PLAnyBmp::GetMemUsed() const
{
    const uint64_t bytes = sizeof(PLAnyBmp) + mPixelBytes + mLineArray.size() * sizeof(uint8_t*) +
                           (mPaletteEntries ? kPaletteEntries * sizeof(PLPixel32) : 0);
    return static_cast<uint32_t>(bytes);
}

// Builds everything in locals and moves it into the members at the end, so a failed allocation
// leaves the previous storage intact. Until then old and new storage exist together.
PLBmp::Storage PLAnyBmp::AllocStorage(uint32_t height, uint32_t bytesPerLine, bool withPalette)
{
    const uint64_t pixelBytes = static_cast<uint64_t>(bytesPerLine) * height;
    std::unique_ptr<uint8_t[]> pixels;
    std::vector<uint8_t*> lines;
    std::unique_ptr<PLPixel32[]> palette;
    try
    {
        pixels.reset(new uint8_t[pixelBytes]());
        lines.resize(height);
        if (withPalette)
            palette.reset(new PLPixel32[kPaletteEntries]());
    }
    catch (const std::bad_alloc&)
    {
        ThrowPictureNoRoom();
    }
    // These addresses stay valid after the move below, which hands over the pixel block without
    // relocating it.
    for (uint32_t y = 0; y < height; ++y)
        lines[y] = pixels.get() + static_cast<uint64_t>(y) * bytesPerLine;

    mPixels = std::move(pixels);
    mPixelBytes = pixelBytes;
    mLineArray = std::move(lines);
    mPaletteEntries = std::move(palette);
    return Storage{mLineArray.data(), mPaletteEntries.get()};
}

} // namespace qmx
