/*
 * Pins down the byte format of packets from both ends. On the sending side PacketSnd writes to a
 * memory stream and the bytes are compared with literal arrays; on the receiving side bytes from
 * MakePacket or MakeEnvelope, often with a field overwritten at a fixed offset, go to a
 * ReceivedPacket, which parses them while it is constructed. Malformed input is therefore judged
 * by the error code that construction throws. Further tests cover memory use, wiping of freed
 * blocks, string readers and the traffic log. The receive limit is state shared between the tests,
 * so the fixture resets it after each one.
 */
#include "remote/packets/Packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/ZNETW_Buffer.h"
#include "tests/remote/support/AllocationProbe.h"
#include "tests/remote/support/FreedSecretBlocks.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::MakeEnvelope;
using test::MakePacket;
using test::ReceivedPacket;
using test::RoundTrip;

class PacketTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
    // The limit outlives the packet and the test that set it. Without this reset, the limit of 100
    // used below would make later tests refuse ordinary packets.
    void TearDown() override { put_ReceiveLimit(1u << 30); }
};

// Turns the outcome of receiving into a number, so that tables can compare it: 0 when construction
// succeeds, otherwise the code carried by the xException. Any other standard exception fails the
// test on the spot, and UINT32_MAX merely gives the caller something to return.
uint32_t ReceiveError(const Bytes& bytes)
{
    try
    {
        ReceivedPacket packet(bytes);
    }
    catch (const xException& error)
    {
        return error.get_ErrorCode();
    }
    catch (const std::exception& error)
    {
        ADD_FAILURE() << "a standard exception left the receiver: " << error.what();
        return UINT32_MAX;
    }
    return 0;
}

