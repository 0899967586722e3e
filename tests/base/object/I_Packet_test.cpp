/*
 * Pins down the byte format of packet parameters and the rules for counting them. Writers append
 * to a TestPacketSnd, whose bytes are either compared with fixed expectations or handed to a
 * TestPacketRcv and read back. The bytes carry no type marks, so the reads must follow the order
 * of the writes. Two string kinds are needed to reach both string encodings, and the wide one
 * comes from a test class that denies being single-byte.
 */
#include "base/object/I_Packet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/text/String.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using test::TestPacketRcv;
using test::TestPacketSnd;
using Bytes = std::vector<uint8_t>;

// A test string that reports itself as not single-byte, so that it travels as UTF-16.
class WideTestString : public test::TestString
{
public:
    using TestString::TestString;
    // Returns the derived type, so a clone also reports itself as wide.
    I_String* Clone() const override { return new WideTestString(*this); }
    bool get_IsSingleByte() const override { return false; }
};

String Wide(std::u16string text)
{
    // The String is built around the test object itself, which is how the choice of encoding
    // reaches the packet writer.
    return String(smart_ptr<const I_String>(new WideTestString(std::move(text))));
}

class PacketTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(PacketTest, EachWriterPutsItsGoldenBytesAsOneParameter)
{
    const uint8_t binary[] = {0x01, 0x02, 0x03};
    // Numbers go out with the high byte first: 0x1234 is 12 34. A string is a four-byte count of
    // units, then 01 for single-byte or 00 for UTF-16, then the units. UTF-16 units go low byte
    // first, so 0x4E2D is 2D 4E. An empty string is the zero count alone, with no kind byte, and a
    // binary has no length in front.
    const struct
    {
        const char* name;
        std::function<void(I_PacketSnd&)> write;
        Bytes expected;
    } cases[] = {
        {"bool true", [](I_PacketSnd& p) { p.put_BoolParam(true); }, {0x01}},
        {"bool false", [](I_PacketSnd& p) { p.put_BoolParam(false); }, {0x00}},
        {"uchar", [](I_PacketSnd& p) { p.put_UCharParam(0xAB); }, {0xAB}},
        {"short", [](I_PacketSnd& p) { p.put_ShortParam(-2); }, {0xFF, 0xFE}},
        {"ushort", [](I_PacketSnd& p) { p.put_UShortParam(0x1234); }, {0x12, 0x34}},
        {"long", [](I_PacketSnd& p) { p.put_LongParam(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"ulong", [](I_PacketSnd& p) { p.put_ULongParam(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
        {"llong", [](I_PacketSnd& p) { p.put_LLongParam(-2); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"ullong",
         [](I_PacketSnd& p) { p.put_ULLongParam(0x0102030405060708ull); },
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
        {"float", [](I_PacketSnd& p) { p.put_FloatParam(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
        {"double", [](I_PacketSnd& p) { p.put_DoubleParam(1.0); }, {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"binary", [&](I_PacketSnd& p) { p.put_BinaryParam(binary, 3); }, {0x01, 0x02, 0x03}},
        {"empty binary", [&](I_PacketSnd& p) { p.put_BinaryParam(nullptr, 0); }, {}},
        {"empty string", [](I_PacketSnd& p) { p.put_StringParam(String()); }, {0x00, 0x00, 0x00, 0x00}},
        {"single-byte string",
         [](I_PacketSnd& p) { p.put_StringParam(String(u"A\u00E9")); },
         {0x00, 0x00, 0x00, 0x02, 0x01, 0x41, 0xE9}},
        {"UTF-16 string",
         [](I_PacketSnd& p) { p.put_StringParam(Wide(u"A\u4E2D")); },
         {0x00, 0x00, 0x00, 0x02, 0x00, 0x41, 0x00, 0x2D, 0x4E}},
    };
    for (const auto& c : cases)
    {
        TestPacketSnd packet;
        c.write(packet);
        EXPECT_EQ(packet.get_Bytes(), c.expected) << c.name;
        // One put is one parameter whatever its size; the empty binary adds no bytes and still
        // counts.
        EXPECT_EQ(packet.get_ParamCount(), 1) << c.name;
    }
}

TEST_F(PacketTest, ReadersGiveBackWhatTheWritersWrote)
{
    const uint8_t binary[] = {0xCA, 0xFE, 0x00, 0x01};
    TestPacketSnd out;
    out.put_BoolParam(true);
    out.put_UCharParam(0xFF);
    out.put_ShortParam(std::numeric_limits<int16_t>::min());
    out.put_UShortParam(0xFFFE);
    out.put_LongParam(std::numeric_limits<int32_t>::min());
    out.put_ULongParam(0xFFFFFFFEu);
    out.put_LLongParam(std::numeric_limits<int64_t>::min() + 1);
    out.put_ULLongParam(0xFEDCBA9876543210ull);
    // A subnormal float, which would come back as zero if the path flushed such values.
    out.put_FloatParam(-1.5e-40f);
    out.put_DoubleParam(-0.0);
    out.put_DoubleParam(6.02214076e23);
    out.put_BinaryParam(binary, 4);
    out.put_StringParam(String(u"Zelk\u00F6"));
    // The length of 4 is needed because the text holds a zero unit, at which a constructor without
    // a length would stop.
    const std::u16string withZero(u"\u00E9\u4E2D\0x", 4);
    out.put_StringParam(Wide(withZero));
    out.put_StringParam(String());
    EXPECT_EQ(out.get_ParamCount(), 15);

    // From here on each read mirrors one write above, in the same order; a read of another width
    // would shift all that follow.
    TestPacketRcv in(out.get_Bytes());
    EXPECT_TRUE(in.get_BoolParam());
    EXPECT_EQ(in.get_UCharParam(), 0xFF);
    EXPECT_EQ(in.get_ShortParam(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(in.get_UShortParam(), 0xFFFE);
    EXPECT_EQ(in.get_LongParam(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(in.get_ULongParam(), 0xFFFFFFFEu);
    EXPECT_EQ(in.get_LLongParam(), std::numeric_limits<int64_t>::min() + 1);
    EXPECT_EQ(in.get_ULLongParam(), 0xFEDCBA9876543210ull);
    EXPECT_EQ(in.get_FloatParam(), -1.5e-40f);
    const double negativeZero = in.get_DoubleParam();
    EXPECT_EQ(negativeZero, 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(in.get_DoubleParam(), 6.02214076e23);
    uint8_t read[4] = {};
    // The caller has to know the length, 4 here, as the packet does not store it.
    in.get_BinaryParam(read, 4);
    EXPECT_EQ(std::memcmp(read, binary, 4), 0);

    // Starts with other text to show that a read replaces the content; the last of the three reads
    // leaves it empty.
    String text(u"old");
    in.get_StringParam(text);
    EXPECT_TRUE(text == u"Zelk\u00F6");
    in.get_StringParam(text);
    EXPECT_EQ(std::u16string(text.getBuffer(), static_cast<size_t>(text.length())), withZero);
    in.get_StringParam(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(in.get_Remaining(), 0u);
}

TEST_F(PacketTest, ReaderEdgeCases)
{
    // Any non-zero byte reads as true, though the writer puts only 01.
    TestPacketRcv anyNonZero({0x02, 0x00});
    EXPECT_TRUE(anyNonZero.get_BoolParam());
    EXPECT_FALSE(anyNonZero.get_BoolParam());

    TestPacketRcv skipped({0x01, 0x02, 0x03, 0x04});
    // A null target skips the bytes: three are passed over and the next read gets the fourth.
    skipped.get_BinaryParam(nullptr, 3);
    EXPECT_EQ(skipped.get_UCharParam(), 0x04);

    TestPacketRcv shortNumber({0x01, 0x02, 0x03});
    EXPECT_THROW(shortNumber.get_ULongParam(), std::out_of_range);

    String text;
    // The count says five single-byte units, but only two bytes follow the kind byte.
    TestPacketRcv shortString({0x00, 0x00, 0x00, 0x05, 0x01, 0x41, 0x42});
    EXPECT_THROW(shortString.get_StringParam(text), std::out_of_range);
    // Two UTF-16 units need four bytes and three are left, so the check must count bytes, not
    // units.
    TestPacketRcv shortWide({0x00, 0x00, 0x00, 0x02, 0x00, 0x41, 0x00, 0x42});
    EXPECT_THROW(shortWide.get_StringParam(text), std::out_of_range);
}

TEST_F(PacketTest, OutgoingPacketIsSingleByteOnlyWithASingleByteConverter)
{
    test::TestConverter converter;
    EXPECT_FALSE(TestPacketSnd().get_IsSingleByte());
    TestPacketSnd withConverter(&converter);
    EXPECT_TRUE(withConverter.get_IsSingleByte());
    EXPECT_EQ(withConverter.get_Converter(), &converter);
}

TEST_F(PacketTest, FixParamCountPutsTheCountBackOnEveryExit)
{
    TestPacketSnd packet;
    packet.put_ParamCount(3);
    {
        // The guard is given the count to leave behind. It starts at 3, the two puts raise it to
        // 5, and the end of the block sets it to 4, as if both were one parameter.
        FixParamCount fix(packet, 4);
        packet.put_ULongParam(1);
        packet.put_StringParam(String(u"abc"));
        EXPECT_EQ(packet.get_ParamCount(), 5);
    }
    EXPECT_EQ(packet.get_ParamCount(), 4);

    try
    {
        // The count goes from 4 to 6 before the throw; unwinding runs the guard and sets it to 5.
        FixParamCount fix(packet, 5);
        packet.put_BoolParam(true);
        packet.put_BoolParam(false);
        throw std::runtime_error("writer failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(packet.get_ParamCount(), 5);
}

} // namespace
} // namespace qmx
