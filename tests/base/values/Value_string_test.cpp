/*
 * Exercises text values that hold UTF-16 in a buffer of fixed capacity, their nullable and growing
 * variants, and the number conversions beneath the typed accessors. A value marked remote keeps
 * 8-bit text as bytes; otherwise such text is converted on entry, so the flag decides how a value
 * stores, prints and sends it. The later tests write a value to a stream or packet, compare the
 * exact bytes and read them back into another value. Converters that can be told to fail, and
 * forms with false lengths, check which error comes out and what state it leaves.
 */
#include "base/values/Value_string.h"

#include <cinttypes>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Bytes = std::vector<uint8_t>;

// The UTF-16 text a value holds.
std::u16string Units(const I_Value& v)
{
    // The value's bytes are taken as UTF-16 units, so this suits only values that hold wide text;
    // an odd last byte would be dropped.
    return std::u16string(reinterpret_cast<const char16_t*>(v.begin()), v.get_ByteLength() / 2);
}

// The raw bytes a value holds (its 8-bit text).
std::string Narrow(const I_Value& v)
{
    return std::string(reinterpret_cast<const char*>(v.begin()), v.get_ByteLength());
}

// Gives the code of the xException that f throws, or 0 if f returns normally. Exceptions of other
// types pass through to GoogleTest, which is why std::out_of_range is tested with EXPECT_THROW
// instead.
template <class F> uint32_t ErrorOf(F f)
{
    try
    {
        f();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

Bytes StreamForm(const Value_string& v)
{
    // The stream has to be on the heap and owned by a smart_ptr, because a second counted pointer
    // to it is made for the call.
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    v.To(smart_ptr<I_OStream>(stream.get()), true);
    return stream->get_Bytes();
}

void ReadStream(Value_string& v, const Bytes& form)
{
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream(form));
    v.From(smart_ptr<I_IStream>(stream.get()), true);
}

// Without a converter the packet has none to offer, and a local value then sends its UTF-16 units
// as they are.
Bytes PacketForm(const Value_string& v, I_Converter* converter = nullptr)
{
    test::TestPacketSnd packet(converter);
    v.To(&packet, true);
    // A value must count as exactly one parameter, however many writes it makes.
    EXPECT_EQ(packet.get_ParamCount(), 1);
    return packet.get_Bytes();
}

void ReadPacket(Value_string& v, const Bytes& form, I_Converter* converter = nullptr)
{
    test::TestPacketRcv packet(form, converter);
    v.From(&packet, true);
    // Checks that the value took in the whole form; leftover bytes would be read as the start of
    // the next parameter.
    EXPECT_EQ(packet.get_Remaining(), 0u);
}

// The flag is set before any text goes in, since it decides whether 8-bit text is kept as bytes or
// converted.
smart_ptr<Value_string> Remote(int32_t maxChars)
{
    smart_ptr<Value_string> v(new Value_string(maxChars, nullptr));
    v->put_IsRemote(true);
    return v;
}

// A converter that works in bytes like the test converter but says it is not
// single-byte, as a multi-byte connection encoding would.
class MultiByteConverter : public test::TestConverter
{
public:
    bool get_IsSingleByte() const override { return false; }
};

// Stores text in ISO-8859-1 rather than in UTF-16.
class Iso8859StorageLocalizable : public test::TestLocalizable
{
public:
    String get_StorageEncoding() const override { return String("ISO-8859-1"); }
    I_Converter* get_StorageConverter() const override { return &mStorage; }

private:
    // Mutable because the const getter has to hand out a pointer through which the converter can
    // be changed.
    mutable test::TestConverter mStorage;
};

// A packet whose binary writes fail, as a broken connection would.
class FailingPacket : public test::TestPacketSnd
{
public:
    // Only the binary write is replaced, so the parameter count still works and shows how far the
    // value got before the failure.
    void put_BinaryParam(const void*, uint32_t) override { throw std::runtime_error("write failed"); }
};

class Value_string_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    // Declared first, so that it outlives the values of a test.
    smart_ptr<test::TestLocalizable> mLocal{new test::TestLocalizable()};
};

TEST_F(Value_string_Test, CapacityCutsStringsAndTextGrows)
{
    smart_ptr<Value_string> s(new Value_string(5, nullptr));
    EXPECT_EQ(s->get_Type(), 19u);
    EXPECT_EQ(s->get_Category(), kCategoryString);
    EXPECT_EQ(s->get_TypeString(nullptr), u"String");
    EXPECT_FALSE(s->get_IsNullable());
    // Five characters and a terminator of two bytes each: 2 x (5 + 1) = 12. The storage size
    // leaves the terminator out, which gives 10.
    EXPECT_EQ(s->get_Allocated(), 12u);
    s->put_String(u"abcdefg", nullptr);
    EXPECT_EQ(Units(*s), u"abcde");
    EXPECT_EQ(s->get_ByteLength(), 10u);
    EXPECT_EQ(s->get_StorageSize(), 10u);
    EXPECT_EQ(s->get_MaxChars(), 5u);
    EXPECT_EQ(s->get_Length(), 5u);
    s->put_String("abcdefg", nullptr); // 8-bit text is converted, then cut the same way
    EXPECT_EQ(Units(*s), u"abcde");

    // A value built without a capacity reports the largest 32-bit number, not 0, so the answer
    // must not be used to size a buffer.
    EXPECT_EQ(Value_string().get_MaxChars(), 0xFFFFFFFFu);

    smart_ptr<Value_text_null> text(new Value_text_null(nullptr));
    EXPECT_TRUE(text->get_IsNull());
    EXPECT_EQ(text->get_Type(), 19u);
    // A Text value starts with room for 128 characters, but that is no limit: the longer texts
    // below are kept whole where a string would be cut.
    EXPECT_EQ(text->get_MaxChars(), 128u);
    const std::u16string longText(1000, u'q');
    text->put_String(longText.c_str(), nullptr);
    EXPECT_EQ(Units(*text), longText);
    EXPECT_FALSE(text->get_IsNull());
    const std::string longBytes(500, 'r');
    text->put_String(longBytes.c_str(), nullptr);
    EXPECT_EQ(Units(*text), std::u16string(500, u'r'));
    text->Assign(*s);
    EXPECT_EQ(Units(*text), u"abcde");
}

