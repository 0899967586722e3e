/*
 * Checks the numeric value template through eleven instances that differ in type id, signedness
 * and storage width. Most tests are tables: a row names a factory or a small closure, a starting
 * number and the expected outcome, and one loop runs the rows so that a failure can be traced to
 * its row. Values are written through one typed put and read back through another call, which
 * exposes how widening, cutting, saturation and text parsing work together. Rows build their own
 * objects, so order does not matter, but the test services must be installed before the first test
 * runs. The byte tables for keys and streams hold the little-endian form of the numbers.
 */
#include "base/values/Value_Numeric.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/base/values/ValueTextKit.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using BoolValue = Value_Numeric<kTypeBoolean, kCategoryUnsigned, policyInPlace<type_traits<bool>>>;
using ByteValue = Value_Numeric<kTypeByte, kCategoryUnsigned, policyInPlace<type_traits<uint8_t>>>;
using ShortValue = Value_Numeric<kTypeShort, kCategorySigned, policyInPlace<type_traits<int16_t>>>;
using UShortValue = Value_Numeric<kTypeUShort, kCategoryUnsigned, policyInPlace<type_traits<uint16_t>>>;
using MediumValue = Value_Numeric<kTypeMedium, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
using UMediumValue = Value_Numeric<kTypeUMedium, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
using LongValue = Value_Numeric<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
using ULongValue = Value_Numeric<kTypeULong, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
using LLongValue = Value_Numeric<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>;
using ULLongValue = Value_Numeric<kTypeULLong, kCategoryUnsigned, policyInPlace<type_traits<uint64_t>>>;
using ObjectPtrValue = Value_Numeric<kTypeObjectPtr, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;

using Bytes = std::vector<uint8_t>;
using Maker = std::function<smart_ptr<I_Value>()>;

// Instantiations of this template go into the tables as Maker entries, so a loop can build a value
// without knowing its C++ type. Every call returns a new object, which the returned smart_ptr
// holds by reference count.
template <class V> smart_ptr<I_Value> Make()
{
    return smart_ptr<I_Value>(new V());
}

// A value of the same type that says it is null, standing in for a nullable one.
class NullLong : public LongValue
{
public:
    // Only this answer changes; the stored number stays 0 as in any new value. Compare and Assign
    // therefore have to ask get_IsNull() to tell such a value from a plain 0.
    bool get_IsNull() const override { return true; }
};

// Unary plus promotes bool and the 8- and 16-bit types to int, so a byte of 200 becomes "200" and
// true becomes "1". Wider types keep their own signedness, which matters for results such as
// 18446744073709551615.
template <class N> std::string Text(N number)
{
    return std::to_string(+number);
}

// Keeps the low byte of each UTF-16 unit, which is exact for the digits and minus sign compared
// here but would mangle text outside Latin-1. The input must end with a zero unit.
std::string Narrow(const UChar* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Fixture without state of its own: it exists to have the services in place for the tests below.
class Value_Numeric_Test : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, not before each test, so
    // whatever it installs is shared by them all.
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(Value_Numeric_Test, ConstantAnswersOfEachInstance)
{
    // The ids, widths and names are written out as literals instead of being taken from the
    // constants, so renumbering a type makes a row fail. Medium takes 4 bytes, the same as Long.
    const struct
    {
        Maker make;
        uint32_t type;
        VALUE_CATEGORY category;
        uint32_t width;
        // Longest text without the terminator, sign included: Short needs 6 for "-32768" and Long
        // Long needs 20 for "-9223372036854775808". Boolean answers 7 although its number is
        // written as a single digit.
        uint32_t maxChars;
        const char16_t* typeString;
    } cases[] = {
        {Make<BoolValue>, 2, kCategoryUnsigned, 1, 7, u"Boolean"},
        {Make<ByteValue>, 3, kCategoryUnsigned, 1, 3, u"Byte"},
        {Make<ShortValue>, 4, kCategorySigned, 2, 6, u"Short"},
        {Make<UShortValue>, 5, kCategoryUnsigned, 2, 5, u"Unsigned Short"},
        {Make<MediumValue>, 6, kCategorySigned, 4, 11, u"Medium"},
        {Make<UMediumValue>, 7, kCategoryUnsigned, 4, 10, u"Unsigned Medium"},
        {Make<LongValue>, 8, kCategorySigned, 4, 11, u"Long"},
        {Make<ULongValue>, 9, kCategoryUnsigned, 4, 10, u"Unsigned Long"},
        {Make<LLongValue>, 10, kCategorySigned, 8, 20, u"Long Long"},
        {Make<ULLongValue>, 11, kCategoryUnsigned, 8, 20, u"Unsigned Long Long"},
        {Make<ObjectPtrValue>, 30, kCategoryUnsigned, 4, 10, u"ObjectPtr"},
    };
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> v = c.make();
        // Adds the type id to any failure message inside the loop, since the rows share the same
        // checks.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(v->get_Type(), c.type);
        EXPECT_EQ(v->get_Category(), c.category);
        EXPECT_EQ(v->get_MaxChars(), c.maxChars);
        EXPECT_EQ(v->get_TypeString(nullptr), c.typeString);
        // All five size queries must agree, because a fixed-width number has no separate notion of
        // capacity, length or key size.
        for (uint32_t size : {v->get_Allocated(), v->get_ByteLength(), v->get_Length(), v->get_StorageSize(),
                              v->get_ByteLengthForIndex()})
            EXPECT_EQ(size, c.width);
        EXPECT_EQ(v->end() - v->begin(), static_cast<ptrdiff_t>(c.width));
        // The width cannot be changed: a request for 64 bytes is refused here, and the
        // put_ByteLength call that follows is ignored without a report.
        EXPECT_FALSE(v->put_Allocated(64));
        v->put_ByteLength(64);
        EXPECT_EQ(v->get_ByteLength(), c.width);
        EXPECT_FALSE(v->get_IsNullable());
        EXPECT_FALSE(v->get_IsNull());
        EXPECT_FALSE(v->get_IsRemote());
        EXPECT_EQ(v->get_LLong(), 0); // a new value holds 0
    }
}

