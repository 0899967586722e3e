/*
 * Exercises the nullable numeric value, which keeps a null flag next to its number, for eleven
 * type codes. Values are built by Make and then used through I_Value, as callers do. The central
 * rule is that the flag and the number can move apart: typed and text puts clear the flag,
 * put_IsNull(true) also zeroes the number, and Increment changes the number while the value stays
 * null. Copying, comparing and serializing are then checked against both parts.
 */
#include "base/values/Value_Nullable.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Fixes the storage policy so that an instance differs only in type code, category and C++ type.
// Medium and Long, for instance, both store an int32_t and differ in their code alone.
template <uint32_t kCode, VALUE_CATEGORY kCategory, class T>
using Nullable = Value_Numeric_Nullable<kCode, kCategory, policyInPlace<type_traits<T>>>;

using NullBool = Nullable<kTypeBoolean, kCategoryUnsigned, bool>;
using NullByte = Nullable<kTypeByte, kCategoryUnsigned, uint8_t>;
using NullShort = Nullable<kTypeShort, kCategorySigned, int16_t>;
using NullUShort = Nullable<kTypeUShort, kCategoryUnsigned, uint16_t>;
using NullMedium = Nullable<kTypeMedium, kCategorySigned, int32_t>;
using NullUMedium = Nullable<kTypeUMedium, kCategoryUnsigned, uint32_t>;
using NullLong = Nullable<kTypeLong, kCategorySigned, int32_t>;
using NullULong = Nullable<kTypeULong, kCategoryUnsigned, uint32_t>;
using NullLLong = Nullable<kTypeLLong, kCategorySigned, int64_t>;
using NullULLong = Nullable<kTypeULLong, kCategoryUnsigned, uint64_t>;
using NullObjectPtr = Nullable<kTypeObjectPtr, kCategoryUnsigned, uint32_t>;

// Takes no arguments, so an instantiation can be stored directly in a table of std::function, and
// the smart_ptr takes the first reference at once.
template <class V> smart_ptr<I_Value> Make()
{
    return smart_ptr<I_Value>(new V());
}

// The put clears the null flag, so the result is not null for any number, 0 included.
smart_ptr<I_Value> LongOf(int32_t number)
{
    smart_ptr<I_Value> v = Make<NullLong>();
    v->put_Long(number);
    return v;
}

class Value_Nullable_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(Value_Nullable_Test, EveryInstanceStartsNullAndKeepsItsNumericAnswers)
{
    const struct
    {
        // A maker rather than a finished value, so each round examines an instance that nothing
        // has touched yet.
        std::function<smart_ptr<I_Value>()> make;
        uint32_t type;
        VALUE_CATEGORY category;
        uint32_t width;
    } cases[] = {
        {Make<NullBool>, 2, kCategoryUnsigned, 1},       {Make<NullByte>, 3, kCategoryUnsigned, 1},
        {Make<NullShort>, 4, kCategorySigned, 2},        {Make<NullUShort>, 5, kCategoryUnsigned, 2},
        {Make<NullMedium>, 6, kCategorySigned, 4},       {Make<NullUMedium>, 7, kCategoryUnsigned, 4},
        {Make<NullLong>, 8, kCategorySigned, 4},         {Make<NullULong>, 9, kCategoryUnsigned, 4},
        {Make<NullLLong>, 10, kCategorySigned, 8},       {Make<NullULLong>, 11, kCategoryUnsigned, 8},
        {Make<NullObjectPtr>, 30, kCategoryUnsigned, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        smart_ptr<I_Value> v = c.make();
        EXPECT_TRUE(v->get_IsNullable());
        EXPECT_TRUE(v->get_IsNull());
        EXPECT_EQ(v->get_Type(), c.type);
        EXPECT_EQ(v->get_Category(), c.category);
        EXPECT_EQ(v->get_Allocated(), c.width);
        // Reading a null value is allowed and gives 0; only get_IsNull() tells it from a stored 0.
        EXPECT_EQ(v->get_LLong(), 0);
        EXPECT_EQ(v->QueryInterface(IID_I_Value), v.get());
        EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
    }
}

TEST_F(Value_Nullable_Test, NullValueHasNoTextForm)
{
    smart_ptr<I_Value> v = Make<NullLong>();
    EXPECT_EQ(v->get_Long(), 0);
    char bytes[16];
    // The filler makes any write visible. For a null value the printer returns the start of the
    // buffer and writes nothing, so a caller must test get_IsNull() before reading the buffer as a
    // terminated string.
    std::memset(bytes, 'x', sizeof bytes);
    EXPECT_EQ(v->get_String(bytes, 12), bytes);
    EXPECT_EQ(bytes[0], 'x'); // not even a terminator
    UChar units[16] = {u'x'};
    EXPECT_EQ(v->get_String(units, 12), units);
    EXPECT_EQ(units[0], u'x');
    EXPECT_TRUE(v->get_String(-1).isEmpty());

    v->put_Long(-5);
    // Once a number is stored, the printer returns the address of the terminator: two characters
    // for "-5", hence bytes + 2.
    EXPECT_EQ(v->get_String(bytes, 12), bytes + 2);
    EXPECT_STREQ(bytes, "-5");
    EXPECT_EQ(v->get_String(-1), u"-5");
}

TEST_F(Value_Nullable_Test, ContentMakesNonNullAndPutIsNullClears)
{
    smart_ptr<I_Value> v = Make<NullLong>();
    // Storing 0 counts as content, which is what separates a zero from null.
    v->put_Long(0);
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_Long(), 0);