TEST_F(Value_string_Test, PutAllocatedLosesTheTextAndPutByteLengthZeroesTheRest)
{
    smart_ptr<Value_string> s(new Value_string(5, nullptr));
    s->put_String(u"abc", nullptr);
    EXPECT_TRUE(s->put_Allocated(12)); // the same size keeps the text
    EXPECT_EQ(Units(*s), u"abc");
    // A change of size drops the text, even when the buffer grows. The new capacity is 20 / 2 - 1
    // = 9 characters.
    EXPECT_TRUE(s->put_Allocated(20));
    EXPECT_EQ(s->get_Length(), 0u);
    EXPECT_EQ(s->get_MaxChars(), 9u);

    // The engine fills the buffer itself and then sets the end.
    std::memcpy(s->begin(), u"wxyz", 8);
    s->LocateEnd();
    EXPECT_EQ(Units(*s), u"wxyz");
    // Shortening clears everything behind the new end, so no x, y or z remains in the buffer.
    s->put_ByteLength(2);
    EXPECT_EQ(Units(*s), u"w");
    EXPECT_EQ(Bytes(s->begin(), s->begin() + 20),
              Bytes({'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A length beyond the allocation is cut to it. All 20 bytes then count as text and no place is
    // left for a terminator.
    s->put_ByteLength(100);
    EXPECT_EQ(s->get_ByteLength(), 20u);
}

TEST_F(Value_string_Test, LocateEndStopsAtTheFirstZeroUnitWhereverItIs)
{
    // Units whose bits could hide or fake a zero unit in a word-wide test, then a
    // zero at each position of the buffer in turn (a second one later), and none at
    // all; in buffers shorter than a wide step, of one step, and that the wide steps
    // cover in part, in whole, or with a last step that overlaps the one before.
    const char16_t filler[] = {0x8000, 0x0001, 0xFFFF, 0x0100, 0x7FFF, 0x0080, 0x8001, 0x00FF, 0x0002, 0xFF00};
    for (const uint32_t capacity : {2u, 7u, 9u, 16u, 39u})
    {
        smart_ptr<Value_string> s(new Value_string(capacity, nullptr));
        // The terminator's unit is searched too, so the buffers are 3, 8, 10, 17 and 40 units
        // long.
        const uint32_t units = capacity + 1;
        ASSERT_EQ(2 * units, s->get_Allocated());
        std::u16string text;
        for (uint32_t i = 0; i < units; ++i)
            text += filler[i % 10];
        // The last round, with zero equal to units, places no zero at all; the text must then end
        // at the end of the buffer and not beyond it.
        for (uint32_t zero = 0; zero <= units; ++zero)
        {
            SCOPED_TRACE(testing::Message() << capacity << ", zero at " << zero);
            std::memcpy(s->begin(), text.data(), 2 * units);
            if (zero < units)
                std::memset(s->begin() + 2 * zero, 0, 2);
            // A second zero three units further on catches a search that reports a later match
            // than the first.
            if (zero + 3 < units)
                std::memset(s->begin() + 2 * (zero + 3), 0, 2);
            s->LocateEnd();
            EXPECT_EQ(Units(*s), text.substr(0, zero));
        }
    }
}

TEST_F(Value_string_Test, TakeStoredCopiesTheStoredBytesAndEndsAtTheFirstZeroUnit)
{
    // A buffer of other units first; then stored bytes with a zero at each place in
    // turn (a second one later) and none, in buffers shorter than a wide step, of
    // one, and with a last step that overlaps the one before. The stored bytes stop
    // before the terminator's unit, which stays zero.
    const char16_t filler[] = {0x8000, 0x0001, 0xFFFF, 0x0100, 0x7FFF, 0x0080, 0x8001, 0x00FF, 0x0002, 0xFF00};
    for (const uint32_t capacity : {2u, 7u, 8u, 9u, 16u, 39u})
    {
        smart_ptr<Value_string> s(new Value_string(capacity, nullptr));
        // Stored bytes cover the characters only, so the source holds exactly 2 x capacity bytes
        // and TakeStored must not read a terminator from it.
        ASSERT_EQ(2 * capacity, s->get_StorageSize());
        std::u16string stored;
        for (uint32_t i = 0; i < capacity; ++i)
            stored += filler[i % 10];
        for (uint32_t zero = 0; zero <= capacity; ++zero)
        {
            SCOPED_TRACE(testing::Message() << capacity << ", zero at " << zero);
            std::u16string text = stored;
            if (zero < capacity)
                text[zero] = 0;
            if (zero + 3 < capacity)
                text[zero + 3] = 0;
            // Fills the value with z first, so a unit that is not overwritten shows up in the
            // comparison.
            s->put_String(String(std::u16string(capacity, u'z').c_str()));
            s->TakeStored(reinterpret_cast<const char*>(text.data()));
            EXPECT_EQ(Units(*s), stored.substr(0, zero));
            // The zero only sets the length. The bytes after it are still copied as stored, up to
            // the full capacity.
            EXPECT_EQ(Bytes(s->begin(), s->begin() + 2 * capacity),
                      Bytes(reinterpret_cast<const uint8_t*>(text.data()),
                            reinterpret_cast<const uint8_t*>(text.data()) + 2 * capacity));
        }
    }
}

// The binary kind compares lengths first and the collating kind compares characters first, so "b"
// and "ab" change places between the two. An unknown kind such as 7 calls any two texts equal.
TEST_F(Value_string_Test, CompareByKind)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        int32_t kind;
        int32_t expected;
    } cases[] = {
        {u"b", u"ab", kCompareBinary, -1}, // shorter first
        {u"ab", u"b", kCompareBinary, 1},
        {u"ab", u"ac", kCompareBinary, -1},
        {u"ab", u"ab", kCompareBinary, 0},
        {u"b", u"ab", kCompareCollate, 1}, // the collator compares characters first
        {u"a", u"A", kCompareCollate, 1},
        {u"a", u"b", kCompareCollate, -1},
        {u"abc", u"abc", kCompareCollate, 0},
        {u"a", u"b", 7, 0},
    };
    for (const auto& c : cases)
    {
        Value_string a(10, mLocal);
        Value_string b(10, mLocal);
        a.put_String(c.a, nullptr);
        b.put_String(c.b, nullptr);
        EXPECT_EQ(a.Compare(b, static_cast<COMPARE_TYPE>(c.kind)), c.expected);
    }

    // The attribute belongs to the shared localizable and would affect other values that use it,
    // so it is set only after the table has run. At primary strength case no longer counts, while
    // the binary kind still sees 0x61 against 0x41.
    mLocal->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    Value_string a(10, mLocal);
    Value_string b(10, mLocal);
    a.put_String(u"a", nullptr);
    b.put_String(u"A", nullptr);
    EXPECT_EQ(a.Compare(b, kCompareCollate), 0);
    EXPECT_EQ(a.Compare(b, kCompareBinary), 1);
}

TEST_F(Value_string_Test, NullSortsBeforeAnyText)
{
    Value_string_null null1(10, nullptr);
    Value_string_null null2(10, nullptr);
    Value_string_null empty(10, nullptr);
    // An empty text is not null: putting it clears the flag, and it sorts after null.
    empty.put_String(u"", nullptr);
    EXPECT_FALSE(empty.get_IsNull());
    for (int32_t kind : {kCompareCollate, kCompareBinary})
    {
        EXPECT_EQ(null1.Compare(null2, static_cast<COMPARE_TYPE>(kind)), 0);
        EXPECT_EQ(null1.Compare(empty, static_cast<COMPARE_TYPE>(kind)), -1);
        EXPECT_EQ(empty.Compare(null1, static_cast<COMPARE_TYPE>(kind)), 1);
    }
}

TEST_F(Value_string_Test, TypedPutsWriteTheNumbersText)
{
    const struct
    {
        // A lambda without captures converts to this plain function pointer, so each row can name
        // its own typed put.
        void (*put)(I_Value&);
        const char16_t* text;
    } cases[] = {
        {[](I_Value& v) { v.put_Long(-12345); }, u"-12345"},
        {[](I_Value& v) { v.put_Double(0.1); }, u"0.1"},
        {[](I_Value& v) { v.put_Double(1234567); }, u"1.23457E+06"},
        {[](I_Value& v) { v.put_Boolean(true); }, u"1"},
        {[](I_Value& v) { v.put_Byte(255); }, u"255"},
        {[](I_Value& v) { v.put_Short(-1); }, u"-1"},
        {[](I_Value& v) { v.put_ULong(4294967295u); }, u"4294967295"},
        {[](I_Value& v) { v.put_LLong(std::numeric_limits<int64_t>::min()); }, u"-9223372036854775808"},
        {[](I_Value& v) { v.put_Float(0.5f); }, u"0.5"},
    };
    for (const auto& c : cases)
    {
        Value_string_null v(20, nullptr);
        c.put(v);
        EXPECT_EQ(Units(v), c.text);
        EXPECT_FALSE(v.get_IsNull());
    }

    Value_string small(3, nullptr);
    // A number is cut like any other text, without an error: -12345 in three characters becomes
    // -12, which reads back as a different number.
    small.put_Long(-12345);
    EXPECT_EQ(Units(small), u"-12");

    // A Text value grows for a number as for any other text.
    Value_text_null text(nullptr);
    // Shrinks the buffer to one character first, so that the six characters of the number force it
    // to grow.
    text.ResizeChars(1);
    EXPECT_EQ(text.get_MaxChars(), 1u);
    text.put_Long(-12345);
    EXPECT_EQ(Units(text), u"-12345");
}

TEST_F(Value_string_Test, TypedGetsReadTheText)
{
    Value_string v(20, nullptr);
    v.put_String(u"true", nullptr);
    EXPECT_EQ(v.get_Long(), 1);
    // The word counts as 1 for Long and Boolean, but Byte reads digits only and finds none.
    EXPECT_EQ(v.get_Byte(), 0); // no TRUE rule for Byte
    EXPECT_TRUE(v.get_Boolean());
    v.put_String(u"42abc", nullptr);
    EXPECT_EQ(v.get_Long(), 42);
    v.put_String(u"300", nullptr);
    // 300 does not fit into a byte and wraps: 300 - 256 = 44. Short has room for it.
    EXPECT_EQ(v.get_Byte(), 44);
    EXPECT_EQ(v.get_Short(), 300);
    v.put_String(u"2.5", nullptr);
    EXPECT_DOUBLE_EQ(v.get_Double(), 2.5);
    v.put_String(u"18446744073709551615", nullptr);
    EXPECT_EQ(v.get_ULLong(), 18446744073709551615ull);
    v.put_String(u"abc", nullptr);
    EXPECT_EQ(v.get_LLong(), 0);

    // A text that fills the whole allocation has no terminator to stop the reader.
    Value_string full(2, nullptr);
    full.put_String(u"77", nullptr);
    // Capacity 2 means an allocation of 6 bytes, and setting the length to 6 makes the
    // terminator's place part of the text. The reader therefore has to stop at the value's end and
    // cannot count on a zero behind it.
    full.put_ByteLength(6);
    EXPECT_EQ(full.get_Long(), 77);

    // 8-bit text of a client-side value reads as its characters.
    smart_ptr<Value_string> remote = Remote(10);
    // Taken as UTF-16, the two bytes of "42" would be the single unit 0x3234 and no digit at all,
    // so the getter has to know that the text is 8-bit.
    remote->put_String("42", nullptr);
    EXPECT_EQ(remote->get_Long(), 42);
}

TEST_F(Value_string_Test, NumberTextHelpers)
{
    UChar out[41];
    const bool yes = true;
    // The result points at the terminator that was written, so its distance from the start is the
    // length of the text.
    EXPECT_EQ(Convert_Type_To_Str(&yes, out), out + 1);
    EXPECT_EQ(std::u16string(out), u"1");
    const uint8_t byte = 255;
    EXPECT_EQ(Convert_Type_To_Str(&byte, out), out + 3);
    EXPECT_EQ(std::u16string(out), u"255");
    const double d = 1234567;
    Convert_Type_To_Str(&d, out);
    EXPECT_EQ(std::u16string(out), u"1.23457E+06");

    // The outputs start with values that no conversion below yields, so a helper that left its
    // output untouched would be noticed.
    int32_t l = 5;
    Convert_Str_To_Type(u"TrUe", &l);
    EXPECT_EQ(l, 1);
    Convert_Str_To_Type(u"x", &l);
    EXPECT_EQ(l, 0);
    uint8_t b = 9;
    Convert_Str_To_Type(u"TRUE", &b);
    EXPECT_EQ(b, 0);
    Convert_Str_To_Type(u"300", &b);
    EXPECT_EQ(b, 44);
    bool flag = false;
    // Reading a bool is not a test for non-zero: "10" gives true, yet "2" gives false.
    Convert_Str_To_Type(u"10", &flag);
    EXPECT_TRUE(flag);
    Convert_Str_To_Type(u"2", &flag);
    EXPECT_FALSE(flag);
    uint32_t u = 0;
    // A minus sign is accepted for an unsigned type and wraps, so -1 becomes 4294967295.
    Convert_Str_To_Type(u"-1", &u);
    EXPECT_EQ(u, 4294967295u);
    float f = 0;
    Convert_Str_To_Type(u"true", &f);
    EXPECT_EQ(f, 1.0f);
}

TEST_F(Value_string_Test, IndexKeys)
{
    // 200 characters take 400 bytes, but a key has one length byte and at most 255 bytes of text.
    // The cut falls inside a character: 127 whole units and one half.
    std::u16string text(200, u'x');
    text[0] = u'A';
    Value_string v(200, nullptr);
    v.put_String(text.c_str(), nullptr);
    uint8_t key[256] = {};
    v.CopyToIndex(key, false);
    EXPECT_EQ(key[0], 255);
    EXPECT_EQ(Bytes(key + 1, key + 256), Bytes(v.begin(), v.begin() + 255));

    Value_string hello(20, nullptr);
    hello.put_String(u"hello", nullptr);
    hello.CopyToIndex(key, true);
    EXPECT_EQ(key[0], 10);
    Value_string_null restored(20, nullptr);
    restored.CopyFromIndex(key, true);
    EXPECT_FALSE(restored.get_IsNull());
    EXPECT_EQ(Units(restored), u"hello");
    Value_string small(3, nullptr); // never more than its capacity
    // The key was written with true and is read here with false, and the text is still right: the
    // flag does not reorder the bytes of a text key.
    small.CopyFromIndex(key, false);
    EXPECT_EQ(Units(small), u"hel");

    uint8_t keyY[256];
    uint8_t keyD[256];
    Value_string abcY(20, nullptr);
    abcY.put_String(u"abcY", nullptr);
    abcY.CopyToIndex(keyY, false);
    Value_string abd(20, nullptr);
    abd.put_String(u"abd", nullptr);
    abd.CopyToIndex(keyD, false);
    smart_ptr<Value_string> search(new Value_string(20, nullptr));
    search->put_String(u"abcX", nullptr);
    // The value the method is called on only supplies the comparison rules; its own long text
    // plays no part. A count of 0 compares all characters, and 3 compares just the first three, so
    // "abcX" and "abcY" then match.
    EXPECT_EQ(v.CompareToIndexValue(search, keyY, 0, false), -1);
    EXPECT_EQ(v.CompareToIndexValue(search, keyY, 3, false), 0); // prefixes only
    EXPECT_EQ(v.CompareToIndexValue(search, keyD, 3, false), -1);
    // "abd" is the shorter key but sorts after "abcY", so keys follow the collator and not the
    // binary kind's rule of shorter first.
    EXPECT_EQ(v.CompareIndexValues(keyD, keyY, false), 1);
    EXPECT_EQ(v.CompareIndexValues(keyY, keyY, false), 0);
}

// Keys in a storage encoding other than UTF-16 are compared by all of their
// characters, not by a count taken from their bytes.
TEST_F(Value_string_Test, IndexKeysInAStorageEncoding)
{
    // Declared ahead of the values, so that it is destroyed after them.
    smart_ptr<Iso8859StorageLocalizable> storage(new Iso8859StorageLocalizable());
    Value_string proto(20, storage);
    auto keyOf = [&](const char16_t* text, uint8_t* key)
    {
        Value_string source(20, storage);
        source.put_String(text, nullptr);
        Value_string stored(20, storage);
        // Goes through the storage converter, so the stored value holds one byte per character, as
        // the byte length check confirms.
        stored.DoAssignFromUTF16(source, storage->get_StorageConverter());
        EXPECT_EQ(stored.get_ByteLength(), std::char_traits<char16_t>::length(text));
        stored.CopyToIndex(key, false);
    };
    uint8_t abcd[256];
    uint8_t abce[256];
    keyOf(u"abcd", abcd);
    keyOf(u"abce", abce);
    EXPECT_EQ(Bytes(abcd, abcd + 5), Bytes({4, 'a', 'b', 'c', 'd'}));
    // The keys differ only in their fourth byte. Halving the byte count, as for UTF-16, would
    // compare 4 / 2 = 2 characters, find "ab" in both and call them equal.
    EXPECT_EQ(proto.CompareIndexValues(abcd, abce, false), -1);
    EXPECT_EQ(proto.CompareIndexValues(abce, abcd, false), 1);
    EXPECT_EQ(proto.CompareIndexValues(abcd, abcd, false), 0);

    smart_ptr<Value_string> search(new Value_string(20, storage));
    search->put_String(u"abcd", nullptr);
    EXPECT_EQ(proto.CompareToIndexValue(search, abcd, 0, false), 0);
    EXPECT_EQ(proto.CompareToIndexValue(search, abce, 0, false), -1);
}

TEST_F(Value_string_Test, SettingAndReadingText)
{
    Value_string_null v(10, mLocal);
    // The cast picks the 8-bit overload. A null pointer leaves the value null, unlike an empty
    // text.
    v.put_String(static_cast<const char*>(nullptr), nullptr);
    EXPECT_TRUE(v.get_IsNull());
    v.put_String(String("abc"));
    EXPECT_EQ(Units(v), u"abc");
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_String(-1), u"abc");
    EXPECT_EQ(v.get_String(2), u"ab");

    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(v.get_String(out, 0), out);
    EXPECT_EQ(out[0], 'x');
    // For 8-bit output the size is in bytes and includes the terminator, so 3 leaves room for two
    // characters. A size of 0 writes nothing, not even a terminator.
    EXPECT_EQ(v.get_String(out, 3), out + 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(v.get_String(out, 8, &mLocal->get_TestConverter()), out + 3);
    EXPECT_STREQ(out, "abc");

    UChar units[8];
    // For UTF-16 output the number counts characters without the terminator, so asking for 2
    // writes three units. The buffer must be one unit larger than the count, unlike in the 8-bit
    // form.
    EXPECT_EQ(v.get_String(units, 2), units + 2);
    EXPECT_EQ(std::u16string(units), u"ab");
    EXPECT_EQ(v.get_String(units, -1), units + 3);
    EXPECT_EQ(std::u16string(units), u"abc");
    UChar untouched[2] = {u'x', u'x'};
    // A value without a buffer returns the start of the output and writes no terminator, so the
    // caller's array keeps what it held.
    EXPECT_EQ(Value_string().get_String(untouched, 1), untouched);
    EXPECT_EQ(untouched[0], u'x');

    Value_string other(2, nullptr);
    // Assigning keeps the target's own capacity, so the text is cut to two characters.
    other.Assign(v);
    EXPECT_EQ(Units(other), u"ab");
    v.Assign(Value_string_null(4, nullptr));
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(v.get_Length(), 0u);
}

// The strings a value hands out are the host's: one kept, changed or dropped never
// changes what the value or another string holds, whatever the value does next.
TEST_F(Value_string_Test, HandedOutStringsKeepTheirOwnText)
{
    Value_string v(10, mLocal);
    v.put_String(String("first"));
    // The string is held across the next put; if it shared the value's text, it would change to
    // "second".
    const String kept = v.get_String(-1);
    v.put_String(String("second"));
    EXPECT_EQ(kept, u"first");
    {
        String changed = v.get_String(-1);
        changed += u"!";
        EXPECT_EQ(v.get_String(-1), u"second");
        EXPECT_EQ(changed, u"second!");
    }
    {
        // The changed string is dropped before the next read, so a buffer taken over from it must
        // not bring "xyz" along.
        String changed = v.get_String(-1);
        changed.append(u"xyz", 3);
    }
    EXPECT_EQ(v.get_String(-1), u"second");
    v.put_String(String("third"));
    const String again = v.get_String(-1);
    const String twice = v.get_String(2);
    EXPECT_EQ(again, u"third");
    EXPECT_EQ(twice, u"th");
    v.put_String(String("fourth"));
    EXPECT_EQ(again, u"third");
    EXPECT_EQ(kept, u"first");

    // A long text takes a string of its own; a handed-out string its holder made
    // long is refilled as any other.
    Value_string wide(400, mLocal);
    const std::u16string longText(300, u'x');
    wide.put_String(String(longText.c_str()));
    const String longKept = wide.get_String(-1);
    wide.put_String(String("short"));
    {
        String grown = wide.get_String(-1);
        // Makes the handed-out string far longer than the value's text before letting go of it;
        // the next read must still give just "short".
        grown.append(longText.c_str(), 300);
    }
    EXPECT_EQ(wide.get_String(-1), u"short");
    EXPECT_EQ(std::u16string(longKept.c_str()), longText);

    // A string outlives the value that handed it out.
    const String survivor = [this]
    {
        Value_string gone(4, mLocal);
        gone.put_String(String("last"));
        return gone.get_String(-1);
    }();
    EXPECT_EQ(survivor, u"last");
}

// Client-side values keep 8-bit text as bytes and never convert it.
TEST_F(Value_string_Test, RemoteValuesKeepEightBitText)
{
    smart_ptr<Value_string> v = Remote(3);
    v->put_String("abcdef", nullptr);
    EXPECT_EQ(Narrow(*v), "abc");
    EXPECT_EQ(v->get_Length(), 3u);
    // Eight bytes are allocated and an 8-bit terminator needs one, which leaves 7. The text is
    // still cut at three characters, because the capacity is a number of characters and not of
    // bytes.
    EXPECT_EQ(v->get_StorageSize(), 7u);
    EXPECT_EQ(v->get_String(-1), u"abc");
    char out[8];
    EXPECT_EQ(v->get_String(out, 8), out + 3);
    EXPECT_STREQ(out, "abc");

    smart_ptr<Value_string> copy = Remote(10);
    copy->Assign(*v);
    EXPECT_EQ(Narrow(*copy), "abc");
    EXPECT_EQ(copy->get_Length(), 3u);

    smart_ptr<Value_string> wide = Remote(10);
    wide->put_String(u"ab", nullptr);
    // A remote value does not convert, so 8-bit output of wide text is refused with a null
    // pointer. Callers must test for it before they use the result as the end of the text.
    EXPECT_EQ(wide->get_String(out, 8), nullptr);
}

TEST_F(Value_string_Test, CloneKeepsSettings)
{
    smart_ptr<Value_string> v = Remote(5);
    v->put_String("abc", nullptr);
    smart_ptr<I_Value> copy = v->Clone(true);
    EXPECT_EQ(copy->get_String(-1), u"abc");
    EXPECT_EQ(copy->get_Length(), 3u);
    EXPECT_EQ(copy->get_MaxChars(), 5u);
    EXPECT_TRUE(copy->get_IsRemote());
    // A clone without the data keeps the capacity, the remote flag and the class, so a plain value
    // yields an empty clone while a nullable one yields null.
    smart_ptr<I_Value> empty = v->Clone(false);
    EXPECT_EQ(empty->get_Length(), 0u);
    EXPECT_EQ(empty->get_MaxChars(), 5u);
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_FALSE(empty->get_IsNullable());

    Value_string_null n(5, nullptr);
    n.put_String(u"x", nullptr);
    EXPECT_FALSE(n.Clone(true)->get_IsNull());
    EXPECT_TRUE(n.Clone(false)->get_IsNull());
    EXPECT_TRUE(Value_string_null(5, nullptr).Clone(true)->get_IsNull());

    Value_text_null text(nullptr);
    text.put_String(std::u16string(300, u'z').c_str(), nullptr);
    smart_ptr<I_Value> textCopy = text.Clone(true);
    EXPECT_EQ(Units(*textCopy), std::u16string(300, u'z'));
    smart_ptr<I_Value> textEmpty = text.Clone(false);
    EXPECT_TRUE(textEmpty->get_IsNull());
    // The empty clone of a Text value gets the buffer size its source has grown to, not the
    // initial one.
    EXPECT_EQ(textEmpty->get_Allocated(), text.get_Allocated());
}

TEST_F(Value_string_Test, DoAssignFromUTF16HoldsTheConvertersBytes)
{
    test::TestConverter converter;
    Value_string source(10, nullptr);
    source.put_String(u"abc", nullptr);
    Value_string_null target(10, nullptr);
    // Afterwards the target holds the converter's bytes, not UTF-16, so it is read as 8-bit text
    // here. A null source makes the target null.
    target.DoAssignFromUTF16(source, &converter);
    EXPECT_EQ(Narrow(target), "abc");
    EXPECT_FALSE(target.get_IsNull());
    target.DoAssignFromUTF16(Value_string_null(4, nullptr), &converter);
    EXPECT_TRUE(target.get_IsNull());

    // A Text value makes room for the widest form: three bytes per character here.
    const std::u16string long16(200, u'k');
    Value_text_null longSource(nullptr);
    longSource.put_String(long16.c_str(), nullptr);
    test::TestConverter wide("UTF-8", 3);
    Value_text_null text(nullptr);
    text.DoAssignFromUTF16(longSource, &wide);
    EXPECT_EQ(Narrow(text), std::string(200, 'k'));
    // Room is made before the conversion for the worst case, 200 x 3 bytes and a terminator = 601,
    // although these letters end up taking 200.
    EXPECT_GE(text.get_Allocated(), 601u);
}

TEST_F(Value_string_Test, StreamFormOfLocalText)
{
    Value_string v(10, mLocal);
    v.put_String(u"abc", nullptr);
    const Bytes form = StreamForm(v);
    // The number of characters comes first, lowest byte first, then a flag of 0, then a field of
    // two bytes per character: 2 x 3 = 6, with the three converted bytes padded by zeros.
    EXPECT_EQ(form, Bytes({3, 0, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0}));

    Value_string back(2, mLocal); // too small: the buffer is replaced
    ReadStream(back, form);
    EXPECT_EQ(Units(back), u"abc");
    // A buffer that is too small is replaced by one of (3 + 2) x 2 = 10 bytes.
    EXPECT_EQ(back.get_Allocated(), 10u);

    Value_string_null n(10, mLocal);
    n.put_String(u"x", nullptr);
    // A count of 0 is the whole form of a null value; no flag and no field follow.
    ReadStream(n, {0, 0, 0, 0});
    EXPECT_TRUE(n.get_IsNull());
    EXPECT_EQ(StreamForm(n), Bytes({0, 0, 0, 0}));

    Value_text_null text(mLocal);
    const std::u16string long16(300, u'm');
    Value_string big(300, mLocal);
    big.put_String(long16.c_str(), nullptr);
    ReadStream(text, StreamForm(big));
    EXPECT_EQ(Units(text), long16);
    EXPECT_FALSE(text.get_IsNull());
}

TEST_F(Value_string_Test, StreamFormOfRemoteText)
{
    smart_ptr<Value_string> v = Remote(10);
    v->put_String("abc", nullptr);
    const Bytes form = StreamForm(*v);
    // The flag 1 marks 8-bit text, whose field has one byte per character and no padding.
    EXPECT_EQ(form, Bytes({3, 0, 0, 0, 1, 'a', 'b', 'c'}));
    smart_ptr<Value_string> back = Remote(10);
    ReadStream(*back, form);
    EXPECT_EQ(Narrow(*back), "abc");
    EXPECT_EQ(StreamForm(*back), form);

    smart_ptr<Value_string> wide = Remote(10);
    wide->put_String(u"ab", nullptr);
    const Bytes wideForm = StreamForm(*wide);
    // Here flag 0 stands for plain UTF-16 units, while a local value writes flag 0 before
    // converted and padded bytes. The reader has to be of the same kind as the writer to take such
    // a field correctly.
    EXPECT_EQ(wideForm, Bytes({2, 0, 0, 0, 0, 'a', 0, 'b', 0}));
    smart_ptr<Value_string> wideBack = Remote(1);
    ReadStream(*wideBack, wideForm);
    EXPECT_EQ(Units(*wideBack), u"ab");

    // A local value converts 8-bit text it reads.
    Value_string local(10, mLocal);
    ReadStream(local, form);
    EXPECT_EQ(Units(local), u"abc");
}

TEST_F(Value_string_Test, StreamFaultsAreRefused)
{
    // The first count makes (0x7FFFFFFF + 2) x 2 = 0x100000002, which would wrap to a tiny buffer.
    // The third gives 0x7FFFFFE4, which does fit, so it is the end of the stream that must refuse
    // it.
    const Bytes forms[] = {
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 'a'}, // (L + 2) x 2 does not fit in 32 bits
        {5, 0, 0, 0, 0, 'a', 0, 'b'},     // the field ends early
        {0xF0, 0xFF, 0xFF, 0x3F, 0, 'a', 0},
        {9, 0, 0, 0, 1, 'a', 'b'},
    };
    for (const auto& form : forms)
    {
        Value_string v(4, mLocal);
        EXPECT_EQ(ErrorOf([&] { ReadStream(v, form); }), 0x6050Au);
        // Even after a refusal the length must lie within the capacity, or a later read of the
        // value would run past its buffer.
        EXPECT_LE(v.get_Length(), v.get_MaxChars());
    }

    // A failed conversion is refused, and nothing of the form reaches the stream.
    Value_string v(10, mLocal);
    v.put_String(u"abc", nullptr);
    for (int32_t status : {3, int32_t(I_Converter::kStatusBufferTooSmall)})
    {
        // Set anew for each round, so the next conversion reports this status.
        mLocal->get_TestConverter().Script({status, 9});
        smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
        EXPECT_EQ(ErrorOf([&] { v.To(smart_ptr<I_OStream>(stream.get()), true); }), 0x99000u);
        // The conversion has to succeed before the count is written; otherwise the stream would
        // keep a header without its text.
        EXPECT_TRUE(stream->get_Bytes().empty());
    }
}

