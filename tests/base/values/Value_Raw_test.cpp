/*
 * Checks values that hold raw bytes in a buffer whose allocated size and used length are separate,
 * in fixed and variable, plain and nullable forms. Helpers build a value from bytes and then
 * expose either its used part or its whole allocation, so a test can tell stored data from
 * leftover bytes. The tests follow the data through puts, resizing, comparison, index keys and
 * cloning, and out to the stream and packet forms and back. Values and memory streams are
 * reference counted and held in smart_ptr.
 */
#include "base/values/Value_Raw.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/Value_Numeric.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using FixedBinary = Value_Raw_T<type_traits<uint8_t>, kTypeFixedBinary>;
using VarBinary = Value_Raw_T<type_traits<uint8_t>, kTypeVarBinary>;
using FixedBinaryNull = Value_Raw_Null_T<type_traits<uint8_t>, kTypeFixedBinary>;
using VarBinaryNull = Value_Raw_Null_T<type_traits<uint8_t>, kTypeVarBinary>;

using Bytes = std::vector<uint8_t>;

// size becomes the allocation and does not follow the data: put_Data keeps what fits, so six bytes
// with a size of 4 leave four. Empty data makes a nullable value null.
template <class V> smart_ptr<V> Holding(uint32_t size, const Bytes& data, uint32_t overhead = 0)
{
    smart_ptr<V> v(new V(size, overhead));
    v->put_Data(data.data(), static_cast<uint32_t>(data.size()));
    return v;
}

Bytes Data(const I_Value& v)
{
    return Bytes(v.begin(), v.end());
}

// Reads past the used length up to the allocated size, which is how the tests see whether unused
// bytes were zeroed.
Bytes Allocation(const Value_Raw& v)
{
    return Bytes(v.begin(), v.begin() + v.get_Allocated());
}

Bytes StreamForm(const Value_Raw& v)
{
    // The smart_ptr passed to To is a second counted reference to the same heap object; the local
    // one keeps the bytes readable after the call.
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    v.To(smart_ptr<I_OStream>(stream.get()), true);
    return stream->get_Bytes();
}

// Reads a stream form; returns the error code thrown, 0 when none.
uint32_t ReadStream(Value_Raw& v, const Bytes& form)
{
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream(form));
    try
    {
        v.From(smart_ptr<I_IStream>(stream.get()), true);
    }
    catch (const xException& e)
    {
        // An exception of another type is not turned into a code; it escapes and fails the calling
        // test.
        return e.get_ErrorCode();
    }
    return 0;
}

// A packet whose binary writes fail, as a broken connection would.
class FailingPacket : public test::TestPacketSnd
{
public:
    // The other writes keep the base packet's behaviour, so the throw comes when To hands over
    // binary data and not before.
    void put_BinaryParam(const void*, uint32_t) override { throw std::runtime_error("write failed"); }
};

class Value_Raw_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(Value_Raw_Test, ConstantAnswersAndInterfaces)
{
    smart_ptr<I_Value> fixed(new FixedBinary(8, 2));
    EXPECT_EQ(fixed->get_Type(), 21u);
    EXPECT_EQ(fixed->get_Category(), kCategoryBinary);
    EXPECT_EQ(fixed->get_TypeString(nullptr), u"Fixed Binary");
    EXPECT_EQ(fixed->get_Allocated(), 8u);
    EXPECT_EQ(fixed->get_Length(), 0u);
    // Storage is the allocation plus the overhead, 8 + 2 = 10, whatever the used length is.
    EXPECT_EQ(fixed->get_StorageSize(), 10u);
    EXPECT_EQ(fixed->get_MaxChars(), 0xFFFFFFFFu);
    EXPECT_FALSE(fixed->get_IsNullable());

    smart_ptr<I_Value> var(new VarBinary(4, 0x102)); // the overhead keeps its low 8 bits
    EXPECT_EQ(var->get_Type(), 22u);
    EXPECT_EQ(var->get_TypeString(nullptr), u"VarBinary");
    EXPECT_EQ(var->get_StorageSize(), 6u);

