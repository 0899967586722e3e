// Bitmaps of the imaging layer: what the decoders produce and the encoders and the
// PICT writer read.
//
// Pixel forms, by bits per pixel, each row padded with zero bytes to a multiple of 4:
//   8   one palette index per pixel; 256 palette entries
//   24  blue, green, red
//   32  blue, green, red, spare (the spare byte carries no colour)
// Rows are reached through the line array, the top row first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/noncopyable.h"

namespace qmx
{

struct PLPixel32
{
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t spare;
};

// Geometry, rows and palette; the storage belongs to the concrete class.
class PLBmp : public noncopyable
{
public:
    // Pixels plus row pointers of one bitmap stay within a 32-bit length, so that its
    // GetMemUsed and the sizes derived from it fit the system's 32-bit lengths.
    static constexpr uint64_t kMaxStorageBytes = INT32_MAX;

    ~PLBmp() override;

    // Replaces the content by width x height zero pixels of 8, 24 or 32 bits; an 8-bit
    // bitmap gets the grey ramp (entry i is i, i, i) as its palette. Throws
    // ThrowPictureInvalidCall for a zero side or another depth and ThrowPictureNoRoom
    // when the storage exceeds kMaxStorageBytes or cannot be had; the old content then
    // stays.
    void Create(uint32_t width, uint32_t height, uint16_t bitsPerPixel);
    // Replaces the content by `source` (another bitmap, not empty) in the given depth:
    // 24 or 32 from any depth, 8 only from 8 (with its palette). The spare byte of a
    // new 32-bit pixel is 0.
    void CreateCopy(const PLBmp& source, uint16_t bitsPerPixel);

    // True until the first Create.
    bool IsEmpty() const { return mLines == nullptr; }
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    uint16_t GetBitsPerPixel() const { return mBitsPerPixel; }
    uint32_t GetBytesPerLine() const { return mBytesPerLine; }
    uint8_t** GetLineArray() { return mLines; }
    const uint8_t* const* GetLineArray() const { return mLines; }
    // 256 entries for an 8-bit bitmap, null otherwise.
    PLPixel32* GetPalette() { return mPalette; }
    const PLPixel32* GetPalette() const { return mPalette; }
    // An 8-bit bitmap whose palette is the grey ramp, so its indices are grey levels.
    bool HasGrayPalette() const;

    // The bytes the bitmap occupies: the object, pixels, row pointers and palette.
    virtual uint32_t GetMemUsed() const = 0;

protected:
    PLBmp() = default;

    struct Storage
    {
        uint8_t** lines;    // `height` row pointers, top row first
        PLPixel32* palette; // 256 entries when asked for, else null
    };
    // New zeroed storage for height rows of bytesPerLine bytes; the previous storage
    // is freed only once the new one exists. The size was checked by the caller.
    virtual Storage AllocStorage(uint32_t height, uint32_t bytesPerLine, bool withPalette) = 0;

private:
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint16_t mBitsPerPixel = 0;
    uint32_t mBytesPerLine = 0;
    uint8_t** mLines = nullptr;
    PLPixel32* mPalette = nullptr;
};

// A bitmap in one block of main memory.
class PLAnyBmp : public PLBmp
{
public:
    PLAnyBmp();
    ~PLAnyBmp() override;

    uint32_t GetMemUsed() const override;

protected:
    Storage AllocStorage(uint32_t height, uint32_t bytesPerLine, bool withPalette) override;

private:
    std::unique_ptr<uint8_t[]> mPixels;
    uint64_t mPixelBytes = 0;
    std::vector<uint8_t*> mLineArray;
    std::unique_ptr<PLPixel32[]> mPaletteEntries;
};

} // namespace qmx
