// The zlib decompressor fed in pieces through its work buffer.
//
// Input layout:
//   bytes 0-1  destination size, little-endian (0 to 65535 bytes)
//   byte 2     work buffer size / 16 + 1 (16 to 4096 bytes), so that streams are cut
//              at every kind of place
//   rest       the compressed stream
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/errors/xException.h"
#include "base/io/Compressor.h"
#include "base/object/smart_ptr.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void Uncompress(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 3)
        return;
    const uint32_t destinationSize = data[0] | uint32_t(data[1]) << 8;
    const uint32_t bufferSize = (uint32_t(data[2]) + 1) * 16;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[destinationSize]);
    qmx::smart_ptr<qmx::I_Compressor> zip(new qmx::ZipCompressor(-1, bufferSize));
    try
    {
        zip->PrepareUncompress(destination.get(), destinationSize);
        uint64_t produced = 0;
        for (size_t at = 3; at < size; at += bufferSize)
        {
            const size_t piece = std::min<size_t>(bufferSize, size - at);
            std::memcpy(zip->get_Buffer(), data + at, piece);
            zip->ResetBuffer(false);
            produced += zip->Uncompress(static_cast<uint32_t>(piece));
            if (produced > destinationSize || zip->get_TotalUncompressed() != produced)
                qmx::fuzz::Finding("the decompressor's counts leave the destination");
        }
        zip->FinalizeUncompress();
    }
    catch (const qmx::xException&)
    {
    }
}

// A few compressed streams made by the compressor itself.
std::vector<qmx::fuzz::Bytes> Streams()
{
    std::vector<qmx::fuzz::Bytes> seeds;
    for (const char* text : {"", "hello, hello, hello, hello", "0123456789abcdefghijklmnopqrstuvwxyz0123456789"})
    {
        const uint32_t length = static_cast<uint32_t>(std::strlen(text));
        qmx::smart_ptr<qmx::I_Compressor> zip(new qmx::ZipCompressor(-1, 256));
        qmx::fuzz::Bytes seed{0x00, 0x01, 0x03}; // 256 destination bytes, 64-byte buffer
        zip->PrepareCompress(text, length);
        while (const uint32_t n = zip->Compress())
        {
            seed.insert(seed.end(), zip->get_Buffer(), zip->get_Buffer() + n);
            zip->ResetBuffer(true);
        }
        zip->FinalizeCompress();
        seeds.push_back(seed);
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(zlib, Uncompress, Streams)