    v->put_Long(7);
    // Making the value null also discards the 7, so the number cannot come back when the flag is
    // cleared later.
    v->put_IsNull(true);
    EXPECT_TRUE(v->get_IsNull());
    EXPECT_EQ(v->get_Long(), 0);

    v->put_Long(7);
    v->put_IsNull(true);
    v->put_IsNull(false); // clears the flag only
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_Long(), 0);
}

TEST_F(Value_Nullable_Test, EveryTypedPutClearsTheNullFlag)
{
    // Each put uses 1, which every one of these types can represent, so the conversion to the
    // 16-bit target cannot change the result.
    const std::function<void(I_Value&)> puts[] = {
        [](I_Value& v) { v.put_Boolean(true); }, [](I_Value& v) { v.put_Byte(1); },
        [](I_Value& v) { v.put_Short(1); },      [](I_Value& v) { v.put_UShort(1); },
        [](I_Value& v) { v.put_Medium(1); },     [](I_Value& v) { v.put_Long(1); },
        [](I_Value& v) { v.put_ULong(1); },      [](I_Value& v) { v.put_LLong(1); },
        [](I_Value& v) { v.put_ULLong(1); },     [](I_Value& v) { v.put_Float(1.0f); },
        [](I_Value& v) { v.put_Double(1.0); },
    };
    int index = 0;
    for (const auto& put : puts)
    {
        SCOPED_TRACE(index++);
        // A new value for each put; a reused one would already be non-null from the previous round
        // and the check would prove nothing.
        smart_ptr<I_Value> v = Make<NullShort>();
        put(*v);
        EXPECT_FALSE(v->get_IsNull());
        EXPECT_EQ(v->get_Short(), 1);
    }
}

TEST_F(Value_Nullable_Test, TextPutsClearTheFlagEvenWithoutText)
{
    smart_ptr<I_Value> v = Make<NullShort>();
    v->put_String(static_cast<const char*>(nullptr), nullptr);
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_Short(), 0);

    // A null text keeps whatever number the value held while null.
    smart_ptr<I_Value> w = Make<NullShort>();
    // Brings the number to 1 while the value stays null, so the 1 read below can only be the
    // number that the null text left in place.
    w->Increment();
    w->put_String(static_cast<const UChar*>(nullptr), nullptr);
    EXPECT_FALSE(w->get_IsNull());
    EXPECT_EQ(w->get_Short(), 1);

    smart_ptr<I_Value> parsed = Make<NullShort>();
    parsed->put_String(u"abc", nullptr); // unparsable: a non-null 0
    EXPECT_FALSE(parsed->get_IsNull());
    EXPECT_EQ(parsed->get_Short(), 0);
    // Makes the value null again, so that the next put has a flag to clear.
    parsed->put_IsNull(true);
    parsed->put_String(String("42"));
    EXPECT_FALSE(parsed->get_IsNull());
    EXPECT_EQ(parsed->get_Short(), 42);
}

TEST_F(Value_Nullable_Test, IncrementKeepsTheStateAndInitClearsIt)
{
    smart_ptr<I_Value> v = Make<NullByte>();
    // The number moves from 0 to 1 beneath the flag, so a value can be null and still hold
    // something other than 0.
    v->Increment();
    EXPECT_TRUE(v->get_IsNull());
    EXPECT_EQ(v->get_Byte(), 1);

    smart_ptr<I_Value> w = Make<NullByte>();
    // Init clears the flag as well, and the number it leaves in a new value is 1, not 0.
    w->Init();
    EXPECT_FALSE(w->get_IsNull());
    EXPECT_EQ(w->get_Byte(), 1);
}