// Id 1 and 2201 give the I_Value part, 1901 the I_Serializable part, and both
// parts count on the one object.
TEST_F(Value_Numeric_Test, InterfacesShareOneObject)
{
    smart_ptr<I_Value> v(new LongValue());
    EXPECT_EQ(v->QueryInterface(IID_I_Unknown), v.get());
    EXPECT_EQ(v->QueryInterface(IID_I_Value), v.get());
    // An interface the object does not offer gives null instead of an error.
    EXPECT_EQ(v->QueryInterface(IID_I_ValueBinary), nullptr);

    smart_ptr<I_Serializable> serializable(v);
    ASSERT_TRUE(serializable);
    EXPECT_EQ(serializable->QueryInterface(IID_I_Value), v.get());
    // The I_Serializable part may sit at another address than the I_Value part, so the answer is
    // compared with the converted pointer and not with v.get().
    EXPECT_EQ(static_cast<void*>(serializable.get()), v->QueryInterface(IID_I_Serializable));
    // Two holders, v and serializable, plus this call make 3; the QueryInterface calls above added
    // nothing to the count. The Release through the other interface takes the extra reference
    // back, so that the holders can end the object's life.
    EXPECT_EQ(serializable->AddRef(), 3);
    EXPECT_EQ(v->Release(), 2);
}

// One parsing row. Exactly one of text8 and text16 is set, and the loop uses the 8-bit form
// whenever it is not null.
struct ParseCase
{
    const char* name;
    Maker make;
    // Number stored before parsing. It differs from the expected result except in the rows named
    // "keeps", so an unchanged value cannot pass for a parsed one; Boolean rows start at the
    // opposite of their result.
    int64_t before;
    const char* text8;      // 8-bit text, or null
    const char16_t* text16; // UTF-16 text, or null
    int64_t expected;       // get_LLong afterwards
};

// Covers how out-of-range, malformed and empty text ends up in each storage. Narrow types keep the
// low bits: Byte 256 gives 0 and Short 40000 gives 40000 - 65536 = -25536. Long and Medium stop at
// their limits, so 3000000000 gives 2147483647.
TEST_F(Value_Numeric_Test, ParsesText)
{
    // The two text forms do not agree for Long Long. Its 8-bit parser detects the base, so "0x10"
    // is 16 and "010" is 8, and leaves the old number when it finds no digits; the UTF-16 parser
    // stores 0 for "abc". Long reads "0x10" as decimal and stops at the x, giving 0. Boolean
    // accepts "1", "10" and "true" in any case, but "2" gives false, unlike a numeric put.
    const ParseCase cases[] = {
        {"Byte 256", Make<ByteValue>, 9, "256", nullptr, 0},
        {"Byte -1", Make<ByteValue>, 9, "-1", nullptr, 255},
        {"Byte TRUE: no TRUE rule", Make<ByteValue>, 9, "TRUE", nullptr, 0},
        {"Byte TRUE UTF-16", Make<ByteValue>, 9, nullptr, u"TRUE", 0},
        {"Byte 12abc", Make<ByteValue>, 9, "12abc", nullptr, 12},
        {"Short 40000", Make<ShortValue>, 9, "40000", nullptr, -25536},
        {"Short true", Make<ShortValue>, 9, "true", nullptr, 1},
        {"Short TrUeX", Make<ShortValue>, 9, "TrUeX", nullptr, 1},
        {"Short TrUeX UTF-16", Make<ShortValue>, 9, nullptr, u"TrUeX", 1},
        {"Short TR", Make<ShortValue>, 9, "TR", nullptr, 0},
        {"Unsigned Short -1", Make<UShortValue>, 9, "-1", nullptr, 65535},
        {"Long 3000000000", Make<LongValue>, 9, "3000000000", nullptr, 2147483647},
        {"Long -3000000000", Make<LongValue>, 9, "-3000000000", nullptr, -2147483648LL},
        {"Long blanks -42", Make<LongValue>, 9, "  -42", nullptr, -42},
        {"Long blanks -42 UTF-16", Make<LongValue>, 9, nullptr, u"  -42", -42},
        {"Long empty", Make<LongValue>, 9, "", nullptr, 0},
        {"Long empty UTF-16", Make<LongValue>, 9, nullptr, u"", 0},
        {"Long 0x10", Make<LongValue>, 9, "0x10", nullptr, 0},
        {"Medium 3000000000", Make<MediumValue>, 9, "3000000000", nullptr, 2147483647},
        {"Unsigned Long -1", Make<ULongValue>, 9, "-1", nullptr, 4294967295LL},
        {"Unsigned Long 4294967296", Make<ULongValue>, 9, "4294967296", nullptr, 4294967295LL},
        {"Unsigned Long 4294967296 UTF-16", Make<ULongValue>, 9, nullptr, u"4294967296", 4294967295LL},
        {"ObjectPtr True", Make<ObjectPtrValue>, 9, "True", nullptr, 1},
        {"Long Long abc keeps", Make<LLongValue>, 5, "abc", nullptr, 5},
        {"Long Long abc UTF-16", Make<LLongValue>, 5, nullptr, u"abc", 0},
        {"Long Long 0x10", Make<LLongValue>, 5, "0x10", nullptr, 16},
        {"Long Long 010", Make<LLongValue>, 5, "010", nullptr, 8},
        {"Long Long min", Make<LLongValue>, 5, "-9223372036854775808", nullptr, std::numeric_limits<int64_t>::min()},
        {"Long Long min UTF-16", Make<LLongValue>, 5, nullptr, u"-9223372036854775808",
         std::numeric_limits<int64_t>::min()},
        {"Unsigned Long Long empty keeps", Make<ULLongValue>, 5, "", nullptr, 5},
        {"Boolean 1", Make<BoolValue>, 0, "1", nullptr, 1},
        {"Boolean 10", Make<BoolValue>, 0, "10", nullptr, 1},
        {"Boolean True", Make<BoolValue>, 0, "True", nullptr, 1},
        {"Boolean tRUE UTF-16", Make<BoolValue>, 0, nullptr, u"tRUE", 1},
        {"Boolean 2", Make<BoolValue>, 1, "2", nullptr, 0},
        {"Boolean 0", Make<BoolValue>, 1, "0", nullptr, 0},
        {"Boolean yes", Make<BoolValue>, 1, "yes", nullptr, 0},
        {"Boolean empty", Make<BoolValue>, 1, "", nullptr, 0},
        {"Boolean 2 UTF-16", Make<BoolValue>, 1, nullptr, u"2", 0},
    };
    for (const ParseCase& c : cases)
    {
        smart_ptr<I_Value> v = c.make();
        v->put_LLong(c.before);
        // A null last pointer means that the text runs to its terminator. The cast gives that null
        // the pointer type of the overload being tested.
        if (c.text8)
            v->put_String(c.text8, static_cast<const char*>(nullptr));
        else
            v->put_String(c.text16, static_cast<const UChar*>(nullptr));
        EXPECT_EQ(v->get_LLong(), c.expected) << c.name;
    }
}

