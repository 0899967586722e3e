/*
 * Checks the packed picture that CreateMacPictFromBmp writes into a caller's buffer, byte by byte
 * for one pixel and by chosen offsets for larger bitmaps. The fixture fills a bitmap, sizes the
 * buffer with GetMacPictMaxSize, and trims it to the length the writer returns. The tests then
 * read the fixed header, the packed rows and the closing bytes at positions counted from the
 * start. The rest pin the limits: no byte past the given size, defined error codes for bad calls,
 * and a size bound that holds for rows that pack badly.
 */
#include "base/pictures/MacPict.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pictures/PLBmp.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::CodeOf;

// Offset of the first row: everything up to and including the transfer mode takes 122 bytes
// whatever the bitmap's size, as the byte-exact picture below shows. A change to the header layout
// moves this and the rectangle offsets.
constexpr uint32_t kRowsAt = 122;

class MacPictTest : public test::PictureTest
{
protected:
    static Bytes Write(PLBmp& bitmap)
    {
        // The buffer must have its full size before the call, because the writer gets a raw
        // pointer and a length. The returned count then cuts off the unused tail, so comparisons
        // see written bytes only.
        Bytes buffer(GetMacPictMaxSize(bitmap.GetWidth(), bitmap.GetHeight()));
        const uint32_t n = CreateMacPictFromBmp(&bitmap, buffer.data(), static_cast<uint32_t>(buffer.size()));
        buffer.resize(n);
        return buffer;
    }

    // One row of 32-bit pixels whose red bytes are `red`, green and blue 0.
    static void MakeRedRow(PLBmp& bitmap, const Bytes& red)
    {
        // A single row keeps the red channel at a known place, since red is packed first and
        // follows the row's byte count directly. Byte 2 of each 4-byte pixel is red.
        bitmap.Create(static_cast<uint32_t>(red.size()), 1, 32);
        for (size_t x = 0; x < red.size(); ++x)
            bitmap.GetLineArray()[0][4 * x + 2] = red[x];
    }

    static uint16_t BE16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
};

// Pins the whole layout. The lengths add up as 122 header bytes, 1 count byte, 6 packed bytes, 1
// pad byte and the 2-byte end opcode, 132 in all. Each channel of the single pixel is a literal
// run of one, a 0x00 control byte before the value, so the count is 6.
TEST_F(MacPictTest, OnePixelPictureIsByteExact)
{
    PLAnyBmp bitmap;
    bitmap.Create(1, 1, 32);
    uint8_t* pixel = bitmap.GetLineArray()[0];
    pixel[0] = 3;    // blue
    pixel[1] = 2;    // green
    pixel[2] = 1;    // red
    pixel[3] = 0x77; // spare, never written

    // clang-format off
    const Bytes expected = {
        0x00, 0x00,                                     // picture size
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // frame
        0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48, // resolutions
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // source rectangle
        0x00, 0x00, 0x00, 0x1E, 0x00, 0x01, 0x00, 0x0A,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // region rectangle
        0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x04, // opcode, base address, row bytes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // bounds
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, // version, pack type, pack size
        0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48,
        0x00, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x08, // pixel type, size, components, component size
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // source rectangle
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, // destination rectangle
        0x00, 0x40,                                     // transfer mode
        0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03,       // the row: red, green, blue
        0x00,                                           // pad to even length
        0x00, 0xFF,
    };
    // clang-format on
    ASSERT_EQ(expected.size(), 132u);
    EXPECT_EQ(Write(bitmap), expected);
}

