/*
 * Exercises typed binary reading and writing over an in-memory medium that can be told to take or
 * give only a few bytes per call. Puts and gets move raw bytes and leave the number moved in a
 * last count. A short write also sets an error that stays until Reset, whereas a short read shows
 * only in the count. Reads drain a push-back buffer before they ask the medium. Whole-stream
 * copies run in blocks of 4096 bytes and end when the source is empty or the target falls short.
 */
#include "base/io/Binary_Stream.h"

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "tests/support/MemoryBinaryStream.h"

namespace qmx
{
namespace
{

using test::MemoryBinaryStream;
using Bytes = std::vector<uint8_t>;

struct ByteFormCase
{
    const char* name;
    std::function<void(I_OStream&)> write;
    Bytes expected;
};

// Each typed put writes the value's bytes in machine order, at the 32-bit widths,
// with nothing before or after them.
TEST(Binary_Stream, TypedPutsWriteRawLittleEndianBytes)
{
    // Multi-byte values come out lowest byte first: int16_t(-2) is 0xFFFE and gives FE FF. A count
    // of -1 on UTF-16 text means up to the terminator, which is not written, but -7 on 8-bit text
    // writes nothing, as does null text.
    const ByteFormCase cases[] = {
        {"bool", [](I_OStream& s) { s.put(true); }, {0x01}},
        {"unsigned char", [](I_OStream& s) { s.put(uint8_t(0xAB)); }, {0xAB}},
        {"char", [](I_OStream& s) { s.put('z'); }, {0x7A}},
        {"short", [](I_OStream& s) { s.put(int16_t(-2)); }, {0xFE, 0xFF}},
        {"unsigned short", [](I_OStream& s) { s.put(uint16_t(0x1234)); }, {0x34, 0x12}},
        {"long", [](I_OStream& s) { s.put(int32_t(-2)); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"unsigned long", [](I_OStream& s) { s.put(uint32_t(0x01020304)); }, {0x04, 0x03, 0x02, 0x01}},
        {"float", [](I_OStream& s) { s.put(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double", [](I_OStream& s) { s.put(1.0); }, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"long long", [](I_OStream& s) { s.put(int64_t(-2)); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"unsigned long long",
         [](I_OStream& s) { s.put(uint64_t(0x0102030405060708)); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"UTF-16 to terminator", [](I_OStream& s) { s.put(u"ab", -1); }, {0x61, 0x00, 0x62, 0x00}},
        {"UTF-16 counted", [](I_OStream& s) { s.put(u"abc", 1); }, {0x61, 0x00}},
        {"8-bit to terminator", [](I_OStream& s) { s.put("abc"); }, {0x61, 0x62, 0x63}},
        {"8-bit counted", [](I_OStream& s) { s.put("abc", 2); }, {0x61, 0x62}},
        {"8-bit count 0", [](I_OStream& s) { s.put("abc", 0); }, {}},
        {"null UTF-16 text", [](I_OStream& s) { s.put(static_cast<const UChar*>(nullptr), 4); }, {}},
        {"negative count", [](I_OStream& s) { s.put("abc", -7); }, {}},
    };
    for (const ByteFormCase& c : cases)
    {
        // A new stream for each case, because the bytes of earlier puts would otherwise still be
        // in it.
        MemoryBinaryStream stream;
        I_OStream& out = stream;
        c.write(out);
        EXPECT_EQ(stream.get_Bytes(), c.expected) << c.name;
        // The last count is in bytes, not characters: UTF-16 "ab" counts as 4.
        EXPECT_EQ(stream.get_LastCount(), c.expected.size()) << c.name;
        EXPECT_EQ(stream.get_LastError(), 0u) << c.name;
    }
}

TEST(Binary_Stream, EmptyTextStillAsksTheMediumForZeroBytes)
{
    MemoryBinaryStream stream;
    stream.put("abc", 0);
    // The medium's write function is called even for zero bytes, so an implementation must accept
    // a count of 0.
    EXPECT_EQ(stream.get_DoPutCalls(), 1);
    EXPECT_TRUE(stream.get_Bytes().empty());
}

TEST(Binary_Stream, EveryTypedGetReadsBackWhatItsPutWrote)
{
    MemoryBinaryStream stream;
    I_OStream& out = stream;
    const UChar text[] = u"xyz";
    out.put(true).put(uint8_t(200)).put('q').put(int16_t(-30000)).put(uint16_t(65000));
    out.put(std::numeric_limits<int32_t>::min()).put(std::numeric_limits<uint32_t>::max());
    out.put(-1.5f).put(3.25e300).put(std::numeric_limits<int64_t>::min()).put(std::numeric_limits<uint64_t>::max());
    // The count leaves the terminator out, so three units, or 6 bytes, end the stream.
    out.put(text, 3);

    I_IStream& in = stream;
    bool b = false;
    uint8_t u8 = 0;
    char c = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    double d = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    UChar units[3] = {};
    // Nothing in the stream marks types or lengths, so the gets must follow the order and widths
    // of the puts exactly.
    in.get(b).get(u8).get(c).get(i16).get(u16).get(i32).get(u32).get(f).get(d).get(i64).get(u64).get(units, 3);

    EXPECT_TRUE(b);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(i16, -30000);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u32, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(d, 3.25e300);
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    // units holds 6 bytes, so the comparison stops before the terminator of text.
    EXPECT_EQ(std::memcmp(units, text, sizeof units), 0);
    // Being at the end proves that the gets consumed exactly the 49 bytes written, no more and no
    // fewer.
    EXPECT_TRUE(stream.get_Eof());
}

TEST(Binary_Stream, BoolReadsAnyNonZeroByteAsTrueAndKeepsItsValueAtTheEnd)
{
    MemoryBinaryStream stream({0x02, 0x00});
    bool value = false;
    stream.get(value);
    EXPECT_TRUE(value);
    stream.get(value);
    EXPECT_FALSE(value);
    // Set to true first, so that a get which stored false at the end of the data would be noticed.
    value = true;
    stream.get(value);
    EXPECT_EQ(stream.get_LastCount(), 0u);
    EXPECT_TRUE(value);
}

TEST(Binary_Stream, ShortWriteSetsWriteErrorWithoutThrowingAndResetClearsIt)
{
    MemoryBinaryStream stream;
    // The medium takes 2 bytes a call: the 4-byte value below is cut short, while the 2-byte value
    // after it fits whole.
    stream.set_PutLimit(2);
    EXPECT_NO_THROW(stream.put(int32_t(7)));
    EXPECT_EQ(stream.get_LastError(), 0x6050Bu);
    EXPECT_EQ(stream.get_LastCount(), 2u);

    // A complete write afterwards leaves the error standing.
    stream.put(uint16_t(1));
    EXPECT_EQ(stream.get_LastError(), 0x6050Bu);

    stream.Reset();
    EXPECT_EQ(stream.get_LastError(), 0u);
}

TEST(Binary_Stream, GetTakesPushedBackBytesFirstThenAsksTheMediumForTheRest)
{
    MemoryBinaryStream stream({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    stream.PushBack({1, 2, 3});

    uint8_t buffer[10] = {};
    stream.get(buffer, 10);

    EXPECT_EQ(Bytes(buffer, buffer + 10), (Bytes{1, 2, 3, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(stream.get_LastCount(), 10u);
    // Three of the ten bytes came from the push-back buffer, so the medium is asked once, for the
    // remaining 7.
    EXPECT_EQ(stream.get_DoGetRequests(), std::vector<uint32_t>{7});
    // The drained buffer is gone: nothing more comes from it.
    EXPECT_EQ(stream.GetWBack(buffer, 10), 0u);
}

TEST(Binary_Stream, GetServedWhollyFromPushBackLeavesTheRestPending)
{
    MemoryBinaryStream stream({9});
    stream.PushBack({1, 2, 3, 4});
    uint8_t buffer[2] = {};
    stream.get(buffer, 2);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{1, 2}));
    // The buffer held enough, so the medium is left alone. The next get takes the pending 3 and 4
    // and then reads 9 from the medium.
    EXPECT_EQ(stream.get_DoGetCalls(), 0);

    uint8_t rest[3] = {};
    stream.get(rest, 3);
    EXPECT_EQ(Bytes(rest, rest + 3), (Bytes{3, 4, 9}));
}

TEST(Binary_Stream, AllocSpaceWBackPutsNewBytesInFrontOfTheUnreadOnes)
{
    MemoryBinaryStream stream;
    stream.PushBack({1, 2, 3});
    // The returned pointer is the start of the room for the new bytes; the caller fills it before
    // the next read.
    uint8_t* place = stream.AllocSpaceWBack(2);
    place[0] = 8;
    place[1] = 9;

    uint8_t buffer[8] = {};
    // Only pending bytes are given: 2 new and 3 old make 5, although 8 were asked for.
    EXPECT_EQ(stream.GetWBack(buffer, 8), 5u);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{8, 9, 1, 2, 3}));
}

TEST(Binary_Stream, AllocSpaceWBackKeepsOnlyTheUnreadPart)
{
    MemoryBinaryStream stream;
    stream.PushBack({1, 2, 3, 4});
    uint8_t first[3] = {};
    ASSERT_EQ(stream.GetWBack(first, 3), 3u);
    // Three of the four bytes are already read, so just the 4 is carried over behind the new 7;
    // bytes once read do not come back.
    stream.PushBack({7});
    uint8_t buffer[4] = {};
    EXPECT_EQ(stream.GetWBack(buffer, 4), 2u);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{7, 4}));
}

TEST(Binary_Stream, AllocSpaceWBackRejectsANegativeSize)
{
    MemoryBinaryStream stream;
    try
    {
        stream.AllocSpaceWBack(-1);
        FAIL() << "no exception";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x99513u);
    }
}

TEST(Binary_Stream, ShortReadIsReportedOnlyThroughTheLastCount)
{
    MemoryBinaryStream stream({1, 2, 3});
    uint8_t buffer[8] = {};
    stream.get(buffer, 8);
    // A caller must compare the last count with the size it asked for, because the error stays 0
    // even when 5 of 8 bytes are missing.
    EXPECT_EQ(stream.get_LastCount(), 3u);
    EXPECT_EQ(stream.get_LastError(), 0u);
}

TEST(Binary_Stream, GetKeepsAskingWhileTheMediumCanReadAndStopsWhenItCannot)
{
    MemoryBinaryStream patient(Bytes(10, 0x55));
    patient.set_GetLimit(3);
    uint8_t buffer[10] = {};
    patient.get(buffer, 10);
    EXPECT_EQ(patient.get_LastCount(), 10u);
    // With 3 bytes given per call, each request is for what is still lacking: 10, 7, 4 and then 1.
    EXPECT_EQ(patient.get_DoGetRequests(), (std::vector<uint32_t>{10, 7, 4, 1}));

    MemoryBinaryStream hesitant(Bytes(10, 0x55));
    hesitant.set_GetLimit(3);
    // The first request is made regardless. The stream's answer decides only whether another
    // follows a short one, so the read ends with 3 bytes.
    hesitant.set_CanRead(false);
    hesitant.get(buffer, 10);
    EXPECT_EQ(hesitant.get_LastCount(), 3u);
    EXPECT_EQ(hesitant.get_DoGetCalls(), 1);
}

TEST(Binary_Stream, CopyMovesEveryBlockAndNothingFromAnEmptyStream)
{
    // Two full blocks and a remainder of 17 bytes, which makes the three writes expected below.
    Bytes data(4096 * 2 + 17);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);

    MemoryBinaryStream source(data);
    MemoryBinaryStream target;
    // The object is both an input and an output stream; the cast selects the overload that copies
    // from a stream.
    target.put(static_cast<I_IStream&>(source));
    EXPECT_EQ(target.get_Bytes(), data);
    EXPECT_EQ(target.get_DoPutCalls(), 3);

    MemoryBinaryStream empty;
    MemoryBinaryStream untouched;
    empty.get(static_cast<I_OStream&>(untouched));
    EXPECT_EQ(untouched.get_DoPutCalls(), 0);
    // One read is needed to learn that the source is empty, and no write follows it.
    EXPECT_EQ(empty.get_DoGetCalls(), 1);
}

TEST(Binary_Stream, CopyStopsWhenTheTargetTakesFewerBytes)
{
    MemoryBinaryStream source(Bytes(4096 * 3, 1));
    MemoryBinaryStream target;
    target.set_PutLimit(100);
    source.get(static_cast<I_OStream&>(target));
    EXPECT_EQ(target.get_Bytes().size(), 100u);
    // The first block of 4096 had left the source before the target took 100 bytes of it, so 8192
    // remain unread. The other 3996 bytes are in neither stream.
    EXPECT_EQ(source.get_Unread().size(), 4096u * 2);
    EXPECT_EQ(target.get_LastError(), 0x6050Bu);
}

TEST(Binary_Stream, QueryInterfaceReachesBothSidesOfOneObject)
{
    MemoryBinaryStream stream;
    I_Unknown& unknown = static_cast<I_IStream&>(stream);
    // Each identifier must give the address of that interface's own part of the object, and the
    // two addresses can differ.
    EXPECT_EQ(unknown.QueryInterface(IID_I_IStream), static_cast<I_IStream*>(&stream));
    EXPECT_EQ(unknown.QueryInterface(IID_I_OStream), static_cast<I_OStream*>(&stream));
    // One I_Stream part: both sides see the same state.
    stream.set_PutLimit(0);
    static_cast<I_OStream&>(stream).put(uint8_t(1));
    // With a limit of 0 the one-byte write falls short; the error set through the output side is
    // read here through the input side.
    EXPECT_EQ(static_cast<I_IStream&>(stream).get_LastError(), 0x6050Bu);
}

} // namespace
} // namespace qmx
