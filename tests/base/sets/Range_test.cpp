/*
 * Checks a single range: its text, invariant, tests against values and other ranges, end copies,
 * type conversion, and the pairwise SwapRanges, DoIntersection and DoUnion. A range is two ends,
 * null when open, and one included flag for each end. Many expectations compare RangeText output,
 * so the printing test underlies the others; pointer comparisons are added where a copy has to be
 * told from the original. The fixture registers the standard values once, before the first test
 * creates any.
 */
#include "base/sets/Range.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/base/sets/RangeTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Double;
using test::Long;
using test::MakeRange;
using test::RangeText;

class RangeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

// Takes the ends as values, so a range can mix types or hold a remote end, which the text form of
// MakeRange cannot express.
smart_ptr<const Range> Make(bool leftIncluded, smart_ptr<const I_Value> left, smart_ptr<const I_Value> right,
                            bool rightIncluded)
{
    return smart_ptr<const Range>(new Range(leftIncluded, left, right, rightIncluded));
}

TEST_F(RangeTest, PrintsItsEndsAndFlags)
{
    EXPECT_EQ("[1, 5)", RangeText(Make(true, Long(1), Long(5), false)));
    EXPECT_EQ("(-inf, +inf)", RangeText(Make(false, nullptr, nullptr, false)));
    // The bracket shows the stored flag even at an open end, so the text tells [-inf, 7] from
    // (-inf, 7].
    EXPECT_EQ("[-inf, 7]", RangeText(Make(true, nullptr, Long(7), true)));
    EXPECT_EQ("(-3, +inf]", RangeText(Make(false, Long(-3), nullptr, true)));
}

TEST_F(RangeTest, IsEmptyOnlyWhenOpenAtBothEndsWithBothFlagsSet)
{
    // Flags alone separate this range from (-inf, +inf), which has the same null ends and is not
    // empty.
    EXPECT_TRUE(Make(true, nullptr, nullptr, true)->get_IsEmpty());
    EXPECT_FALSE(Make(false, nullptr, nullptr, false)->get_IsEmpty());
    EXPECT_FALSE(Make(true, nullptr, nullptr, false)->get_IsEmpty());
    EXPECT_FALSE(Make(true, Long(1), nullptr, true)->get_IsEmpty());
    EXPECT_FALSE(Make(true, nullptr, Long(1), true)->get_IsEmpty());
}

TEST_F(RangeTest, TypeIsTheLowerEndsElseTheUpperEnds)
{
    // With ends of different types the lower one decides; the upper one counts only when the lower
    // is open, and 0 means that neither end is set.
    EXPECT_EQ(kTypeLong, Make(true, Long(1), Double(2), true)->get_Type());
    EXPECT_EQ(kTypeDouble, Make(false, nullptr, Double(2), true)->get_Type());
    EXPECT_EQ(0u, Make(false, nullptr, nullptr, false)->get_Type());
}