// Width and height must differ here, since a square bitmap would hide swapped coordinates.
TEST_F(MacPictTest, RectanglesPutHeightBeforeWidth)
{
    PLAnyBmp bitmap;
    bitmap.Create(3, 2, 32);
    const Bytes pict = Write(bitmap);
    // Offsets of the rectangles in the order written: frame, source, region, bounds, source,
    // destination. Each is top, left, bottom, right in 16-bit big-endian values, so bottom lies 4
    // bytes in and right 6.
    for (size_t at : {2u, 28u, 44u, 60u, 104u, 112u})
    {
        SCOPED_TRACE(at);
        EXPECT_EQ(BE16(pict, at + 4), 2); // bottom
        EXPECT_EQ(BE16(pict, at + 6), 3); // right
    }
    // Row bytes are those of the 32-bit pixels before packing, 4 x 3 = 12, with the top bit set:
    // 0x8000 | 0x000C.
    EXPECT_EQ(BE16(pict, 58), 0x800C);
}

// Pins the packing of one channel. A control byte below 0x80 announces that many plus one literal
// bytes; one above it repeats the next byte 257 minus control times. Runs stop at 127, so 300
// sevens become 127 + 127 + 46, with controls 0x82, 0x82 and 257 - 46 = 0xD3. A lone leftover byte
// is written as a literal of one, never as a repeat.
TEST_F(MacPictTest, ChannelRuns)
{
    Bytes ascending(128);
    for (size_t i = 0; i < ascending.size(); ++i)
        ascending[i] = static_cast<uint8_t>(i);
    // A literal run of 127, then the last byte alone.
    Bytes ascendingPacked(1 + 127 + 2);
    // 0x7E is 126, one less than the 127 literals that follow it.
    ascendingPacked[0] = 0x7E;
    std::copy(ascending.begin(), ascending.begin() + 127, ascendingPacked.begin() + 1);
    ascendingPacked[128] = 0x00;
    ascendingPacked[129] = 0x7F;
    Bytes ofRepeat127(127, 9);
    ofRepeat127.push_back(4);

    const std::pair<Bytes, Bytes> cases[] = {
        {Bytes(300, 7), {0x82, 7, 0x82, 7, 0xD3, 7}},
        {{1, 2, 3, 4}, {0x03, 1, 2, 3, 4}},
        {{5}, {0x00, 5}},
        {{5, 5}, {0xFF, 5}},
        {{5, 5, 6}, {0xFF, 5, 0x00, 6}},
        {{5, 5, 6, 7}, {0xFF, 5, 0x01, 6, 7}},
        // A literal run takes equal bytes too.
        {{5, 6, 6, 6}, {0x03, 5, 6, 6, 6}},
        {ascending, ascendingPacked},
        {ofRepeat127, {0x82, 9, 0x00, 4}},
        {Bytes(128, 9), {0x82, 9, 0x00, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.first.size()) + " bytes from " + std::to_string(c.first[0]));
        PLAnyBmp bitmap;
        MakeRedRow(bitmap, c.first);
        const Bytes pict = Write(bitmap);
        // The count before a row takes two bytes once the unpacked row exceeds 250 bytes, so the
        // red data starts at 123 or 124.
        const size_t countBytes = 4 * c.first.size() > 250 ? 2 : 1;
        const size_t redAt = kRowsAt + countBytes;
        // Must stop the test on failure, as the range built below would otherwise run past the end
        // of the picture.
        ASSERT_GE(pict.size(), redAt + c.second.size());
        EXPECT_EQ(Bytes(pict.begin() + redAt, pict.begin() + redAt + c.second.size()), c.second);
    }
}

// Takes the widths on both sides of the limit: 62 pixels make 248 row bytes and a one-byte count,
// 63 make 252 and a two-byte count. The narrow row is then 1 + 6 = 7 bytes and needs a pad byte,
// the wide one 2 + 6 = 8 and none, so both pictures end up 132 bytes long.
TEST_F(MacPictTest, RowCountWidthFollowsRowBytes)
{
    for (uint32_t width : {62u, 63u})
    {
        SCOPED_TRACE(width);
        PLAnyBmp bitmap;
        bitmap.Create(width, 1, 32);
        const Bytes pict = Write(bitmap);
        // Every channel of zeros packs as one repeat run: 3 x 2 bytes.
        if (width == 63)
        {
            EXPECT_EQ(BE16(pict, kRowsAt), 6);
            EXPECT_EQ(pict.size(), kRowsAt + 2 + 6 + 2u);
        }
        else
        {
            EXPECT_EQ(pict[kRowsAt], 6);
            EXPECT_EQ(pict.size(), kRowsAt + 1 + 6 + 1 + 2u);
        }
    }
}

