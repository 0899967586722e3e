/*
 * Checks the time values and their text converters by parsing, printing, stepping, comparing and
 * serializing known times and matching the exact results. A time lives in one 32-bit number, with
 * hours in the top 5 bits, then 6 bits of minutes, 6 of seconds and 15 of milliseconds. Many
 * expectations follow from that layout: which inputs wrap, how values sort and which bytes are
 * written. Most tests build a plain or a nullable value around the fixture's format, drive it
 * through its setters or text entry points, and read it back as four parts, as text or as the raw
 * number.
 */
#include "base/values/Value_time.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Stream.h"
#include "tests/base/values/ValueTextKit.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::CatchValueError;
using test::Narrow;
using test::TextOf;
using test::Widen;

// The four fields of a time, compared as a unit so that a failed check shows the whole time rather
// than one field.
struct Parts
{
    uint16_t hours, minutes, seconds, milliseconds;
    bool operator==(const Parts& o) const
    {
        return hours == o.hours && minutes == o.minutes && seconds == o.seconds && milliseconds == o.milliseconds;
    }
};

// Prints plain numbers without padding. It sits in the same namespace as Parts so that GoogleTest
// finds it by argument lookup, for failure messages and for the PrintToString trace.
std::ostream& operator<<(std::ostream& out, const Parts& p)
{
    return out << p.hours << ':' << p.minutes << ':' << p.seconds << '.' << p.milliseconds;
}

// Takes the interface, so plain and nullable values both fit. It reads the stored fields whatever
// the null flag says, which the failed-parse checks on null values depend on.
Parts PartsOf(const I_ValueTime& time)
{
    Parts p{};
    time.get_Time(p.hours, p.minutes, p.seconds, p.milliseconds);
    return p;
}

class Value_time_Test : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite; the values under test are created only after
    // the services are installed.
    static void SetUpTestSuite() { test::InstallTestServices(); }

    // Values keep a pointer to this format, so it has to outlive them. Each test gets a fresh
    // fixture, and locals of the test body are destroyed before it.
    DTFormat mFormat; // ":" as the time separator
};

TEST_F(Value_time_Test, ConstantAnswersAndInterfaces)
{
    smart_ptr<I_Value> plain(new Value_time(7, 30, 5, 250, &mFormat));
    smart_ptr<I_Value> nullable(new Value_time_null(&mFormat));
    for (const smart_ptr<I_Value>& v : {plain, nullable})
    {
        EXPECT_EQ(v->get_Type(), 17u);
        EXPECT_EQ(v->get_Category(), kCategoryTime);
        EXPECT_EQ(v->get_Allocated(), 4u);
        EXPECT_EQ(v->get_ByteLength(), 4u);
        EXPECT_EQ(v->get_Length(), 4u);
        EXPECT_EQ(v->get_StorageSize(), 4u);
        EXPECT_EQ(v->get_ByteLengthForIndex(), 4u);
        // Two digits each for hours, minutes and seconds, three for milliseconds and three
        // separators make 12; the terminating zero is not counted, so buffers need 13.
        EXPECT_EQ(v->get_MaxChars(), 12u);
        EXPECT_EQ(v->end() - v->begin(), 4);
        EXPECT_EQ(Narrow(v->get_TypeString(nullptr)), "Time");
        EXPECT_EQ(v->QueryInterface(1), v->QueryInterface(IID_I_Value));
        EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
        const auto* time = static_cast<const I_ValueTime*>(v->QueryInterface(IID_I_ValueTime));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->get_DTFormat(), &mFormat);
        EXPECT_EQ(v->QueryInterface(IID_I_ValueDate), nullptr);
        EXPECT_EQ(v->QueryInterface(IID_I_ValueDateTime), nullptr);
        // The loop variable equals nullable only on the second pass, so one line expects false for
        // the plain value and true for the fresh nullable one.
        EXPECT_EQ(v->get_IsNullable(), v == nullable);
        EXPECT_EQ(v->get_IsNull(), v == nullable);
    }

    // One count serves every interface of the value.
    auto* time = static_cast<I_ValueTime*>(plain->QueryInterface(IID_I_ValueTime));
    auto* serializable = static_cast<I_Serializable*>(plain->QueryInterface(IID_I_Serializable));
    // The first AddRef returns 2, so the two QueryInterface calls before it took no reference: the
    // pointers are borrowed from plain. The two releases below bring the count back to the one
    // plain holds.
    EXPECT_EQ(time->AddRef(), 2);
    EXPECT_EQ(serializable->AddRef(), 3);
    EXPECT_EQ(plain->Release(), 2);
    EXPECT_EQ(time->Release(), 1);
}

