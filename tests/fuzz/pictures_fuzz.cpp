// The picture decoders over a file in memory.
//
// Input layout:
//   byte 0   the decoder: 0 BMP, 1 JPEG, 2 PNG, 3 TIFF, 4 the one that picks the format
//            from the first bytes; other values end the run
//   rest     the picture file
#include <memory>
#include <vector>

#include "base/errors/xException.h"
#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLBmpDecoder.h"
#include "base/pictures/PLJPEGDecoder.h"
#include "base/pictures/PLPNGDecoder.h"
#include "base/pictures/PLTIFFDecoder.h"
#include "base/pictures/PictureConversions.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

constexpr uint8_t kAnyFormat = 4;

std::unique_ptr<qmx::PLPicDecoder> Decoder(uint8_t format)
{
    switch (format)
    {
    case 0:
        return std::make_unique<qmx::PLBmpDecoder>();
    case 1:
        return std::make_unique<qmx::PLJPEGDecoder>();
    case 2:
        return std::make_unique<qmx::PLPNGDecoder>();
    case 3:
        return std::make_unique<qmx::PLTIFFDecoder>();
    case kAnyFormat:
        return std::make_unique<qmx::PLAnyPicDecoder>();
    default:
        return nullptr;
    }
}

void DecodePicture(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 2)
        return;
    const std::unique_ptr<qmx::PLPicDecoder> decoder = Decoder(data[0]);
    if (!decoder)
        return;
    // The file in an allocation of its own length, so that a read past it is seen.
    const std::vector<uint8_t> file(data + 1, data + size);
    try
    {
        qmx::PLAnyBmp bitmap;
        decoder->MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap);
        (void)bitmap.GetMemUsed();
    }
    catch (const qmx::xException&)
    {
    }
}

// A 5 x 3 picture of 24 bits in the BMP, JPEG and TIFF forms, each once for its own
// decoder and once for the one that picks the format.
std::vector<qmx::fuzz::Bytes> Pictures()
{
    qmx::PLAnyBmp bitmap;
    bitmap.Create(5, 3, 24);
    for (uint32_t row = 0; row < bitmap.GetHeight(); ++row)
        for (uint32_t byte = 0; byte < bitmap.GetBytesPerLine(); ++byte)
            bitmap.GetLineArray()[row][byte] = static_cast<uint8_t>(row * 40 + byte * 7);
    struct Encoded
    {
        uint8_t format;
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
    } encoded[] = {{0}, {1}, {3}};
    qmx::SaveBmpAsBMPToMemory(&bitmap, encoded[0].bytes, encoded[0].length);
    qmx::SaveBmpAsJPEGToMemory(&bitmap, 75, encoded[1].bytes, encoded[1].length);
    qmx::SaveBmpAsTIFFToMemory(&bitmap, 0, encoded[2].bytes, encoded[2].length);
    std::vector<qmx::fuzz::Bytes> seeds;
    for (const Encoded& e : encoded)
    {
        const std::unique_ptr<uint8_t[]> owned(e.bytes);
        for (const uint8_t format : {e.format, kAnyFormat})
        {
            qmx::fuzz::Bytes seed{format};
            seed.insert(seed.end(), e.bytes, e.bytes + e.length);
            seeds.push_back(seed);
        }
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(pictures, DecodePicture, Pictures)