// The text ends at last, whatever follows it in memory; a null text changes nothing.
TEST_F(Value_Numeric_Test, ParsingStopsAtLastAndIgnoresNullText)
{
    LongValue v;
    const char text[] = "1234";
    // Only "12" lies before last, so the result is 12 although "34" and the terminator follow in
    // the same array.
    v.put_String(text, text + 2);
    EXPECT_EQ(v.get_Long(), 12);
    // Both arguments are null, so the cast alone decides between the 8-bit and the UTF-16
    // overload. The 12 from the earlier call has to survive both calls.
    v.put_String(static_cast<const char*>(nullptr), nullptr);
    v.put_String(static_cast<const UChar*>(nullptr), nullptr);
    EXPECT_EQ(v.get_Long(), 12);

    // The tail is chosen so that reading too far changes the outcome: "1" followed by "987" would
    // parse as 1987, and "TRU" followed by "E" would become a true. An empty text on Long gives 0,
    // not 987.
    const struct
    {
        Maker make;
        const char* text;
        const char* tail;
        const char* outcome;
    } cases[] = {
        {Make<LongValue>, "1", "987", "1"},   {Make<LongValue>, "-12", "987", "-12"},
        {Make<LongValue>, "", "987", "0"},    {Make<LongValue>, "TRU", "E", "0"},
        {Make<ULongValue>, "1", "987", "1"},  {Make<LLongValue>, "1", "987", "1"},
        {Make<ULLongValue>, "1", "987", "1"}, {Make<ShortValue>, "1", "987", "1"},
        {Make<ByteValue>, "1", "987", "1"},   {Make<MediumValue>, "  7", "987", "7"},
        {Make<BoolValue>, "1", "987", "1"},   {Make<BoolValue>, "T", "RUE", "0"},
        {Make<BoolValue>, "tru", "e", "0"},
    };
    for (const auto& c : cases)
    {
        // The object made here serves only to name the type in the trace; the check below gets
        // another one.
        SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.make()->get_Type()));
        // The temporary smart_ptr lives to the end of the full expression, so the reference passed
        // in stays valid throughout the call.
        test::ExpectBoundedPuts(*c.make(), c.text, c.tail, c.outcome);
    }
}

// A string implementation whose 8-bit form ("99") differs from its UTF-16 text
// ("77"), so that the parsed number tells which form was read.
class TwoFacedString : public test::TestString
{
public:
    explicit TwoFacedString(bool singleByte) : TestString(u"77"), mSingleByte(singleByte) {}
    // Passes the flag on, so a clone reports the same form as its source and parses to the same
    // number.
    I_String* Clone() const override { return new TwoFacedString(mSingleByte); }
    // Ignores its argument and always answers "99", while the UTF-16 text given to the base is
    // "77".
    const char* GetBufferA(const char*) const override { return "99"; }
    bool get_IsSingleByte() const override { return mSingleByte; }

private:
    bool mSingleByte;
};