// Text in through the 8-bit, UTF-16 and String entry points, and out through all
// three printers.
TEST_F(Value_time_Test, ParseAndPrint)
{
    const struct
    {
        // Missing trailing parts count as zero, and milliseconds are a number, not a decimal
        // fraction: a final "9" is 9 ms and prints as 009, not 900.
        const char* text;
        Parts parts;
        const char* printed;
    } cases[] = {
        {"7", {7, 0, 0, 0}, "07:00:00:000"},
        {"7:5", {7, 5, 0, 0}, "07:05:00:000"},
        {"7:30:5", {7, 30, 5, 0}, "07:30:05:000"},
        {"07:30:05:250", {7, 30, 5, 250}, "07:30:05:250"},
        {"7:3:5:9", {7, 3, 5, 9}, "07:03:05:009"},
        {"24:00", {24, 0, 0, 0}, "24:00:00:000"},
        {"24:59:59:999", {24, 59, 59, 999}, "24:59:59:999"},
        {"00", {0, 0, 0, 0}, "00:00:00:000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Value_time narrow(&mFormat);
        narrow.put_String(c.text, nullptr);
        Value_time wide(&mFormat);
        const std::u16string text = Widen(c.text);
        wide.put_String(text.c_str(), text.c_str() + text.size());
        // Starts out null, so this also shows that a successful parse clears the flag.
        Value_time_null fromString(&mFormat);
        fromString.put_String(String(text.c_str()));
        EXPECT_FALSE(fromString.get_IsNull());

        for (const Value_time* v : {&narrow, &wide, static_cast<Value_time*>(&fromString)})
        {
            EXPECT_EQ(PartsOf(*v), c.parts);
            EXPECT_EQ(TextOf(*v), c.printed);
        }
    }

    // The format's time separator, narrowed to its low byte, on the way in and out.
    DTFormat dots;
    // Only the low byte, '.', takes part; the 0x4100 above it must affect neither parsing nor
    // printing.
    dots.TimeSep = 0x4100 | '.';
    Value_time v(&dots);
    v.put_String("07.30.05.250", nullptr);
    EXPECT_EQ(PartsOf(v), (Parts{7, 30, 5, 250}));
    EXPECT_EQ(TextOf(v), "07.30.05.250");
}

// The text ends at last, whatever follows it in memory; errors quote that text.
TEST_F(Value_time_Test, TextEndsAtLast)
{
    DTFormat dots;
    dots.TimeSep = '.';
    const struct
    {
        const DTFormat* format;
        const char* text;
        // Characters placed after the end of the text. Reading on would change the outcome:
        // "7:30:05:2" followed by "50" would give 250 ms instead of 2, and "7:" followed by "30"
        // would become valid.
        const char* tail;
        const char* outcome;
    } cases[] = {
        {&mFormat, "1", "987", "01:00:00:000"},
        {&mFormat, "7:3", "0", "07:03:00:000"},
        {&mFormat, "7:30:05:2", "50", "07:30:05:002"},
        {&mFormat, "7:", "30", "error 0x62503 7:"},
        {&mFormat, "7:30x", "987", "error 0x62503 7:30x"},
        {&dots, "1.2", "987", "01.02.00.000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Value_time v(c.format);
        test::ExpectBoundedPuts(v, c.text, c.tail, c.outcome);
    }
}

// Two kinds of failure differ in what they leave behind. Text of the wrong shape (0x62503) reports
// a position and stores nothing; well-formed text with a part out of range (0x62504) throws after
// the cut numbers have been stored.
TEST_F(Value_time_Test, BadTextThrows)
{
    const struct
    {
        const char* text;
        uint32_t code;
        // Counted from 1 and pointing at the first character that does not fit. Text that stops
        // too early points one past its end: "07:30:" has 6 characters and gives 7, empty text
        // gives 1.
        const char* position; // for 0x62503
        Parts stored;         // for 0x62504: the scanned numbers cut to their fields
    } cases[] = {
        {"25:00", 0x62504, "", {25, 0, 0, 0}},
        {"32:00", 0x62504, "", {0, 0, 0, 0}}, // tested as typed: 32 is not taken as hour 0
        {"07:60", 0x62504, "", {7, 60, 0, 0}},
        {"07:30:75", 0x62504, "", {7, 30, 75 % 64, 0}},
        {"07:30:05.250", 0x62503, "9", {}},
        {"7:30 PM", 0x62503, "5", {}},
        {"", 0x62503, "1", {}},
        {"123:00", 0x62503, "3", {}},
        {"07:30:", 0x62503, "7", {}},
        {"-7:30", 0x62503, "1", {}},
        {"07:30:05:2500", 0x62503, "13", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        for (bool wide : {false, true})
        {
            Value_time_null v(1, 2, 3, 4, &mFormat);
            // Setting null also zeroes the stored 1:02:03.004, which is why the check after a
            // mismatch expects 0.
            v.put_IsNull(true);
            const test::Thrown thrown = CatchValueError(
                [&]
                {
                    if (wide)
                        v.put_String(text.c_str(), nullptr);
                    else
                        v.put_String(c.text, nullptr);
                });
            ASSERT_TRUE(thrown.thrown);
            EXPECT_EQ(thrown.code, c.code);
            EXPECT_EQ(thrown.text, c.text);
            EXPECT_TRUE(v.get_IsNull()) << "a failed parse leaves the null flag";
            if (c.code == 0x62503)
            {
                EXPECT_EQ(thrown.position, c.position);
                EXPECT_EQ(v.get_ULong(), 0u) << "a text that does not match leaves the time";
            }
            else
                EXPECT_EQ(PartsOf(v), c.stored);
        }
    }
}

// The UTF-16 entry points narrow into 12 characters: a longer text is rejected with
// the position of its first bad character, and the whole text as the parameter.
TEST_F(Value_time_Test, LongUtf16TextIsRejectedWithoutOverrun)
{
    const std::u16string text = Widen("7:30 PM, or a little later");
    Value_time v(9, 0, 0, 0, &mFormat);
    const test::Thrown thrown = CatchValueError([&] { v.put_String(text.c_str(), nullptr); });
    ASSERT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.code, 0x62503u);
    EXPECT_EQ(thrown.position, "5");
    EXPECT_EQ(thrown.text, "7:30 PM, or a little later");
    EXPECT_EQ(PartsOf(v), (Parts{9, 0, 0, 0}));

    // The range given by end is what counts, not the zero unit.
    const std::u16string longer = Widen("07:30:05:250999");
    // The end pointer cuts the 15 characters to "07:30:05:250"; with the trailing 999 the
    // milliseconds would have too many digits.
    v.put_String(longer.c_str(), longer.c_str() + 12);
    EXPECT_EQ(PartsOf(v), (Parts{7, 30, 5, 250}));

    // The unchecked scan looks at the first 12 characters only.
    TimeEncoded time = 1;
    Convert_str_time_uu_fast(longer.c_str(), nullptr, &mFormat, time);
    EXPECT_EQ(time, EncodeTime(7, 30, 5, 250));
}

TEST_F(Value_time_Test, PartSettersCutToTheirFields)
{
    Value_time v(&mFormat);
    v.put_Milliseconds(1500);
    // 1500 fits the 15-bit field and is kept whole, but the printer shows just the last three
    // digits, 500, and does not carry into the seconds.
    EXPECT_EQ(v.get_Milliseconds(), 1500);
    EXPECT_EQ(TextOf(v), "00:00:00:500");

    // Each part wraps at its field size without touching its neighbour: 33 - 32 = 1, 69 - 64 = 5,
    // 70 - 64 = 6 and 32775 - 32768 = 7.
    v.put_Time(33, 64 + 5, 64 + 6, 32768 + 7);
    EXPECT_EQ(PartsOf(v), (Parts{1, 5, 6, 7}));
    v.put_Hours(24);
    v.put_Minutes(70);
    v.put_Seconds(59);
    EXPECT_EQ(PartsOf(v), (Parts{24, 6, 59, 7}));
    EXPECT_EQ(v.get_ULong(), EncodeTime(24, 6, 59, 7));
}

// Increment adds one millisecond and carries upward. Hour 24 is still a valid hour, so
// 23:59:59:999 moves on to 24:00:00:000. Past 24:59:59:999 it wraps to 1 ms, not to 0, the same
// value that Init sets.
TEST_F(Value_time_Test, InitAndIncrement)
{
    const struct
    {
        Parts from;
        Parts next;
    } cases[] = {
        {{10, 0, 0, 998}, {10, 0, 0, 999}}, {{10, 0, 0, 999}, {10, 0, 1, 0}},   {{10, 0, 59, 999}, {10, 1, 0, 0}},
        {{10, 59, 59, 999}, {11, 0, 0, 0}}, {{23, 59, 59, 999}, {24, 0, 0, 0}}, {{24, 59, 59, 999}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},       {{7, 0, 0, 1500}, {7, 0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        Value_time v(c.from.hours, c.from.minutes, c.from.seconds, c.from.milliseconds, &mFormat);
        v.Increment();
        EXPECT_EQ(PartsOf(v), c.next);
    }

    Value_time_null v(&mFormat);
    v.Init();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(PartsOf(v), (Parts{0, 0, 0, 1}));
}

TEST_F(Value_time_Test, NullState)
{
    Value_time_null v(&mFormat);
    // Setting a single part makes a null value non-null; the other parts stay at zero.
    v.put_Milliseconds(5);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(PartsOf(v), (Parts{0, 0, 0, 5}));

    v.put_IsNull(true);
    EXPECT_EQ(v.get_ULong(), 0u);
    EXPECT_EQ(Narrow(v.get_String(-1)), "");
    char text[13];
    std::memset(text, 'Z', sizeof text);
    // The returned pointer marks the end of the written text. For null that is the buffer start,
    // where just the terminator is stored.
    EXPECT_EQ(v.get_String(text, 13), text);
    EXPECT_EQ(text[0], '\0');
    UChar wide[13];
    EXPECT_EQ(v.get_String(wide, 1), wide);
    EXPECT_EQ(wide[0], 0);
    // A limit of 0 or less prints the stored time.
    EXPECT_EQ(v.get_String(text, 0), text + 12);
    EXPECT_STREQ(text, "00:00:00:000");

    // Raw access, typed puts and the readers leave the null flag alone.
    v.put_ULong(EncodeTime(8, 0, 0, 0));
    v.put_Double(3.0);
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(v.get_ULong(), EncodeTime(8, 0, 0, 0));

    // A null text only clears the flag.
    v.put_String(static_cast<const char*>(nullptr), nullptr);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_ULong(), EncodeTime(8, 0, 0, 0));

    Value_time_null source(16, 0, 0, 0, &mFormat);
    v.put_IsNull(true);
    // Assign copies the null flag along with the time, so it can clear the flag, as here, or set
    // it, as below.
    v.Assign(source);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Hours(), 16);
    source.put_IsNull(true);
    v.Assign(source);
    EXPECT_TRUE(v.get_IsNull());
}

TEST_F(Value_time_Test, Compare)
{
    // Unsigned: hours of 16 and more set the top bit of the encoding.
    const smart_ptr<I_Value> sixteen(new Value_time(16, 0, 0, 0, &mFormat));
    const smart_ptr<I_Value> eight(new Value_time(8, 0, 0, 0, &mFormat));
    const smart_ptr<I_Value> null(new Value_time_null(&mFormat));
    const smart_ptr<I_Value> nullToo(new Value_time_null(&mFormat));
    const smart_ptr<I_Value> eightNullable(new Value_time_null(8, 0, 0, 0, &mFormat));
    EXPECT_EQ(sixteen->Compare(*eight, kCompareCollate), 1);
    EXPECT_EQ(eight->Compare(*sixteen, kCompareBinary), -1);
    EXPECT_EQ(eight->Compare(*eightNullable, kCompareCollate), 0);
    // Two nulls are equal and a null sorts before any time, whichever side it stands on. A
    // nullable value that holds a time compares just like a plain one.
    EXPECT_EQ(null->Compare(*nullToo, kCompareCollate), 0);
    EXPECT_EQ(null->Compare(*eight, kCompareCollate), -1);
    EXPECT_EQ(eightNullable->Compare(*null, kCompareCollate), 1);
    EXPECT_EQ(eight->Compare(*null, kCompareCollate), 1);
}

// Numeric setters other than the 32-bit ones are ignored, and the matching getters answer zero or
// false even though the stored time is not zero.
TEST_F(Value_time_Test, TypedAccessIsNotANumber)
{
    Value_time v(24, 0, 0, 0, &mFormat);
    const uint32_t encoded = EncodeTime(24, 0, 0, 0);
    v.put_Boolean(true);
    v.put_Byte(1);
    v.put_Short(1);
    v.put_UShort(1);
    v.put_Medium(1);
    v.put_LLong(1);
    v.put_ULLong(1);
    v.put_Float(1.0f);
    v.put_Double(1.0);
    EXPECT_EQ(v.get_ULong(), encoded);
    EXPECT_FALSE(v.get_Boolean());
    EXPECT_EQ(v.get_Byte(), 0);
    EXPECT_EQ(v.get_Short(), 0);
    EXPECT_EQ(v.get_UShort(), 0);
    EXPECT_EQ(v.get_Medium(), 0);
    EXPECT_EQ(v.get_ULLong(), 0u);
    EXPECT_EQ(v.get_Float(), 0.0f);
    EXPECT_EQ(v.get_Double(), 0.0);
    // The encoding, without sign, through the raw accessors.
    EXPECT_EQ(v.get_LLong(), static_cast<int64_t>(encoded));
    EXPECT_EQ(v.get_Long(), static_cast<int32_t>(encoded));
    // The raw setter does no range check: all 32 bits end up set, which is hour 31, minute 63,
    // second 63 and 32767 ms.
    v.put_Long(-1);
    EXPECT_EQ(v.get_ULong(), 0xFFFFFFFFu);
}

TEST_F(Value_time_Test, StreamPacketAndIndexForms)
{
    Value_time v(7, 30, 5, 250, &mFormat);
    // In hex 0x3BC280FA: 7 << 27 is 0x38000000, 30 << 21 is 0x03C00000, 5 << 15 is 0x28000 and 250
    // is 0xFA. The byte lists below are this number in one order or the other.
    ASSERT_EQ(v.get_ULong(), 1002602746u);

    test::TestPacketSnd packet;
    v.To(&packet, true);
    // With the same flag, the packet gets the highest byte first while the stream gets the lowest
    // first.
    EXPECT_EQ(packet.get_Bytes(), (Bytes{0x3B, 0xC2, 0x80, 0xFA}));
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    v.To(smart_ptr<I_OStream>(stream.get()), true);
    EXPECT_EQ(stream->get_Bytes(), (Bytes{0xFA, 0x80, 0xC2, 0x3B}));

    Value_time_null fromStream(&mFormat);
    fromStream.From(smart_ptr<I_IStream>(stream.get()), true);
    // Reading from a stream fills in the time but leaves the value null; CopyFromIndex below also
    // clears the flag.
    EXPECT_TRUE(fromStream.get_IsNull());
    EXPECT_EQ(fromStream.get_ULong(), 1002602746u);
    Value_time fromPacket(&mFormat);
    test::TestPacketRcv received(packet.get_Bytes());
    fromPacket.From(&received, true);
    EXPECT_EQ(fromPacket.get_ULong(), 1002602746u);

    uint8_t key[4], swapped[4];
    v.CopyToIndex(key, false);
    v.CopyToIndex(swapped, true);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0xFA, 0x80, 0xC2, 0x3B}));
    EXPECT_EQ(Bytes(swapped, swapped + 4), (Bytes{0x3B, 0xC2, 0x80, 0xFA}));
    Value_time_null fromKey(&mFormat);
    // The flag must match the one used to write the key, or the bytes would be read in reverse.
    fromKey.CopyFromIndex(swapped, true);
    EXPECT_FALSE(fromKey.get_IsNull());
    EXPECT_EQ(fromKey.get_ULong(), 1002602746u);

    uint8_t sixteen[4];
    Value_time(16, 0, 0, 0, &mFormat).CopyToIndex(sixteen, false);
    // The keys must be compared as numbers. Byte by byte, hour 16 (00 00 00 80) would sort before
    // 7:30 (FA 80 C2 3B), since the lowest byte comes first.
    EXPECT_EQ(v.CompareIndexValues(sixteen, key, false), 1);
    EXPECT_EQ(v.CompareToIndexValue(smart_ptr<const I_Value>(new Value_time(16, 0, 0, 0, &mFormat)), key, 4, false), 1);
}