// Overwrites four bytes in place, high byte first, as the packet header stores its numbers:
// 0x40000000 becomes 40 00 00 00. The caller must ensure that at + 4 lies within the vector.
void StoreU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Bytes that deflate as little as text does, so that packets of them stay large
// in the envelope.
Bytes Varied(size_t size)
{
    Bytes bytes(size);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (uint8_t& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of a generator that wraps at 2^32 repeat
        // after short periods, which would make the data easy to compress.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// The 30 bytes are 26 of header and 4 of end marker. Later tests rely on this fixed overhead when
// they compute totals as body size plus 30.
TEST_F(PacketTest, EmptyRequestIsTheHeaderAndTheEndMarker)
{
    const Bytes expected = {
        0xF2, 0xF2, 0xF2, 0xF2, // 0: start marker
        0x00, 0x00, 0x00, 0x1E, // 4: total length 30
        0x03, 0x00,             // 8: version
        0x00, 0x00, 0x00, 0x07, // 10: remote id
        0x00, 0x00, 0x00, 0x2A, // 14: command
        0x00, 0x00,             // 18: trailer length
        0x00, 0x00,             // 20: parameter count
        0x00, 0x00, 0x00, 0x00, // 22: parameter bytes
        0xF4, 0xF4, 0xF4, 0xF4, // 26: end marker
    };
    EXPECT_EQ(test::SentBytes([](PacketSnd&) {}), expected);
}

// A string is a four-byte character count, then a form byte (1 for 8-bit, 0 for UTF-16), then the
// characters. An empty or null string is the count alone, without a form byte, even when a
// positive length is passed with the null. UTF-16 text inside a string goes low byte first (41
// 00), whereas a single UTF-16 unit goes high byte first (20 AC). A length of -1 takes the text up
// to its terminator.
TEST_F(PacketTest, ParametersHaveTheirByteForms)
{
    const struct
    {
        const char* name;
        std::function<void(PacketSnd&)> write;
        Bytes expected;
    } cases[] = {
        {"8-bit abc", [](PacketSnd& p) { p.put_StringParam("abc", -1); },
         {0x00, 0x00, 0x00, 0x03, 0x01, 0x61, 0x62, 0x63}},
        {"8-bit counted", [](PacketSnd& p) { p.put_StringParam("abcdef", 2); }, {0x00, 0x00, 0x00, 0x02, 0x01, 0x61, 0x62}},
        {"empty 8-bit", [](PacketSnd& p) { p.put_StringParam("", -1); }, {0x00, 0x00, 0x00, 0x00}},
        {"null 8-bit", [](PacketSnd& p) { p.put_StringParam(static_cast<const char*>(nullptr), 5); },
         {0x00, 0x00, 0x00, 0x00}},
        {"UTF-16 A", [](PacketSnd& p) { p.put_StringParam(u"A", -1); }, {0x00, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00}},
        {"null UTF-16", [](PacketSnd& p) { p.put_StringParam(static_cast<const UChar*>(nullptr), 3); },
         {0x00, 0x00, 0x00, 0x00}},
        {"single-byte String", [](PacketSnd& p) { p.put_StringParam(String(u"abc")); },
         {0x00, 0x00, 0x00, 0x03, 0x01, 0x61, 0x62, 0x63}},
        {"empty String", [](PacketSnd& p) { p.put_StringParam(String()); }, {0x00, 0x00, 0x00, 0x00}},
        {"long 1", [](PacketSnd& p) { p.put_LongParam(1); }, {0x00, 0x00, 0x00, 0x01}},
        {"double 1.0", [](PacketSnd& p) { p.put_DoubleParam(1.0); },
         {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"UTF-16 unit", [](PacketSnd& p) { p.put_UCharParam2(u'\u20AC'); }, {0x20, 0xAC}},
        {"char", [](PacketSnd& p) { p.put_CharParam('\xE9'); }, {0xE9}},
        {"ullong", [](PacketSnd& p) { p.put_ULLongParam(0x0102030405060708ull); },
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
    };
    for (const auto& c : cases)
    {
        uint16_t count = 0;
        EXPECT_EQ(test::SentParameters(c.write, &count), c.expected) << c.name;
        // A string is written in several pieces, yet it must count as one parameter.
        EXPECT_EQ(count, 1) << c.name;
    }
}

TEST_F(PacketTest, HeaderCountsWhatWasWritten)
{
    const Bytes sent = test::SentBytes(
        [](PacketSnd& p)
        {
            p.put_StringParam("abc", -1);
            p.put_ShortParam(-1);
        });
    // Two parameters of 8 + 2 bytes: total 40, count 2, parameter bytes 10.
    EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 8), (Bytes{0x00, 0x00, 0x00, 0x28}));
    // The slice spans two neighbouring fields, two bytes of count and four of parameter size. The
    // size leaves out the fixed overhead: 40 - 30 = 10.
    EXPECT_EQ(Bytes(sent.begin() + 20, sent.begin() + 26), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x0A}));
}

TEST_F(PacketTest, ShortConstructorWritesNothingBeforeInit)
{
    smart_ptr<test::MemoryBinaryStream> out(new test::MemoryBinaryStream());
    PacketSnd packet(*out, nullptr, nullptr, 0x300);
    // Both calls must be refused while there is no header to write after. The refused parameter
    // leaves no trace either, since the count read back at the end is 1.
    EXPECT_THROW(packet.put_LongParam(1), xInternalError);
    EXPECT_THROW(packet.Send(), xInternalError);
    packet.Init(3, 15, 0x352);
    packet.put_LongParam(1);
    packet.Send();
    ReceivedPacket back(out->get_Bytes());
    EXPECT_EQ(back->get_RemoteID(), 3u);
    EXPECT_EQ(back->get_Command(), 15u);
    // The version comes from Init, not from the 0x300 given to the constructor.
    EXPECT_EQ(back->get_Version(), 0x352);
    EXPECT_EQ(back->get_ParamCount(), 1);
    EXPECT_EQ(back->get_LongParam(), 1);
}