// Text of several bytes per character under a UTF-8 I/O converter, which works in
// bytes and so calls itself single-byte.
TEST_F(Value_string_Test, MultiByteTextUnderAUtf8Converter)
{
    // Stream forms use the localizable's encoding, so it is set before any value writes. Packets
    // use the converter they are given instead.
    mLocal->put_IOEncoding("UTF-8");
    test::TestConverter utf8("UTF-8");
    // These cover both sides of the usual two bytes per character: five characters of three bytes
    // need 15 bytes against 10, while the surrogate pair needs 4 bytes for its two units.
    const std::u16string texts[] = {u"\u20AC\u20AC", u"\u65E5\u672C\u8A9E\u306E\u6587", u"a\u20ACb", u"\U0001F600",
                                    std::u16string(100, u'\u4E2D')};
    for (const std::u16string& text : texts)
    {
        SCOPED_TRACE(text.size());
        Value_string v(static_cast<int32_t>(text.size()), mLocal);
        v.put_String(text.c_str(), nullptr);

        Value_string fromStream(static_cast<int32_t>(text.size()), mLocal);
        ReadStream(fromStream, StreamForm(v));
        EXPECT_EQ(Units(fromStream), text);

        Value_string fromPacket(static_cast<int32_t>(text.size()), mLocal);
        ReadPacket(fromPacket, PacketForm(v, &utf8), &utf8);
        EXPECT_EQ(Units(fromPacket), text);
    }

    // Two characters of three bytes each: the field grows to the text's 6 bytes.
    Value_string euros(2, mLocal);
    euros.put_String(u"\u20AC\u20AC", nullptr);
    const Bytes euroBytes = {0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC};
    // The count is 3 although the text has 2 characters: the six bytes need a field of 2 x 3. A
    // reader therefore cannot take the count for the length of the text.
    Bytes streamForm = {3, 0, 0, 0, 0};
    streamForm.insert(streamForm.end(), euroBytes.begin(), euroBytes.end());
    EXPECT_EQ(StreamForm(euros), streamForm);
    // A packet gives the byte count itself, highest byte first, so 6 is written as it is. The flag
    // is 1 because the converter calls itself single-byte.
    Bytes packetForm = {0, 0, 0, 6, 1};
    packetForm.insert(packetForm.end(), euroBytes.begin(), euroBytes.end());
    EXPECT_EQ(PacketForm(euros, &utf8), packetForm);
    // Text of at most two bytes per character keeps the field of 2 x L bytes.
    Value_string latin(5, mLocal);
    latin.put_String(u"\u00E9t\u00E9", nullptr);
    // Three characters take five bytes, which fit the field of 2 x 3 = 6 with one zero of padding.
    EXPECT_EQ(StreamForm(latin), Bytes({3, 0, 0, 0, 0, 0xC3, 0xA9, 't', 0xC3, 0xA9, 0}));
}