TEST_F(Value_time_Test, CloneAndFormatOwnership)
{
    // A caller's format is shared by the clones.
    smart_ptr<I_Value> shared(new Value_time_null(7, 30, 0, 0, &mFormat));
    shared->put_IsRemote(true);
    const smart_ptr<I_Value> copy = shared->Clone(true);
    // Clone(false) keeps the type, format and remote flag but not the time. A nullable clone comes
    // out null; a plain one, which has no null state, comes out as zero.
    const smart_ptr<I_Value> empty = shared->Clone(false);
    EXPECT_EQ(static_cast<const I_ValueTime*>(copy->QueryInterface(IID_I_ValueTime))->get_DTFormat(), &mFormat);
    EXPECT_TRUE(copy->get_IsRemote());
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_FALSE(copy->get_IsNull());
    EXPECT_EQ(TextOf(*copy), "07:30:00:000");
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_EQ(empty->get_ULong(), 0u);
    EXPECT_TRUE(shared->Clone(false)->Clone(true)->get_IsNull());

    const smart_ptr<I_Value> plainEmpty = Value_time(9, 0, 0, 0, &mFormat).Clone(false);
    EXPECT_FALSE(plainEmpty->get_IsNull());
    EXPECT_EQ(plainEmpty->get_ULong(), 0u);

    // An own format is copied, so the clone outlives its source.
    smart_ptr<I_Value> own(new Value_time(7, 30, 0, 0, nullptr));
    const auto* ownFormat = static_cast<const I_ValueTime*>(own->QueryInterface(IID_I_ValueTime))->get_DTFormat();
    ASSERT_NE(ownFormat, nullptr);
    smart_ptr<I_Value> ownClone = own->Clone(true);
    EXPECT_NE(static_cast<const I_ValueTime*>(ownClone->QueryInterface(IID_I_ValueTime))->get_DTFormat(), ownFormat);
    own = nullptr;
    EXPECT_EQ(Narrow(ownClone->get_String(-1)).size(), 12u);

    // The copy constructors take the content and null state, not the remote flag.
    Value_time_null nullSource(&mFormat);
    nullSource.put_IsRemote(true);
    const Value_time_null nullCopy(nullSource, nullptr);
    EXPECT_TRUE(nullCopy.get_IsNull());
    EXPECT_FALSE(nullCopy.get_IsRemote());
    const Value_time plainCopy(Value_time(1, 2, 3, 4, &mFormat), &mFormat);
    EXPECT_EQ(PartsOf(plainCopy), (Parts{1, 2, 3, 4}));
}