TEST_F(PacketTest, APacketHoldingASecretWipesEveryBlockItFrees)
{
    test::FreedSecretBlocks freed;
    // More than the first block holds: the block the buffer grew out of is freed too.
    const Bytes secret(ZNETW_Buffer::kDefaultCapacity + 100, 0x5C);
    for (const bool holdsSecret : {false, true})
    {
        SCOPED_TRACE(holdsSecret ? "holds a secret" : "plain");
        freed.Clear();
        smart_ptr<test::MemoryBinaryStream> out(new test::MemoryBinaryStream());
        {
            // The inner scope destroys the packet before the counts are read, so that blocks freed
            // by its destructor are included.
            PacketSnd packet(*out, 1, 1, nullptr, test::MakeCompressor(), 0x300);
            packet.put_HoldsSecret(holdsSecret);
            packet.put_BinaryParam(secret.data(), static_cast<uint32_t>(secret.size()));
            packet.Send();
        }
        if (holdsSecret)
        {
            // At least two blocks are expected: the one the buffer grew out of and the one it
            // ended with.
            EXPECT_GE(freed.get_Count(), 2u);
            EXPECT_TRUE(freed.get_AllWiped());
        }
        else
        {
            EXPECT_EQ(freed.get_Count(), 0u);
        }
        // Wiping must not reach the bytes already sent, so the packet is read back in both modes.
        ReceivedPacket back(out->get_Bytes());
        Bytes read(secret.size());
        back->get_BinaryParam(read.data(), static_cast<uint32_t>(read.size()));
        EXPECT_EQ(read, secret);
    }
}

TEST_F(PacketTest, PacketsAbove1024BytesTravelInTheEnvelope)
{
    for (const uint32_t total : {1024u, 1025u})
    {
        // With 30 bytes of overhead, bodies of 994 and 995 bytes give totals of 1024 and 1025, one
        // on each side of the limit for plain sending.
        const Bytes body(total - 30, 0x5A);
        const Bytes sent = test::SentBytes([&](PacketSnd& p) { p.put_BinaryParam(body.data(), total - 30); });
        ReceivedPacket back(sent);
        EXPECT_EQ(back->get_Command(), 42u);
        EXPECT_EQ(back->get_ReceivedTotal(), total);
        Bytes read(total - 30);
        back->get_BinaryParam(read.data(), total - 30);
        EXPECT_EQ(read, body);
        if (total == 1024)
        {
            EXPECT_EQ(sent.size(), 1024u);
            EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), (Bytes{0xF2, 0xF2, 0xF2, 0xF2}));
            continue;
        }
        // The lambda below indexes without a bounds check, so the test has to stop here if even
        // the fixed fields of the envelope are absent.
        ASSERT_GE(sent.size(), 20u);
        // The first byte is cast before the shift because a byte promoted to int would overflow
        // when 0xF5 is moved up by 24 bits.
        auto u32 = [&](size_t at) { return uint32_t(sent[at]) << 24 | sent[at + 1] << 16 | sent[at + 2] << 8 | sent[at + 3]; };
        // An envelope holds a start marker at 0, its whole length at 4, the plain length at 8, the
        // compressed length c at 12, the compressed stream from 16 and an end marker after it. The
        // fields and markers take 16 + 4 = 20 bytes, hence c + 20.
        const uint32_t c = u32(12);
        EXPECT_EQ(u32(0), 0xF5F5F5F5u);
        EXPECT_EQ(u32(4), c + 20);
        EXPECT_EQ(u32(8), 1025u);
        EXPECT_EQ(sent.size(), c + 20u);
        EXPECT_EQ(u32(16 + c), 0xF6F6F6F6u);
    }
}

