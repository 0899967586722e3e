/*
 * Sends sets through packets: PutSet writes a null, array, bit or constant set as one parameter,
 * and GetSet reads them back in the same order. The exact bytes are checked as well as the round
 * trip, because both ends depend on the layout. A kind byte that GetSet does not know must raise
 * an external error.
 */
#include "base/sets/SetParam.h"

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet_01.h"
#include "tests/base/sets/SetTestKit.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Ids;

class SetParamTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(SetParamTest, EachSetIsOneParameterAndReadsBackAsItsKind)
{
    test::TestPacketSnd packet;
    packet.put_ParamCount(2);
    PutSet(&packet, nullptr);
    PutSet(&packet, smart_ptr<Set>(test::MakeArray({7, 3}, 2).get()));
    PutSet(&packet, smart_ptr<Set>(test::MakeBits(10, {1, 10}).get()));
    PutSet(&packet, smart_ptr<Set>(new BitSet_01(true, 3)));
    // The count stood at 2 and each of the four sets adds one, the null set included.
    EXPECT_EQ(6, packet.get_ParamCount());
    // A null set is a lone 0x00; others start with 0x01 and a kind byte. Size fields are
    // big-endian, array ids little-endian. In bit sets id n is bit n - 1, so 1 and 10 give 0x01,
    // 0x02, and MaxValue comes last.
    const Bytes expected = test::Concat({
        {0x00},
        {0x01, 0x01, 0, 0, 0, 8, 0, 0, 0, 8, 7, 0, 0, 0, 3, 0, 0, 0, 0x00},
        {0x01, 0x02, 0, 0, 0, 4, 0x01, 0x02, 0, 0, 0, 0, 0, 10},
        {0x01, 0x02, 0, 0, 0, 4, 0x07, 0, 0, 0, 0, 0, 0, 3},
    });
    EXPECT_EQ(expected, packet.get_Bytes());

    test::TestPacketRcv in(packet.get_Bytes());
    EXPECT_EQ(nullptr, GetSet(&in));
    smart_ptr<Set> array = GetSet(&in);
    ASSERT_NE(nullptr, dynamic_cast<ArraySet*>(array.get()));
    EXPECT_EQ((Ids{7, 3}), test::Items(*dynamic_cast<ArraySet*>(array.get())));
    for (const Ids& members : {Ids{1, 10}, Ids{1, 2, 3}})
    {
        smart_ptr<Set> bits = GetSet(&in);
        const BitSet* plain = dynamic_cast<const BitSet*>(bits.get());
        ASSERT_NE(nullptr, plain);
        // The constant set was written with the same kind byte as a plain bit set, so its own type
        // is lost on reading.
        EXPECT_EQ(nullptr, dynamic_cast<const BitSet_01*>(plain));
        EXPECT_EQ(members, test::Members(*plain));
    }
    EXPECT_EQ(0u, in.get_Remaining());
}

TEST_F(SetParamTest, AnUnknownKindIsRefused)
{
    // 0x01 announces a set, and 0x03 is the kind to be refused.
    test::TestPacketRcv in({0x01, 0x03, 0, 0, 0, 0});
    try
    {
        GetSet(&in);
        ADD_FAILURE() << "no exception";
    }
    catch (const xExternalError& e)
    {
        EXPECT_EQ(0x89000u, e.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
