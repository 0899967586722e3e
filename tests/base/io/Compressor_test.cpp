#include "base/io/Compressor.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/TestServices.h"
#include "tests/support/VirtualSlots.h"

namespace qmx
{
namespace
{

using Bytes = std::vector<uint8_t>;
using test::SlotOf;

// The whole stream of `input`, taken out piece by piece through the work buffer.
Bytes CompressAll(const Bytes& input, uint32_t bufferSize)
{
    smart_ptr<I_Compressor> zip(new ZipCompressor(-1, bufferSize));
    zip->PrepareCompress(input.data(), static_cast<uint32_t>(input.size()));
    Bytes stream;
    for (uint32_t n; (n = zip->Compress()) != 0;)
    {
        EXPECT_LE(n, bufferSize);
        stream.insert(stream.end(), zip->get_Buffer(), zip->get_Buffer() + n);
        zip->ResetBuffer(true);
    }
    zip->FinalizeCompress();
    return stream;
}

// Feeds `stream` through a work buffer of `bufferSize` bytes into a destination
// of `destinationSize` bytes; answers what was produced and the running total.
Bytes UncompressAll(const Bytes& stream, uint32_t bufferSize, uint32_t destinationSize, uint64_t* total = nullptr)
{
    smart_ptr<I_Compressor> zip(new ZipCompressor(-1, bufferSize));
    Bytes out(destinationSize);
    zip->PrepareUncompress(out.data(), destinationSize);
    uint32_t produced = 0;
    for (size_t at = 0; at < stream.size(); at += bufferSize)
    {
        const size_t n = std::min<size_t>(bufferSize, stream.size() - at);
        std::copy(stream.begin() + at, stream.begin() + at + n, zip->get_Buffer());
        zip->ResetBuffer(false);
        produced += zip->Uncompress(static_cast<uint32_t>(n));
    }
    if (total)
        *total = zip->get_TotalUncompressed();
    zip->FinalizeUncompress();
    out.resize(produced);
    return out;
}

void ExpectCompressorError(const std::function<void()>& body, const char* parameter)
{
    try
    {
        body();
        ADD_FAILURE() << "no exception";
    }
    catch (const xCompressorError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x86000u);
        EXPECT_TRUE(e.get_Param(1) == String(parameter).c_str());
    }
}

class CompressorTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(CompressorTest, EstimateUsesTheDoubleFactorInExtendedPrecision)
{
    ZipCompressor zip(-1, 16);
    const struct
    {
        uint32_t in, out;
    } cases[] = {{0, 12}, {100, 212}, {1000, 2012}};
    for (const auto& c : cases)
        EXPECT_EQ(zip.EstimateMaxCompressedBytesFor(c.in), c.out) << c.in;
}

TEST_F(CompressorTest, TenZeroBytesComeOutAsOneStreamThenNothing)
{
    const Bytes zeros(10, 0);
    smart_ptr<I_Compressor> zip(new ZipCompressor(-1, 4096));
    zip->PrepareCompress(zeros.data(), 10);
    const uint32_t n = zip->Compress();
    ASSERT_GT(n, 6u);
    EXPECT_EQ(zip->get_Buffer()[0], 0x78);
    const Bytes stream(zip->get_Buffer(), zip->get_Buffer() + n);
    zip->ResetBuffer(true);
    EXPECT_EQ(zip->Compress(), 0u);
    zip->FinalizeCompress();

    EXPECT_EQ(CompressAll(zeros, 8), stream);
    EXPECT_EQ(UncompressAll(stream, 4096, 10), zeros);
    EXPECT_EQ(UncompressAll(stream, 3, 10), zeros);
}

TEST_F(CompressorTest, PiecesAndShortDestinationsGiveBackWhatFits)
{
    Bytes text;
    for (int i = 0; i < 5000; ++i)
        text.push_back(static_cast<uint8_t>("compressible text "[i % 18] + i / 997));
    const Bytes stream = CompressAll(text, 4096);
    EXPECT_EQ(CompressAll(text, 8), stream);
    EXPECT_EQ(UncompressAll(stream, 8, 5000), text);

    uint64_t total = 0;
    const Bytes part = UncompressAll(stream, 4096, 1000, &total);
    EXPECT_EQ(part, Bytes(text.begin(), text.begin() + 1000));
    EXPECT_EQ(total, 1000u);

    // A truncated stream is no error; the running total shows the shortfall.
    const Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
    const Bytes shortResult = UncompressAll(cut, 4096, 5000, &total);
    EXPECT_LT(shortResult.size(), text.size());
    EXPECT_EQ(total, shortResult.size());
}

TEST_F(CompressorTest, ZlibFailuresBecomeCompressorErrors)
{
    Bytes stream = CompressAll(Bytes(10, 0), 4096);
    stream[0] ^= 0xFF;
    ExpectCompressorError([&] { UncompressAll(stream, 4096, 10); }, "-3");

    ZipCompressor zip(10, 64);
    const Bytes zeros(10, 0);
    ExpectCompressorError([&] { zip.PrepareCompress(zeros.data(), 10); }, "-2");
    // Nothing is prepared: neither direction may reach zlib's stream.
    ExpectCompressorError([&] { zip.Compress(); }, "-2");
    ExpectCompressorError([&] { zip.Uncompress(10); }, "-2");
    zip.put_Level(9);
    EXPECT_EQ(zip.get_Level(), 9);
    zip.PrepareCompress(zeros.data(), 10);
    EXPECT_GT(zip.Compress(), 0u);
    zip.FinalizeCompress();
}

TEST_F(CompressorTest, BufferNeverShrinks)
{
    ZipCompressor zip(-1, 64);
    uint8_t* const original = zip.get_Buffer();
    zip.put_BufferSize(16);
    EXPECT_EQ(zip.get_BufferSize(), 64u);
    EXPECT_EQ(zip.get_Buffer(), original);
    zip.put_BufferSize(128);
    EXPECT_EQ(zip.get_BufferSize(), 128u);

    // Growing in the middle of a block moves the output to the new buffer.
    const Bytes zeros(10, 0);
    zip.PrepareCompress(zeros.data(), 10);
    zip.put_BufferSize(4096);
    const uint32_t n = zip.Compress();
    EXPECT_EQ(Bytes(zip.get_Buffer(), zip.get_Buffer() + n), CompressAll(zeros, 4096));
    zip.FinalizeCompress();
}

// Other libraries call a compressor by slot: the thirteen operations keep their
// places after the five of I_Unknown, and what was added comes after them.
TEST(CompressorSlots, OperationsKeepTheirPlaces)
{
    using C = I_Compressor;
    const ptrdiff_t slots[] = {SlotOf(&C::get_Level),         SlotOf(&C::put_Level),
                               SlotOf(&C::EstimateMaxCompressedBytesFor), SlotOf(&C::PrepareCompress),
                               SlotOf(&C::Compress),          SlotOf(&C::FinalizeCompress),
                               SlotOf(&C::PrepareUncompress), SlotOf(&C::Uncompress),
                               SlotOf(&C::FinalizeUncompress), SlotOf(&C::get_Buffer),
                               SlotOf(&C::get_BufferSize),    SlotOf(&C::put_BufferSize),
                               SlotOf(&C::ResetBuffer)};
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], static_cast<ptrdiff_t>(5 + i)) << "operation " << (i + 1);
    EXPECT_EQ(SlotOf(&C::get_TotalUncompressed), 18);
}

} // namespace
} // namespace qmx