TEST_F(PacketTest, ReceiverChecksMarkersLengthsAndVersion)
{
    // Each broken case is a copy of a valid packet with one thing spoiled, so the error can be
    // traced to that one check.
    const Bytes good = MakePacket(79, {0x00, 0x00, 0x00, 0x01}, 1, 0x352);
    const Bytes large = MakePacket(79, Bytes(2000, 0x11), 1);
    Bytes shortTotal = good;
    // Byte 7 is the low byte of the total length. The packet has 30 + 4 = 34 bytes, so the other
    // three length bytes are zero and the total becomes 29, one less than the smallest possible
    // packet.
    shortTotal[7] = 29;
    Bytes badEnd = good;
    badEnd.back() = 0xF5;
    Bytes badStart = good;
    badStart[0] = 0xF3;
    Bytes notAPacket = large;
    notAPacket[0] = 0x00;
    const struct
    {
        const char* name;
        Bytes bytes;
        uint32_t error;
    } cases[] = {
        {"version 0x352", good, 0},
        {"version 0x353", MakePacket(79, {}, 0, 0x353), kErrInconsistentPacketVersion},
        {"total below 30", shortTotal, kErrBrokenPacket},
        {"plain end marker", badEnd, kErrBrokenPacket},
        {"unknown start marker", badStart, kErrBrokenPacket},
        {"envelope", MakeEnvelope(large), 0},
        {"envelope version 0x353", MakeEnvelope(MakePacket(79, Bytes(2000, 0x11), 1, 0x353)),
         kErrInconsistentPacketVersion},
        {"envelope length", MakeEnvelope(large, 1), kErrBrokenPacket},
        {"inflated body not a packet", MakeEnvelope(notAPacket), kErrBrokenPacket},
        {"envelope end marker", MakeEnvelope(large, 0, 0xF6F6F6F7), kErrBrokenPacket},
        {"body cut short", Bytes(good.begin(), good.end() - 2), kErrStreamPartialData},
    };
    // The last case expects a different code from the other damaged ones: a stream that ends
    // before the announced length is partial data, not a broken packet.
    for (const auto& c : cases)
        EXPECT_EQ(ReceiveError(c.bytes), c.error) << c.name;
}

TEST_F(PacketTest, LengthsAboveTheReceiveLimitFailBeforeAnyBodyIsRead)
{
    // The lengths below use 0x65, which is 101, the smallest value above this limit.
    put_ReceiveLimit(100);
    // Only the header: a receiver that read the announced body would meet the end
    // of the stream instead.
    const Bytes plain = {0xF2, 0xF2, 0xF2, 0xF2, 0x00, 0x00, 0x00, 0x65, 0x03, 0x00};
    EXPECT_EQ(ReceiveError(plain), kErrBrokenPacket);
    // The frame agrees with itself, 10 + 20 = 30, so the plain length of 101 is the only thing to
    // refuse.
    const Bytes envelope = {0xF5, 0xF5, 0xF5, 0xF5, 0x00, 0x00, 0x00, 0x1E, // c + 20
                            0x00, 0x00, 0x00, 0x65,                         // plain 101
                            0x00, 0x00, 0x00, 0x0A};                        // c 10
    EXPECT_EQ(ReceiveError(envelope), kErrBrokenPacket);
    // Now the plain length is an acceptable 30 and the compressed length is 101. The whole length,
    // 0x79, is 121 = 101 + 20 and thus consistent, which shows that the limit applies to the
    // compressed length as well.
    const Bytes compressed = {0xF5, 0xF5, 0xF5, 0xF5, 0x00, 0x00, 0x00, 0x79, 0x00,
                              0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x65};
    EXPECT_EQ(ReceiveError(compressed), kErrBrokenPacket);
}

TEST_F(PacketTest, InflationStopsAtThePlainLength)
{
    // A stream of 200000 bytes announced as a packet of 2000: the receiver takes at
    // most 2000 bytes, which are no packet.
    const Bytes big = MakePacket(79, Bytes(200000 - 30, 0x00), 1);
    Bytes envelope = MakeEnvelope(big);
    // Bytes 8 to 11 are the plain length, and 0x07D0 is 2000. The compressed length and the stream
    // stay as they were, so the lie shows only during inflation.
    envelope[8] = 0x00;
    envelope[9] = 0x00;
    envelope[10] = 0x07;
    envelope[11] = 0xD0;
    EXPECT_EQ(ReceiveError(envelope), kErrBrokenPacket);
}

