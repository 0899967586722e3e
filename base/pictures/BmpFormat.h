// The BMP file (device-independent bitmap) as the BMP decoder reads it and the BMP
// encoder writes it. Every number is little-endian.
//
// File header, 14 bytes:
//   offset size
//   0      2    "BM"
//   2      4    file size in bytes
//   6      4    reserved, 0
//   10     4    offset of the pixel rows from the start of the file
// Information header at 14; its first 4 bytes give its size:
//   12 (core header): width 2, height 2, planes 2, bits per pixel 2
//   40 or more (the longer versions start the same):
//   14     4    header size
//   18     4    width in pixels, > 0
//   22     4    height in pixels; negative when the rows are stored top row first
//   26     2    planes, 1
//   28     2    bits per pixel: 1, 4, 8 (palette), 16, 24, 32
//   30     4    compression: 0 uncompressed, 3 bit fields (16 and 32 bits only)
//   34     4    bytes of pixel rows (may be 0 when uncompressed)
//   38     4    horizontal pixels per metre
//   42     4    vertical pixels per metre
//   46     4    palette entries used, 0 for all 2^bits
//   50     4    important entries
// Bit fields: the red, green and blue masks, 4 bytes each, at 54 (after a 40-byte
// header, or inside a longer one). Without them 16-bit pixels are 5-5-5 (x r g b)
// and 32-bit pixels blue, green, red, spare.
// Palette after the header (and the masks that follow a 40-byte header): entries of
// blue, green, red, 0 (3 bytes each, without the 0, after a core header).
// Pixel rows: bottom row first unless the height is negative, each padded with zero
// bytes to a multiple of 4.
#pragma once

#include <cstdint>

namespace qmx
{
namespace bmp
{

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMasksOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr uint32_t kMasksSize = 12;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;

inline uint16_t GetLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void PutLE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t value)
{
    PutLE16(p, static_cast<uint16_t>(value));
    PutLE16(p + 2, static_cast<uint16_t>(value >> 16));
}

} // namespace bmp
} // namespace qmx
