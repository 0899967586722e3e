/*
 * Pins down how composite parameters are written into packets and read from them: values, arrays,
 * sets, ranges, keys, properties, sort orders and date formats. Some tests compare the written
 * bytes with literal ones and check that a composite counts as one parameter; another sends
 * composites through a packet and reads them back; the rest feed hand-made bytes to the readers,
 * among them flags, kinds and lengths that have to be refused. The larger tables pair a name with
 * lambdas or bytes, and the loop at the end of the test runs them.
 */
#include "remote/packets/PacketParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/io/I_Property.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/EncryptionKey.h"
#include "base/object/SortOrder.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::MakePacket;
using test::ReceivedPacket;
using test::RoundTrip;

smart_ptr<I_Value> LongValue(int32_t value)
{
    smart_ptr<I_Value> made(CreateValueLong());
    made->put_Long(value);
    return made;
}

// Writes two parameters of its own, then fails, as a value's form can.
class FailingForm : public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
        return table;
    }
    void From(const smart_ptr<I_IStream>&, bool) override {}
    void From(I_PacketRcv*, bool) override {}
    void To(const smart_ptr<I_OStream>&, bool) const override {}
    // The two parameters are already in the packet when the exception leaves, which puts the
    // caller's handling of the count to the test. The other overloads are empty because only the
    // packet form is used here.
    void To(I_PacketSnd* packet, bool) const override
    {
        packet->put_LongParam(1);
        packet->put_LongParam(2);
        throw xValueError(0x62000);
    }
};

class PacketParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // GetValueParam makes a value from the type code in the packet, and these registrations
        // are what tie the codes to classes.
        internal::RegisterStandardValues();
    }
};

TEST_F(PacketParamsTest, CompositesHaveTheirByteForms)
{
    const struct
    {
        const char* name;
        std::function<void(PacketSnd&)> write;
        // The bytes of the whole parameter. The present value reads as 01 for present, 00000008
        // for the type, 00000004, two single bytes of which the second is the null flag, then 7.
        // The simple form drops the type and what belongs to it: 01, the null flag, then -1 as FF
        // FF FF FF. Absence takes the shape of the first field: a single 00 for a value or a set,
        // a four-byte zero for an array or a key.
        Bytes expected;
    } cases[] = {
        {"present value", [](PacketSnd& p) { PutValueParam(p, LongValue(7).get()); },
         {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}},
        {"absent value", [](PacketSnd& p) { PutValueParam(p, nullptr); }, {0x00}},
        {"simple value", [](PacketSnd& p) { PutValueParam_Simple(p, LongValue(-1).get()); },
         {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"null array", [](PacketSnd& p) { PutArrayOfValues(p, nullptr); }, {0x00, 0x00, 0x00, 0x00}},
        {"null set", [](PacketSnd& p) { PutSet(p, nullptr); }, {0x00}},
        {"no key", [](PacketSnd& p) { PutEncryptionKey(p, nullptr); }, {0x00, 0x00, 0x00, 0x00}},
        {"key", [](PacketSnd& p) { PutEncryptionKey(p, smart_ptr<EncryptionKey>(new EncryptionKey((const uint8_t*)"k!", 2)).get()); },
         {0x00, 0x00, 0x00, 0x02, 'k', '!'}},
        {"property", [](PacketSnd& p) { PutProperty(p, smart_ptr<I_Property>(new PropertyLong(String(u"n"), 5)).get()); },
         {0x00, 0x00, 0x00, 0x01, 0x01, 'n', 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05}},
        {"sort order of a field that is no proxy",
         [](PacketSnd& p)
         {
             // The four-byte groups are the number of items, 1, then 0 in place of the field,
             // since nullptr has no remote id to give, and last a 1.
             SortOrder order;
             order.AddItem(new SortItem(nullptr, 1, kOrderAscending));
             PutSortOrder(p, &order);
         },
         {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"default date format", [](PacketSnd& p) { PutDTFormat(p, DTFormat()); },
         {0x00, 0x2F, 0x00, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x07,
          0x6C, 0x00, 0x00, 0x07, 0xD0}},
    };
    for (const auto& c : cases)
    {
        uint16_t count = 0;
        // The default date format splits into the separators 0x2F '/' and 0x3A ':', four bytes of
        // date order, the century bound 0x14 = 20, the blank 0x20, and the centuries 0x76C = 1900
        // and 0x7D0 = 2000.
        EXPECT_EQ(test::SentParameters(c.write, &count), c.expected) << c.name;
        EXPECT_EQ(count, 1) << c.name;
    }
}

TEST_F(PacketParamsTest, EveryCompositeCountsOnceEvenWhenItFailsHalfway)
{
    // A value beside a null, so that the array writes both forms of an element; however many
    // fields these make, the count has to come out as 1.
    smart_ptr<ArrayOfValues> values(new ArrayOfValues(2, true));
    values->AddItem(LongValue(1));
    values->AddItem(nullptr);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"s"), String(u"text"))));
    properties->Add(smart_ptr<I_Property>(new PropertyBoolean(String(u"b"), true)));
    const std::function<void(PacketSnd&)> writers[] = {
        [&](PacketSnd& p) { PutArrayOfValues(p, values.get()); },
        [&](PacketSnd& p) { PutProperties(p, properties.get()); },
        [&](PacketSnd& p) { PutRange(p, smart_ptr<Range>(new Range(true, LongValue(1), LongValue(9), false)).get()); },
        [&](PacketSnd& p) { p.put_StringParam(u"\u4E2D\u6587", -1); },
    };
    for (const auto& write : writers)
    {
        uint16_t count = 0;
        test::SentParameters(write, &count);
        EXPECT_EQ(count, 1);
    }

    FailingForm form;
    // The form lives on the stack; this extra reference keeps the release of a passing smart
    // pointer from trying to delete it.
    form.AddRef();
    test::SentParameters(
        [&](PacketSnd& p)
        {
            // The bool makes the count 1. The failing form then adds two longs and throws, which
            // by itself would leave 3; the composite has to bring the count to 2, itself counted
            // once.
            p.put_BoolParam(true);
            EXPECT_THROW(PutValueParam_Simple(p, LongValue(3).get(), &form), xValueError);
            EXPECT_EQ(p.get_ParamCount(), 2);
        });
}

