/*
 * Tests how picture data is recognised and converted between BMP, JPEG, TIFF and PICT in memory.
 * Most tests start from one small 24-bit BMP built by the fixture and check a result by its
 * signature, by its length or by decoding it again. The converters hand over arrays that the
 * caller must release: with delete[], except for the result of ConvertAny2PICT, which goes to
 * free. A conversion that fails answers null or false and must leave the output arguments as the
 * caller set them, which the tests check with preset values.
 */
#include "base/pictures/PictureConversions.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/pictures/MacPict.h"
#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bgr;
using test::Bytes;
using test::CodeOf;
using test::PixelAt;

// Preset for output lengths. A failing call must leave it in place, and no picture here comes near
// this size, so it can't be mistaken for a real length.
constexpr uint32_t kUntouched = 0xDEADBEEF;

class PictureConversionsTest : public test::PictureTest
{
protected:
    // Rows of 4 x 3 = 12 bytes need no padding, so the whole file is 14 + 40 + 3 x 12 = 90 bytes.
    PictureConversionsTest() : mBmp(test::MakeBmp24(4, 3, test::Gradient)) {}

    uint32_t BmpSize() const { return static_cast<uint32_t>(mBmp.size()); }

    static bool StartsWith(const uint8_t* data, const char* bytes, size_t n)
    {
        // The length is passed because signatures such as "II*\0" hold a zero byte, at which a
        // string comparison would stop. The data must have at least n bytes.
        return std::memcmp(data, bytes, n) == 0;
    }

    static PictType TypeOf(const Bytes& data)
    {
        return GetPictureType(data.data(), static_cast<uint32_t>(data.size()));
    }

    // A block of filler with `bytes` laid over it from `at`. The copy doesn't enlarge the block,
    // so at + bytes.size() must not exceed size.
    static Bytes WithAt(size_t size, size_t at, const Bytes& bytes)
    {
        Bytes data(size, 0x55);
        std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<long>(at));
        return data;
    }

    const Bytes mBmp;
};

TEST_F(PictureConversionsTest, DetectionByFirstBytes)
{
    // The version opcode of a version 2 PICT. It follows a 2-byte size and an 8-byte frame, so it
    // stands at offset 10, or at 522 behind a 512-byte header.
    const Bytes pict2 = {0x00, 0x11, 0x02, 0xFF};
    // Cases at the borders matter most: two bytes of a JPEG or three of a TIFF are too few, an
    // opcode one byte off (523) doesn't count, and behind a 512-byte header 540 bytes are too few
    // while 541 are enough.
    const std::pair<Bytes, PictType> cases[] = {
        {{0x42, 0x4D}, kPictType_BMP},
        {{'B', 'A'}, kPictType_BMP},
        {{'I', 'C'}, kPictType_BMP},
        {{'C', 'I'}, kPictType_BMP},
        {{'C', 'P'}, kPictType_BMP},
        {{0x49, 0x49, 0x2A, 0x00}, kPictType_TIFF},
        {{0x4D, 0x4D, 0x00, 0x2A}, kPictType_TIFF},
        {{0x49, 0x49, 0x2A}, kPictType_Unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, kPictType_JPEG},
        {{0xFF, 0xD8, 0x00}, kPictType_Unknown},
        {{0xFF, 0xD8}, kPictType_Unknown},
        {{0x42}, kPictType_Unknown},
        {WithAt(600, 522, pict2), kPictType_PICT},
        {WithAt(540, 522, pict2), kPictType_Unknown},
        {WithAt(541, 522, pict2), kPictType_PICT},
        {WithAt(600, 10, pict2), kPictType_PICT},
        {WithAt(600, 10, {0x11, 0x01, 0x01, 0x00}), kPictType_PICT},
        {WithAt(600, 522, {0x00, 0x11, 0x01}), kPictType_PICT},
        {WithAt(600, 523, pict2), kPictType_Unknown},
        // BMP is tested before PICT, PICT before JPEG.
        {WithAt(600, 0, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x02, 0xFF}), kPictType_BMP},
        {WithAt(600, 0, {0xFF, 0xD8, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x02, 0xFF}), kPictType_PICT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.first.size()) + " bytes");
        EXPECT_EQ(TypeOf(c.first), c.second);
    }
    // A null pointer must be answered without reading, even when the length claims ten bytes.
    EXPECT_EQ(GetPictureType(nullptr, 10), kPictType_Unknown);
}