    EXPECT_EQ(var->QueryInterface(IID_I_Unknown), var.get());
    smart_ptr<I_ValueBinary> binary(var);
    ASSERT_TRUE(binary);
    const uint8_t data[] = {1, 2, 3};
    binary->put_Data(data, 3);
    uint8_t out[8] = {};
    // The result is the number of bytes copied, the smaller of the length and the room: 3 with
    // room for 8, 2 with room for 2. A null destination copies nothing.
    EXPECT_EQ(binary->get_Data(out, 8), 3u);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(binary->get_Data(out, 2), 2u);
    EXPECT_EQ(binary->get_Data(nullptr, 8), 0u);
    EXPECT_TRUE(smart_ptr<I_Serializable>(var));
}

TEST_F(Value_Raw_Test, PutDataCutsToTheAllocationAndErasesWhatItStopsUsing)
{
    smart_ptr<VarBinary> v = Holding<VarBinary>(4, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Data(*v), (Bytes{1, 2, 3, 4}));

    const uint8_t two[] = {9, 8};
    v->put_Data(two, 2);
    // The buffer held 1, 2, 3, 4 before, so the zeros show that the two bytes no longer in use
    // were cleared.
    EXPECT_EQ(Allocation(*v), (Bytes{9, 8, 0, 0}));
    EXPECT_EQ(v->get_Length(), 2u);

    const uint8_t* buffer = v->begin();
    v->put_Data(two, 0);
    EXPECT_EQ(v->get_Length(), 0u);
    EXPECT_EQ(v->begin(), buffer); // the buffer is kept
    EXPECT_EQ(v->get_Allocated(), 4u);

    // put_Data does not allocate: with an allocation of 0 the two bytes are cut to none and no
    // buffer appears.
    smart_ptr<VarBinary> unallocated(new VarBinary());
    unallocated->put_Data(two, 2);
    EXPECT_EQ(unallocated->get_Length(), 0u);
    EXPECT_EQ(unallocated->begin(), nullptr);
}

TEST_F(Value_Raw_Test, LengthsAndReallocation)
{
    smart_ptr<VarBinary> big = Holding<VarBinary>(300, Bytes(300, 7));
    // The index length stops at 255 although 300 bytes are in use, so it must not be taken for the
    // real length.
    EXPECT_EQ(big->get_ByteLengthForIndex(), 255u);

    smart_ptr<FixedBinary> fixed = Holding<FixedBinary>(8, {1, 2, 3, 4, 5, 6, 7, 8});
    fixed->put_ByteLength(10);
    EXPECT_EQ(fixed->get_Length(), 8u);
    fixed->put_ByteLength(3);
    EXPECT_EQ(Allocation(*fixed), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));

    smart_ptr<VarBinary> var = Holding<VarBinary>(8, {1, 2, 3, 4, 5, 6, 7, 8});
    var->put_ByteLength(3); // only a Fixed Binary value zeroes the rest
    EXPECT_EQ(Allocation(*var), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(var->put_Length(20), 8u);

    smart_ptr<VarBinary> v = Holding<VarBinary>(8, {1, 2, 3});
    // Reallocation keeps the data that fits: going from 8 to 5 leaves all three bytes, going to 2
    // also cuts the length to 2.
    EXPECT_TRUE(v->put_Allocated(5));
    EXPECT_EQ(v->get_Allocated(), 5u);
    EXPECT_EQ(Data(*v), (Bytes{1, 2, 3}));
    EXPECT_TRUE(v->put_Allocated(2));
    EXPECT_EQ(Data(*v), (Bytes{1, 2}));
    EXPECT_EQ(v->GrowBy(3), 5u);
    EXPECT_EQ(Allocation(*v), (Bytes{1, 2, 0, 0, 0}));
    // Truncating to 0 releases the buffer, unlike a put of no data, so AllocCopy below has to
    // allocate afresh.
    EXPECT_EQ(v->TruncateTo(0), 0u);
    EXPECT_EQ(v->begin(), nullptr);

    const uint8_t range[] = {4, 5, 6};
    const uint8_t* start = v->AllocCopy(range, range + 3);
    EXPECT_EQ(start, v->begin());
    EXPECT_EQ(Data(*v), (Bytes{4, 5, 6}));
    EXPECT_EQ(v->get_Allocated(), 3u);
    v->AllocCopy(range, range); // an empty range changes nothing
    EXPECT_EQ(Data(*v), (Bytes{4, 5, 6}));
}