TEST_F(Value_string_Test, ClientSidePacketForm)
{
    smart_ptr<Value_string> v = Remote(10);
    v->put_String("abc", nullptr);
    const Bytes form = PacketForm(*v);
    EXPECT_EQ(form, Bytes({0, 0, 0, 3, 1, 'a', 'b', 'c'}));
    smart_ptr<Value_string> back = Remote(1); // raised to hold n characters
    ReadPacket(*back, form);
    EXPECT_EQ(Narrow(*back), "abc");
    EXPECT_EQ(back->get_Length(), 3u);
    EXPECT_EQ(back->get_MaxChars(), 3u);

    smart_ptr<Value_string> wide = Remote(10);
    wide->put_String(u"ab", nullptr);
    // The length counts bytes, not characters, so two UTF-16 units give 4.
    EXPECT_EQ(PacketForm(*wide), Bytes({0, 0, 0, 4, 0, 'a', 0, 'b', 0}));

    Value_string_null n(10, nullptr);
    n.put_IsRemote(true);
    n.put_String("x", nullptr);
    ReadPacket(n, {0, 0, 0, 0});
    EXPECT_TRUE(n.get_IsNull());
    EXPECT_EQ(PacketForm(n), Bytes({0, 0, 0, 0}));
    smart_ptr<Value_string> plain = Remote(10);
    plain->put_String("x", nullptr);
    ReadPacket(*plain, {0, 0, 0, 0});
    // A length of 0 makes a nullable value null, but a plain one has no such state and becomes
    // empty.
    EXPECT_EQ(plain->get_Length(), 0u);

    FailingPacket failing;
    // Starts at 2 to show that the value adds to the packet's count rather than setting it. The
    // count is already 3 when the write fails, so the parameter is counted before its bytes go
    // out.
    failing.put_ParamCount(2);
    EXPECT_THROW(v->To(&failing, true), std::runtime_error);
    EXPECT_EQ(failing.get_ParamCount(), 3);
}

