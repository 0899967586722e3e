#include "base/pictures/PLPicDecoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PictureConversions.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::CodeOf;
using test::PutBE;
using test::PutLE;

// A bitmap that records the largest pixel storage it is asked for and refuses
// anything above 64 MiB, so a decoder that sizes its bitmap from the header alone
// shows without the test taking that memory.
class RecordingBmp : public PLAnyBmp
{
public:
    uint64_t get_LargestAsked() const { return mLargestAsked; }

protected:
    Storage AllocStorage(uint32_t height, uint32_t bytesPerLine, bool withPalette) override
    {
        const uint64_t bytes = static_cast<uint64_t>(height) * bytesPerLine;
        mLargestAsked = std::max(mLargestAsked, bytes);
        if (bytes > kRefusedBytes)
            ThrowPictureNoRoom();
        return PLAnyBmp::AllocStorage(height, bytesPerLine, withPalette);
    }

private:
    static constexpr uint64_t kRefusedBytes = uint64_t{64} << 20;
    uint64_t mLargestAsked = 0;
};

// A JPEG of a 16 x 16 gradient whose frame header then claims width x height.
Bytes JpegClaiming(uint32_t width, uint32_t height)
{
    const Bytes bmp = test::MakeBmp24(16, 16, test::Gradient);
    uint32_t length = 0;
    uint8_t* jpeg = ConvertAny2JPEG(bmp.data(), static_cast<uint32_t>(bmp.size()), 75, length);
    EXPECT_NE(jpeg, nullptr);
    Bytes file(jpeg, jpeg + length);
    delete[] jpeg;
    if (width == 16 && height == 16)
        return file;
    // FF C0, a 16-bit length, the sample precision, then height and width big-endian.
    for (size_t i = 0; i + 8 < file.size(); ++i)
    {
        if (file[i] == 0xFF && file[i + 1] == 0xC0)
        {
            Bytes size;
            PutBE(size, height, 2);
            PutBE(size, width, 2);
            std::copy(size.begin(), size.end(), file.begin() + static_cast<long>(i + 5));
            return file;
        }
    }
    ADD_FAILURE() << "no baseline frame header";
    return file;
}

// An uncompressed 8-bit grey TIFF, little-endian, of width x height pixels in one
// strip that holds 4 bytes.
Bytes TiffClaiming(uint32_t width, uint32_t height)
{
    const uint16_t kShort = 3;
    const uint16_t kLong = 4;
    const struct
    {
        uint16_t tag;
        uint16_t type;
        uint32_t value;
    } entries[] = {
        {256, kLong, width},  // image width
        {257, kLong, height}, // image length
        {258, kShort, 8},     // bits per sample
        {259, kShort, 1},     // no compression
        {262, kShort, 1},     // black is zero
        {273, kLong, 0},      // strip offset, set below
        {277, kShort, 1},     // samples per pixel
        {278, kLong, height}, // rows per strip
        {279, kLong, 4},      // strip byte count
    };
    const uint32_t count = sizeof entries / sizeof entries[0];
    const uint32_t dataOffset = 8 + 2 + 12 * count + 4;
    Bytes file = {'I', 'I', 42, 0};
    PutLE(file, 8, 4);
    PutLE(file, count, 2);
    for (const auto& e : entries)
    {
        PutLE(file, e.tag, 2);
        PutLE(file, e.type, 2);
        PutLE(file, 1, 4);
        PutLE(file, e.tag == 273 ? dataOffset : e.value, 4);
    }
    PutLE(file, 0, 4);
    file.insert(file.end(), {10, 20, 30, 40});
    return file;
}

class PLPicDecoderTest : public test::PictureTest
{
};

// Headers that claim a picture far beyond their data are refused as undecodable
// before any bitmap of that size is asked for, and the conversions give nothing.
TEST_F(PLPicDecoderTest, PictureOutOfProportionToItsDataIsRefusedBeforeItsBitmap)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"PNG 20000 x 20000 RGBA", test::MakePng(20000, 20000, 8, 6, {})},
        {"PNG 4096 x 4096 RGBA", test::MakePng(4096, 4096, 8, 6, {})},
        {"PNG 65535 x 65535 grey", test::MakePng(65535, 65535, 8, 0, {})},
        {"JPEG 20000 x 20000", JpegClaiming(20000, 20000)},
        {"JPEG 4096 x 4096", JpegClaiming(4096, 4096)},
        {"TIFF 20000 x 20000", TiffClaiming(20000, 20000)},
        {"TIFF 4096 x 4096", TiffClaiming(4096, 4096)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + ", " + std::to_string(c.second.size()) + " bytes");
        const Bytes& file = c.second;
        RecordingBmp bitmap;
        EXPECT_EQ(
            CodeOf<xExternalError>(
                [&] { PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap); }),
            0x54501u);
        EXPECT_EQ(bitmap.get_LargestAsked(), 0u);
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_EQ(ConvertAny2DIB(file.data(), static_cast<uint32_t>(file.size())), nullptr);
    }
}

// Small pictures decode whatever their data, and so do large ones within the ratio.
TEST_F(PLPicDecoderTest, PicturesWithinTheLimitsDecode)
{
    RecordingBmp jpeg;
    const Bytes file = JpegClaiming(16, 16);
    PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &jpeg);
    EXPECT_EQ(jpeg.GetWidth(), 16u);

    const struct
    {
        uint32_t width;
        uint32_t height;
        uint16_t bits;
        uint32_t size;
        bool accepted;
    } cases[] = {
        {2048, 2048, 32, 1, true},          // 16 MiB: no ratio applies
        {2048, 2049, 32, 1, false},         // just above, from one byte
        {4096, 4096, 32, 67109, true},      // 64 MiB from 1/1000 of it
        {4096, 4096, 32, 67108, false},     // ... and one byte less
        {8192, 8192, 32, UINT32_MAX, true}, // 256 MiB, the cap
        {8192, 8193, 32, UINT32_MAX, false},
        {65535, 65535, 8, UINT32_MAX, false},
        {UINT32_MAX, UINT32_MAX, 32, UINT32_MAX, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " from " + std::to_string(c.size));
        const uint32_t code =
            CodeOf<xExternalError>([&] { PLPicDecoder::CheckDecodedSize("PNG", c.width, c.height, c.bits, c.size); });
        EXPECT_EQ(code, c.accepted ? 0u : 0x54501u);
    }
}

} // namespace
} // namespace qmx