TEST_F(Value_Raw_Test, TextIsStoredAndReadAsRawBytes)
{
    smart_ptr<VarBinary> v(new VarBinary(8, 0));
    v->put_String("abc", nullptr);
    EXPECT_EQ(Data(*v), (Bytes{0x61, 0x62, 0x63}));

    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(v->get_String(out, 2), out);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 'x'); // no terminator
    EXPECT_EQ(v->get_String(out, 0), nullptr);
    EXPECT_EQ(v->get_String(-1), u"abc");
    EXPECT_EQ(v->get_String(2), u"ab");

    // UTF-16 text without an end stops at its first zero unit, low byte first.
    v->put_String(u"A\u0142", nullptr);
    // 0x0041 is stored as 41 00 and 0x0142 as 42 01; the zero byte inside the first unit does not
    // end the text.
    EXPECT_EQ(Data(*v), (Bytes{0x41, 0x00, 0x42, 0x01}));
    const UChar units[] = {u'x', u'y', u'z'};
    // An explicit end bounds the text, so one of the three units is stored and the array needs no
    // terminator.
    v->put_String(units, units + 1);
    EXPECT_EQ(Data(*v), (Bytes{'x', 0}));

    v->put_String(String("hi"));
    EXPECT_EQ(Data(*v), (Bytes{'h', 'i'}));

    v->put_Long(5); // no typed content
    EXPECT_EQ(v->get_Long(), 0);
    EXPECT_EQ(Data(*v), (Bytes{'h', 'i'}));
}

TEST_F(Value_Raw_Test, InitAndIncrement)
{
    // Increment looks at the first byte alone and fills the value with its successor, so {'y',
    // 'q'} becomes {'z', 'z'} and the 'q' has no effect. After 'z' it starts again at 'a'. 0xFF is
    // -1 as a signed byte, so its successor is 0.
    const struct
    {
        Bytes data;
        Bytes next;
    } cases[] = {
        {{'a', 'a', 'a'}, {'b', 'b', 'b'}},
        {{'z', 'z'}, {'a', 'a'}},
        {{'y', 'q'}, {'z', 'z'}},
        {{0xFF, 1}, {0, 0}}, // the first byte is read as signed
    };
    for (const auto& c : cases)
    {
        smart_ptr<VarBinary> v = Holding<VarBinary>(static_cast<uint32_t>(c.data.size()), c.data);
        v->Increment();
        EXPECT_EQ(Data(*v), c.next);
    }

    smart_ptr<VarBinary> v(new VarBinary(3, 0));
    v->Init();
    EXPECT_EQ(Data(*v), (Bytes{'a', 'a', 'a'}));

    // The null flag is cleared by hand first, so the check proves that Init itself makes a value
    // without a buffer null again.
    smart_ptr<VarBinaryNull> unallocated(new VarBinaryNull());
    unallocated->put_IsNull(false);
    unallocated->Init();
    EXPECT_TRUE(unallocated->get_IsNull());
    unallocated->Increment();
    EXPECT_EQ(unallocated->begin(), nullptr);
}

TEST_F(Value_Raw_Test, CompareOrdersByLengthThenBytes)
{
    // Length decides first: {9} is below {1, 2} although 9 is greater than 1. The bytes count only
    // between equal lengths.
    const struct
    {
        Bytes a;
        Bytes b;
        int32_t expected;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 4}, -1},
        {{1, 2, 4}, {1, 2, 3}, 1},
        {{0x80}, {0x7F}, 1}, // unsigned bytes
        {{}, {}, 0},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{9}, {1, 2}, -1},
        {{1, 2}, {9}, 1},
        {{}, {0}, -1},
    };
    for (const auto& c : cases)
    {
        smart_ptr<VarBinary> a = Holding<VarBinary>(8, c.a);
        smart_ptr<VarBinary> b = Holding<VarBinary>(8, c.b);
        EXPECT_EQ(a->Compare(*b, kCompareCollate), c.expected);
        // The order is consistent: a < b exactly when b > a.
        EXPECT_EQ(b->Compare(*a, kCompareBinary), -c.expected);
    }
}