TEST_F(PictureConversionsTest, SmartDetectionMovesPastWrappers)
{
    // A JPEG 24 bytes in.
    const Bytes jpeg = WithAt(100, 24, {0xFF, 0xD8, 0xFF, 0xE0});
    // Detection takes both variables by reference and moves them together: the pointer goes 24
    // forward and 100 - 24 = 76 bytes are left.
    const uint8_t* data = jpeg.data();
    uint32_t length = 100;
    EXPECT_EQ(SmartDetectOfPictureType(data, length), kPictType_JPEG);
    EXPECT_EQ(data, jpeg.data() + 24);
    EXPECT_EQ(length, 76u);

    // A PICT with its 512-byte header and nothing recognisable 242 bytes in.
    const Bytes pict = WithAt(700, 522, {0x00, 0x11, 0x02, 0xFF});
    data = pict.data();
    length = 700;
    EXPECT_EQ(SmartDetectOfPictureType(data, length), kPictType_PICT);
    EXPECT_EQ(data, pict.data());
    EXPECT_EQ(length, 700u);

    // What looks like a PICT but holds a TIFF 242 bytes in is that TIFF.
    Bytes wrapped = WithAt(800, 522, {0x00, 0x11, 0x02, 0xFF});
    // Copying by count brings the zero byte along. The PICT opcode at 522 stays, so both
    // signatures are present and the inner one has to win.
    std::copy_n("II*\0", 4, wrapped.begin() + 242);
    data = wrapped.data();
    length = 800;
    EXPECT_EQ(SmartDetectOfPictureType(data, length), kPictType_TIFF);
    EXPECT_EQ(data, wrapped.data() + 242);
    EXPECT_EQ(length, 558u);

    // Nothing anywhere, and offsets at or beyond the end: both stay.
    const Bytes plain(30, 0x55);
    data = plain.data();
    length = 30;
    EXPECT_EQ(SmartDetectOfPictureType(data, length), kPictType_Unknown);
    // An offset equal to the length leaves no byte to look at, so 30 of 30 must behave like 1000.
    EXPECT_EQ(SmartDetectWithOffset(data, length, 30), kPictType_Unknown);
    EXPECT_EQ(SmartDetectWithOffset(data, length, 1000), kPictType_Unknown);
    EXPECT_EQ(data, plain.data());
    EXPECT_EQ(length, 30u);
}

TEST_F(PictureConversionsTest, TypeOfAFile)
{
    test::TempFolder folder;
    const std::string path = folder / "picture";
    // The opcode stands at byte 522, so the file variant has to read beyond the 512-byte header to
    // see it.
    Bytes head = WithAt(2000, 522, {0x00, 0x11, 0x02, 0xFF});
    test::WriteBytes(path, std::string(head.begin(), head.end()));
    EXPECT_EQ(GetPictureType(smart_ptr<I_Location>(CreateDiskLocation(path.c_str()))), kPictType_PICT);

    // Three bytes are far fewer than the first file had; a short read must still be judged by what
    // it got.
    test::WriteBytes(path, "\xFF\xD8\xFF");
    EXPECT_EQ(GetPictureType(smart_ptr<I_Location>(CreateDiskLocation(path.c_str()))), kPictType_JPEG);

    const std::string missing = folder / "missing";
    // CodeOf gives 0 for no exception and 1 for another type, so this comparison checks the type
    // as well as the code.
    EXPECT_EQ(CodeOf<xOSFileError>([&] { GetPictureType(smart_ptr<I_Location>(CreateDiskLocation(missing.c_str()))); }),
              0x59502u);
}

