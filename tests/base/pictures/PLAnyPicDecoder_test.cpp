/*
 * Decodes small pictures built in memory and checks the resulting depth, size and chosen pixels.
 * Table entries go through Check, which runs PLAnyPicDecoder on the file bytes and compares the
 * bitmap, while DecodeError runs the same decoder on damaged bytes and returns the code it throws.
 * BMP and PNG are covered form by form; JPEG and TIFF appear only as a signature followed by
 * garbage. Undecodable data must give an xExternalError and a wrong call an xInternalError, so the
 * two stay distinguishable.
 */
#include "base/pictures/PLAnyPicDecoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pictures/PLBmp.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bgr;
using test::Bytes;
using test::CodeOf;
using test::MakeBmp;
using test::MakePng;
using test::PixelAt;

// A pixel to look up, with its colour as the text Bgr makes: blue, green, red in decimal, without
// the spare byte.
struct Expected
{
    uint32_t x;
    uint32_t y;
    const char* bgr;
};

// One file and what it should decode to. The pixel list may be partial; pixels not listed are not
// compared.
struct DecodeCase
{
    const char* name;
    Bytes file;
    // Depth of the decoded bitmap, not of the file: 1-bit and 4-bit palettes come out as 8 bits,
    // 16-bit colour as 24.
    uint16_t bits;
    uint32_t width;
    uint32_t height;
    std::vector<Expected> pixels;
};

class PLAnyPicDecoderTest : public test::PictureTest
{
protected:
    // Passes depth 0, which leaves the depth to the decoder, so the bits field checks its own
    // choice for each format.
    static void Check(const DecodeCase& c)
    {
        SCOPED_TRACE(c.name);
        PLAnyBmp bitmap;
        PLAnyPicDecoder().MakeBmpFromMemory(c.file.data(), static_cast<uint32_t>(c.file.size()), &bitmap, 0, nullptr);
        EXPECT_EQ(bitmap.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(bitmap.GetWidth(), c.width);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        for (const Expected& p : c.pixels)
            EXPECT_EQ(Bgr(PixelAt(bitmap, p.x, p.y)), p.bgr) << "pixel " << p.x << "," << p.y;
    }

    // The bitmap lives inside the lambda, so each damaged file starts with a fresh one. Only an
    // xExternalError yields the expected code.
    static uint32_t DecodeError(const Bytes& file)
    {
        return CodeOf<xExternalError>(
            [&]
            {
                PLAnyBmp bitmap;
                PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap);
            });
    }
};

// Palette entries of blue, green, red, 0.
Bytes Palette(const std::vector<PLPixel32>& entries)
{
    // The fourth byte is written as 0 whatever the entry's spare holds.
    Bytes bytes;
    for (const PLPixel32& e : entries)
        bytes.insert(bytes.end(), {e.blue, e.green, e.red, 0});
    return bytes;
}

// The three 32-bit masks of a bit-field BMP, little-endian. They stand between the header and the
// rows, so the tests hand them to MakeBmp in the palette's place, with compression 3.
Bytes Masks(uint32_t red, uint32_t green, uint32_t blue)
{
    Bytes bytes;
    test::PutLE(bytes, red, 4);
    test::PutLE(bytes, green, 4);
    test::PutLE(bytes, blue, 4);
    return bytes;
}

