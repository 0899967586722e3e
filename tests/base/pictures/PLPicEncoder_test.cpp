/*
 * Checks the BMP, TIFF and JPEG encoders through their common SaveBmp call. Encode runs an encoder
 * into a memory sink and returns the bytes, and Decode reads them back with PLAnyPicDecoder, so
 * most tests compare a bitmap with its own round trip. BMP output is also pinned byte for byte,
 * and TIFF by its sample order. JPEG loses detail, so its colours are checked within tolerances
 * only.
 */
#include "base/pictures/PLPicEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLBmpEncoder.h"
#include "base/pictures/PLJPEGEncoder.h"
#include "base/pictures/PLMemSink.h"
#include "base/pictures/PLTIFFEncoder.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bgr;
using test::Bytes;
using test::CodeOf;
using test::PixelAt;

class PLPicEncoderTest : public test::PictureTest
{
protected:
    // Lets exceptions from SaveBmp through, which the full-sink test relies on by passing a small
    // room. The bytes are copied out because the sink's array goes away with the sink.
    static Bytes Encode(PLPicEncoder& encoder, PLBmp& bitmap, uint32_t room = 1 << 20)
    {
        PLMemSink sink;
        EXPECT_EQ(sink.Open("", room), 0);
        encoder.SaveBmp(&bitmap, &sink);
        return Bytes(sink.GetBytes(), sink.GetBytes() + sink.GetDataSize());
    }

    // Gives no depth, so the bitmap shows which depth the decoder picks for the encoder's output.
    static void Decode(const Bytes& file, PLAnyBmp& bitmap)
    {
        PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap);
    }

    // A 24-bit bitmap of test::Gradient.
    static void MakeGradient(PLBmp& bitmap, uint32_t width, uint32_t height, uint16_t bits = 24)
    {
        bitmap.Create(width, height, bits);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const PLPixel32 p = test::Gradient(x, y);
                uint8_t* out = bitmap.GetLineArray()[y] + x * (bits / 8);
                out[0] = p.blue;
                out[1] = p.green;
                out[2] = p.red;
                if (bits == 32)
                    out[3] = 0xEE;
            }
    }

    // An 8-bit bitmap: indices x + y, palette the grey ramp unless `colours`.
    static void MakeIndexed(PLBmp& bitmap, bool colours)
    {
        // The indices run from 0 to 120 in steps of 40, far enough apart that neighbours cannot be
        // confused.
        bitmap.Create(3, 2, 8);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                bitmap.GetLineArray()[y][x] = static_cast<uint8_t>(40 * (x + y));
        // Blue rises while red falls, so index 40 is blue 40 and red 215. Writing indices as grey
        // levels would show at once.
        if (colours)
            for (uint32_t i = 0; i < 256; ++i)
                bitmap.GetPalette()[i] = PLPixel32{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i), 0};
    }
};

// The file is 14 + 40 header bytes and two rows of 6 bytes padded to 8, giving the 70 and 54 in
// the file header and the 16 image bytes.
TEST_F(PLPicEncoderTest, BmpBytesAreExact)
{
    PLAnyBmp bitmap;
    bitmap.Create(2, 2, 24);
    const uint8_t top[] = {1, 2, 3, 4, 5, 6};
    const uint8_t bottom[] = {7, 8, 9, 10, 11, 12};
    std::copy(top, top + 6, bitmap.GetLineArray()[0]);
    std::copy(bottom, bottom + 6, bitmap.GetLineArray()[1]);

    PLBmpEncoder encoder;
    const Bytes expected = {
        'B', 'M', 70, 0,  0,  0,  0, 0, 0, 0, 54, 0, 0, 0,                    // file header
        40,  0,   0,  0,  2,  0,  0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, // size, width, height, planes, bits, none
        16,  0,   0,  0,  0,  0,  0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, // image bytes, resolution, palette
        7,   8,   9,  10, 11, 12, 0, 0, 1, 2, 3,  4, 5, 6, 0,  0,             // bottom row first, padded
    };
    EXPECT_EQ(Encode(encoder, bitmap), expected);
}

