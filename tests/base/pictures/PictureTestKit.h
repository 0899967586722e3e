// Helpers of the picture tests: BMP and PNG files built byte by byte in memory (no
// fixture files), pixel access on bitmaps, and the error code that a call throws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/pictures/PLBmp.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

using Bytes = std::vector<uint8_t>;

// Exceptions carry texts, so every picture test needs the string services.
class PictureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTestServices(); }
};

// The code of the xException subclass X that `call` throws; 0 when it throws nothing,
// 1 when it throws anything else.
template <class X> uint32_t CodeOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const X& e)
    {
        return e.get_ErrorCode();
    }
    catch (...)
    {
        return 1;
    }
    return 0;
}

inline void PutLE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file with a 40-byte information header: `rows` in stored order (bottom row
// first for a positive height), each padded here to 4 bytes; `extra` (bit-field masks
// or palette entries of blue, green, red, 0) follows the header.
inline Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, const std::vector<Bytes>& rows,
                     const Bytes& extra = {}, uint32_t compression = 0, uint32_t paletteEntries = 0)
{
    Bytes pixels;
    for (const Bytes& row : rows)
    {
        pixels.insert(pixels.end(), row.begin(), row.end());
        pixels.resize((pixels.size() + 3) / 4 * 4, 0);
    }
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(extra.size());
    Bytes file = {'B', 'M'};
    PutLE(file, offset + static_cast<uint32_t>(pixels.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, offset, 4);
    PutLE(file, 40, 4);
    PutLE(file, static_cast<uint32_t>(width), 4);
    PutLE(file, static_cast<uint32_t>(height), 4);
    PutLE(file, 1, 2);
    PutLE(file, bits, 2);
    PutLE(file, compression, 4);
    PutLE(file, static_cast<uint32_t>(pixels.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, 0, 4);
    PutLE(file, paletteEntries, 4);
    PutLE(file, 0, 4);
    file.insert(file.end(), extra.begin(), extra.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// A bottom-up 24-bit BMP whose pixel (x, y), y from the top, is pixel(x, y).
inline Bytes MakeBmp24(uint32_t width, uint32_t height, const std::function<PLPixel32(uint32_t, uint32_t)>& pixel)
{
    std::vector<Bytes> rows;
    for (uint32_t r = 0; r < height; ++r)
    {
        Bytes row;
        for (uint32_t x = 0; x < width; ++x)
        {
            const PLPixel32 p = pixel(x, height - 1 - r);
            row.insert(row.end(), {p.blue, p.green, p.red});
        }
        rows.push_back(row);
    }
    return MakeBmp(static_cast<int32_t>(width), static_cast<int32_t>(height), 24, rows);
}

// A small picture with a different colour in every pixel.
inline PLPixel32 Gradient(uint32_t x, uint32_t y)
{
    return PLPixel32{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(20 * y), static_cast<uint8_t>(200 - x - y), 0};
}

inline uint32_t Crc32(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void PutPngChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBE(out, static_cast<uint32_t>(data.size()), 4);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE(out, Crc32(body.data(), body.size()), 4);
}

// A PNG file of unfiltered `rows` (raw sample bytes), compressed as stored zlib blocks,
// so no compressor is needed.
inline Bytes MakePng(uint32_t width, uint32_t height, uint8_t sampleBits, uint8_t colourType,
                     const std::vector<Bytes>& rows, const Bytes& palette = {})
{
    Bytes raw;
    for (const Bytes& row : rows)
    {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    Bytes zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size();)
    {
        const size_t n = std::min<size_t>(raw.size() - at, 0xFFFF);
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        PutLE(zlib, static_cast<uint32_t>(n), 2);
        PutLE(zlib, static_cast<uint32_t>(~n & 0xFFFF), 2);
        zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBE(zlib, b << 16 | a, 4);

    Bytes header;
    PutBE(header, width, 4);
    PutBE(header, height, 4);
    header.insert(header.end(), {sampleBits, colourType, 0, 0, 0});

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutPngChunk(file, "IHDR", header);
    if (!palette.empty())
        PutPngChunk(file, "PLTE", palette);
    PutPngChunk(file, "IDAT", zlib);
    PutPngChunk(file, "IEND", {});
    return file;
}

// Blue, green, red and spare of pixel (x, y), y from the top, through the palette for
// 8-bit bitmaps (spare 0 there).
inline PLPixel32 PixelAt(const PLBmp& bitmap, uint32_t x, uint32_t y)
{
    const uint8_t* row = bitmap.GetLineArray()[y];
    switch (bitmap.GetBitsPerPixel())
    {
    case 8:
    {
        PLPixel32 p = bitmap.GetPalette()[row[x]];
        p.spare = 0;
        return p;
    }
    case 24:
        return PLPixel32{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default:
        return PLPixel32{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
}

// "b,g,r" for failure messages and comparisons.
inline std::string Bgr(const PLPixel32& p)
{
    return std::to_string(p.blue) + "," + std::to_string(p.green) + "," + std::to_string(p.red);
}

} // namespace test
} // namespace qmx