// A length is a claim until the bytes are there: the receiver's buffers grow
// with what arrives or inflates, so an answer that claims a gibibyte and carries
// a few bytes costs a few bytes.
TEST_F(PacketTest, ClaimedLengthsReserveNothingBeforeTheirBytesArrive)
{
    // Exactly the receive limit, so the limit check lets these claims through and the test reaches
    // the code that allocates.
    const uint32_t gibibyte = 0x40000000;
    // A 45-byte envelope: the zlib stream of an empty answer under a plain
    // length of 1 GiB.
    Bytes claimsPlain = MakeEnvelope(MakePacket(79));
    StoreU32(claimsPlain, 8, gibibyte);
    // 1 MiB of zeros inflated from 1 KiB, claimed as 1 GiB.
    Bytes inflatesShort = MakeEnvelope(MakePacket(79, Bytes(1u << 20, 0x00), 1));
    StoreU32(inflatesShort, 8, gibibyte);
    // Sixteen bytes of fields and only two of stream. The zero fields at 4 and 12 are filled in
    // below, while the plain length stays at a modest 0x1000, or 4096.
    Bytes claimsCompressed = {0xF5, 0xF5, 0xF5, 0xF5, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0, 0, 0, 0, 0x78, 0x9C};
    // The whole length is 20 above the limit, yet the expected error is partial data: the limit is
    // held against c, not against c + 20.
    StoreU32(claimsCompressed, 4, gibibyte + 20);
    StoreU32(claimsCompressed, 12, gibibyte);
    Bytes claimsTotal = MakePacket(79, Bytes(20, 0x00), 1);
    StoreU32(claimsTotal, 4, gibibyte);
    const struct
    {
        const char* name;
        Bytes bytes;
        uint32_t error;
    } cases[] = {
        {"plain length over an empty answer", claimsPlain, kErrBrokenPacket},
        {"plain length over 1 MiB of zeros", inflatesShort, kErrBrokenPacket},
        {"compressed length over two bytes", claimsCompressed, kErrStreamPartialData},
        {"total length over 50 bytes", claimsTotal, kErrStreamPartialData},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // If the limit were lower, the claims would be refused early and the memory check would
        // pass without proving anything.
        ASSERT_EQ(get_ReceiveLimit(), gibibyte);
        // Created after the inputs are built, so that their own large blocks are not measured.
        test::AllocationProbe probe;
        EXPECT_EQ(ReceiveError(c.bytes), c.error);
        // 8 MiB leaves room for growth while 1 MiB is inflated, but is far below the claimed 1
        // GiB.
        EXPECT_LT(probe.get_Largest(), 8u << 20);
    }
}

// An answer that inflates to many times the receiver's step of growth comes out
// whole, byte for byte.
TEST_F(PacketTest, AnEnvelopeInflatesPieceByPieceIntoTheWholePacket)
{
    // Varied content matters here: with a constant fill, pieces that were swapped or repeated
    // would go unnoticed.
    const Bytes body = Varied(1500000);
    ReceivedPacket back(MakeEnvelope(MakePacket(79, body, 1)));
    EXPECT_EQ(back->get_ReceivedTotal(), body.size() + 30);
    EXPECT_EQ(back->get_ParamCount(), 1);
    Bytes read(body.size());
    back->get_BinaryParam(read.data(), static_cast<uint32_t>(read.size()));
    EXPECT_EQ(read, body);
    // Not one byte may be left once the only parameter has been read.
    EXPECT_FALSE(back->IsReadingSafe(1));
}