// Records which text form put_String(String) reached: it must call them virtually.
class RecordingLong : public LongValue
{
public:
    // Counts the call and then lets the base parse, so the number is still set. Declaring this
    // overload hides the others of the same name; the using declaration below brings them back,
    // and the String call in the next test depends on it.
    void put_String(const UChar* first, const UChar* last) override
    {
        ++mUtf16Calls;
        LongValue::put_String(first, last);
    }
    using LongValue::put_String;
    int mUtf16Calls = 0;
};

TEST_F(Value_Numeric_Test, StringArgumentIsParsedInItsOwnForm)
{
    LongValue v;
    // The string decides the form: not single-byte means that its UTF-16 text is read, giving 77.
    // With the flag true the 8-bit buffer is read instead, giving 99.
    v.put_String(String(smart_ptr<const I_String>(new TwoFacedString(false))));
    EXPECT_EQ(v.get_Long(), 77);
    v.put_String(String(smart_ptr<const I_String>(new TwoFacedString(true))));
    EXPECT_EQ(v.get_Long(), 99);

    // A call on the derived object shows that the base's String overload goes through the virtual
    // UTF-16 overload, so a subclass that overrides only that one still sees the text.
    RecordingLong recording;
    recording.put_String(String(smart_ptr<const I_String>(new TwoFacedString(false))));
    EXPECT_EQ(recording.mUtf16Calls, 1);
    EXPECT_EQ(recording.get_Long(), 77);
}

// One self-contained check: run builds a value, acts on it and returns the result as text.
// Comparing text lets signed, unsigned and boolean results of different widths share one table.
struct AccessCase
{
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};