TEST_F(Value_Nullable_Test, InheritedOperationsSetTheFlagAsTheyShould)
{
    smart_ptr<I_Value> v = LongOf(3);
    // Assign takes over the null state along with the number. The temporary source lives until the
    // end of the statement, long enough for the call.
    v->Assign(*Make<NullLong>());
    EXPECT_TRUE(v->get_IsNull());
    v->Assign(*LongOf(9));
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_Long(), 9);

    // CopyFromIndex reads the number through a pointer, so the key has the same type as the
    // value's own storage.
    const int32_t key = 11;
    smart_ptr<I_Value> w = Make<NullLong>();
    w->CopyFromIndex(&key, false);
    EXPECT_FALSE(w->get_IsNull());
    EXPECT_EQ(w->get_Long(), 11);
}

TEST_F(Value_Nullable_Test, NullSortsFirst)
{
    const struct
    {
        smart_ptr<I_Value> left;
        smart_ptr<I_Value> right;
        int32_t expected;
    } cases[] = {
        {Make<NullLong>(), Make<NullLong>(), 0},
        {Make<NullLong>(), LongOf(5), -1},
        {LongOf(5), Make<NullLong>(), 1},
        {LongOf(5), LongOf(7), -1},
        {LongOf(7), LongOf(5), 1},
        {LongOf(-7), LongOf(-7), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left->Compare(*c.right, kCompareCollate), c.expected);
}

TEST_F(Value_Nullable_Test, CloneCopiesTheNullStateAndTheRemoteFlag)
{
    smart_ptr<I_Value> nullNine = Make<NullULong>();
    nullNine->put_ULong(9);
    nullNine->put_IsNull(true);
    smart_ptr<I_Value> nine = Make<NullULong>();
    nine->put_ULong(9);
    nine->put_IsRemote(true);
    // Null while holding a number (Increment does not touch the flag).
    smart_ptr<I_Value> nullOne = Make<NullULong>();
    nullOne->Increment();

    const struct
    {
        // Plain pointers are enough here because the smart pointers above own the sources until
        // the test ends.
        I_Value* source;
        bool copyData;
        bool null;
        uint32_t number;
    } cases[] = {
        {nullNine.get(), true, true, 0},
        {nine.get(), true, false, 9},
        {nine.get(), false, true, 0},
        {nullOne.get(), true, true, 0},
    };
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> clone = c.source->Clone(c.copyData);
        EXPECT_NE(clone.get(), c.source);
        EXPECT_EQ(clone->get_Type(), 9u);
        EXPECT_TRUE(clone->get_IsNullable());
        EXPECT_EQ(clone->get_IsNull(), c.null);
        EXPECT_EQ(clone->get_ULong(), c.number);
        EXPECT_EQ(clone->get_IsRemote(), c.source->get_IsRemote());
    }
}

// The forms carry the number alone: a null value writes 0 and reading leaves the
// null flag to the caller.
TEST_F(Value_Nullable_Test, FormsCarryTheNumberOnly)
{
    smart_ptr<I_Value> v = Make<NullUShort>();
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    smart_ptr<I_Serializable>(v)->To(smart_ptr<I_OStream>(stream.get()), true);
    // A null value still fills its full width of two bytes, so the null state has to be
    // transmitted separately.
    EXPECT_EQ(stream->get_Bytes(), (std::vector<uint8_t>{0, 0}));

    v->put_UShort(258);
    test::TestPacketSnd packet;
    smart_ptr<I_Serializable>(v)->To(&packet, true);
    // 258 is 1 * 256 + 2, so the bytes 1, 2 show that the packet form puts the high byte first.
    EXPECT_EQ(packet.get_Bytes(), (std::vector<uint8_t>{1, 2}));

    smart_ptr<I_Value> received = Make<NullUShort>();
    test::TestPacketRcv in(packet.get_Bytes());
    smart_ptr<I_Serializable>(received)->From(&in, true);
    EXPECT_EQ(received->get_UShort(), 258);
    // The number has arrived but the flag is still set. The caller clears it with
    // put_IsNull(false), which keeps the number, whereas put_IsNull(true) would zero it.
    EXPECT_TRUE(received->get_IsNull());
}

} // namespace
} // namespace qmx