TEST_F(PictureConversionsTest, ConvertAnyGivesEachFormat)
{
    uint32_t tiffLength = kUntouched;
    std::unique_ptr<uint8_t[]> tiff(ConvertAny2TIFF(mBmp.data(), BmpSize(), tiffLength));
    ASSERT_NE(tiff, nullptr);
    // A TIFF may be in either byte order, II for low byte first and MM for high byte first.
    EXPECT_TRUE(StartsWith(tiff.get(), "II*\0", 4) || StartsWith(tiff.get(), "MM\0*", 4));
    EXPECT_NE(tiffLength, kUntouched);
    // The length is the file's: decoding exactly that many bytes gives the picture back.
    PLAnyBmp fromTiff;
    PLAnyPicDecoder().MakeBmpFromMemory(tiff.get(), tiffLength, &fromTiff);
    // The last pixel of the last row, blue 30, green 40 and red 195, would be wrong or absent if
    // the length cut the file short.
    EXPECT_EQ(Bgr(PixelAt(fromTiff, 3, 2)), Bgr(test::Gradient(3, 2)));

    uint32_t length = kUntouched;
    std::unique_ptr<uint8_t[]> jpeg(ConvertAny2JPEG(mBmp.data(), BmpSize(), 80, length));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(StartsWith(jpeg.get(), "\xFF\xD8\xFF", 3));
    // These two checks fail if the length is the size of the array instead of the bytes in use.
    EXPECT_EQ(jpeg[length - 2], 0xFF); // ends with the end-of-image marker
    EXPECT_EQ(jpeg[length - 1], 0xD9);

    std::unique_ptr<uint8_t[]> dib(ConvertAny2DIB(jpeg.get(), length));
    ASSERT_NE(dib, nullptr);
    EXPECT_TRUE(StartsWith(dib.get(), "BM", 2));

    length = kUntouched;
    std::unique_ptr<uint8_t[]> sized(ConvertAny2DIBWithSize(tiff.get(), tiffLength, length));
    ASSERT_NE(sized, nullptr);
    uint32_t sizeField = 0;
    // The size field is at offset 2, which isn't aligned for a 32-bit read, hence the copy. It is
    // stored low byte first, so the comparison needs a little-endian machine.
    std::memcpy(&sizeField, sized.get() + 2, 4);
    EXPECT_EQ(sizeField, length);
    // 14 + 40 bytes of headers and three rows of 12 bytes make 90.
    EXPECT_EQ(length, 54u + 3 * 12);
}

TEST_F(PictureConversionsTest, ConvertAny2PictReportsThePictsLength)
{
    uint32_t length = kUntouched;
    uint8_t* pict = ConvertAny2PICT(mBmp.data(), BmpSize(), length);
    ASSERT_NE(pict, nullptr);

    PLAnyBmp bitmap;
    PLAnyPicDecoder().MakeBmpFromMemory(mBmp.data(), BmpSize(), &bitmap);
    // CreateMacPictFromBmp may use less than the buffer. Its return value is the length that
    // ConvertAny2PICT must report, and just those bytes are compared.
    Bytes direct(GetMacPictMaxSize(4, 3));
    const uint32_t expected = CreateMacPictFromBmp(&bitmap, direct.data(), static_cast<uint32_t>(direct.size()));
    EXPECT_EQ(length, expected);
    EXPECT_EQ(std::memcmp(pict, direct.data(), expected), 0);
    // This array must go to free, so it can't be held by the unique_ptr that the other results
    // use.
    std::free(pict);
}

TEST_F(PictureConversionsTest, UndecodableDataGivesNullAndKeepsTheLength)
{
    // The first three bytes pass for a JPEG, so the type is recognised and the failure has to come
    // from decoding.
    const Bytes garbage = {0xFF, 0xD8, 0xFF, 1, 2, 3, 4, 5};
    const uint32_t size = static_cast<uint32_t>(garbage.size());
    uint32_t length = kUntouched;
    EXPECT_EQ(ConvertAny2DIB(garbage.data(), size), nullptr);
    EXPECT_EQ(ConvertAny2DIBWithSize(garbage.data(), size, length), nullptr);
    EXPECT_EQ(ConvertAny2JPEG(garbage.data(), size, 50, length), nullptr);
    EXPECT_EQ(ConvertAny2TIFF(garbage.data(), size, length), nullptr);
    EXPECT_EQ(ConvertAny2PICT(garbage.data(), size, length), nullptr);
    EXPECT_EQ(ConvertAny2TIFF(nullptr, 10, length), nullptr);
    // Nothing resets the length between the calls, so one check covers them together.
    EXPECT_EQ(length, kUntouched);
}

