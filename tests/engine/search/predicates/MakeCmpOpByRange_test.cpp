/*
 * Checks how ranges of values turn into comparison nodes over one operand. The helpers build
 * ranges from 64-bit bounds, with a null pointer for a missing bound, and match the resulting
 * array item by item against expected operators and constants. The tests cover single ranges,
 * ranges without bounds, an array of ranges and a text bound. The text case evaluates its
 * comparison instead, as the matching helper accepts integer constants alone.
 */
#include "engine/search/predicates/MakeCmpOpByRange.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Int.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"
#include "tests/engine/search/PredTestKit.h"

namespace qmx
{
namespace
{

using test::ScriptedOperand;

smart_ptr<const I_Value> LLong(int64_t number)
{
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, 0));
    value->put_LLong(number);
    // The result takes its own reference from the raw pointer, so the value lives on when the
    // local smart_ptr goes.
    return smart_ptr<const I_Value>(value.get());
}

smart_ptr<Range> MakeRange(bool leftIncluded, smart_ptr<const I_Value> left, smart_ptr<const I_Value> right,
                           bool rightIncluded)
{
    return smart_ptr<Range>(new Range(leftIncluded, left, right, rightIncluded));
}

// One expected comparison: expr against an integer constant.
struct Expected
{
    EPredType type;
    int64_t bound;
};

class MakeCmpOpByRangeTest : public test::PredTest
{
protected:
    void SetUp() override
    {
        PredTest::SetUp();
        mExpr = new ScriptedOperand(I_ENode::kResult_Int);
    }

    // Items of the array count from 1 and the expected vector from 0, hence the i - 1. A failed
    // ASSERT leaves this helper only, so the calling test goes on with its next case.
    void ExpectComparisons(const smart_ptr<CmpOpArray>& got, const std::vector<Expected>& expected, const char* label)
    {
        ASSERT_TRUE(got) << label;
        ASSERT_EQ(expected.size(), got->get_Count()) << label;
        for (uint32_t i = 1; i <= got->get_Count(); ++i)
        {
            auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(got->get_ItemAt(i).get());
            ASSERT_NE(nullptr, comparison) << label << " " << i;
            EXPECT_EQ(expected[i - 1].type, comparison->get_PredType()) << label << " " << i;
            EXPECT_EQ(mExpr.get(), comparison->get_Child(1).get()) << label << " " << i;
            auto* constant = dynamic_cast<ENode_Int*>(comparison->get_Child(2).get());
            ASSERT_NE(nullptr, constant) << label << " " << i;
            EXPECT_EQ(expected[i - 1].bound, constant->get_Value()) << label << " " << i;
        }
    }

    smart_ptr<I_ENode> mExpr;
};

// The lower bound comes before the upper, an included bound gives the operator with equality, and
// two equal included bounds shrink to one comparison: [5, 5] gives = 5, not >= 5 and <= 5.
TEST_F(MakeCmpOpByRangeTest, OneRangeBecomesTheComparisonsThatAcceptIt)
{
    // 2^40 does not fit in 32 bits, so a bound narrowed to them would come out as 0 and fail. The
    // cast comes before the shift because shifting a 32-bit int by 40 is undefined.
    const int64_t big = int64_t(1) << 40;
    const struct
    {
        const char* label;
        smart_ptr<Range> range;
        std::vector<Expected> expected;
    } cases[] = {
        {"[5, 9)", MakeRange(true, LLong(5), LLong(9), false), {{kPred_GreaterEqual, 5}, {kPred_Less, 9}}},
        {"(5, 9]", MakeRange(false, LLong(5), LLong(9), true), {{kPred_Greater, 5}, {kPred_LessEqual, 9}}},
        {"[5, 5]", MakeRange(true, LLong(5), LLong(5), true), {{kPred_Equal, 5}}},
        {"(-inf, 3)", MakeRange(false, nullptr, LLong(3), false), {{kPred_Less, 3}}},
        {"(-inf, 3]", MakeRange(false, nullptr, LLong(3), true), {{kPred_LessEqual, 3}}},
        {"(3, +inf)", MakeRange(false, LLong(3), nullptr, false), {{kPred_Greater, 3}}},
        // The flag of the side without a bound does not close it.
        {"[3, +inf) flagged closed on the right", MakeRange(true, LLong(3), nullptr, true), {{kPred_GreaterEqual, 3}}},
        {"[2^40, +inf)", MakeRange(true, LLong(big), nullptr, false), {{kPred_GreaterEqual, big}}},
    };
    for (const auto& item : cases)
        ExpectComparisons(MakeCmpOpByRange(smart_ptr<const Range>(item.range), mExpr), item.expected, item.label);
}

TEST_F(MakeCmpOpByRangeTest, EmptyRangeGivesNoneAndEveryValueNoComparison)
{
    // Without bounds the flags decide: both true means no value and gives a null array, both false
    // means every value and gives an array without comparisons. A caller has to tell these two
    // results apart.
    EXPECT_FALSE(MakeCmpOpByRange(smart_ptr<const Range>(MakeRange(true, nullptr, nullptr, true)), mExpr));
    const smart_ptr<CmpOpArray> all =
        MakeCmpOpByRange(smart_ptr<const Range>(MakeRange(false, nullptr, nullptr, false)), mExpr);
    ASSERT_TRUE(all);
    EXPECT_EQ(0u, all->get_Count());
}

TEST_F(MakeCmpOpByRangeTest, ArrayFormJoinsTheRangesInOrder)
{
    smart_ptr<ConstRangeArray> ranges(new ConstRangeArray(2, true));
    // The empty range adds nothing here, so the three comparisons come from [1, 2] and (7, +inf).
    ranges->AddItem(MakeRange(true, nullptr, nullptr, true));
    ranges->AddItem(MakeRange(true, LLong(1), LLong(2), true));
    ranges->AddItem(MakeRange(false, LLong(7), nullptr, false));
    ExpectComparisons(MakeCmpOpByRange(smart_ptr<const ConstRangeArray>(ranges), mExpr),
                      {{kPred_GreaterEqual, 1}, {kPred_LessEqual, 2}, {kPred_Greater, 7}}, "array");

    // A null array of ranges gives an empty array, not the null that a single empty range gives.
    const smart_ptr<CmpOpArray> none = MakeCmpOpByRange(smart_ptr<const ConstRangeArray>(), mExpr);
    ASSERT_TRUE(none);
    EXPECT_EQ(0u, none->get_Count());
}

TEST_F(MakeCmpOpByRangeTest, TextBoundsBecomeTextConstants)
{
    smart_ptr<I_Value> low(internal::CreateValue(kTypeString, 0));
    low->put_String(String("b"));
    const smart_ptr<CmpOpArray> got = MakeCmpOpByRange(
        smart_ptr<const Range>(MakeRange(true, smart_ptr<const I_Value>(low.get()), nullptr, false)),
        smart_ptr<I_ENode>(&(new ScriptedOperand(I_ENode::kResult_String))->put_Text(1, u"a").put_Text(2, u"c")));
    ASSERT_EQ(1u, got->get_Count());
    I_ENode& comparison = *got->get_ItemAt(1);
    // The operand is 'a' for record 1 and 'c' for record 2, one on each side of the bound 'b'.
    EXPECT_EQ(0, comparison.long_val(1)) << "'a' >= 'b'";
    EXPECT_EQ(1, comparison.long_val(2)) << "'c' >= 'b'";
}

} // namespace
} // namespace qmx