TEST_F(Value_string_Test, ServerSidePacketForms)
{
    Value_string v(10, mLocal);
    v.put_String(u"abc", nullptr);

    test::TestConverter single;
    const Bytes singleForm = PacketForm(v, &single);
    EXPECT_EQ(singleForm, Bytes({0, 0, 0, 3, 1, 'a', 'b', 'c'}));
    Value_string back(1, mLocal); // raised to 2 x n + 2 bytes
    ReadPacket(back, singleForm);
    EXPECT_EQ(Units(back), u"abc");

    const Bytes unitsForm = PacketForm(v);
    // Without a converter the units go out as they are, with a length of 6 bytes and flag 0.
    EXPECT_EQ(unitsForm, Bytes({0, 0, 0, 6, 0, 'a', 0, 'b', 0, 'c', 0}));
    Value_string fromUnits(1, mLocal);
    ReadPacket(fromUnits, unitsForm);
    EXPECT_EQ(Units(fromUnits), u"abc");

    // A multi-byte connection: the converter's bytes, flag false, and back to the
    // characters they encode.
    MultiByteConverter multi;
    const Bytes multiForm = PacketForm(v, &multi);
    // Flag 0 also marks converted multi-byte text, and nothing in the form tells it from plain
    // units. The reader tells them apart by its packet's converter, so both ends need the same
    // one.
    EXPECT_EQ(multiForm, Bytes({0, 0, 0, 3, 0, 'a', 'b', 'c'}));
    Value_string_null fromMulti(1, mLocal);
    ReadPacket(fromMulti, multiForm, &multi);
    EXPECT_EQ(Units(fromMulti), u"abc");
    EXPECT_FALSE(fromMulti.get_IsNull());

    Value_string_null empty(10, mLocal);
    EXPECT_EQ(PacketForm(empty, &single), Bytes({0, 0, 0, 0}));
    // Makes sure that the flag seen below was set by the read.
    fromMulti.put_IsNull(false);
    ReadPacket(fromMulti, {0, 0, 0, 0}, &multi);
    EXPECT_TRUE(fromMulti.get_IsNull());
}

