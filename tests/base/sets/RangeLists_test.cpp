/*
 * Checks intersection and union over range lists, both list against list and one range swept along
 * a list from a 1-based position. Operands are built from text with MakeList and MakeRange, and
 * results are mostly compared as text through ListText. In the sweep tests the position goes in as
 * the start and comes back as the last match, so it is checked along with the result. The last
 * test looks at pointers and capacity instead.
 */
#include "base/sets/RangeLists.h"

#include <gtest/gtest.h>

#include "base/values/ValueFactory.h"
#include "tests/base/sets/RangeTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ListText;
using test::MakeList;
using test::MakeRange;

class RangeListsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

TEST_F(RangeListsTest, IntersectionOfTwoListsKeepsEveryCommonPieceInOrder)
{
    // [2, 6] meets two ranges of the other list and gives a piece with each: [2, 3] from [1, 3]
    // and [5, 6] from [5, 7]. The second row swaps the operands and expects the same text.
    const struct
    {
        smart_ptr<const RangeList> a;
        smart_ptr<const RangeList> b;
        // ListText gives "null" for a null pointer but an empty string for a list without ranges,
        // so "null" also demands that no empty list comes back.
        const char* expected;
    } cases[] = {
        {MakeList({"[1, 3]", "[5, 7]", "[9, 12]"}), MakeList({"[2, 6]", "[10, 20]"}), "[2, 3]; [5, 6]; [10, 12]"},
        {MakeList({"[2, 6]", "[10, 20]"}), MakeList({"[1, 3]", "[5, 7]", "[9, 12]"}), "[2, 3]; [5, 6]; [10, 12]"},
        {MakeList({"[1, 3]"}), MakeList({"[5, 7]"}), "null"},
        {MakeList({"(-inf, 5)", "(5, +inf)"}), MakeList({"[5, 5]"}), "null"},
        {MakeList({"(-inf, 5)", "(5, +inf)"}), MakeList({"[1, 9]"}), "[1, 5); (5, 9]"},
        {MakeList({}), MakeList({"[1, 3]"}), "null"},
        {nullptr, MakeList({"[1, 3]"}), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ListText(DoIntersection(c.a, c.b))) << ListText(c.a) << " and " << ListText(c.b);
}

TEST_F(RangeListsTest, SweepStartsAtThePositionAndStoresTheLastMatch)
{
    const smart_ptr<const RangeList> list = MakeList({"[1, 3]", "[5, 7]", "[9, 12]"});
    const struct
    {
        const char* range;
        uint32_t start;
        const char* expected;
        // [6, 10] from 1 misses [1, 3], then meets [5, 7] and [9, 12], so 3 is stored. Misses
        // before the first match do not end the sweep.
        uint32_t stored;
    } cases[] = {
        {"[6, 10]", 1, "[6, 7]; [9, 10]", 3},
        {"[6, 10]", 2, "[6, 7]; [9, 10]", 3},
        {"[6, 10]", 3, "[9, 10]", 3},       // the range before the position is not looked at
        {"[2, 2]", 2, "null", 2},           // nothing matched: the position is kept
        {"[2, 6]", 0, "[2, 3]; [5, 6]", 2}, // 0 starts at the first range
        {"[13, 14]", 1, "null", 1},
    };
    for (const auto& c : cases)
    {
        uint32_t position = c.start;
        EXPECT_EQ(c.expected, ListText(DoIntersection(MakeRange(c.range), list, &position)))
            << c.range << " from " << c.start;
        EXPECT_EQ(c.stored, position) << c.range << " from " << c.start;
    }
    // Without a position the sweep covers the list from its first range.
    EXPECT_EQ("[6, 7]; [9, 10]", ListText(DoIntersection(MakeRange("[6, 10]"), list, nullptr)));
}

TEST_F(RangeListsTest, SweepStopsAtTheFirstMissAfterAMatch)
{
    // Out of order on purpose: the third range matches again, but the sweep has
    // stopped at the second, as an ascending list allows.
    const smart_ptr<const RangeList> list = MakeList({"[1, 3]", "[20, 30]", "[2, 2]"});
    uint32_t position = 1;
    EXPECT_EQ("[1, 3]", ListText(DoIntersection(MakeRange("[1, 3]"), list, &position)));
    // Going on to [2, 2] would have stored 3 and added a second piece.
    EXPECT_EQ(1u, position);
}

TEST_F(RangeListsTest, UnionOfTwoListsKeepsRangesThatMeetNothing)
{
    // [2, 6] bridges [1, 3] and [5, 7] into [1, 7]. Ends that touch join when at least one side
    // includes the value: [1, 5) and [5, 9] do, while [1, 5) and (5, 9] leave 5 out and stay
    // apart.
    const struct
    {
        smart_ptr<const RangeList> a;
        smart_ptr<const RangeList> b;
        const char* expected;
    } cases[] = {
        // a < 1 OR a > 10
        {MakeList({"(-inf, 1)"}), MakeList({"(10, +inf)"}), "(-inf, 1); (10, +inf)"},
        {MakeList({"(10, +inf)"}), MakeList({"(-inf, 1)"}), "(-inf, 1); (10, +inf)"},
        {MakeList({"[1, 3]", "[5, 7]", "[9, 12]"}), MakeList({"[2, 6]", "[12, 20]", "[25, 30]"}),
         "[1, 7]; [9, 20]; [25, 30]"},
        {MakeList({"[1, 5)"}), MakeList({"[5, 9]"}), "[1, 9]"},
        {MakeList({"[1, 5)"}), MakeList({"(5, 9]"}), "[1, 5); (5, 9]"},
        {MakeList({"(-inf, 5)", "(5, +inf)"}), MakeList({"[5, 5]"}), "(-inf, +inf)"},
        {MakeList({"[1, 2]"}), nullptr, "[1, 2]"},
        {MakeList({}), MakeList({"[3, 4]"}), "[3, 4]"},
        {MakeList({}), MakeList({}), "null"},
        {nullptr, nullptr, "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ListText(DoUnion(c.a, c.b))) << ListText(c.a) << " or " << ListText(c.b);
}

TEST_F(RangeListsTest, UnionSweepJoinsARangeWithItsNeighboursIntoOne)
{
    // [4, 5] from 1 shares 4 with the first range and 5 with the second, so both are absorbed into
    // [1, 9]. [10, 11] gives null rather than itself: 9 and 10 are neighbouring whole numbers, but
    // their ranges do not touch.
    const smart_ptr<const RangeList> list = MakeList({"[1, 4]", "[5, 9]", "[12, 13]"});
    const struct
    {
        const char* range;
        uint32_t start;
        const char* expected;
        uint32_t stored;
    } cases[] = {
        {"[4, 5]", 1, "[1, 9]", 2},
        {"[0, 20]", 1, "[0, 20]", 3},
        {"[4, 5]", 2, "[4, 9]", 2},
        {"[10, 11]", 1, "null", 1},
    };
    for (const auto& c : cases)
    {
        uint32_t position = c.start;
        EXPECT_EQ(c.expected, ListText(DoUnion(MakeRange(c.range), list, &position))) << c.range << " from " << c.start;
        EXPECT_EQ(c.stored, position) << c.range << " from " << c.start;
    }
}

TEST_F(RangeListsTest, ResultsHoldNewRangesInNewOwningLists)
{
    const smart_ptr<const RangeList> a = MakeList({"(-inf, 1)"});
    const smart_ptr<const RangeList> b = MakeList({"(10, +inf)"});
    const smart_ptr<RangeList> joined = DoUnion(a, b);
    ASSERT_NE(nullptr, joined);
    // The inputs do not meet, so both ranges reach the union unchanged in value, yet they must be
    // new objects.
    EXPECT_NE(a->get_ItemAt(1).get(), joined->get_ItemAt(1).get());
    EXPECT_NE(b->get_ItemAt(1).get(), joined->get_ItemAt(2).get());
    EXPECT_EQ(10u, joined->get_Capacity());

    const smart_ptr<RangeList> common = DoIntersection(a, MakeList({"[0, 0]"}));
    ASSERT_NE(nullptr, common);
    EXPECT_EQ(10u, common->get_Capacity());
}

} // namespace
} // namespace qmx