// The packed forms read from the high bits down. In the 4-bit case 0x10, 0x10 gives indices 1, 0,
// 1; in the 1-bit case 0x80, 0x40 sets pixels 0 and 9. The 16-bit word 0x7C00 has all five red
// bits set and widens to 255, not 248. With masks in RGB order the bytes 1, 2, 3 are red, green,
// blue and so read back as "3,2,1".
TEST_F(PLAnyPicDecoderTest, BmpForms)
{
    const Bytes twoColours = Palette({{10, 20, 30, 0}, {40, 50, 60, 0}});
    // Written by hand with the 12-byte header, whose width and height are 16-bit. Rows start at 14
    // + 12 = 26, and the one pixel is padded to 4 bytes, for 30 bytes in total.
    Bytes core = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0};
    core.insert(core.end(), {7, 8, 9, 0});

    // clang-format off
    const DecodeCase cases[] = {
        {"24 bits, bottom row first",
         MakeBmp(2, 2, 24, {{7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}}),
         24, 2, 2,
         {{0, 0, "1,2,3"}, {1, 0, "4,5,6"}, {0, 1, "7,8,9"}, {1, 1, "10,11,12"}}},
        {"24 bits, top row first",
         MakeBmp(2, -2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
         24, 2, 2,
         {{0, 0, "1,2,3"}, {1, 1, "10,11,12"}}},
        {"8-bit palette", MakeBmp(3, 1, 8, {{1, 0, 1}}, twoColours, 0, 2), 8, 3, 1,
         {{0, 0, "40,50,60"}, {1, 0, "10,20,30"}, {2, 0, "40,50,60"}}},
        {"4-bit palette", MakeBmp(3, 1, 4, {{0x10, 0x10}}, twoColours, 0, 2), 8, 3, 1,
         {{0, 0, "40,50,60"}, {1, 0, "10,20,30"}, {2, 0, "40,50,60"}}},
        {"1-bit palette", MakeBmp(10, 1, 1, {{0x80, 0x40}}, twoColours, 0, 2), 8, 10, 1,
         {{0, 0, "40,50,60"}, {1, 0, "10,20,30"}, {8, 0, "10,20,30"}, {9, 0, "40,50,60"}}},
        {"16 bits 5-5-5", MakeBmp(2, 1, 16, {{0x00, 0x7C, 0x1F, 0x00}}), 24, 2, 1,
         {{0, 0, "0,0,255"}, {1, 0, "255,0,0"}}},
        {"16 bits 5-6-5 bit fields", MakeBmp(1, 1, 16, {{0xE0, 0x07}}, Masks(0xF800, 0x07E0, 0x001F), 3), 24, 1, 1,
         {{0, 0, "0,255,0"}}},
        {"32 bits", MakeBmp(1, 1, 32, {{1, 2, 3, 99}}), 32, 1, 1, {{0, 0, "1,2,3"}}},
        {"32 bits, bit fields in RGB order", MakeBmp(1, 1, 32, {{1, 2, 3, 0}}, Masks(0xFF, 0xFF00, 0xFF0000), 3), 32,
         1, 1, {{0, 0, "3,2,1"}}},
        {"core header", core, 24, 1, 1, {{0, 0, "7,8,9"}}},
    };
    // clang-format on
    for (const DecodeCase& c : cases)
        Check(c);

    // The spare byte of an uncompressed 32-bit pixel is kept.
    PLAnyBmp bitmap;
    const Bytes file = MakeBmp(1, 1, 32, {{1, 2, 3, 99}});
    PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap);
    // Bgr's text leaves this byte out, so the table above cannot check it.
    EXPECT_EQ(PixelAt(bitmap, 0, 0).spare, 99);
}