TEST_F(RangeTest, InvariantTellsWellFormedRanges)
{
    // Long returns a pointer to const, so a clone is needed to get a value whose remote flag can
    // be set.
    smart_ptr<I_Value> remote(Long(5)->Clone(true));
    remote->put_IsRemote(true);
    // The ends must share a type and be in order. Equal ends need equal flags: [5, 5] and (5, 5)
    // pass, [5, 5) fails. An open end must have its flag clear, except when both ends are open and
    // both flags are set. A remote end lifts the order check, so [5, 3] passes once its 5 is
    // remote.
    const struct
    {
        const char* what;
        smart_ptr<const Range> range;
        bool expected;
    } cases[] = {
        {"[1, 5)", MakeRange("[1, 5)"), true},
        {"[5, 5]", MakeRange("[5, 5]"), true},
        {"(5, 5)", MakeRange("(5, 5)"), true},
        {"[5, 3]", MakeRange("[5, 3]"), false},
        {"[5, 5)", MakeRange("[5, 5)"), false},
        {"(5, 5]", MakeRange("(5, 5]"), false},
        {"mixed types", Make(true, Long(1), Double(5), true), false},
        {"open lower end flagged", Make(true, nullptr, Long(5), false), false},
        {"open upper end flagged", Make(false, Long(5), nullptr, true), false},
        {"(-inf, 5]", MakeRange("(-inf, 5]"), true},
        {"(-inf, +inf)", MakeRange("(-inf, +inf)"), true},
        {"no restriction", Make(true, nullptr, nullptr, true), true},
        {"open ends, one flag", Make(true, nullptr, nullptr, false), false},
        {"remote [5, 3]", Make(true, remote, Long(3), true), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.range->Invariant()) << c.what;
}

TEST_F(RangeTest, ChecksEachEndAgainstAValue)
{
    // A null value passes an open end and fails a set one, so (-inf, 5] gives true on the left and
    // false on the right. Each check looks at its own end only: 4 against [5, 9] fails on the left
    // but still passes on the right.
    const smart_ptr<const I_Value> none;
    const struct
    {
        const char* range;
        smart_ptr<const I_Value> value;
        bool left;
        bool right;
    } cases[] = {
        {"[5, 9]", Long(5), true, true},       {"(5, 9]", Long(5), false, true}, {"(5, 9]", Long(6), true, true},
        {"[5, 9]", Long(4), false, true},      {"[5, 9]", Long(9), true, true},  {"[5, 9)", Long(9), true, false},
        {"[5, 9]", Long(10), true, false},     {"[1, 5]", none, false, false},   {"(-inf, +inf)", none, true, true},
        {"(-inf, 5]", Long(-100), true, true}, {"(-inf, 5]", none, true, false}, {"[1, +inf)", Long(1000), true, true},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<const Range> range = MakeRange(c.range);
        const std::string what = std::string(c.range) + " " + (c.value ? test::Ascii(c.value->get_String(-1)) : "null");
        EXPECT_EQ(c.left, range->CheckLeft(c.value)) << what;
        EXPECT_EQ(c.right, range->CheckRight(c.value)) << what;
        EXPECT_EQ(c.left && c.right, range->DoesInclude(c.value)) << what;
    }
}

TEST_F(RangeTest, ComparesWithOtherRanges)
{
    const smart_ptr<const Range> r = MakeRange("[1, 5)");
    EXPECT_TRUE(r->DoesInclude(MakeRange("(1, 4]")));
    EXPECT_FALSE(r->DoesInclude(MakeRange("[1, 5]")));
    // The other's ends are tested as values, whatever its flags say.
    EXPECT_TRUE(MakeRange("[1, 5]")->DoesInclude(MakeRange("(1, 5)")));
    // Even an equal range is not included here, because its upper end 5, taken as a value, fails
    // the excluded 5 of r.
    EXPECT_FALSE(r->DoesInclude(MakeRange("[1, 5)")));
    // The open upper end is tested as a null value, which a set end rejects.
    EXPECT_FALSE(r->DoesInclude(MakeRange("[1, +inf)")));
    EXPECT_TRUE(MakeRange("(-inf, +inf)")->DoesInclude(MakeRange("(-inf, 3]")));

    // Only the starts are compared, and equal starts with equal flags also give true. At the same
    // value an included start comes before an excluded one, hence the false for (1, 5) against [1,
    // 5) below.
    EXPECT_TRUE(r->IsLessThan(MakeRange("[1, 2]")));
    EXPECT_TRUE(r->IsLessThan(MakeRange("[3, 4]")));
    EXPECT_FALSE(r->IsLessThan(MakeRange("(-inf, 4]")));
    EXPECT_FALSE(MakeRange("(1, 5)")->IsLessThan(r));

    EXPECT_TRUE(r->IsLeftEqual(Long(1), true));
    EXPECT_FALSE(r->IsLeftEqual(Long(1), false));
    EXPECT_FALSE(r->IsLeftEqual(Long(2), true));
    // A null value equals an open end only, never the set end 1.
    EXPECT_FALSE(r->IsLeftEqual(nullptr, true));
    EXPECT_TRUE(MakeRange("(-inf, 5)")->IsLeftEqual(nullptr, true)); // open ends match whatever the flag
    EXPECT_TRUE(r->IsRightEqual(Long(5), false));
    EXPECT_FALSE(r->IsRightEqual(Long(5), true));

    EXPECT_TRUE(r->IsEqual(MakeRange("[1, 5)")));
    EXPECT_FALSE(r->IsEqual(MakeRange("[1, 5]")));
    EXPECT_FALSE(r->IsEqual(MakeRange("(1, 5)")));
    EXPECT_FALSE(r->IsEqual(MakeRange("[1, +inf)")));
}

TEST_F(RangeTest, KeepsItsOwnCopiesOfTheEnds)
{
    smart_ptr<I_Value> left(CreateValueLong());
    left->put_Long(1);
    smart_ptr<Range> range(new Range(true, left, Long(5), true));
    EXPECT_NE(left.get(), range->LeftValue.get());
    left->put_Long(3);
    EXPECT_EQ("[1, 5]", RangeText(range));

    // The value now holds 3, and the range must copy it at this moment: the later change to 4 may
    // not show in the text.
    range->put_RightValue(left);
    EXPECT_NE(left.get(), range->RightValue.get());
    left->put_Long(4);
    EXPECT_EQ("[1, 3]", RangeText(range));

    // Null opens the end but leaves the included flag as it was, hence the square bracket before
    // -inf.
    range->put_LeftValue(nullptr);
    EXPECT_EQ("[-inf, 3]", RangeText(range));
}

TEST_F(RangeTest, ConvertToTypeKeepsFlagsAndOpenEnds)
{
    const smart_ptr<const Range> converted = MakeRange("[1, 5)")->ConvertToType(kTypeDouble);
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(kTypeDouble, converted->LeftValue->get_Type());
    EXPECT_EQ(kTypeDouble, converted->RightValue->get_Type());
    EXPECT_DOUBLE_EQ(1.0, converted->LeftValue->get_Double());
    EXPECT_DOUBLE_EQ(5.0, converted->RightValue->get_Double());
    EXPECT_EQ("[1, 5)", RangeText(converted));

    const smart_ptr<const Range> open = MakeRange("(-inf, 5]")->ConvertToType(kTypeDouble);
    // An open end stays null instead of becoming a Double, so get_Type on the next line has to
    // take its answer from the upper end.
    EXPECT_EQ(nullptr, open->LeftValue);
    EXPECT_EQ(kTypeDouble, open->get_Type());
    EXPECT_FALSE(open->LeftIncluded);
    EXPECT_TRUE(open->RightIncluded);

    const smart_ptr<const Range> none = MakeRange("(-inf, +inf)")->ConvertToType(kTypeDouble);
    EXPECT_EQ("(-inf, +inf)", RangeText(none));
}

TEST_F(RangeTest, ConvertToTypeRefusesAnEndThatHasNoConversion)
{
    // Opening the end instead would widen the range to every value.
    try
    {
        MakeRange("[1, 5)")->ConvertToType(kTypeFixedBinary);
        // Reached only if the conversion returns. The try block is used so that the code and
        // parameter of the exception can be read as well.
        ADD_FAILURE() << "no exception";
    }
    catch (const xValueError& e)
    {
        EXPECT_EQ(0x62000u, e.get_ErrorCode());
        // The parameter holds the text of the end that was refused, here the lower end of [1, 5).
        EXPECT_EQ("1", test::Ascii(e.get_Param(1)));
    }
    // With both ends open there is nothing to convert, so the same target type is accepted.
    EXPECT_NO_THROW(MakeRange("(-inf, +inf)")->ConvertToType(kTypeFixedBinary));
}

TEST_F(RangeTest, SwapRangesPutsTheEarlierStartFirst)
{
    // Pairs already in order must stay as they are. With equal start values the included one goes
    // first, so [1, 2] comes before (1, 5], and an open start comes before any set one.
    const struct
    {
        const char* first;
        const char* second;
        const char* expectedFirst;
    } cases[] = {
        {"[3, 9]", "[1, 5]", "[1, 5]"}, {"[1, 5]", "[3, 9]", "[1, 5]"},       {"(1, 5]", "[1, 2]", "[1, 2]"},
        {"[1, 2]", "(1, 5]", "[1, 2]"}, {"[1, 5]", "(-inf, 0]", "(-inf, 0]"}, {"(-inf, 0]", "[1, 5]", "(-inf, 0]"},
    };
    for (const auto& c : cases)
    {
        smart_ptr<const Range> a = MakeRange(c.first);
        smart_ptr<const Range> b = MakeRange(c.second);
        SwapRanges(&a, &b);
        EXPECT_EQ(c.expectedFirst, RangeText(a)) << c.first << " " << c.second;
    }
}

struct PairCase
{
    const char* a;
    const char* b;
    const char* intersection; // "null": no common value
    const char* unionOf;      // "null": not one range
};

// The intersection takes the later start and the earlier end, the union the reverse: (-inf, 10]
// and [1, +inf) give [1, 10] and (-inf, +inf). Ranges can have a union without a common value: [1,
// 5) and [5, 9] share nothing, yet 5 closes the seam. With (5, 9] instead, 5 is in neither and
// both results are null. Where end values are equal, the excluded end wins in the intersection and
// the included end in the union.
const PairCase kPairCases[] = {
    {"[1, 5]", "[3, 9]", "[3, 5]", "[1, 9]"},
    {"[1, 5)", "[5, 9]", "null", "[1, 9]"},
    {"[1, 5]", "[5, 9]", "[5, 5]", "[1, 9]"},
    {"[1, 5]", "(5, 9]", "null", "[1, 9]"},
    {"[1, 5)", "(5, 9]", "null", "null"},
    {"[1, 3]", "[6, 9]", "null", "null"},
    {"(5, +inf)", "(10, +inf)", "(10, +inf)", "(5, +inf)"},
    {"(-inf, 5)", "(-inf, 10)", "(-inf, 5)", "(-inf, 10)"},
    {"(-inf, 10]", "[1, +inf)", "[1, 10]", "(-inf, +inf)"},
    {"[2, 4]", "(-inf, +inf)", "[2, 4]", "(-inf, +inf)"},
    {"[1, 5]", "(1, 5)", "(1, 5)", "[1, 5]"},
    {"[1, 9]", "[3, 5)", "[3, 5)", "[1, 9]"},
    {"[1, 5)", "[1, 5]", "[1, 5)", "[1, 5]"},
};

TEST_F(RangeTest, PairwiseIntersectionAndUnionInEitherOrder)
{
    for (const PairCase& c : kPairCases)
    {
        const smart_ptr<const Range> a = MakeRange(c.a);
        const smart_ptr<const Range> b = MakeRange(c.b);
        EXPECT_EQ(c.intersection, RangeText(DoIntersection(a, b))) << c.a << " and " << c.b;
        EXPECT_EQ(c.intersection, RangeText(DoIntersection(b, a))) << c.b << " and " << c.a;
        EXPECT_EQ(c.unionOf, RangeText(DoUnion(a, b))) << c.a << " or " << c.b;
        EXPECT_EQ(c.unionOf, RangeText(DoUnion(b, a))) << c.b << " or " << c.a;
    }
}

TEST_F(RangeTest, PairwiseResultsAreNewRangesAndNullArgumentsGiveNull)
{
    const smart_ptr<const Range> a = MakeRange("[1, 9]");
    const smart_ptr<const Range> b = MakeRange("[3, 5]");
    // [3, 5] lies inside [1, 9], so the results equal b and a in value. Handing back an argument
    // would pass a text comparison, which is why pointers are compared, down to the end value.
    const smart_ptr<Range> common = DoIntersection(a, b);
    EXPECT_NE(b.get(), common.get());
    EXPECT_NE(b->LeftValue.get(), common->LeftValue.get());
    EXPECT_NE(a.get(), DoUnion(a, b).get());

    EXPECT_EQ(nullptr, DoIntersection(a, smart_ptr<const Range>()));
    // A null range makes even the union null, unlike the list form, where a null list adds nothing
    // and the other list's ranges are kept.
    EXPECT_EQ(nullptr, DoUnion(smart_ptr<const Range>(), b));
}

} // namespace
} // namespace qmx