// The index form is the big-endian length and the data padded to the allocation;
// keys order as the values do, and values that differ only in trailing zeros or in
// length get different keys.
TEST_F(Value_Raw_Test, IndexFormsKeepTheLengthAndOrderAsTheValues)
{
    smart_ptr<FixedBinary> stored = Holding<FixedBinary>(4, {1, 2});
    // A key takes 2 length bytes plus the allocation of 4. The 0xEE filler shows that CopyToIndex
    // writes all six, padding included.
    Bytes key(6, 0xEE);
    stored->CopyToIndex(key.data(), true);
    EXPECT_EQ(key, (Bytes{0, 2, 1, 2, 0, 0}));

    // {1, 2}, {1, 2, 0} and {1, 2, 0, 0} are the same once padded, so nothing but the length
    // prefix tells their keys apart.
    const Bytes values[] = {{}, {0}, {1}, {0, 0}, {1, 0}, {1, 2}, {1, 2, 0}, {1, 2, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    // The index's base value: 2 bytes wider than the stored values.
    smart_ptr<VarBinary> base = Holding<VarBinary>(6, {});
    for (const Bytes& a : values)
    {
        smart_ptr<VarBinary> left = Holding<VarBinary>(4, a);
        Bytes leftKey(6);
        left->CopyToIndex(leftKey.data(), false);
        for (const Bytes& b : values)
        {
            smart_ptr<VarBinary> right = Holding<VarBinary>(4, b);
            Bytes rightKey(6);
            right->CopyToIndex(rightKey.data(), false);
            // Compare on the values is the reference; two keys, and a value against a key, must
            // give the same result for each of the 81 pairs.
            const int32_t expected = left->Compare(*right, kCompareBinary);
            EXPECT_EQ(base->CompareIndexValues(leftKey.data(), rightKey.data(), false), expected);
            EXPECT_EQ(base->CompareToIndexValue(smart_ptr<const I_Value>(left.get()), rightKey.data(), 0, false),
                      expected);
        }
        // Without data this value starts as null, so the check below proves that CopyFromIndex
        // clears the flag, even for the key of an empty value.
        smart_ptr<VarBinaryNull> back = Holding<VarBinaryNull>(4, {});
        back->CopyFromIndex(leftKey.data(), false);
        EXPECT_FALSE(back->get_IsNull());
        EXPECT_EQ(Data(*back), a);
    }

    // A damaged key's length counts as at most the base's allocation.
    const Bytes damaged{0xFF, 0xFF, 1, 2, 3, 4};
    // The damaged prefix reads as 65535 and is limited to 4, which makes both keys equal. Without
    // the limit the comparison could run past the six bytes.
    const Bytes whole{0, 4, 1, 2, 3, 4};
    EXPECT_EQ(Holding<VarBinary>(4, {})->CompareIndexValues(damaged.data(), whole.data(), false), 0);
}

TEST_F(Value_Raw_Test, AssignCopiesBytesOfItsOwnType)
{
    smart_ptr<VarBinary> v = Holding<VarBinary>(4, {1, 2, 3});
    v->Assign(*Holding<VarBinary>(8, {7, 8, 9, 10, 11}));
    EXPECT_EQ(Data(*v), (Bytes{7, 8, 9, 10}));

    v->Assign(*Holding<FixedBinary>(8, {1})); // another type: nothing changes
    EXPECT_EQ(Data(*v), (Bytes{7, 8, 9, 10}));

    // Assigning a value to itself must leave the data whole; clearing the target before copying
    // would lose it.
    v->Assign(*v);
    EXPECT_EQ(Data(*v), (Bytes{7, 8, 9, 10}));

    v->Assign(VarBinaryNull(4, 0));
    EXPECT_EQ(v->get_Length(), 0u);
    EXPECT_FALSE(v->get_IsNull());
}

TEST_F(Value_Raw_Test, NullableValuesFollowTheirData)
{
    smart_ptr<VarBinaryNull> v(new VarBinaryNull(8, 0));
    EXPECT_TRUE(v->get_IsNullable());
    EXPECT_TRUE(v->get_IsNull());
    const uint8_t data[] = {1, 2, 3};
    v->put_Data(data, 3);
    EXPECT_FALSE(v->get_IsNull());
    v->put_IsNull(true);
    EXPECT_TRUE(v->get_IsNull());
    // Setting null empties the value and zeroes its data but keeps the buffer, which is why
    // begin()[0] may still be read.
    EXPECT_EQ(v->get_Length(), 0u);
    EXPECT_EQ(v->begin()[0], 0);

    v->put_String("ab", nullptr);
    EXPECT_FALSE(v->get_IsNull());
    v->put_Data(data, 0);
    EXPECT_TRUE(v->get_IsNull());

    v->Assign(*Holding<VarBinary>(8, {4}));
    EXPECT_FALSE(v->get_IsNull());
    v->Assign(VarBinaryNull(4, 0));
    EXPECT_TRUE(v->get_IsNull());
    v->Init();
    EXPECT_FALSE(v->get_IsNull());
}

TEST_F(Value_Raw_Test, NullableCompareAndClone)
{
    smart_ptr<FixedBinaryNull> null1(new FixedBinaryNull(4, 2));
    smart_ptr<FixedBinaryNull> null2(new FixedBinaryNull(4, 2));
    smart_ptr<FixedBinaryNull> full = Holding<FixedBinaryNull>(4, {1}, 2);
    EXPECT_EQ(null1->Compare(*null2, kCompareCollate), 0);
    EXPECT_EQ(null1->Compare(*full, kCompareCollate), -1);
    EXPECT_EQ(full->Compare(*null1, kCompareCollate), 1);

    full->put_IsRemote(true);
    const struct
    {
        // A borrowed pointer: null1 and full above own the objects and outlive the table.
        Value_Raw* source;
        bool copyData;
        bool null;
        Bytes data;
    } cases[] = {
        {null1.get(), true, true, {}},
        {full.get(), true, false, {1}},
        {full.get(), false, true, {}},
    };
    for (const auto& c : cases)
    {
        // Clone(false) keeps the type, the allocation of 4 and the overhead of 2 but drops the
        // data, which makes a nullable clone null.
        smart_ptr<I_Value> clone = c.source->Clone(c.copyData);
        EXPECT_TRUE(clone->get_IsNullable());
        EXPECT_EQ(clone->get_IsNull(), c.null);
        EXPECT_EQ(Data(*clone), c.data);
        EXPECT_EQ(clone->get_Allocated(), 4u);
        EXPECT_EQ(clone->get_StorageSize(), 6u);
        EXPECT_EQ(clone->get_IsRemote(), c.source->get_IsRemote());
    }

    smart_ptr<VarBinary> plain = Holding<VarBinary>(4, {1, 2});
    plain->put_IsRemote(true);
    smart_ptr<I_Value> copy = plain->Clone(true);
    EXPECT_FALSE(copy->get_IsNullable());
    EXPECT_EQ(Data(*copy), (Bytes{1, 2}));
    EXPECT_TRUE(copy->get_IsRemote());
    EXPECT_EQ(plain->Clone(false)->get_Length(), 0u);
}

TEST_F(Value_Raw_Test, StreamForm)
{
    // The first byte is 1 for a value without a buffer, and nothing follows. Otherwise it is 0,
    // followed by a four-byte length, low byte first, and the used bytes. The allocation is not
    // part of the form.
    EXPECT_EQ(StreamForm(VarBinary()), (Bytes{1}));
    EXPECT_EQ(StreamForm(VarBinary(4, 0)), (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(StreamForm(*Holding<VarBinary>(4, {7, 8})), (Bytes{0, 2, 0, 0, 0, 7, 8}));
    // A null value with a buffer goes as an empty one.
    EXPECT_EQ(StreamForm(VarBinaryNull(4, 0)), (Bytes{0, 0, 0, 0, 0}));

    smart_ptr<VarBinary> v(new VarBinary(2, 0));
    // The reader replaces the allocation of 2 by one that fits the five bytes, where put_Data
    // would have cut them.
    EXPECT_EQ(ReadStream(*v, {0, 5, 0, 0, 0, 1, 2, 3, 4, 5}), 0u);
    EXPECT_EQ(v->get_Allocated(), 5u);
    EXPECT_EQ(Data(*v), (Bytes{1, 2, 3, 4, 5}));

    smart_ptr<VarBinaryNull> n(new VarBinaryNull(2, 0));
    EXPECT_EQ(ReadStream(*n, {0, 0, 0, 0, 0}), 0u);
    EXPECT_FALSE(n->get_IsNull()); // an empty form reads as a non-null empty value
    EXPECT_EQ(ReadStream(*n, {1}), 0u);
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_EQ(n->begin(), nullptr);
}

// A run longer than the first piece of the reader arrives whole through the
// growing buffer.
TEST_F(Value_Raw_Test, LongRunsRoundTrip)
{
    Bytes data(200000);
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it
    // repeats, and a lost or shifted piece shows unless the shift is a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    smart_ptr<VarBinary> v = Holding<VarBinary>(200000, data);

    smart_ptr<VarBinary> fromStream(new VarBinary());
    EXPECT_EQ(ReadStream(*fromStream, StreamForm(*v)), 0u);
    EXPECT_EQ(Data(*fromStream), data);
    EXPECT_EQ(fromStream->get_Allocated(), 200000u);

    test::TestPacketSnd packet;
    v->To(&packet, true);
    test::TestPacketRcv in(packet.get_Bytes());
    smart_ptr<VarBinary> fromPacket(new VarBinary());
    fromPacket->From(&in, true);
    EXPECT_EQ(Data(*fromPacket), data);
    EXPECT_EQ(in.get_Remaining(), 0u);
}

// A length that the data does not back is refused without allocating it, and the
// value is left without a buffer.
TEST_F(Value_Raw_Test, ShortFormsAreRefused)
{
    // The first form promises 5 bytes and brings 2. The second promises 0xFFFFFFF0, low byte
    // first, and brings 3.
    const Bytes forms[] = {
        {0, 5, 0, 0, 0, 1, 2},
        {0, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3},
    };
    for (const auto& form : forms)
    {
        // The value starts with a buffer, so the null begin() shows that a failed read gives up
        // the old data as well.
        smart_ptr<VarBinary> v = Holding<VarBinary>(4, {1});
        EXPECT_EQ(ReadStream(*v, form), 0x6050Au);
        EXPECT_EQ(v->begin(), nullptr);
    }

    // The same length 0xFFFFFFF0, but high byte first, as packets carry it.
    test::TestPacketRcv in({0, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3});
    smart_ptr<VarBinary> v(new VarBinary(4, 0));
    EXPECT_THROW(v->From(&in, true), std::out_of_range); // the packet's own error
    EXPECT_EQ(v->begin(), nullptr);
}

TEST_F(Value_Raw_Test, PacketFormIsOneParameter)
{
    const struct
    {
        smart_ptr<VarBinary> value;
        Bytes form;
    } cases[] = {
        {smart_ptr<VarBinary>(new VarBinary()), {1}},
        {smart_ptr<VarBinary>(new VarBinary(4, 0)), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<VarBinary>& v = c.value;
        test::TestPacketSnd packet;
        // Starting from 3 shows that To adds to the count, and that flag, length and data together
        // count as one parameter.
        packet.put_ParamCount(3);
        v->To(&packet, true);
        EXPECT_EQ(packet.get_Bytes(), c.form);
        EXPECT_EQ(packet.get_ParamCount(), 4);

        test::TestPacketRcv in(packet.get_Bytes());
        // The target starts with a buffer of 1, so a null begin() afterwards means that the reader
        // released it.
        smart_ptr<VarBinary> back(new VarBinary(1, 0));
        back->From(&in, true);
        EXPECT_EQ(Data(*back), Data(*v));
        EXPECT_EQ(in.get_Remaining(), 0u);
        // An allocated empty value reads back without a buffer (an allocation of 0).
        EXPECT_EQ(back->begin(), nullptr);
    }

    smart_ptr<VarBinary> v = Holding<VarBinary>(4, {7, 8});
    test::TestPacketSnd packet;
    v->To(&packet, true);
    EXPECT_EQ(packet.get_Bytes(), (Bytes{0, 0, 0, 0, 2, 7, 8}));
    EXPECT_EQ(packet.get_ParamCount(), 1);
    test::TestPacketRcv in(packet.get_Bytes());
    smart_ptr<VarBinary> back(new VarBinary(1, 0));
    back->From(&in, true);
    EXPECT_EQ(Data(*back), (Bytes{7, 8}));
    // The allocation after reading is the length, 2, because the source's allocation of 4 is not
    // sent.
    EXPECT_EQ(back->get_Allocated(), 2u);

    FailingPacket failing;
    failing.put_ParamCount(3);
    // The exception reaches the caller, yet the count has gone from 3 to 4: the parameter is
    // counted even when its data could not be written.
    EXPECT_THROW(Holding<VarBinary>(4, {7})->To(&failing, true), std::runtime_error);
    EXPECT_EQ(failing.get_ParamCount(), 4);
}

} // namespace
} // namespace qmx