TEST_F(Value_time_Test, ConvertersToAndFromText)
{
    char text[13];
    std::memset(text, 'Z', sizeof text);
    // Every field at its maximum: the converter prints stored bits without a range check, and
    // 32767 ms shrinks to its last three digits, 767. The result, 12, leaves out the terminator.
    EXPECT_EQ(Convert_time_str_aa_fast(EncodeTime(31, 63, 63, 32767), ':', text), 12);
    EXPECT_STREQ(text, "31:63:63:767");
    UChar wide[13];
    // The separator is narrowed to its low byte even for UTF-16 output, so 0x2000 | '-' prints as
    // a plain '-'.
    EXPECT_EQ(Convert_time_str_uu_fast(EncodeTime(7, 30, 5, 250), 0x2000 | '-', wide), 12);
    EXPECT_EQ(std::u16string(wide), u"07-30-05-250");

    // The unchecked scan takes any one character between the numbers and cuts them.
    TimeEncoded time = 1;
    Convert_str_time_aa_fast("40x70.80/40000", &mFormat, time);
    // After the cut the fields hold 40 - 32 = 8, 70 - 64 = 6, 80 - 64 = 16 and 40000 - 32768 =
    // 7232.
    EXPECT_EQ(time, EncodeTime(40, 70, 80, 40000));
    Convert_str_time_aa_fast(nullptr, &mFormat, time);
    EXPECT_EQ(time, 0u);
    time = 1;
    Convert_str_time_uu_fast(nullptr, nullptr, &mFormat, time);
    EXPECT_EQ(time, 0u);
    time = 5;
    // On null text the aux converters leave the output as it was, whereas the fast ones above set
    // it to zero.
    Convert_str_time_aa_aux(nullptr, &mFormat, time);
    Convert_str_time_uu_aux(nullptr, nullptr, &mFormat, time);
    EXPECT_EQ(time, 5u);
}

} // namespace
} // namespace qmx