TEST_F(Value_string_Test, PacketFaultsAreRefused)
{
    Value_string v(10, mLocal);
    for (int32_t status : {3, int32_t(I_Converter::kStatusBufferTooSmall)})
    {
        v.put_String(u"abc", nullptr);
        MultiByteConverter multi;
        multi.FailAlways(status);
        test::TestPacketSnd packet(&multi);
        EXPECT_EQ(ErrorOf([&] { v.To(&packet, true); }), 0x99000u);
        // The parameter has been counted even though the conversion failed, so the count alone
        // does not prove that data follows.
        EXPECT_EQ(packet.get_ParamCount(), 1);
        test::TestPacketRcv in({0, 0, 0, 3, 0, 'a', 'b', 'c'}, &multi);
        EXPECT_EQ(ErrorOf([&] { v.From(&in, true); }), 0x99000u);
    }
    v.put_String(u"abc", nullptr);
    test::TestConverter single;
    single.FailAlways(3);
    EXPECT_EQ(ErrorOf([&] { PacketForm(v, &single); }), 0x99000u);
    test::TestPacketSnd packet(&single);
    // ErrorOf checks just the code; this pins down the type of the exception too.
    EXPECT_THROW(v.To(&packet, true), xInternalError);

    // Lengths whose buffers do not fit in 32 bits.
    Value_string server(4, mLocal);
    // A length of 0x80000000 would need 2 x n + 2 = 0x100000002 bytes, which wraps to 2 in 32
    // bits, so it must be refused before anything is allocated.
    test::TestPacketRcv huge({0x80, 0, 0, 0, 1, 'a'});
    EXPECT_EQ(ErrorOf([&] { server.From(&huge, true); }), 0x82515u);
    smart_ptr<Value_string> client = Remote(4);
    // A client-side value does not double the length, but 0xFFFFFFFF still leaves no room for a
    // terminator within 32 bits.
    test::TestPacketRcv hugeClient({0xFF, 0xFF, 0xFF, 0xFF, 0, 'a'});
    EXPECT_EQ(ErrorOf([&] { client->From(&hugeClient, true); }), 0x82515u);
    // A length that the packet does not back fails in the packet's own reader.
    test::TestPacketRcv shortPacket({0x7F, 0xFF, 0xFF, 0xF0, 0, 'a'});
    EXPECT_THROW(client->From(&shortPacket, true), std::out_of_range);
    EXPECT_LE(client->get_Length(), client->get_MaxChars());
}

