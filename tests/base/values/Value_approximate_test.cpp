/*
 * Checks the floating-point values, Float and Double, plain and nullable, from their fixed widths
 * and defaults to text, typed access, ordering and stored forms. Several tests walk a table and
 * build new values for each row, so no state passes from one row to the next. Numbers enter by a
 * typed put, a parser or a stored form and are read back as a number, text or bytes. The null flag
 * is kept beside the number, so the tests check the two separately.
 */
#include "base/values/Value_approximate.h"

#include <cmath>
#include <cstring>
#include <limits>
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
using test::Narrow;
using test::Text16;
using test::Text8;
using test::TextOf;
using test::Widen;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const I_ValueApproximate& Approximate(const I_Value& value)
{
    // QueryInterface adds no reference, so the result is valid only while the value lives. The
    // pointer is not checked, so the value must support this interface.
    return *static_cast<const I_ValueApproximate*>(value.QueryInterface(IID_I_ValueApproximate));
}

class Value_approximate_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(Value_approximate_Test, ConstantAnswersAndInterfaces)
{
    EXPECT_EQ(gFloatDefaultPrecision, 6);
    EXPECT_EQ(gFloatDefaultScale, 5);
    EXPECT_EQ(gDoubleDefaultPrecision, 15);
    EXPECT_EQ(gDoubleDefaultScale, 6);

    const struct
    {
        smart_ptr<I_Value> value;
        uint32_t type, width, maxChars;
        uint16_t precision, scale;
        bool nullable;
        const char* name;
    } cases[] = {
        {smart_ptr<I_Value>(new Value_float()), 12, 4, 20, 6, 5, false, "Float"},
        {smart_ptr<I_Value>(new Value_float_null()), 12, 4, 20, 6, 5, true, "Float"},
        {smart_ptr<I_Value>(new Value_double()), 13, 8, 40, 15, 6, false, "Double"},
        {smart_ptr<I_Value>(new Value_double_null(10, 2)), 13, 8, 40, 10, 2, true, "Double"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.nullable ? " nullable" : ""));
        const I_Value& v = *c.value;
        EXPECT_EQ(v.get_Type(), c.type);
        EXPECT_EQ(v.get_Category(), kCategoryApproximate);
        EXPECT_EQ(v.get_Allocated(), c.width);
        EXPECT_EQ(v.get_ByteLength(), c.width);
        EXPECT_EQ(v.get_Length(), c.width);
        EXPECT_EQ(v.get_StorageSize(), c.width);
        EXPECT_EQ(v.get_ByteLengthForIndex(), c.width);
        EXPECT_EQ(static_cast<uint32_t>(v.end() - v.begin()), c.width);
        EXPECT_EQ(v.get_MaxChars(), c.maxChars);
        EXPECT_EQ(v.get_IsNullable(), c.nullable);
        // A nullable value starts out null with the number 0 stored, a plain one as a non-null 0.
        EXPECT_EQ(v.get_IsNull(), c.nullable);
        EXPECT_EQ(v.get_Double(), 0.0);
        EXPECT_EQ(Narrow(v.get_TypeString(nullptr)), c.name);
        EXPECT_EQ(v.QueryInterface(1), v.QueryInterface(IID_I_Value));
        EXPECT_NE(v.QueryInterface(IID_I_Serializable), nullptr);
        EXPECT_EQ(v.QueryInterface(IID_I_ValueTime), nullptr);
        EXPECT_EQ(Approximate(v).get_Precision(), c.precision);
        EXPECT_EQ(Approximate(v).get_Scale(), c.scale);
    }

    // Any 16-bit precision and scale is kept; one count serves every interface.
    smart_ptr<I_Value> v(new Value_double());
    auto* approximate = static_cast<I_ValueApproximate*>(v->QueryInterface(IID_I_ValueApproximate));
    approximate->put_Precision(65535);
    approximate->put_Scale(0);
    EXPECT_EQ(approximate->get_Precision(), 65535);
    EXPECT_EQ(approximate->get_Scale(), 0);
    // The smart_ptr holds one reference and AddRef through the other interface makes it 2; Release
    // through I_Value brings it back to 1. The pair must stay balanced, or the object would leak
    // or be freed early.
    EXPECT_EQ(approximate->AddRef(), 2);
    EXPECT_EQ(v->Release(), 1);
}