// Memory that cannot be had, for a packet being built or one that arrives plain or
// inflates, is the engine's out-of-memory error, never the standard library's.
TEST_F(PacketTest, MemoryThatCannotBeHadIsTheEnginesOutOfMemoryError)
{
    // All inputs are built before a ceiling is set, and the lambdas below capture them by
    // reference, so that only the packet code runs short of memory.
    const Bytes body(4u << 20, 0x00);
    const Bytes plain = MakePacket(79, body, 1);
    const Bytes envelope = MakeEnvelope(plain);
    const struct
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a plain answer", [&] { ReceivedPacket packet(plain); }},
        {"an envelope", [&] { ReceivedPacket packet(envelope); }},
        {"a request", [&] { test::SentBytes([&](PacketSnd& p) { p.put_BinaryParam(body.data(), 4u << 20); }); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::AllocationProbe probe;
        // A quarter of the 4 MiB body, so no buffer can hold it whole. The envelope of zeros is
        // itself tiny, which means that its failure comes from inflating and not from arriving.
        probe.put_Ceiling(1u << 20);
        try
        {
            c.run();
            ADD_FAILURE() << "no exception";
        }
        catch (const xInsufficientError& error)
        {
            EXPECT_EQ(error.get_ErrorCode(), 0x53502u);
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << "a standard exception left the packet: " << error.what();
        }
    }
}

TEST_F(PacketTest, ReadingPastTheParametersFailsInPlace)
{
    ReceivedPacket packet(MakePacket(79, {0x01, 0x02, 0x03}, 3));
    try
    {
        // Four bytes are asked for with three left. The end marker follows directly, so the bytes
        // exist in memory and only the check against the parameter area can stop the read.
        packet->get_ULongParam();
        FAIL() << "read into the end marker";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), kErrBrokenPacket);
    }
    // The failed read must not have moved the position: the same three bytes are still delivered,
    // as 01 and then 0203.
    EXPECT_EQ(packet->get_UCharParam(), 0x01);
    EXPECT_EQ(packet->get_UShortParam(), 0x0203);
    EXPECT_FALSE(packet->IsReadingSafe(1));
    EXPECT_THROW(packet->get_BoolParam(), xConnectionError);
}

TEST_F(PacketTest, TrailerLengthBeyondThePacketIsBroken)
{
    // The packet has 31 bytes and its end marker starts at 27, so a trailer of 2 would begin at
    // 25, inside the 26-byte header.
    Bytes bytes = MakePacket(79, {0x01}, 1);
    bytes[19] = 2; // trailer of 2 bytes where only 1 byte lies before the end marker
    EXPECT_EQ(ReceiveError(bytes), kErrBrokenPacket);
}

TEST_F(PacketTest, ResponseCommandsAndVersions)
{
    for (const uint32_t command : {79u, 69u, 15u})
    {
        // Commands 79 and 69 are accepted as answers and handed back, so that a caller can tell
        // them apart; 15 is refused with an exception.
        ReceivedPacket answer(MakePacket(command));
        if (command == 15)
            EXPECT_THROW(CheckResponsePacket(answer.get()), xConnectionError);
        else
            EXPECT_EQ(CheckResponsePacket(answer.get()), command);
    }
    EXPECT_TRUE(Is_Consistent_Protocol_Versions(0x352, 0x352));
    EXPECT_FALSE(Is_Consistent_Protocol_Versions(0x353, 0x352));
}

