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

// Output given room a few bytes at a time, each room in a block of its own that
// replaces the last: every byte comes out, from input that a full room held back
// and from output the stream held back.
TEST_F(CompressorTest, OutputMovedToNewRoomWheneverItIsFullGoesOnWhereItStopped)
{
    Bytes text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(static_cast<uint8_t>("zzzzzzzz moving room "[i % 21] + i / 4001));
    const Bytes stream = CompressAll(text, 4096);
    for (const uint32_t room : {1u, 7u, 300u, 5000u})
    {
        SCOPED_TRACE(room);
        smart_ptr<I_Compressor> zip(new ZipCompressor(-1, 512));
        Bytes out;
        std::vector<uint8_t> block(room);
        uint32_t left = room;
        zip->PrepareUncompress(block.data(), room);
        auto take = [&](uint32_t got) {
            out.insert(out.end(), block.end() - left, block.end() - left + got);
            left -= got;
        };
        for (size_t at = 0; at < stream.size(); at += 512)
        {
            const size_t n = std::min<size_t>(512, stream.size() - at);
            std::copy(stream.begin() + at, stream.begin() + at + n, zip->get_Buffer());
            zip->ResetBuffer(false);
            for (uint32_t got = zip->Uncompress(static_cast<uint32_t>(n)); take(got), left == 0;)
            {
                // A block of its own, so that a write into the old one would be missed.
                block = std::vector<uint8_t>(room, 0xEE);
                left = room;
                got = zip->UncompressInto(block.data(), room);
                if (got == 0)
                    break;
            }
        }
        EXPECT_EQ(zip->get_TotalUncompressed(), text.size());
        zip->FinalizeUncompress();
        EXPECT_EQ(out, text);
    }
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

// The streams of a compressor that keeps zlib's state between them are the ones
// a new compressor makes, whatever came before: streams of other sizes, a level
// changed, the other direction, a stream left open or one cut short.
TEST_F(CompressorTest, AKeptStateMakesTheBytesOfANewOne)
{
    // Words picked at random: levels 1 and 9 compress them differently.
    auto text = [](size_t size, int seed) {
        const char* const words[] = {"row ", "12345 ", "of ", "the ", "batch ", "name ", "value ", "7 "};
        Bytes bytes;
        for (uint32_t state = static_cast<uint32_t>(seed); bytes.size() < size;)
        {
            state = state * 1103515245u + 12345u;
            for (const char* c = words[(state >> 16) % 8]; *c && bytes.size() < size; ++c)
                bytes.push_back(static_cast<uint8_t>(*c));
        }
        return bytes;
    };
    ZipCompressor kept(9, 32768, true);
    auto compressWith = [](ZipCompressor& zip, const Bytes& input) {
        zip.PrepareCompress(input.data(), static_cast<uint32_t>(input.size()));
        Bytes stream;
        for (uint32_t n; (n = zip.Compress()) != 0; zip.ResetBuffer(true))
            stream.insert(stream.end(), zip.get_Buffer(), zip.get_Buffer() + n);
        zip.FinalizeCompress();
        return stream;
    };
    auto uncompressWith = [](ZipCompressor& zip, const Bytes& stream, size_t size) {
        Bytes out(size + 1); // zlib refuses a null destination, even for nothing
        zip.PrepareUncompress(out.data(), static_cast<uint32_t>(size));
        std::copy(stream.begin(), stream.end(), zip.get_Buffer());
        out.resize(zip.Uncompress(static_cast<uint32_t>(stream.size())));
        zip.FinalizeUncompress();
        return out;
    };
    const struct
    {
        size_t size;
        int16_t level;
        const char* before; // what the kept compressor does first
    } cases[] = {
        {40000, 9, ""},          {2000, 9, ""},           {100000, 9, "left open"}, {3000, 1, "level 9"},
        {3000, 9, "uncompress"}, {5000, 9, "cut short"},  {70, 9, ""},                {0, 9, ""},
    };
    int seed = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, level " << c.level << ", " << c.before);
        const Bytes input = text(c.size, ++seed);
        ZipCompressor fresh(c.level, 32768);
        const Bytes expected = compressWith(fresh, input);
        const Bytes other = text(9000, seed + 50);
        if (std::string(c.before) == "left open")
        {
            kept.PrepareCompress(other.data(), static_cast<uint32_t>(other.size()));
            kept.Compress();
        }
        else if (std::string(c.before) == "level 9")
        {
            kept.put_Level(9);
            compressWith(kept, other);
        }
        else if (std::string(c.before) == "uncompress")
            EXPECT_EQ(uncompressWith(kept, compressWith(fresh, other), other.size()), other);
        else if (std::string(c.before) == "cut short")
        {
            const Bytes stream = compressWith(fresh, other);
            uncompressWith(kept, Bytes(stream.begin(), stream.begin() + stream.size() / 3), other.size());
        }
        kept.put_Level(c.level);
        // Twice each way: the second stream of a direction runs on the state the
        // first one left.
        EXPECT_EQ(compressWith(kept, other), compressWith(fresh, other));
        EXPECT_EQ(compressWith(kept, input), expected);
        EXPECT_EQ(uncompressWith(kept, compressWith(fresh, other), other.size()), other);
        EXPECT_EQ(uncompressWith(kept, expected, input.size()), input);
    }
    // Ending a stream twice is refused as zlib refuses it for a new compressor.
    ExpectCompressorError([&] { kept.FinalizeCompress(); }, "-2");
    ZipCompressor plain(9, 64);
    ExpectCompressorError([&] { plain.FinalizeCompress(); }, "-2");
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