// The text form through all three printers; the precision never matters.
TEST_F(Value_approximate_Test, TextForm)
{
    // The scale picks the layout. At the type's default scale, 6 for Double and 5 for Float, the
    // text has up to six significant digits and an exponent where needed. Another scale gives that
    // many decimals, so 1234567 with scale 2 prints 1234567.00. Infinity and NaN follow the same
    // split, upper case in the first form and lower case in the second. 2.5 with scale 0 gives 2,
    // as the tie goes to the even digit.
    const struct
    {
        bool isFloat;
        double number;
        uint16_t precision, scale;
        const char* text;
    } cases[] = {
        {false, 1234567, 15, 6, "1.23457E+06"},
        {false, 1234567, 15, 2, "1234567.00"},
        {false, 1234567, 15, 0, "1234567"},
        {false, 3.14159265, 15, 6, "3.14159"},
        {false, 3.14159265, 3, 6, "3.14159"},
        {false, 3.14159265, 15, 7, "3.1415927"},
        {false, 3.14159265, 15, 5, "3.14159"},
        {false, 2.5, 15, 0, "2"},
        {false, 0, 15, 6, "0"},
        {false, 0, 15, 2, "0.00"},
        {false, -0.0, 15, 6, "-0"},
        {false, -0.0, 15, 2, "-0.00"},
        {false, 0.00001, 15, 6, "1E-05"},
        {false, 0.0001, 15, 6, "0.0001"},
        {false, 100000, 15, 6, "100000"},
        {false, 1000000, 15, 6, "1E+06"},
        {false, -1.5e308, 15, 6, "-1.5E+308"},
        {false, kInf, 15, 6, "INF"},
        {false, -kInf, 15, 2, "-inf"},
        {false, kNaN, 15, 6, "NAN"},
        {false, -kNaN, 15, 3, "-nan"},
        {true, 0.1, 6, 5, "0.1"},
        {true, 0.1, 6, 10, "0.1000000015"},
        {true, 1234567, 6, 5, "1.23457E+06"},
        {true, 0.5, 6, 6, "0.500000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.isFloat ? "Float " : "Double ") + c.text);
        smart_ptr<I_Value> v(c.isFloat ? static_cast<I_Value*>(new Value_float(c.precision, c.scale))
                                       : static_cast<I_Value*>(new Value_double(c.precision, c.scale)));
        // Float narrows the number here, which is why 0.1 with ten decimals prints as
        // 0.1000000015.
        v->put_Double(c.number);
        EXPECT_EQ(TextOf(*v), c.text);
    }
}

// A fixed-point text longer than get_MaxChars is shortened within the caller's
// get_MaxChars() + 1 characters (the printers of the kit check the guard after them).
TEST_F(Value_approximate_Test, LongFixedTextStaysWithinMaxChars)
{
    // The limit is 40 characters for Double and 20 for Float. 3.14 uses two characters before its
    // decimals, so 38 of them fit, cut and not rounded; a minus sign costs one more. 1e38 prints
    // as 38 digits, leaving room for the point and one decimal. 1e39 has 39 digits, and a point in
    // the last place is dropped. 1e40 has 41, so the exponent form is used.
    const struct
    {
        bool isFloat;
        double number;
        uint16_t scale;
        const char* text;
    } cases[] = {
        {false, 3.14, 65535, "3.14000000000000012434497875801753252744"}, // decimals cut
        {false, -3.14, 65535, "-3.1400000000000001243449787580175325274"},
        {false, 1e38, 2, "99999999999999997748809823456034029568.0"},
        {false, 1e39, 2, "999999999999999939709166371603178586112"}, // no point left at the end
        {false, 1e40, 2, "1E+40"},                                   // the integer digits do not fit
        {false, -1e300, 65535, "-1E+300"},
        {false, 1e300, 0, "1E+300"},
        {true, 1e18, 2, "999999984306749440.0"},
        {true, 1e20, 2, "1E+20"},
        {true, 0.1, 65535, "0.100000001490116119"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<I_Value> v(c.isFloat ? static_cast<I_Value*>(new Value_float(6, c.scale))
                                       : static_cast<I_Value*>(new Value_double(15, c.scale)));
        v->put_Double(c.number);
        const std::string text = TextOf(*v);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), v->get_MaxChars());
    }
}