TEST_F(Value_Numeric_Test, TypedAccessConvertsByTheStorageRules)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const AccessCase cases[] = {
        // Integer arguments: widened by their own signedness, then the low bits.
        {"put_Long(-1) on Unsigned Short",
         []
         {
             // The argument is widened to a number with all bits set and then cut to 16 bits,
             // which leaves 0xFFFF.
             UShortValue v;
             v.put_Long(-1);
             return Text(v.get_UShort());
         },
         "65535"},
        {"put_ULLong(2^32) on Long",
         []
         {
             // 2^32 has only zeros in its low 32 bits, so an integer put gives 0; it does not
             // saturate as a floating put of a large number does.
             LongValue v;
             v.put_ULLong(4294967296ULL);
             return Text(v.get_Long());
         },
         "0"},
        {"put_Short(-2) on Long Long",
         []
         {
             // The signed argument is extended with its sign, so -2 stays -2 in 64 bits. The next
             // row is the unsigned counterpart, where 65535 must not turn into -1.
             LLongValue v;
             v.put_Short(-2);
             return Text(v.get_LLong());
         },
         "-2"},
        {"put_UShort(65535) on Long Long",
         []
         {
             LLongValue v;
             v.put_UShort(65535);
             return Text(v.get_LLong());
         },
         "65535"},
        {"put_Long(256) on Boolean",
         []
         {
             // 256 has a zero low byte, so cutting it to one byte would give false. Boolean tests
             // for nonzero instead and stores 1.
             BoolValue v;
             v.put_Long(256);
             return Text(v.get_Long());
         },
         "1"},
        {"put_ULLong(0) on Boolean",
         []
         {
             BoolValue v;
             // Starts from true, since a new value already holds 0 and the put under test would
             // otherwise show nothing.
             v.put_Long(1);
             v.put_ULLong(0);
             return Text(v.get_Byte());
         },
         "0"},
        // Floating arguments: truncation through the storage's intermediate.
        {"put_Double(-2.9) on Long",
         []
         {
             LongValue v;
             v.put_Double(-2.9);
             return Text(v.get_Long());
         },
         "-2"},
        {"put_Double(-2.9) on Byte",
         []
         {
             // Truncation goes towards zero, so -2.9 becomes -2, and its low byte is 256 - 2 =
             // 254. Rounding down would give 253.
             ByteValue v;
             v.put_Double(-2.9);
             return Text(v.get_Byte());
         },
         "254"},
        {"put_Double(-2.9) on Boolean",
         []
         {
             BoolValue v;
             v.put_Double(-2.9);
             return Text(v.get_Boolean());
         },
         "1"},
        {"put_Float(0) on Boolean",
         []
         {
             BoolValue v;
             v.put_Long(1);
             v.put_Float(0.0f);
             return Text(v.get_Boolean());
         },
         "0"},
        {"put_Double(NaN) on Boolean",
         [=]
         {
             // A NaN compares unequal to 0, so Boolean reads it as true, whereas Long Long turns
             // it into 0 further down.
             BoolValue v;
             v.put_Double(kNaN);
             return Text(v.get_Boolean());
         },
         "1"},
        {"put_Double(300.7) on Byte",
         []
         {
             // 300.7 is truncated to 300 and then cut to one byte: 300 - 256 = 44. Byte wraps here
             // instead of stopping at 255.
             ByteValue v;
             v.put_Double(300.7);
             return Text(v.get_Byte());
         },
         "44"},
        {"put_Double(-1) on Unsigned Long",
         []
         {
             ULongValue v;
             v.put_Double(-1.0);
             return Text(v.get_ULong());
         },
         "4294967295"},
        {"put_Double(1e10) on Unsigned Long",
         []
         {
             // The number is cut from a wider intermediate: 10000000000 - 2 * 4294967296 =
             // 1410065408. Converting straight to 32 bits would be undefined in C++ for this
             // input.
             ULongValue v;
             v.put_Double(1e10);
             return Text(v.get_ULong());
         },
         "1410065408"},
        {"put_Double(70000) on Unsigned Short",
         []
         {
             // 70000 - 65536 = 4464, the same wrapping as for the other unsigned types narrower
             // than 64 bits.
             UShortValue v;
             v.put_Double(70000.0);
             return Text(v.get_UShort());
         },
         "4464"},
        {"put_Double(2^63) on Unsigned Long Long",
         []
         {
             // 2^63 is one more than the largest int64_t, so this row fails if the conversion
             // passes through a signed 64-bit number.
             ULLongValue v;
             v.put_Double(9223372036854775808.0);
             return Text(v.get_ULLong());
         },
         "9223372036854775808"},
        // Beyond the intermediate: saturated at its nearest end; a NaN gives 0.
        {"put_Double(1e300) on Long",
         []
         {
             LongValue v;
             v.put_Double(1e300);
             return Text(v.get_Long());
         },
         "2147483647"},
        {"put_Double(-1e300) on Long",
         []
         {
             LongValue v;
             v.put_Double(-1e300);
             return Text(v.get_Long());
         },
         "-2147483648"},
        {"put_Double(40000) on Short",
         []
         {
             // Short saturates at its own upper end for a floating argument, while the text
             // "40000" wraps to -25536 in the parsing test. The two paths follow different rules.
             ShortValue v;
             v.put_Double(40000.0);
             return Text(v.get_Short());
         },
         "32767"},
        {"put_Double(NaN) on Long Long",
         [=]
         {
             // The 5 makes the result meaningful: 0 shows that the NaN was stored as 0 and not
             // skipped.
             LLongValue v;
             v.put_Long(5);
             v.put_Double(kNaN);
             return Text(v.get_LLong());
         },
         "0"},
        {"put_Double(1e30) on Unsigned Long Long",
         []
         {
             ULLongValue v;
             v.put_Double(1e30);
             return Text(v.get_ULLong());
         },
         "18446744073709551615"},
        {"put_Double(-5) on Unsigned Long Long",
         []
         {
             // The 64-bit unsigned type has no wider intermediate, so a negative double stops at
             // 0. An integer put of -1 into the same type gives the maximum instead.
             ULLongValue v;
             v.put_Double(-5.0);
             return Text(v.get_ULLong());
         },
         "0"},
        // Gets: the number widened by the storage's signedness, then cut.
        {"Short -1 get_UShort",
         []
         {
             // Stored as a signed 16-bit -1, it is extended with its sign before the cut. Hence
             // the unsigned reads in this and the next two rows give the maximum of 16, 32 and 64
             // bits.
             ShortValue v;
             v.put_Long(-1);
             return Text(v.get_UShort());
         },
         "65535"},
        {"Short -1 get_ULong",
         []
         {
             ShortValue v;
             v.put_Long(-1);
             return Text(v.get_ULong());
         },
         "4294967295"},
        {"Short -1 get_ULLong",
         []
         {
             ShortValue v;
             v.put_Long(-1);
             return Text(v.get_ULLong());
         },
         "18446744073709551615"},
        {"Unsigned Short 65535 get_LLong",
         []
         {
             // The put leaves 0xFFFF in unsigned storage, so the widening fills with zeros and
             // gives 65535, not -1.
             UShortValue v;
             v.put_Long(-1);
             return Text(v.get_LLong());
         },
         "65535"},
        {"Long Long 2^32+1 get_Long",
         []
         {
             // 4294967297 is 2^32 + 1; the read keeps the low 32 bits, which hold 1.
             LLongValue v;
             v.put_LLong(4294967297LL);
             return Text(v.get_Long());
         },
         "1"},
        {"Long 2 get_Boolean",
         []
         {
             LongValue v;
             v.put_Long(2);
             return Text(v.get_Boolean());
         },
         "1"},
        {"Byte 200 get_Short",
         []
         {
             ByteValue v;
             v.put_Long(200);
             return Text(v.get_Short());
         },
         "200"},
        {"Long -3 get_Double",
         []
         {
             // The cast to int keeps the text at "-3"; std::to_string on a double would append
             // decimals.
             LongValue v;
             v.put_Long(-3);
             return Text(static_cast<int>(v.get_Double()));
         },
         "-3"},
        {"Unsigned Long Long max get_Double positive",
         []
         {
             // Sets all 64 bits, about 1.84e19. A conversion that took the number as signed would
             // give -1.0 and fail the comparison.
             ULLongValue v;
             v.put_LLong(-1);
             return Text(v.get_Double() > 1.8e19);
         },
         "1"},
        {"Unsigned Long max get_Float",
         []
         {
             // A float has 24 bits of precision, so 4294967295 cannot be held exactly and rounds
             // to 2^32.
             ULongValue v;
             v.put_Long(-1);
             return Text(v.get_Float() == 4294967296.0f);
         },
         "1"},
    };
    for (const AccessCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST_F(Value_Numeric_Test, NullInitAndIncrement)
{
    const AccessCase cases[] = {
        {"Increment Byte 255",
         []
         {
             ByteValue v;
             v.put_Long(255);
             v.Increment();
             return Text(v.get_Byte());
         },
         "0"},
        {"Increment Long max",
         []
         {
             // The step from the largest to the smallest number is a rule of Increment here. C++
             // itself leaves overflow of a plain signed addition undefined, so a bare ++ on the
             // storage would not guarantee it.
             LongValue v;
             v.put_Long(2147483647);
             v.Increment();
             return Text(v.get_Long());
         },
         "-2147483648"},
        {"Increment Short -1",
         []
         {
             ShortValue v;
             v.put_Long(-1);
             v.Increment();
             return Text(v.get_Short());
         },
         "0"},
        {"Increment Long Long max",
         []
         {
             LLongValue v;
             v.put_LLong(std::numeric_limits<int64_t>::max());
             v.Increment();
             return Text(v.get_LLong());
         },
         "-9223372036854775808"},
        {"Increment Unsigned Long Long max",
         []
         {
             ULLongValue v;
             v.put_LLong(-1);
             v.Increment();
             return Text(v.get_ULLong());
         },
         "0"},
        {"Increment Boolean false",
         []
         {
             BoolValue v;
             v.Increment();
             return Text(v.get_Boolean());
         },
         "1"},
        {"Increment Boolean true",
         []
         {
             // True stays true: Boolean does not wrap back to false. Reading through get_Byte
             // shows that the stored number is 1 and not 2.
             BoolValue v;
             v.put_Long(1);
             v.Increment();
             return Text(v.get_Byte());
         },
         "1"},
        {"Init Long 7",
         []
         {
             // Init sets 1, not the 0 that a new value holds, and it replaces whatever number was
             // there.
             LongValue v;
             v.put_Long(7);
             v.Init();
             return Text(v.get_Long());
         },
         "1"},
        {"Init Boolean",
         []
         {
             BoolValue v;
             v.Init();
             return Text(v.get_Boolean());
         },
         "1"},
        {"Init Unsigned Long Long",
         []
         {
             ULLongValue v;
             v.Init();
             return Text(v.get_ULLong());
         },
         "1"},
        {"put_IsNull(true) on Long 7",
         []
         {
             // The expected "00" is two answers joined: the number has become 0, and get_IsNull
             // still says false. The type has no null state, so asking for null clears the number
             // instead.
             LongValue v;
             v.put_Long(7);
             v.put_IsNull(true);
             return Text(v.get_Long()) + Text(v.get_IsNull());
         },
         "00"},
        {"put_IsNull(false) on Long 7",
         []
         {
             LongValue v;
             v.put_Long(7);
             v.put_IsNull(false);
             return Text(v.get_Long());
         },
         "7"},
    };
    for (const AccessCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Each text form is the whole number, and the longest texts fit get_MaxChars()
// characters plus the terminator exactly.
TEST_F(Value_Numeric_Test, TextForms)
{
    // A number of -1 is a short way to fill unsigned storage with its maximum, as put_LLong keeps
    // the low bits.
    const struct
    {
        Maker make;
        int64_t number;
        const char* text;
    } cases[] = {
        {Make<LongValue>, -5, "-5"},
        {Make<LongValue>, std::numeric_limits<int32_t>::min(), "-2147483648"},
        {Make<MediumValue>, -1, "-1"},
        {Make<ULongValue>, -1, "4294967295"},
        {Make<UMediumValue>, -1, "4294967295"},
        {Make<ObjectPtrValue>, 7, "7"},
        {Make<ShortValue>, -32768, "-32768"},
        {Make<UShortValue>, 65535, "65535"},
        {Make<ByteValue>, 255, "255"},
        {Make<BoolValue>, 1, "1"},
        {Make<BoolValue>, 0, "0"},
        {Make<LLongValue>, std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {Make<ULLongValue>, -1, "18446744073709551615"},
    };
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> v = c.make();
        v->put_LLong(c.number);
        // Space for the longest text and its terminator. For Long this is 11 + 1 = 12, which
        // "-2147483648" uses up completely.
        const size_t room = v->get_MaxChars() + 1;
        SCOPED_TRACE(c.text);

        // One extra element behind the usable room acts as a guard: if it is no longer '#'
        // afterwards, the call wrote more than get_MaxChars() promised.
        std::vector<char> narrow(room + 1, '#');
        // The returned pointer addresses the terminator, not the position after it, so a caller
        // can go on appending from there.
        char* end8 = v->get_String(narrow.data(), 0);
        EXPECT_EQ(end8, narrow.data() + std::strlen(c.text));
        EXPECT_EQ(*end8, '\0');
        EXPECT_STREQ(narrow.data(), c.text);
        EXPECT_EQ(narrow[room], '#');

        std::vector<UChar> wide(room + 1, u'#');
        UChar* end16 = v->get_String(wide.data(), 0);
        EXPECT_EQ(end16, wide.data() + std::strlen(c.text));
        EXPECT_EQ(*end16, 0);
        EXPECT_EQ(Narrow(wide.data()), c.text);
        EXPECT_EQ(wide[room], u'#');

        const String text = v->get_String(1);
        EXPECT_EQ(text.length(), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(Value_Numeric_Test, CompareReadsTheOtherNumberAsItsOwnKind)
{
    // Rows hold pairs whose order flips if the bits are read with the wrong signedness: 65535 as a
    // Short would be -1 and sort below 1.
    const struct
    {
        const char* name;
        Maker make;
        int64_t left;
        int64_t right;
        int32_t expected;
    } cases[] = {
        {"Short -1 vs 1", Make<ShortValue>, -1, 1, -1},
        {"Unsigned Short 65535 vs 1", Make<UShortValue>, 65535, 1, 1},
        {"Long equal", Make<LongValue>, 123456, 123456, 0},
        {"Long min vs max", Make<LongValue>, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         -1},
        {"Unsigned Long max vs 1", Make<ULongValue>, 4294967295LL, 1, 1},
        {"Long Long -2^40 vs 2^40", Make<LLongValue>, -(1LL << 40), 1LL << 40, -1},
        {"Unsigned Long Long max vs 1", Make<ULLongValue>, -1, 1, 1},
        {"Boolean false vs true", Make<BoolValue>, 0, 1, -1},
        {"Byte 200 vs 100", Make<ByteValue>, 200, 100, 1},
    };
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> left = c.make();
        smart_ptr<I_Value> right = c.make();
        left->put_LLong(c.left);
        right->put_LLong(c.right);
        // The swapped call must give the negated answer. It also uses the other compare mode,
        // which makes no difference for these numbers.
        EXPECT_EQ(left->Compare(*right, kCompareCollate), c.expected) << c.name;
        EXPECT_EQ(right->Compare(*left, kCompareBinary), -c.expected) << c.name;
    }

    LongValue value;
    // The smallest possible number still ranks above a null. Comparing the stored numbers alone
    // would give -1 here, because the null value holds 0.
    value.put_Long(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(value.Compare(NullLong(), kCompareCollate), 1);
}

TEST_F(Value_Numeric_Test, IndexKeysHoldTheNumberInMachineOrder)
{
    LongValue one;
    one.put_Long(1);
    uint8_t key[4];
    one.CopyToIndex(key, false);
    // Without swapping, the key is a plain copy of the storage, low byte first on a little-endian
    // machine; with swapping the same four bytes are reversed.
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
    one.CopyToIndex(key, true);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x00, 0x00, 0x00, 0x01}));

    // Keys need not be aligned.
    uint8_t unaligned[5] = {0xEE, 0x00, 0x00, 0x00, 0x01};
    LongValue back;
    // The key starts at an odd offset, after the 0xEE filler. Its bytes 00 00 00 01 give 1 when
    // swapped and 0x01000000 when taken as they are.
    back.CopyFromIndex(unaligned + 1, true);
    EXPECT_EQ(back.get_Long(), 1);
    back.CopyFromIndex(unaligned + 1, false);
    EXPECT_EQ(back.get_Long(), 0x01000000);

    // A key byte other than 0 or 1 reads as true.
    BoolValue flag;
    const uint8_t two = 2;
    flag.CopyFromIndex(&two, false);
    EXPECT_TRUE(flag.get_Boolean());
    // The byte 2 is not stored as it came but normalised to 1, so the number stays within what
    // Boolean can hold.
    EXPECT_EQ(flag.get_Byte(), 1);
}

// Keys compare as numbers, not as bytes, and the comparing value's own number
// takes no part in CompareToIndexValue.
TEST_F(Value_Numeric_Test, IndexComparisons)
{
    smart_ptr<const I_Value> minusOne(new LongValue(-1));
    smart_ptr<const I_Value> plusOne(new LongValue(1));
    LongValue rules;
    // 1000 is larger than both operands, so a comparison that used this object's own number would
    // answer 1 in the first CompareToIndexValue call, where -1 is expected.
    rules.put_Long(1000);

    // The same flag must be used for writing and for comparing a key. Unswapped, -1 is FF FF FF FF
    // and 1 is 01 00 00 00, so a bytewise comparison would put -1 last.
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        uint8_t keyMinus[4];
        uint8_t keyPlus[4];
        minusOne->CopyToIndex(keyMinus, swap);
        plusOne->CopyToIndex(keyPlus, swap);

        EXPECT_EQ(rules.CompareIndexValues(keyMinus, keyPlus, swap), -1);
        EXPECT_EQ(rules.CompareIndexValues(keyPlus, keyMinus, swap), 1);
        EXPECT_EQ(rules.CompareIndexValues(keyPlus, keyPlus, swap), 0);

        EXPECT_EQ(rules.CompareToIndexValue(minusOne, keyPlus, 0, swap), -1);
        // The third argument is 99 here and 0 in the neighbouring calls, and it has no influence
        // on the result.
        EXPECT_EQ(rules.CompareToIndexValue(plusOne, keyMinus, 99, swap), 1);
        EXPECT_EQ(rules.CompareToIndexValue(plusOne, keyPlus, 0, swap), 0);
    }

    // Read as signed, 0xFFFFFFFF would be -1 and sort below 1. The value plays both roles here,
    // supplying the rules and the number to compare.
    smart_ptr<const I_Value> big(new ULongValue(0xFFFFFFFF));
    uint8_t keyOne[4] = {0x01, 0, 0, 0};
    EXPECT_EQ(big->CompareToIndexValue(big, keyOne, 4, false), 1); // unsigned
}

TEST_F(Value_Numeric_Test, SwapBytesForms)
{
    ULongValue v;
    v.put_ULong(0x01020304);
    v.SwapBytes();
    EXPECT_EQ(v.get_ULong(), 0x04030201u);

    uint8_t key[4] = {0x01, 0x02, 0x03, 0x04};
    // With one pointer the bytes are reversed in place, and the object's own number plays no part.
    v.SwapBytes(key);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x04, 0x03, 0x02, 0x01}));

    uint8_t target[4] = {};
    // With two pointers the reversed bytes go to the target and the source stays as it was. The
    // key was already reversed above, so the target gets the original order back.
    v.SwapBytes(key, target);
    EXPECT_EQ(Bytes(target, target + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x04, 0x03, 0x02, 0x01}));

    LLongValue wide;
    // Eight distinct bytes show that the whole number is reversed, not each 32-bit half on its
    // own.
    wide.put_LLong(0x0102030405060708LL);
    wide.SwapBytes();
    EXPECT_EQ(wide.get_LLong(), 0x0807060504030201LL);

    // One-byte numbers: copy only.
    ByteValue byte;
    byte.put_Long(0xAB);
    byte.SwapBytes();
    EXPECT_EQ(byte.get_Byte(), 0xAB);
    uint8_t source = 0x5A;
    uint8_t copy = 0;
    byte.SwapBytes(&source, &copy);
    EXPECT_EQ(copy, 0x5A);
}