// BMP keeps the source's depth. TIFF files come back as 24 bits from every source, so a 32-bit
// source loses its spare byte and palettes are resolved to colours; the comparison through Bgr
// covers blue, green and red only.
TEST_F(PLPicEncoderTest, RoundTripsKeepEveryPixel)
{
    struct Case
    {
        const char* name;
        bool tiff;
        // Values from 24 up double as the bit depth passed to MakeGradient; 8 and 9 select
        // MakeIndexed without and with colours.
        int kind; // 24, 32, 8 grey, 9 colour palette
        uint16_t decodedBits;
    };
    const Case cases[] = {
        {"BMP 24", false, 24, 24}, {"BMP 32", false, 32, 32}, {"BMP grey", false, 8, 8},  {"BMP palette", false, 9, 8},
        {"TIFF 24", true, 24, 24}, {"TIFF 32", true, 32, 24}, {"TIFF grey", true, 8, 24}, {"TIFF palette", true, 9, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PLAnyBmp source;
        if (c.kind >= 24)
            MakeGradient(source, 5, 3, static_cast<uint16_t>(c.kind));
        else
            MakeIndexed(source, c.kind == 9);
        PLBmpEncoder bmpEncoder;
        PLTIFFEncoder tiffEncoder;
        const Bytes file = c.tiff ? Encode(tiffEncoder, source) : Encode(bmpEncoder, source);
        if (c.tiff)
        {
            // Either byte order is accepted. The count of 4 is explicit because both signatures
            // contain a zero byte.
            EXPECT_TRUE(std::equal(file.begin(), file.begin() + 4, "II*\0") ||
                        std::equal(file.begin(), file.begin() + 4, "MM\0*"));
        }

        PLAnyBmp decoded;
        Decode(file, decoded);
        EXPECT_EQ(decoded.GetBitsPerPixel(), c.decodedBits);
        // A wrong size must end the test, since the loops below index the decoded bitmap by the
        // source's dimensions.
        ASSERT_EQ(decoded.GetWidth(), source.GetWidth());
        ASSERT_EQ(decoded.GetHeight(), source.GetHeight());
        for (uint32_t y = 0; y < source.GetHeight(); ++y)
            for (uint32_t x = 0; x < source.GetWidth(); ++x)
                EXPECT_EQ(Bgr(PixelAt(decoded, x, y)), Bgr(PixelAt(source, x, y))) << x << "," << y;
    }
}

// The bitmap holds blue first, TIFF wants red first. A round trip alone would miss an encoder and
// decoder that swap the channels alike, so the raw file is searched for 11 22 33.
TEST_F(PLPicEncoderTest, TiffStoresSamplesInRgbOrder)
{
    PLAnyBmp bitmap;
    bitmap.Create(1, 1, 24);
    uint8_t* pixel = bitmap.GetLineArray()[0];
    pixel[0] = 0x33; // blue
    pixel[1] = 0x22; // green
    pixel[2] = 0x11; // red
    PLTIFFEncoder encoder;
    const Bytes file = Encode(encoder, bitmap);
    const uint8_t rgb[] = {0x11, 0x22, 0x33};
    EXPECT_NE(std::search(file.begin(), file.end(), rgb, rgb + 3), file.end());
}

TEST_F(PLPicEncoderTest, JpegKeepsColoursAndQualityCounts)
{
    PLAnyBmp red;
    red.Create(16, 16, 32);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            red.GetLineArray()[y][4 * x + 2] = 250;

    PLJPEGEncoder encoder;
    encoder.SetQuality(90);
    const Bytes file = Encode(encoder, red);
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[2], 0xFF);
    PLAnyBmp decoded;
    Decode(file, decoded);
    EXPECT_EQ(decoded.GetBitsPerPixel(), 24);
    const PLPixel32 p = PixelAt(decoded, 7, 7);
    // The limits leave 8 levels of room around the source's 0, 0, 250 for JPEG's loss; swapped
    // channels would miss them by far.
    EXPECT_LE(p.blue, 8);
    EXPECT_LE(p.green, 8);
    EXPECT_GE(p.red, 242);

    PLAnyBmp gradient;
    MakeGradient(gradient, 32, 32);
    encoder.SetQuality(5);
    const size_t low = Encode(encoder, gradient).size();
    // Values above the range are held at 100, so the two sizes compared are those of quality 5 and
    // quality 100.
    encoder.SetQuality(1000);
    EXPECT_EQ(encoder.GetQuality(), 100);
    EXPECT_GT(Encode(encoder, gradient).size(), low);
}