TEST_F(Value_approximate_Test, Parse)
{
    // Text that starts with true in any letter case gives 1, whatever follows. Otherwise the
    // leading number counts, so 12abc gives 12 and tru gives 0. Hexadecimal and leading blanks are
    // accepted, and overflow gives infinity.
    const struct
    {
        const char* text;
        double number;
    } cases[] = {
        {"true", 1},  {"TRUE", 1},     {"True1", 1},      {"tRuE and more", 1}, {"false", 0},
        {"tru", 0},   {"12abc", 12},   {"1e3", 1000},     {"  -2.5", -2.5},     {"", 0},
        {"0x10", 16}, {"1e400", kInf}, {"-1e400", -kInf}, {".5", 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The same text goes through the 8-bit, UTF-16 and String overloads, each into its own
        // null value, so a flag cleared by one cannot hide a miss in another.
        Value_double_null narrow;
        narrow.put_String(c.text, nullptr);
        Value_double_null wide;
        const std::u16string text = Widen(c.text);
        wide.put_String(text.c_str(), nullptr);
        Value_double_null fromString;
        fromString.put_String(String(text.c_str()));
        for (const Value_double_null* v : {&narrow, &wide, &fromString})
        {
            EXPECT_EQ(v->get_Double(), c.number);
            EXPECT_FALSE(v->get_IsNull()) << "any text makes the value non-null";
        }
    }

    Value_float f;
    f.put_String("0.1", nullptr);
    EXPECT_EQ(f.get_Float(), 0.1f);
    // 1e39 fits a double but is above the largest float, about 3.4e38, so it is stored as
    // infinity.
    f.put_String("1e39", nullptr);
    EXPECT_EQ(f.get_Double(), kInf);

    // The UTF-16 reader looks at the first 40 units only.
    const std::u16string longText = u"1" + std::u16string(39, u'0') + u"999";
    // The 1 and 39 zeros fill the 40 units and give 1e39; reading the 999 as well would give about
    // 1e42.
    Value_double d;
    d.put_String(longText.c_str(), nullptr);
    EXPECT_EQ(d.get_Double(), 1e39);
}

// The text ends at last, whatever follows it in memory.
TEST_F(Value_approximate_Test, ParsingStopsAtLast)
{
    // Reading on into the tail would change each result: 1 would become 1987, 1e would become 1000
    // and TR would become true.
    const struct
    {
        const char* text;
        const char* tail;
        const char* outcome;
    } cases[] = {
        {"1", "987", "1"}, {"2.5", "e3", "2.5"}, {"1e", "3", "1"}, {"-", "4", "0"}, {"TR", "UE", "0"}, {"", "7", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Value_double d;
        test::ExpectBoundedPuts(d, c.text, c.tail, c.outcome);
        Value_float_null f;
        test::ExpectBoundedPuts(f, c.text, c.tail, c.outcome);
        EXPECT_FALSE(f.get_IsNull());
    }
}

TEST_F(Value_approximate_Test, TypedGetters)
{
    // Fractions are dropped toward zero before narrowing. -2.9 gives -2, which is 254 as a byte,
    // and 300.7 gives 300, whose low byte is 300 - 256 = 44. For a byte, 70000 first saturates at
    // the 16-bit 32767, whose low byte is 0xFF, while get_UShort keeps the low 16 bits of the full
    // number, 70000 - 65536 = 4464.
    const struct
    {
        double x;
        bool boolean;
        uint8_t byte;
        int16_t shortValue;
        uint16_t ushort;
        int32_t longValue;
        uint32_t ulong;
        int64_t llong;
    } cases[] = {
        {2.9, true, 2, 2, 2, 2, 2, 2},
        {-2.9, true, 254, -2, 65534, -2, 4294967294u, -2},
        {300.7, true, 44, 300, 300, 300, 300, 300},
        {-1.0, true, 255, -1, 65535, -1, 4294967295u, -1},
        {70000.0, true, 0xFF, 32767, 4464, 70000, 70000, 70000}, // 16 bits saturate
        {-0.0, false, 0, 0, 0, 0, 0, 0},
        // Beyond an intermediate's range the truncation saturates at its nearest end,
        // and a NaN gives 0: no conversion is left undefined.
        {1e300, true, 0xFF, 32767, 65535, 2147483647, 0xFFFFFFFFu, std::numeric_limits<int64_t>::max()},
        {-1e300, true, 0x00, -32768, 0, -2147483647 - 1, 0, std::numeric_limits<int64_t>::min()},
        {kNaN, true, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        for (bool isFloat : {false, true})
        {
            // 1e300 would turn into infinity in a Float, so those rows run for Double alone; NaN
            // still runs for both.
            if (isFloat && std::isfinite(c.x) && std::fabs(c.x) > 1e30)
                continue; // no such Float
            smart_ptr<I_Value> v(isFloat ? static_cast<I_Value*>(new Value_float())
                                         : static_cast<I_Value*>(new Value_double()));
            v->put_Double(c.x);
            EXPECT_EQ(v->get_Boolean(), c.boolean);
            EXPECT_EQ(v->get_Byte(), c.byte);
            EXPECT_EQ(v->get_Short(), c.shortValue);
            EXPECT_EQ(v->get_UShort(), c.ushort);
            EXPECT_EQ(v->get_Long(), c.longValue);
            EXPECT_EQ(v->get_Medium(), c.longValue);
            // 1e300 reads as 0xFFFFFFFF and -1e300 as 0: these are the low 32 bits of the largest
            // and smallest signed 64-bit integers, where the conversion saturates.
            EXPECT_EQ(v->get_ULong(), c.ulong);
            EXPECT_EQ(v->get_LLong(), c.llong);
        }
    }

    Value_double d;
    d.put_Double(-1.0);
    // Unlike get_ULong, which gives 4294967295 for -1, get_ULLong stops at 0. The next number is 2
    // to the 64th, one above the largest result, so it saturates too.
    EXPECT_EQ(d.get_ULLong(), 0u);
    d.put_Double(1.8446744073709552e19);
    EXPECT_EQ(d.get_ULLong(), std::numeric_limits<uint64_t>::max());
    d.put_Double(0.1);
    EXPECT_EQ(d.get_Float(), 0.1f);
    Value_float f;
    f.put_Float(0.1f);
    EXPECT_EQ(f.get_Double(), static_cast<double>(0.1f));
}

TEST_F(Value_approximate_Test, TypedPuttersAndNullFlag)
{
    Value_double d;
    // This is 2 to the 63rd, one above the largest signed 64-bit integer, so a detour through a
    // signed type would turn it negative.
    d.put_ULLong(9223372036854775808ull);
    EXPECT_EQ(d.get_Double(), 9223372036854775808.0);
    d.put_Short(-2);
    EXPECT_EQ(d.get_Double(), -2.0);
    d.put_ULong(4294967295u);
    EXPECT_EQ(d.get_Double(), 4294967295.0);
    Value_float f;
    f.put_Double(1e300);
    EXPECT_EQ(f.get_Double(), kInf);
    // 16777217 is 2 to the 24th plus 1 and lies halfway between two floats; it rounds to the even
    // one.
    f.put_LLong(16777217);
    EXPECT_EQ(f.get_Double(), 16777216.0); // the nearest float

    // Every typed put of a nullable value clears its null flag.
    using Put = void (*)(I_Value&);
    const Put puts[] = {
        [](I_Value& v) { v.put_Boolean(true); }, [](I_Value& v) { v.put_Byte(1); },
        [](I_Value& v) { v.put_Short(1); },      [](I_Value& v) { v.put_UShort(1); },
        [](I_Value& v) { v.put_Medium(1); },     [](I_Value& v) { v.put_Long(1); },
        [](I_Value& v) { v.put_ULong(1); },      [](I_Value& v) { v.put_LLong(1); },
        [](I_Value& v) { v.put_ULLong(1); },     [](I_Value& v) { v.put_Float(1); },
        [](I_Value& v) { v.put_Double(1); },
    };
    for (Put put : puts)
    {
        // Each put gets new null values; reusing them would let a flag cleared by an earlier put
        // pass for this one's work.
        Value_float_null nullFloat;
        Value_double_null nullDouble;
        put(nullFloat);
        put(nullDouble);
        EXPECT_FALSE(nullFloat.get_IsNull());
        EXPECT_FALSE(nullDouble.get_IsNull());
        EXPECT_EQ(nullFloat.get_Double(), 1.0);
        EXPECT_EQ(nullDouble.get_Double(), 1.0);
    }
}

TEST_F(Value_approximate_Test, Compare)
{
    // A NaN on either side, or on both, gives 1, so swapping the operands does not negate the
    // result and NaN has no consistent place in a sort.
    const struct
    {
        double a, b;
        int32_t result;
    } cases[] = {
        {1.0, 1.0, 0},  {1.0, 2.0, -1}, {2.0, 1.0, 1},   {0.0, -0.0, 0},     {-0.0, 0.0, 0},
        {kNaN, 1.0, 1}, {1.0, kNaN, 1}, {kNaN, kNaN, 1}, {-kInf, -1e30, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " against " + ::testing::PrintToString(c.b));
        const smart_ptr<I_Value> a(new Value_double()), b(new Value_double());
        a->put_Double(c.a);
        b->put_Double(c.b);
        EXPECT_EQ(a->Compare(*b, kCompareCollate), c.result);
        Value_float fa, fb;
        fa.put_Double(c.a);
        fb.put_Double(c.b);
        EXPECT_EQ(fa.Compare(fb, kCompareBinary), c.result);

        uint8_t ka[8], kb[8];
        a->CopyToIndex(ka, true);
        b->CopyToIndex(kb, true);
        // The flag selects the byte order, so keys must be read with the same one they were
        // written with. The result has to match Compare, NaN included.
        EXPECT_EQ(a->CompareIndexValues(ka, kb, true), c.result);
        // b only lends its type here: the value passed in is the left operand and the key is the
        // right one.
        EXPECT_EQ(b->CompareToIndexValue(a, kb, 8, true), c.result);
    }

    Value_double_null null, nullToo, five;
    five.put_Double(5);
    Value_double plain;
    EXPECT_EQ(null.Compare(nullToo, kCompareCollate), 0);
    EXPECT_EQ(null.Compare(five, kCompareCollate), -1);
    EXPECT_EQ(five.Compare(null, kCompareCollate), 1);
    // plain and null both store 0.0, so this 1 comes from the null flag and not from the numbers.
    EXPECT_EQ(plain.Compare(null, kCompareCollate), 1);
}

TEST_F(Value_approximate_Test, IndexStreamAndPacketForms)
{
    Value_double one;
    one.put_Double(1.0);
    uint8_t key[8];
    one.CopyToIndex(key, false);
    // 1.0 is 0x3FF0000000000000. The flag false puts its low byte first, true its high byte first.
    EXPECT_EQ(Bytes(key, key + 8), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    one.CopyToIndex(key, true);
    EXPECT_EQ(Bytes(key, key + 8), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    Value_double_null fromKey;
    fromKey.CopyFromIndex(key, true);
    // fromKey started as null, so reading a key clears the flag, which the stream and packet
    // readers below do not do.
    EXPECT_FALSE(fromKey.get_IsNull());
    EXPECT_EQ(fromKey.get_Double(), 1.0);

    // Keys are ordered as numbers: -2.5's last byte (C0) is above 1.0's (3F).
    Value_double minus;
    minus.put_Double(-2.5);
    uint8_t minusKey[8], oneKey[8];
    minus.CopyToIndex(minusKey, false);
    one.CopyToIndex(oneKey, false);
    EXPECT_EQ(minusKey[7], 0xC0);
    EXPECT_EQ(one.CompareIndexValues(minusKey, oneKey, false), -1);

    Value_float_null f;
    f.put_Float(1.0f);
    uint8_t fkey[4];
    f.CopyToIndex(fkey, false);
    EXPECT_EQ(Bytes(fkey, fkey + 4), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    f.CopyToIndex(fkey, true);
    EXPECT_EQ(Bytes(fkey, fkey + 4), (Bytes{0x3F, 0x80, 0x00, 0x00}));

    // Each number is written bare, 4 bytes for the Float and 8 for the Double, low byte first in
    // the stream and high byte first in the packet.
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    f.To(smart_ptr<I_OStream>(stream.get()), true);
    one.To(smart_ptr<I_OStream>(stream.get()), true);
    EXPECT_EQ(stream->get_Bytes(), (Bytes{0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    test::TestPacketSnd packet;
    f.To(&packet, true);
    one.To(&packet, true);
    EXPECT_EQ(packet.get_Bytes(), (Bytes{0x3F, 0x80, 0x00, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));

    // The readers leave the null flag alone.
    Value_float_null readFloat;
    Value_double_null readDouble;
    // No type or length is stored, so values must be read in the order they were written; swapping
    // these two reads would split the bytes wrongly.
    readFloat.From(smart_ptr<I_IStream>(stream.get()), true);
    readDouble.From(smart_ptr<I_IStream>(stream.get()), true);
    EXPECT_TRUE(readFloat.get_IsNull());
    EXPECT_EQ(readFloat.get_Double(), 1.0);
    EXPECT_EQ(readDouble.get_Double(), 1.0);
    test::TestPacketRcv received(packet.get_Bytes());
    Value_float fromPacket;
    Value_double_null doubleFromPacket;
    fromPacket.From(&received, true);
    doubleFromPacket.From(&received, true);
    EXPECT_EQ(fromPacket.get_Double(), 1.0);
    EXPECT_EQ(doubleFromPacket.get_Double(), 1.0);
    EXPECT_TRUE(doubleFromPacket.get_IsNull());

    // A null value's forms are its stored number, 0.
    Value_double_null null;
    smart_ptr<test::MemoryBinaryStream> zeros(new test::MemoryBinaryStream());
    // Eight zero bytes are also the form of a plain 0.0, so the bytes alone cannot tell a reader
    // that the value was null.
    null.To(smart_ptr<I_OStream>(zeros.get()), true);
    EXPECT_EQ(zeros->get_Bytes(), Bytes(8, 0));
}

TEST_F(Value_approximate_Test, NullTextInitAndIncrement)
{
    Value_double_null v;
    EXPECT_EQ(Narrow(v.get_String(-1)), "");
    EXPECT_EQ(Text8(v, 10), "");
    EXPECT_EQ(Text16(v, 10), u"");
    // With a size of -1 or 0 the stored number is printed although the value is null; with 10 the
    // text is empty.
    EXPECT_EQ(Text8(v, -1), "0");
    EXPECT_EQ(Text16(v, 0), u"0");

    v.Increment();
    EXPECT_TRUE(v.get_IsNull()) << "Increment leaves the null flag";
    v.Init();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Double(), 1.0);
    v.put_Double(1.5);
    v.Increment();
    EXPECT_EQ(v.get_Double(), 2.5);
    // Setting null also resets the number, so the 2.5 is lost and not just hidden by the flag.
    v.put_IsNull(true);
    EXPECT_EQ(v.get_Double(), 0.0);

    Value_float f;
    f.put_Float(16777216.0f);
    // Adding 1 gives 16777217, which a float cannot hold; rounding leaves the number where it was,
    // so further increments make no progress.
    f.Increment();
    EXPECT_EQ(f.get_Double(), 16777216.0); // rounded to the float
    f.put_Double(7);
    f.put_IsNull(true);
    EXPECT_FALSE(f.get_IsNull());
    EXPECT_EQ(f.get_Double(), 0.0);
}

TEST_F(Value_approximate_Test, CloneAndAssign)
{
    smart_ptr<I_Value> v(new Value_double_null(10, 2));
    v->put_Double(7);
    v->put_IsRemote(true);
    // Clone(false) keeps the type, precision, scale and remote flag and leaves out the number, so
    // a nullable clone is null.
    const smart_ptr<I_Value> empty = v->Clone(false);
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_EQ(empty->get_Double(), 0.0);
    EXPECT_EQ(Approximate(*empty).get_Precision(), 10);
    EXPECT_EQ(Approximate(*empty).get_Scale(), 2);
    EXPECT_TRUE(empty->get_IsRemote());
    const smart_ptr<I_Value> copy = v->Clone(true);
    EXPECT_FALSE(copy->get_IsNull());
    EXPECT_EQ(copy->get_Double(), 7.0);
    EXPECT_EQ(Approximate(*copy).get_Precision(), 10);
    EXPECT_EQ(Approximate(*copy).get_Scale(), 2);
    EXPECT_TRUE(copy->get_IsRemote());
    // The two decimals prove that the scale of 2 came along; at the default scale the text would
    // be 7.
    EXPECT_EQ(TextOf(*copy), "7.00");
    EXPECT_EQ(copy->get_Type(), 13u);
    EXPECT_TRUE(copy->get_IsNullable());
    EXPECT_TRUE(empty->Clone(true)->get_IsNull());

    smart_ptr<I_Value> plain(new Value_float(3, 1));
    plain->put_Double(2.5);
    const smart_ptr<I_Value> plainEmpty = plain->Clone(false);
    EXPECT_FALSE(plainEmpty->get_IsNullable());
    EXPECT_EQ(plainEmpty->get_Double(), 0.0);
    EXPECT_EQ(TextOf(*plain->Clone(true)), "2.5");

    // Assign from a value of the same type copies the number; from a null value it
    // makes this null (a plain value: 0).
    Value_double_null target;
    target.Assign(*copy);
    EXPECT_FALSE(target.get_IsNull());
    EXPECT_EQ(target.get_Double(), 7.0);
    target.Assign(*empty);
    EXPECT_TRUE(target.get_IsNull());
    Value_double plainTarget;
    // The 3 is put first so that the 0 afterwards can only come from the assignment.
    plainTarget.put_Double(3);
    plainTarget.Assign(*empty);
    EXPECT_EQ(plainTarget.get_Double(), 0.0);
}

} // namespace
} // namespace qmx