// Stream form: the machine-order bytes of the number; packet form: one parameter,
// most significant byte first. Both read back into a fresh value.
TEST_F(Value_Numeric_Test, StreamAndPacketForms)
{
    // The packet column is the stream column reversed: Short -2 is 0xFFFE, so the stream gets FE
    // FF and the packet FF FE. No number in the table is 0, so a read that did nothing cannot
    // match.
    const struct
    {
        Maker make;
        int64_t number;
        Bytes stream;
        Bytes packet;
    } cases[] = {
        {Make<BoolValue>, 1, {0x01}, {0x01}},
        {Make<ByteValue>, 0xAB, {0xAB}, {0xAB}},
        {Make<ShortValue>, -2, {0xFE, 0xFF}, {0xFF, 0xFE}},
        {Make<UShortValue>, 258, {0x02, 0x01}, {0x01, 0x02}},
        {Make<MediumValue>, -2, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {Make<LongValue>, 0x01020304, {0x04, 0x03, 0x02, 0x01}, {0x01, 0x02, 0x03, 0x04}},
        {Make<ULongValue>, 0xF1020304, {0x04, 0x03, 0x02, 0xF1}, {0xF1, 0x02, 0x03, 0x04}},
        {Make<ObjectPtrValue>, 5, {0x05, 0, 0, 0}, {0, 0, 0, 0x05}},
        {Make<LLongValue>,
         -2,
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {Make<ULLongValue>, 0x0102030405060708LL, {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> v = c.make();
        v->put_LLong(c.number);
        smart_ptr<I_Serializable> out(v);
        SCOPED_TRACE(v->get_Type());

        smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
        // Wraps the raw pointer in a second counted holder of the same stream object, so the
        // stream outlives the call and can be examined and read back.
        out->To(smart_ptr<I_OStream>(stream.get()), true);
        EXPECT_EQ(stream->get_Bytes(), c.stream);

        test::TestPacketSnd packet;
        out->To(&packet, true);
        EXPECT_EQ(packet.get_Bytes(), c.packet);

        smart_ptr<I_Value> fromStream = c.make();
        smart_ptr<I_Serializable>(fromStream)->From(smart_ptr<I_IStream>(stream.get()), true);
        EXPECT_EQ(fromStream->Compare(*v, kCompareCollate), 0);
        // The read has to use up exactly the bytes that were written; leftovers would be taken as
        // the start of the next item in a longer stream.
        EXPECT_TRUE(stream->get_Eof());

        smart_ptr<I_Value> fromPacket = c.make();
        test::TestPacketRcv received(packet.get_Bytes());
        smart_ptr<I_Serializable>(fromPacket)->From(&received, true);
        EXPECT_EQ(fromPacket->Compare(*v, kCompareCollate), 0);
        EXPECT_EQ(received.get_Remaining(), 0u);
    }
}

TEST_F(Value_Numeric_Test, CloneCopiesNumberAndRemoteFlag)
{
    smart_ptr<I_Value> v(new UShortValue());
    v->put_Long(4242);
    v->put_IsRemote(true);

    // With true the clone takes the number along; with false, further down, it starts at 0 and is
    // not null. The remote flag is copied in both cases.
    smart_ptr<I_Value> copy = v->Clone(true);
    EXPECT_NE(copy.get(), v.get());
    EXPECT_EQ(copy->get_Type(), 5u);
    EXPECT_EQ(copy->get_UShort(), 4242);
    EXPECT_TRUE(copy->get_IsRemote());
    // The clone starts its own count and does not inherit that of the source. The Release below
    // gives the extra reference back; without it the object would outlive its holder.
    EXPECT_EQ(copy->AddRef(), 2); // the holder's reference and this one
    copy->Release();

    smart_ptr<I_Value> empty = v->Clone(false);
    EXPECT_EQ(empty->get_UShort(), 0);
    EXPECT_FALSE(empty->get_IsNull());
    EXPECT_TRUE(empty->get_IsRemote());

    // Changing the clone leaves the source at 4242, so the two do not share storage.
    copy->put_Long(1);
    EXPECT_EQ(v->get_UShort(), 4242);

    v->put_IsRemote(false);
    EXPECT_FALSE(v->Clone(true)->get_IsRemote());
}

TEST_F(Value_Numeric_Test, AssignFromSameTypeAndFromNull)
{
    LongValue source;
    source.put_Long(-99);
    LongValue target;
    target.put_Long(5);
    target.Assign(source);
    EXPECT_EQ(target.get_Long(), -99);

    // The target cannot hold a null, so it falls from -99 to 0 and goes on reporting that it is
    // not null.
    target.Assign(NullLong());
    EXPECT_EQ(target.get_Long(), 0);
    EXPECT_FALSE(target.get_IsNull());
}

} // namespace
} // namespace qmx