TEST_F(MacPictTest, ShallowBitmapsAreWrittenFromA32BitCopy)
{
    PLAnyBmp narrow;
    narrow.Create(3, 2, 24);
    PLAnyBmp wide;
    wide.Create(3, 2, 32);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            for (uint32_t c = 0; c < 3; ++c)
            {
                // Gives each channel of each pixel in a row its own value, so a swapped channel or
                // a wrong row stride changes the output.
                const uint8_t value = static_cast<uint8_t>(10 * x + 3 * y + c);
                narrow.GetLineArray()[y][3 * x + c] = value;
                wide.GetLineArray()[y][4 * x + c] = value;
            }
    EXPECT_EQ(Write(narrow), Write(wide));
}

TEST_F(MacPictTest, NeverWritesPastTheBuffer)
{
    PLAnyBmp bitmap;
    bitmap.Create(1, 1, 32);
    // Tries every size up to the exact need of 132 bytes, so the room check is exercised at each
    // field of the picture and not just at its start.
    for (uint32_t size = 0; size <= 132; ++size)
    {
        SCOPED_TRACE(size);
        // The 16 guard bytes after the allowed size reveal an overrun, and keep the pointer
        // non-null when size is 0.
        Bytes buffer(size + 16, 0xAA);
        uint32_t written = 0;
        const uint32_t code =
            CodeOf<xInsufficientError>([&] { written = CreateMacPictFromBmp(&bitmap, buffer.data(), size); });
        EXPECT_EQ(code, size < 132 ? 0x53502u : 0u);
        // The count stays 0 on failure because the exception leaves the lambda before the
        // assignment.
        EXPECT_EQ(written, size < 132 ? 0u : 132u);
        for (uint32_t i = size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xAA) << "byte " << i;
    }

    // Each call below has one bad argument and the rest valid, so the code can be traced to that
    // argument.
    uint8_t byte = 0;
    PLAnyBmp empty;
    EXPECT_EQ(CodeOf<xInternalError>([&] { CreateMacPictFromBmp(&empty, &byte, 1); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { CreateMacPictFromBmp(nullptr, &byte, 1); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { CreateMacPictFromBmp(&bitmap, nullptr, 1); }), 0x99513u);
}

TEST_F(MacPictTest, MaxSizeHoldsForTheWorstRows)
{
    // The fixed seed makes the noise the same in every run, so a failing width can be reproduced.
    std::mt19937 random(17);
    // Widths sit around multiples of 127, the longest run: a channel of 128 distinct bytes needs a
    // second control byte and packs to 130.
    for (uint32_t width : {1u, 2u, 126u, 127u, 128u, 254u, 255u, 381u})
    {
        // Noise, and pairs followed by singles (repeat runs of 2 among literals).
        for (int pattern = 0; pattern < 2; ++pattern)
        {
            SCOPED_TRACE(std::to_string(width) + " pattern " + std::to_string(pattern));
            PLAnyBmp bitmap;
            bitmap.Create(width, 3, 32);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t i = 0; i < 4 * width; ++i)
                {
                    // i / 4 is the pixel's index, so each channel reads zero, zero, single, and so
                    // on.
                    const bool single = (i / 4) % 3 == 2;
                    bitmap.GetLineArray()[y][i] = static_cast<uint8_t>(pattern == 0 ? random() : (single ? i : 0));
                }
            const uint64_t bound = GetMacPictMaxSize(width, 3);
            Bytes buffer(bound);
            // The buffer is exactly the bound, so a bound one byte too low for a row makes the
            // writer throw here.
            EXPECT_NO_THROW(CreateMacPictFromBmp(&bitmap, buffer.data(), static_cast<uint32_t>(bound)));
        }
    }
}

} // namespace
} // namespace qmx