TEST_F(PacketParamsTest, CompositesComeBackAsTheyWent)
{
    smart_ptr<ArraySet> ids(new ArraySet(4));
    const uint32_t idList[] = {3, 1, 2};
    ids->AppendItems(idList, 3);
    smart_ptr<BitSet> bits(new BitSet(40));
    bits->Append(2);
    bits->Append(33);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyBoolean(String(u"flag"), true)));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"size"), -12)));
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"name"), String(u"text"))));
    // Four fields are set and three keep their defaults, and the check looks at all seven. A
    // reader that mixed up the two centuries would show, since they are 1800 and 2000 here.
    DTFormat format;
    format.DateSep = u'.';
    format.DateFormat = kYMD;
    format.CenturyBound = 50;
    format.Century1 = 1800;

    const struct
    {
        const char* name;
        std::function<void(PacketSnd&)> write;
        // The check runs on the packet that write filled. An ASSERT inside it leaves only the
        // lambda, so the loop still goes on to the next case.
        std::function<void(PacketRcv&)> check;
    } cases[] = {
        {"present value", [](PacketSnd& p) { PutValueParam(p, LongValue(-7).get()); },
         [](PacketRcv& r)
         {
             smart_ptr<I_Value> value;
             GetValueParam(r, value);
             ASSERT_TRUE(value);
             EXPECT_EQ(value->get_Type(), 8u);
             EXPECT_EQ(value->get_Long(), -7);
             EXPECT_TRUE(value->get_IsRemote());
         }},
        {"absent value keeps the caller's", [](PacketSnd& p) { PutValueParam(p, nullptr); },
         [](PacketRcv& r)
         {
             const smart_ptr<I_Value> kept = LongValue(4);
             smart_ptr<I_Value> value = kept;
             GetValueParam(r, value);
             EXPECT_EQ(value, kept);
             EXPECT_EQ(value->get_Long(), 4);
         }},
        {"null array keeps the caller's", [](PacketSnd& p) { PutArrayOfValues(p, nullptr); },
         [](PacketRcv& r)
         {
             const smart_ptr<ArrayOfValues> kept(new ArrayOfValues(1, true));
             smart_ptr<ArrayOfValues> values = kept;
             GetArrayOfValues(r, values);
             EXPECT_EQ(values, kept);
         }},
        {"range open above",
         [](PacketSnd& p) { PutRange(p, smart_ptr<Range>(new Range(true, LongValue(5), nullptr, false)).get()); },
         [](PacketRcv& r)
         {
             smart_ptr<Range> range;
             GetRange(r, range);
             ASSERT_TRUE(range && range->LeftValue);
             EXPECT_TRUE(range->LeftIncluded);
             EXPECT_EQ(range->LeftValue->get_Long(), 5);
             EXPECT_FALSE(range->RightValue);
             EXPECT_FALSE(range->RightIncluded);
         }},
        {"array set", [&](PacketSnd& p) { PutArraySet(p, ids); },
         [](PacketRcv& r)
         {
             smart_ptr<ArraySet> set;
             GetArraySet(r, set);
             ASSERT_TRUE(set);
             EXPECT_EQ(std::vector<uint32_t>(set->get_Begin(), set->get_End()), (std::vector<uint32_t>{3, 1, 2}));
         }},
        {"bit set as a set", [&](PacketSnd& p) { PutSet(p, smart_ptr<Set>(bits)); },
         [](PacketRcv& r)
         {
             smart_ptr<Set> set;
             GetSet(r, set);
             ASSERT_TRUE(set);
             EXPECT_EQ(set->get_Count(), 2u);
             EXPECT_TRUE(set->Include(2) && set->Include(33) && !set->Include(3));
         }},
        {"null bit set", [](PacketSnd& p) { PutBitSet(p, nullptr); },
         [](PacketRcv& r)
         {
             // Starts out filled, because a null bit set must clear the caller's pointer, unlike
             // an absent value or a null array, which leave it alone.
             smart_ptr<BitSet> set(new BitSet(1));
             GetBitSet(r, set);
             EXPECT_FALSE(set);
         }},
        {"key of length 0", [](PacketSnd& p) { PutEncryptionKey(p, smart_ptr<EncryptionKey>(new EncryptionKey(nullptr, 0)).get()); },
         [](PacketRcv& r)
         {
             // A key of length 0 has the same bytes as no key, a zero length, and so comes back as
             // null.
             smart_ptr<EncryptionKey> key(new EncryptionKey((const uint8_t*)"x", 1));
             GetEncryptionKey(r, key);
             EXPECT_FALSE(key);
         }},
        {"properties", [&](PacketSnd& p) { PutProperties(p, properties.get()); },
         [](PacketRcv& r)
         {
             smart_ptr<I_PropertyContainer> read;
             GetProperties(r, read);
             ASSERT_TRUE(read);
             ASSERT_EQ(read->get_Count(), 3u);
             EXPECT_TRUE(read->get_Property(String(u"flag"))->get_Boolean());
             EXPECT_EQ(read->get_Property(String(u"size"))->get_Long(), -12);
             EXPECT_TRUE(read->get_Property(String(u"name"))->get_String() == u"text");
         }},
        {"date format", [&](PacketSnd& p) { PutDTFormat(p, format); },
         [&](PacketRcv& r)
         {
             DTFormat read;
             GetDTFormat(r, read);
             EXPECT_EQ(read.DateSep, u'.');
             EXPECT_EQ(read.TimeSep, u':');
             EXPECT_EQ(read.DateFormat, kYMD);
             EXPECT_EQ(read.CenturyBound, 50);
             EXPECT_EQ(read.Century1, 1800);
             EXPECT_EQ(read.Century2, 2000);
             EXPECT_EQ(read.Blank, 32u);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RoundTrip packet(c.write);
        c.check(packet.get());
        // The reader must have used up the parameter to its last byte; otherwise the next one
        // would be read from the wrong place.
        EXPECT_FALSE(packet->IsReadingSafe(1));
    }
}

// A BLOB or Picture value travels as its bytes in the binary form (no-buffer flag,
// u32 length, the bytes); the value read holds them all, and the parameter after it
// is read where it begins.
TEST_F(PacketParamsTest, BlobAndPictureValuesArriveAsTheirBytes)
{
    for (const uint8_t type : {23, 25})
    {
        SCOPED_TRACE(static_cast<int>(type));
        // Byte for byte: 01 for present, the type, 00000003, one byte, 00 for not null, then 00 as
        // the no-buffer flag, 00000003 as the length and 41 FF 00 as the data. The last four bytes
        // are the second parameter, 0xA55AA55A.
        const Bytes parameters = {0x01, 0x00, 0x00, 0x00, type, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x03, 0x41, 0xFF, 0x00, 0xA5, 0x5A, 0xA5, 0x5A};
        ReceivedPacket packet(MakePacket(79, parameters, 2));
        smart_ptr<I_Value> value;
        GetValueParam(packet.get(), value);
        ASSERT_TRUE(value);
        // Both types, 23 and 25, arrive as a value of type 22.
        EXPECT_EQ(22u, value->get_Type());
        EXPECT_TRUE(value->get_IsRemote());
        ASSERT_FALSE(value->get_IsNull());
        ASSERT_EQ(3u, value->get_Length());
        // The zero at the end shows that the data goes by its length and is not cut at a zero
        // byte.
        EXPECT_EQ(Bytes({0x41, 0xFF, 0x00}), Bytes(value->begin(), value->begin() + 3));
        EXPECT_EQ(0xA55AA55Au, packet->get_ULongParam());
    }
}

// An empty text's own form is "no text", which a nullable text value takes for NULL
// on its own; the null flag before it decides, in both value forms.
TEST_F(PacketParamsTest, AnEmptyTextFlaggedNotNullArrivesEmpty)
{
    const struct
    {
        const char* name;
        // After the 01 for present, the simple form goes straight to the null flag; the full form
        // first gives type 0x13 = 19, size 0x0A = 10 and one more byte. A null flag of 01 ends the
        // parameter, while 00 is followed by four zero bytes, the empty text.
        Bytes parameters;
        bool full;
        bool isNull;
    } cases[] = {
        {"simple, empty", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, false, false},
        {"simple, null", {0x01, 0x01}, false, true},
        {"full, empty", {0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
         true, false},
        {"full, null", {0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x01}, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReceivedPacket packet(MakePacket(79, c.parameters, 1));
        // The caller's value held a text before, which must not come back.
        smart_ptr<I_Value> value(internal::CreateReceivedValue(kTypeString, 1, 10, nullptr, true));
        value->put_String(u"old", nullptr);
        if (c.full)
            GetValueParam(packet.get(), value);
        else
            GetValueParam_Simple(packet.get(), value);
        EXPECT_EQ(c.isNull, value->get_IsNull());
        EXPECT_EQ(0u, value->get_Length());
    }
}

TEST_F(PacketParamsTest, FormsThatCannotBeReadFurtherAreBroken)
{
    const struct
    {
        const char* name;
        Bytes parameters;
        std::function<void(PacketRcv&)> read;
        // kErrBrokenPacket in all cases but one: the array set whose kind is known but whose
        // contents are refused gives 0x89000, the code of its own reader, which GetSet must pass
        // on unchanged.
        uint32_t error;
    } cases[] = {
        {"value of a type without a class",
         {0x01, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04},
         [](PacketRcv& r)
         {
             smart_ptr<I_Value> value;
             GetValueParam(r, value);
         },
         kErrBrokenPacket},
        {"simple value without the caller's", {0x01, 0x00, 0x00, 0x00, 0x00, 0x01},
         [](PacketRcv& r)
         {
             // The simple form names no type, so without a value from the caller there is nothing
             // to read the bytes into.
             smart_ptr<I_Value> value;
             GetValueParam_Simple(r, value);
         },
         kErrBrokenPacket},
        {"set of kind 3", {0x01, 0x03, 0x00, 0x00, 0x00, 0x00},
         [](PacketRcv& r)
         {
             smart_ptr<Set> set;
             GetSet(r, set);
         },
         kErrBrokenPacket},
        {"array set read as a bit set", {0x01, 0x01, 0x00, 0x00, 0x00, 0x00},
         [](PacketRcv& r)
         {
             smart_ptr<BitSet> set;
             GetBitSet(r, set);
         },
         kErrBrokenPacket},
        {"array set refused by its own reader",
         {0x01, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00},
         [](PacketRcv& r)
         {
             smart_ptr<Set> set;
             GetSet(r, set);
         },
         0x89000},
        {"property type 4", {0x00, 0x00, 0x00, 0x01, 0x01, 'p', 0x00, 0x00, 0x00, 0x04},
         [](PacketRcv& r)
         {
             smart_ptr<I_Property> property;
             GetProperty(r, property);
         },
         kErrBrokenPacket},
        {"property type beyond the kinds", {0x00, 0x00, 0x00, 0x01, 0x01, 'p', 0x00, 0x01, 0x00, 0x00},
         [](PacketRcv& r)
         {
             // The type here is 0x00010000, 65536. Its low 16 bits are 0, so a reader that kept
             // only those would see a different, small type.
             smart_ptr<I_Property> property;
             GetProperty(r, property);
         },
         kErrBrokenPacket},
        {"array count the packet cannot hold", {0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         [](PacketRcv& r)
         {
             // The count is 4294967295 while one byte follows; it has to be turned down as a
             // broken packet, not used to reserve room for that many values.
             smart_ptr<ArrayOfValues> values;
             GetArrayOfValues(r, values);
         },
         kErrBrokenPacket},
        {"key longer than the packet", {0x7F, 0xFF, 0xFF, 0xFF, 0x01},
         [](PacketRcv& r)
         {
             // 0x7FFFFFFF is 2147483647, positive even as a signed 32-bit number, so a check for
             // negative lengths alone would not stop it.
             smart_ptr<EncryptionKey> key;
             GetEncryptionKey(r, key);
         },
         kErrBrokenPacket},
    };
    for (const auto& c : cases)
    {
        ReceivedPacket packet(MakePacket(79, c.parameters, 1));
        uint32_t error = 0;
        try
        {
            c.read(packet.get());
        }
        catch (const xException& thrown)
        {
            error = thrown.get_ErrorCode();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

} // namespace
} // namespace qmx
