/*
 * Checks the bitmap that the other picture tests build on: its row layout, its memory count, its
 * refusals and its depth conversion. Create sets up zeroed rows, reached through the line array,
 * and at 8 bits a grey palette; CreateCopy then fills one bitmap from another at a chosen depth.
 */
#include "base/pictures/PLBmp.h"

#include <gtest/gtest.h>

#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::CodeOf;
using test::PixelAt;

class PLBmpTest : public test::PictureTest
{
};

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
TEST_F(PLBmpTest, CreateGivesZeroedPaddedRows)
{
    struct Case
    {
        uint32_t width;
        uint16_t bits;
        uint32_t bytesPerLine;
        bool palette;
    };
    const Case cases[] = {{1, 8, 4, true}, {5, 8, 8, true}, {1, 24, 4, false}, {5, 24, 16, false}, {3, 32, 12, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.bits));
        PLAnyBmp bitmap;
        EXPECT_TRUE(bitmap.IsEmpty());
        bitmap.Create(c.width, 3, c.bits);
        EXPECT_EQ(bitmap.GetBytesPerLine(), c.bytesPerLine);
        EXPECT_EQ(bitmap.GetPalette() != nullptr, c.palette);
        EXPECT_EQ(bitmap.HasGrayPalette(), c.palette);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t i = 0; i < c.bytesPerLine; ++i)
                ASSERT_EQ(bitmap.GetLineArray()[y][i], 0);
        // The count covers the object, the padded rows, one pointer per row and, at 8 bits, 256
        // palette entries of 4 bytes.
        const uint32_t expectedMemory = static_cast<uint32_t>(sizeof(PLAnyBmp) + 3 * c.bytesPerLine +
                                                              3 * sizeof(uint8_t*) + (c.palette ? 1024 : 0));
        EXPECT_EQ(bitmap.GetMemUsed(), expectedMemory);
    }
}

TEST_F(PLBmpTest, CreateRejectsBadCallsAndHugeBitmaps)
{
    PLAnyBmp bitmap;
    bitmap.Create(2, 2, 24);
    // A marker that shows whether a refused Create touched the old pixels.
    bitmap.GetLineArray()[0][0] = 77;
    EXPECT_EQ(CodeOf<xInternalError>([&] { bitmap.Create(0, 5, 24); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { bitmap.Create(5, 5, 16); }), 0x99513u);
    // 4 x 40000 x 40000 bytes exceed any 32-bit length.
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { bitmap.Create(40000, 40000, 32); }), 0x53502u);
    // A failed Create leaves the old content.
    EXPECT_EQ(bitmap.GetWidth(), 2u);
    EXPECT_EQ(bitmap.GetLineArray()[0][0], 77);
}

TEST_F(PLBmpTest, CreateCopyConvertsDepths)
{
    PLAnyBmp palette;
    palette.Create(2, 1, 8);
    // The spare value 9 is there to be dropped: widening must yield 0 in the spare byte, not the
    // palette's.
    palette.GetPalette()[5] = PLPixel32{1, 2, 3, 9};
    palette.GetPalette()[6] = PLPixel32{4, 5, 6, 9};
    palette.GetLineArray()[0][0] = 5;
    palette.GetLineArray()[0][1] = 6;

    PLAnyBmp wide;
    wide.CreateCopy(palette, 32);
    EXPECT_EQ(test::Bgr(PixelAt(wide, 0, 0)), "1,2,3");
    EXPECT_EQ(test::Bgr(PixelAt(wide, 1, 0)), "4,5,6");
    EXPECT_EQ(PixelAt(wide, 0, 0).spare, 0);

    PLAnyBmp narrow;
    narrow.CreateCopy(wide, 24);
    EXPECT_EQ(narrow.GetBitsPerPixel(), 24);
    EXPECT_EQ(test::Bgr(PixelAt(narrow, 1, 0)), "4,5,6");

    PLAnyBmp same;
    same.CreateCopy(palette, 8);
    // An 8-bit copy takes the source's palette along; a fresh grey ramp would turn index 6 into
    // 6,6,6.
    EXPECT_FALSE(same.HasGrayPalette());
    EXPECT_EQ(test::Bgr(PixelAt(same, 1, 0)), "4,5,6");

    // Refused are reducing to 8 bits, copying a bitmap onto itself, and copying from an empty one.
    EXPECT_EQ(CodeOf<xInternalError>([&] { same.CreateCopy(wide, 8); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { same.CreateCopy(same, 24); }), 0x99513u);
    PLAnyBmp empty;
    EXPECT_EQ(CodeOf<xInternalError>([&] { same.CreateCopy(empty, 24); }), 0x99513u);
}

} // namespace
} // namespace qmx