TEST_F(PacketTest, RawBufferStringReadersKeepToTheirCapacity)
{
    const Bytes abcdef = {0x00, 0x00, 0x00, 0x06, 0x01, 'a', 'b', 'c', 'd', 'e', 'f'};
    const Bytes wide = {0x00, 0x00, 0x00, 0x03, 0x00, 'x', 0x00, 'y', 0x00, 'z', 0x00};
    for (const int32_t capacity : {-1, 0, 1, 3, 10})
    {
        Bytes parameters = abcdef;
        parameters.insert(parameters.end(), wide.begin(), wide.end());
        // This byte follows both strings. Reading it correctly proves that a string is consumed
        // whole even when it is cut short or not copied at all.
        parameters.push_back(0x7E);
        ReceivedPacket packet(MakePacket(79, parameters, 3));
        char text[12];
        UChar units[12];
        // The readers get a pointer to element 1, so the '#' in element 0 reveals a write before
        // the start of the buffer.
        std::fill(std::begin(text), std::end(text), '#');
        std::fill(std::begin(units), std::end(units), u'#');
        packet->get_StringParam(text + 1, capacity);
        packet->get_StringParam(units + 1, capacity);
        EXPECT_EQ(packet->get_UCharParam(), 0x7E) << capacity;
        EXPECT_EQ(text[0], '#') << capacity;
        EXPECT_EQ(units[0], u'#') << capacity;
        // The capacity includes the terminator. A capacity of 3 gives min(2, 6) = 2 and so "ab", 1
        // gives an empty string, and 10 gives all six characters.
        const size_t copied = capacity < 1 ? 0 : std::min<size_t>(capacity - 1, 6);
        // Without room for a terminator nothing may be written, so even the first element keeps
        // its '#'.
        if (capacity < 1)
        {
            EXPECT_EQ(text[1], '#') << capacity;
            EXPECT_EQ(units[1], u'#') << capacity;
            continue;
        }
        // Building a string from the bare pointer also checks the terminator, since the '#' fill
        // would otherwise show up in the result.
        EXPECT_EQ(std::string(text + 1), std::string("abcdef", copied)) << capacity;
        EXPECT_EQ(std::u16string(units + 1), std::u16string(u"xyz", std::min<size_t>(copied, 3))) << capacity;
    }
}

TEST_F(PacketTest, StringReadersTakeTheirForms)
{
    const Bytes parameters = {
        0x00, 0x00, 0x00, 0x00,                         // empty, read as String (8-bit reader)
        0x00, 0x00, 0x00, 0x02, 0x01, 'h', 'i',         // 8-bit, read as a new copy
        0x00, 0x00, 0x00, 0x00,                         // empty, read as a new copy
        0x00, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00,       // UTF-16, read as a new copy
        0x00, 0x00, 0x00, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00, // UTF-16 through the 8-bit String reader
        0x00, 0x00, 0x00, 0x03, 0x01, 'a', 'b', 'c',    // 8-bit as String
    };
    ReceivedPacket packet(MakePacket(79, parameters, 6));
    // Starts out filled, so that an empty parameter has to clear the target rather than leave it
    // alone.
    String text(u"old");
    packet->get_CharStrParam(text);
    EXPECT_TRUE(text.isEmpty());
    // The caller owns the returned array and must free it with delete[].
    std::unique_ptr<char[]> copy(packet->get_CharStrParam());
    EXPECT_STREQ(copy.get(), "hi");
    // An empty string comes back as a null pointer, not as an empty array, so callers have to
    // check before using it.
    EXPECT_EQ(packet->get_CharStrParam(), nullptr);
    std::unique_ptr<UChar[]> units(packet->get_UCharStrParam());
    EXPECT_EQ(std::u16string(units.get()), u"A");
    // The form byte in the packet decides how the characters are decoded, so the 8-bit reader also
    // accepts UTF-16.
    packet->get_CharStrParam(text);
    EXPECT_TRUE(text == u"AB");
    packet->get_StringParam(text);
    EXPECT_TRUE(text == u"abc");
    EXPECT_FALSE(packet->IsReadingSafe(1));
}

TEST_F(PacketTest, TrafficLogRecordsSizesOnly)
{
    test::ScratchFolder folder("zk_protocol_log_");
    ASSERT_TRUE(folder.ok());
    {
        smart_ptr<test::MemoryBinaryStream> out(new test::MemoryBinaryStream());
        PacketSnd packet(*out, 1, 2, nullptr, nullptr, 0x300);
        packet.EnableLogging(true);
        packet.put_LongParam(5);
        packet.put_ShortParam(6);
    }
    // Each line gives the size of one parameter and the parameter bytes written before it: 4 at 0,
    // then 2 at 4. The values 5 and 6 must not appear, and the lines are there although the packet
    // was not sent.
    EXPECT_EQ(test::ReadUtf16TextFile(folder.get_Path() + "/protocol.log"), "\t<<< 4\t(S:0)\n\t<<< 2\t(S:4)\n");
}

} // namespace
} // namespace qmx