// A grey ramp is stored as a one-channel JPEG and decodes to 8 bits, while a colour palette must
// be resolved first and decodes to 24.
TEST_F(PLPicEncoderTest, JpegOfIndexedBitmaps)
{
    for (bool colours : {false, true})
    {
        SCOPED_TRACE(colours ? "colour palette" : "grey ramp");
        PLAnyBmp indexed;
        // Both rounds use the same indices and differ only in the palette. Pixel (2, 1) has index
        // 120, so taking it for a grey level in the colour round would give about 120 where blue 0
        // and red 250 are expected, well outside the tolerance of 12.
        MakeIndexed(indexed, false);
        // Red everywhere: a JPEG of the indices as grey levels would be far from it.
        if (colours)
            std::fill(indexed.GetPalette(), indexed.GetPalette() + 256, PLPixel32{0, 0, 250, 0});
        PLJPEGEncoder encoder;
        encoder.SetQuality(100);
        PLAnyBmp decoded;
        Decode(Encode(encoder, indexed), decoded);
        EXPECT_EQ(decoded.GetBitsPerPixel(), colours ? 24 : 8);
        const PLPixel32 expected = PixelAt(indexed, 2, 1);
        const PLPixel32 actual = PixelAt(decoded, 2, 1);
        EXPECT_NEAR(actual.blue, expected.blue, 12);
        EXPECT_NEAR(actual.red, expected.red, 12);
    }
}

TEST_F(PLPicEncoderTest, FullSinkAndBadCalls)
{
    PLAnyBmp bitmap;
    MakeGradient(bitmap, 8, 8);
    PLBmpEncoder bmpEncoder;
    PLJPEGEncoder jpegEncoder;
    PLTIFFEncoder tiffEncoder;
    // The casts give the list one element type, without which the loop's braces would not compile.
    for (PLPicEncoder* encoder : {static_cast<PLPicEncoder*>(&bmpEncoder), static_cast<PLPicEncoder*>(&jpegEncoder),
                                  static_cast<PLPicEncoder*>(&tiffEncoder)})
    {
        // The 8 x 8 picture has 192 bytes of pixels, so as a BMP it needs 246 and cannot fit in
        // 100. The sink's error must reach the caller unchanged through each encoder.
        EXPECT_EQ(CodeOf<xInsufficientError>([&] { Encode(*encoder, bitmap, 100); }), 0x53502u);

        // A sink that was never opened counts as a caller error, not as lack of room.
        PLMemSink closed;
        EXPECT_EQ(CodeOf<xInternalError>([&] { encoder->SaveBmp(&bitmap, &closed); }), 0x99513u);
        PLMemSink sink;
        // This sink is open and has room, so the refusals below come from the bitmap or the null
        // pointer.
        ASSERT_EQ(sink.Open("", 1000), 0);
        PLAnyBmp empty;
        EXPECT_EQ(CodeOf<xInternalError>([&] { encoder->SaveBmp(&empty, &sink); }), 0x99513u);
        EXPECT_EQ(CodeOf<xInternalError>([&] { encoder->SaveBmp(nullptr, &sink); }), 0x99513u);
        EXPECT_EQ(CodeOf<xInternalError>([&] { encoder->SaveBmp(&bitmap, nullptr); }), 0x99513u);
    }
}

} // namespace
} // namespace qmx