TEST_F(PLAnyPicDecoderTest, DamagedBmpIsRefusedWithoutReadingPastTheData)
{
    const Bytes good = MakeBmp(2, 2, 24, {{7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}});
    Bytes truncatedRows(good.begin(), good.end() - 2);
    Bytes farRows = good;
    // Bytes 10 to 13 hold the offset of the rows, little-endian, here 0xFFFFFF00.
    farRows[10] = 0x00;
    farRows[11] = 0xFF;
    farRows[12] = 0xFF;
    farRows[13] = 0xFF;
    Bytes unknownHeader = good;
    // Byte 14 starts the header size; 20 is neither the 12 nor the 40 of the headers accepted
    // above.
    unknownHeader[14] = 20;
    Bytes zeroWidth = good;
    // Byte 18 is the low byte of the width, and with the others already 0 the width becomes 0.
    zeroWidth[18] = 0;

    // The later entries are built with a header that promises more than follows: 200 palette
    // entries with one present, or compression 3 with no masks. The last two are complete in form
    // but use a compression or depth that the decoder does not take.
    const std::pair<const char*, Bytes> cases[] = {
        {"rows cut short", truncatedRows},
        {"row offset beyond the data", farRows},
        {"unknown header size", unknownHeader},
        {"zero width", zeroWidth},
        {"file header only", Bytes(good.begin(), good.begin() + 16)},
        {"palette beyond the data", MakeBmp(1, 1, 8, {{0}}, Palette({{1, 2, 3, 0}}), 0, 200)},
        {"bit fields beyond the data", MakeBmp(1, 1, 16, {{0, 0}}, {}, 3)},
        {"run-length compression", MakeBmp(1, 1, 8, {{0}}, Palette({{1, 2, 3, 0}}), 1, 1)},
        {"2 bits per pixel", MakeBmp(1, 1, 2, {{0}}, Palette({{1, 2, 3, 0}}), 0, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(DecodeError(c.second), 0x54501u);
    }
}

// PNG stores red first, so 10, 20, 30 is expected as "30,20,10". Samples of 16 bits keep their
// high byte: 0x12, 0x56, 0x9A become 18, 86, 154. One-bit grey is stretched to 0 and 255, and
// two-bit indices are read from the top, so 0x44 gives 1, 0, 1. Forms with alpha decode to 32
// bits.
TEST_F(PLAnyPicDecoderTest, PngForms)
{
    // RGB palette entries: 0 red, 1 blue.
    const Bytes palette = {255, 0, 0, 0, 0, 255};
    // clang-format off
    const DecodeCase cases[] = {
        {"RGB", MakePng(2, 1, 8, 2, {{10, 20, 30, 40, 50, 60}}), 24, 2, 1, {{0, 0, "30,20,10"}, {1, 0, "60,50,40"}}},
        {"RGB of 16-bit samples", MakePng(1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}), 24, 1, 1,
         {{0, 0, "154,86,18"}}},
        {"RGBA", MakePng(1, 1, 8, 6, {{10, 20, 30, 128}}), 32, 1, 1, {{0, 0, "30,20,10"}}},
        {"grey", MakePng(2, 1, 8, 0, {{0, 200}}), 8, 2, 1, {{0, 0, "0,0,0"}, {1, 0, "200,200,200"}}},
        {"grey of 1 bit", MakePng(8, 1, 1, 0, {{0x81}}), 8, 8, 1,
         {{0, 0, "255,255,255"}, {1, 0, "0,0,0"}, {7, 0, "255,255,255"}}},
        {"grey with alpha", MakePng(1, 1, 8, 4, {{100, 50}}), 32, 1, 1, {{0, 0, "100,100,100"}}},
        {"palette of 2 bits", MakePng(3, 2, 2, 3, {{0x44}, {0x10}}, palette), 8, 3, 2,
         {{0, 0, "255,0,0"}, {1, 0, "0,0,255"}, {2, 0, "255,0,0"}, {1, 1, "255,0,0"}}},
    };
    // clang-format on
    for (const DecodeCase& c : cases)
        Check(c);

    PLAnyBmp rgba;
    const Bytes file = MakePng(1, 1, 8, 6, {{10, 20, 30, 128}});
    PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &rgba);
    // Alpha ends up in the spare byte, which the table's colour texts do not show.
    EXPECT_EQ(PixelAt(rgba, 0, 0).spare, 128);
}

TEST_F(PLAnyPicDecoderTest, DamagedOrUnknownDataIsRefused)
{
    const Bytes png = MakePng(4, 4, 8, 2, std::vector<Bytes>(4, Bytes(12, 7)));
    Bytes badCrc = png;
    // The file ends with the 12-byte IEND chunk and IDAT's 4-byte checksum, so 20 bytes from the
    // end lies just inside IDAT's data and the stored checksum no longer matches.
    badCrc[png.size() - 20] ^= 0xFF; // inside IDAT's data
    Bytes jpegGarbage = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The signature is valid, but the directory offset after it is 0x7FFFFFFF in a 10-byte file.
    Bytes tiffGarbage = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0};

    const std::pair<const char*, Bytes> cases[] = {
        {"PNG cut short", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"PNG with a bad checksum", badCrc},
        {"JPEG signature then garbage", jpegGarbage},
        {"TIFF signature then garbage", tiffGarbage},
        {"unknown format", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"one byte", Bytes{'B'}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // Every kind of damage gives the same code, so callers need not know which format failed.
        EXPECT_EQ(DecodeError(c.second), 0x54501u);
    }
}

TEST_F(PLAnyPicDecoderTest, DepthArgumentConvertsAndBadCallsAreRefused)
{
    const Bytes file = MakeBmp(2, 1, 24, {{1, 2, 3, 4, 5, 6}});
    const uint32_t size = static_cast<uint32_t>(file.size());
    PLAnyBmp bitmap;
    // A depth of 32 widens the 24-bit picture after decoding.
    PLAnyPicDecoder().MakeBmpFromMemory(file.data(), size, &bitmap, 32, nullptr);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    EXPECT_EQ(Bgr(PixelAt(bitmap, 1, 0)), "4,5,6");

    // Depth 8 is refused as an argument, although decoding with depth 0 may itself yield 8 bits.
    // These are caller errors, hence the other exception type.
    EXPECT_EQ(CodeOf<xInternalError>([&] { PLAnyPicDecoder().MakeBmpFromMemory(file.data(), size, &bitmap, 8); }),
              0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { PLAnyPicDecoder().MakeBmpFromMemory(nullptr, size, &bitmap); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { PLAnyPicDecoder().MakeBmpFromMemory(file.data(), size, nullptr); }),
              0x99513u);
}

} // namespace
} // namespace qmx