TEST_F(PictureConversionsTest, DibConversions)
{
    uint8_t* out = nullptr;
    uint32_t length = kUntouched;
    ASSERT_TRUE(ConvertDIB2JPEG(mBmp.data(), 75, out, length));
    std::unique_ptr<uint8_t[]> jpeg(out);
    EXPECT_TRUE(StartsWith(out, "\xFF\xD8\xFF", 3));

    // The JPEG belongs to its unique_ptr now, so the variable can be used for the next result.
    out = nullptr;
    ASSERT_TRUE(ConvertDIB2TIFF(mBmp.data(), 0, out, length, BmpSize()));
    std::unique_ptr<uint8_t[]> tiff(out);
    EXPECT_TRUE(StartsWith(out, "II*\0", 4) || StartsWith(out, "MM\0*", 4));

    out = nullptr;
    ASSERT_TRUE(ConvertDIB2PICT(mBmp.data(), out, length, BmpSize()));
    // Along a row of Gradient blue and red change with x while green stays, hence literal runs of
    // 1 + 4 bytes for two channels and a 2-byte repeat for green.
    std::unique_ptr<uint8_t[]> pict(out);
    // Each row: its count, literal runs of 4 for red and blue, a repeat run for green;
    // then a pad byte and the end opcode.
    EXPECT_EQ(length, 122u + 3 * (1 + 5 + 2 + 5) + 1 + 2);
    // The end opcode 0x00FF is stored high byte first, so 0xFF is the last of 122 + 39 + 1 + 2 =
    // 164 bytes.
    EXPECT_EQ(pict[length - 1], 0xFF);
    // The version byte at offset 12 follows the opcode at 10, which shows that no 512-byte header
    // is put in front.
    EXPECT_EQ(pict[12], 0x02);
}

TEST_F(PictureConversionsTest, DibsThatLieAboutTheirLengthAreRefused)
{
    Bytes longer = mBmp;
    uint32_t huge = 0x7FFFFFF0;
    std::memcpy(longer.data() + 2, &huge, 4);
    Bytes shortRows = mBmp;
    // The bytes are complete but the field says 86 instead of 90, so the last row would end beyond
    // the stated length.
    uint32_t tooShort = BmpSize() - 4;
    std::memcpy(shortRows.data() + 2, &tooShort, 4);
    Bytes notBmp = mBmp;
    notBmp[0] = 'X';
    // With 64 bytes there is room for the 54 bytes of headers, so the content and not the size has
    // to cause the refusal.
    const Bytes garbage(64, 0x33);

    const std::pair<const char*, Bytes> cases[] = {
        {"length field beyond the bytes held", longer},
        {"length field too short for the rows", shortRows},
        {"no BM", notBmp},
        {"garbage", garbage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const uint32_t available = static_cast<uint32_t>(c.second.size());
        uint8_t* out = nullptr;
        uint32_t length = kUntouched;
        EXPECT_FALSE(ConvertDIB2JPEG(c.second.data(), 75, out, length, available));
        EXPECT_FALSE(ConvertDIB2TIFF(c.second.data(), 0, out, length, available));
        EXPECT_FALSE(ConvertDIB2PICT(c.second.data(), out, length, available));
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(length, kUntouched);
    }
    uint8_t* out = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(ConvertDIB2JPEG(nullptr, 75, out, length));
    // Ten bytes are fewer than the 14 of a BMP file header, although the data behind the pointer
    // is a good file.
    EXPECT_FALSE(ConvertDIB2JPEG(mBmp.data(), 75, out, length, 10));
}

TEST_F(PictureConversionsTest, SaveFunctionsHandOverTheSinksArray)
{
    PLAnyBmp bitmap;
    PLAnyPicDecoder().MakeBmpFromMemory(mBmp.data(), BmpSize(), &bitmap);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    SaveBmpAsBMPToMemory(&bitmap, out, length);
    std::unique_ptr<uint8_t[]> bmp(out);
    // Must hold before the comparison below, which reads that many bytes from both arrays.
    ASSERT_EQ(length, BmpSize());
    EXPECT_EQ(std::memcmp(out, mBmp.data(), length), 0);

    SaveBmpAsJPEGToMemory(&bitmap, 60, out, length);
    std::unique_ptr<uint8_t[]> jpeg(out);
    EXPECT_TRUE(StartsWith(out, "\xFF\xD8\xFF", 3));

    SaveBmpAsTIFFToMemory(&bitmap, 0, out, length);
    std::unique_ptr<uint8_t[]> tiff(out);
    EXPECT_TRUE(StartsWith(out, "II*\0", 4) || StartsWith(out, "MM\0*", 4));

    // The imaging layer's exceptions pass, and the outputs stay.
    PLAnyBmp empty;
    // Still the TIFF array owned above. A failing save must neither replace nor clear the caller's
    // pointer.
    uint8_t* kept = out;
    EXPECT_EQ(CodeOf<xInternalError>([&] { SaveBmpAsBMPToMemory(&empty, out, length); }), 0x99513u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { SaveBmpAsJPEGToMemory(nullptr, 60, out, length); }), 0x99513u);
    EXPECT_EQ(out, kept);
}

} // namespace
} // namespace qmx