TEST_F(Value_string_Test, TestData)
{
    Value_string v(10, nullptr);
    v.Init();
    // Init fills half of a local value's capacity: five letters of ten here, and two of four
    // further down.
    EXPECT_EQ(Units(v), u"aaaaa");
    v.Increment();
    EXPECT_EQ(Units(v), u"bbbbb");
    v.put_String(u"zz", nullptr);
    v.Increment();
    EXPECT_EQ(Units(v), u"aa");
    v.put_String(u"yq", nullptr);
    // The next letter is taken from the first character and then written over the whole length:
    // "yq" becomes "zz" and not "yr". After z it starts again at a.
    v.Increment();
    EXPECT_EQ(Units(v), u"zz");

    Value_string_null none(0, nullptr);
    // Clears the flag first, so it must be Init that makes a value without any capacity null
    // again.
    none.put_IsNull(false);
    none.Init();
    EXPECT_TRUE(none.get_IsNull());
    Value_string_null some(4, nullptr);
    some.Init();
    EXPECT_FALSE(some.get_IsNull());
    EXPECT_EQ(Units(some), u"aa");

    smart_ptr<Value_string> remote = Remote(4);
    remote->put_String("x", nullptr);
    remote->Init();
    // Bytes take half the room of UTF-16 units, so the same capacity of 4 gives four letters here
    // against two in a local value.
    EXPECT_EQ(Narrow(*remote), "aaaa");
    remote->Increment();
    EXPECT_EQ(Narrow(*remote), "bbbb");
}

} // namespace
} // namespace qmx
