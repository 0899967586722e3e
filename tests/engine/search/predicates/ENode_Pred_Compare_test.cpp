/*
 * Checks the typed comparison classes directly, without the factory that picks them. Each reads
 * its two operands in its own domain, answers 0 or 1, and turns to UNKNOWN when an operand is
 * NULL. Besides evaluating, a comparison can describe itself as ranges, and an equality as a
 * single value, both taken from the right operand. The _Str classes read texts into buffers sized
 * from the length the operands announce, so the buffer tests script texts longer than that length.
 * Preparing a _Str node gives a _Text node over the same operands.
 */
#include "engine/search/predicates/ENode_Pred_Compare.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PredTestKit.h"

namespace qmx
{
namespace
{

using test::Narrow;
using test::ScriptedOperand;

using Node = smart_ptr<I_ENode>;
using Pred = smart_ptr<ENode_Pred>;

constexpr uint32_t kErrParamsTooMuch = 0x9050D;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Node Int(int64_t value)
{
    return Node(new ENode_Int(value));
}

Node Dbl(double value)
{
    return Node(new ENode_Double(value));
}

// The length goes in as UTF-16 units, so a supplementary character counts as two.
Node Str(const std::u16string& text)
{
    return Node(new ENode_Str(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size())));
}

// A scripted string operand of fixed length `chars`.
smart_ptr<ScriptedOperand> FixedText(int32_t chars)
{
    // Sets only the length the operand announces, from which the _Str buffers are sized; the texts
    // put in later may be longer.
    smart_ptr<ScriptedOperand> operand(new ScriptedOperand(I_ENode::kResult_String));
    operand->put_FixedLength(chars);
    return operand;
}

class CompareTest : public test::PredTest
{
};

TEST_F(CompareTest, TypedComparisonsCompareInTheirOwnDomain)
{
    // In UTF-16 this is the pair D800 DC00, so by code units it sorts before E000, although its
    // code point is the higher one. A comparison by code points would give the opposite answer.
    const std::u16string supplementary = u"\U00010000";
    const std::u16string privateUse = u"\uE000";
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so an exact comparison with 0.3 is false. NaN
    // equals nothing, itself included, so of its cases only <> is true. The low 32 bits of 2^32
    // are zero: cut to 32 bits it would be 0 and not greater than 1. 'B' (0x42) is below 'a'
    // (0x61), while with case folded it would come after.
    const struct
    {
        const char* label;
        std::function<Pred()> make;
        int32_t expected;
    } cases[] = {
        {"0.1 + 0.2 = 0.3 (no tolerance)", [] { return Pred(new ENode_Pred_Equal_Double(Dbl(0.1 + 0.2), Dbl(0.3))); },
         0},
        {"NaN = NaN", [] { return Pred(new ENode_Pred_Equal_Double(Dbl(kNaN), Dbl(kNaN))); }, 0},
        {"NaN <> NaN", [] { return Pred(new ENode_Pred_NotEqual_Double(Dbl(kNaN), Dbl(kNaN))); }, 1},
        {"NaN >= 1", [] { return Pred(new ENode_Pred_GreaterEqual_Double(Dbl(kNaN), Dbl(1))); }, 0},
        {"2.5 > 2", [] { return Pred(new ENode_Pred_Greater_Double(Dbl(2.5), Int(2))); }, 1},
        {"-1 < 0 (signed 64 bits)", [] { return Pred(new ENode_Pred_Less_Int(Int(-1), Int(0))); }, 1},
        {"2^32 > 1 (all 64 bits)", [] { return Pred(new ENode_Pred_Greater_Int(Int(int64_t(1) << 32), Int(1))); }, 1},
        {"5 <= 4", [] { return Pred(new ENode_Pred_LessEqual_Int(Int(5), Int(4))); }, 0},
        // Texts without a field order under the process-wide collator, which in the
        // suite compares code units and, at its default strength, keeps case apart.
        {"'B' < 'a' (no case folding)", [] { return Pred(new ENode_Pred_Less_Str(Str(u"B"), Str(u"a"))); }, 1},
        {"'ab' > 'a'", [] { return Pred(new ENode_Pred_Greater_Str(Str(u"ab"), Str(u"a"))); }, 1},
        {"U+10000 < U+E000 in buffers",
         [&] { return Pred(new ENode_Pred_Less_Str(Str(supplementary), Str(privateUse))); }, 1},
        {"'abc' = 'abc' in buffers", [] { return Pred(new ENode_Pred_Equal_Str(Str(u"abc"), Str(u"abc"))); }, 1},
        {"U+10000 < U+E000 as Strings",
         [&] { return Pred(new ENode_Pred_Less_Text(Str(supplementary), Str(privateUse))); }, 1},
        {"'' < 'a'", [] { return Pred(new ENode_Pred_Less_Text(Str(u""), Str(u"a"))); }, 1},
        {"'a' <> 'a'", [] { return Pred(new ENode_Pred_NotEqual_Text(Str(u"a"), Str(u"a"))); }, 0},
    };
    for (const auto& item : cases)
    {
        const Pred node = item.make();
        EXPECT_EQ(item.expected, node->long_val(1)) << item.label;
        EXPECT_FALSE(node->is_null()) << item.label << ": a false comparison is not UNKNOWN";
    }
}

// A NULL operand answers UNKNOWN; after a NULL left side the right one is not read.
TEST_F(CompareTest, NullOperandIsUnknownAndStopsTheReading)
{
    const struct
    {
        const char* label;
        I_ENode::ResultType type;
        std::function<Pred(const Node&, const Node&)> make;
    } cases[] = {
        {"_Int", I_ENode::kResult_Int,
         [](const Node& l, const Node& r) { return Pred(new ENode_Pred_Equal_Int(l, r)); }},
        {"_Double", I_ENode::kResult_Double,
         [](const Node& l, const Node& r) { return Pred(new ENode_Pred_Less_Double(l, r)); }},
        {"_Str", I_ENode::kResult_String,
         [](const Node& l, const Node& r) { return Pred(new ENode_Pred_Greater_Str(l, r)); }},
        {"_Text", I_ENode::kResult_String,
         [](const Node& l, const Node& r) { return Pred(new ENode_Pred_NotEqual_Text(l, r)); }},
    };
    for (const auto& item : cases)
    {
        // Record 1: both values; record 2: the left one NULL; record 3: the right one NULL.
        smart_ptr<ScriptedOperand> left(new ScriptedOperand(item.type));
        smart_ptr<ScriptedOperand> right(new ScriptedOperand(item.type));
        // Numbers and texts are both scripted, so the same set-up serves all four classes. The
        // fixed length of 4 is there for the _Str class, which sizes its buffers from it.
        left->put_FixedLength(4).put_Number(1, 1).put_Number(3, 1).put_Text(1, u"a").put_Text(3, u"a");
        right->put_FixedLength(4).put_Number(1, 2).put_Number(2, 2).put_Text(1, u"b").put_Text(2, u"b");
        const Pred node = item.make(left, right);

        // Record 1 comes first so that the node holds a plain answer and both operands have
        // values; the NULL state seen after record 2 must then come from record 2 itself.
        node->long_val(1);
        ASSERT_FALSE(node->is_null()) << item.label;
        // Taken after record 1, as that evaluation reads the right operand; record 2 must leave
        // the count unchanged.
        const int32_t rightReads = right->get_Reads();
        EXPECT_EQ(0, node->long_val(2)) << item.label;
        EXPECT_TRUE(node->is_null()) << item.label;
        EXPECT_EQ(rightReads, right->get_Reads()) << item.label << ": the right operand was read";
        EXPECT_EQ(0, node->long_val(3)) << item.label;
        EXPECT_TRUE(node->is_null()) << item.label;
    }
}

// The ranges are built from the right operand's value, here 5; the 0 on the left does not appear
// in them. NotEqual is the one operator with two ranges, the values below 5 and those above it.
TEST_F(CompareTest, OperatorsAnswerTheRangesTheyAccept)
{
    const struct
    {
        const char* label;
        std::function<Pred(const Node&)> make;
        std::vector<std::string> ranges;
    } cases[] = {
        {"NotEqual",
         [](const Node& v) { return Pred(new ENode_Pred_NotEqual_Int(Int(0), v)); },
         {"(-inf, 5)", "(5, +inf)"}},
        {"Equal", [](const Node& v) { return Pred(new ENode_Pred_Equal_Int(Int(0), v)); }, {"[5, 5]"}},
        {"Greater", [](const Node& v) { return Pred(new ENode_Pred_Greater_Double(Dbl(0), v)); }, {"(5, +inf)"}},
        {"GreaterEqual", [](const Node& v) { return Pred(new ENode_Pred_GreaterEqual_Int(Int(0), v)); }, {"[5, +inf)"}},
        {"Less", [](const Node& v) { return Pred(new ENode_Pred_Less_Int(Int(0), v)); }, {"(-inf, 5)"}},
        {"LessEqual", [](const Node& v) { return Pred(new ENode_Pred_LessEqual_Int(Int(0), v)); }, {"(-inf, 5]"}},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<I_ENode::RangeArray> ranges = item.make(Int(5))->toRange();
        ASSERT_TRUE(ranges) << item.label;
        ASSERT_EQ(item.ranges.size(), ranges->get_Count()) << item.label;
        for (uint32_t i = 1; i <= ranges->get_Count(); ++i)
            EXPECT_EQ(item.ranges[i - 1], Narrow(ranges->get_ItemAt(i)->get_String())) << item.label << " " << i;

        // No value on the right: the ranges are still there, never a null array.
        const smart_ptr<I_ENode::RangeArray> unbound = item.make(Node(new ENode(I_ENode::kNode_Other)))->toRange();
        ASSERT_TRUE(unbound) << item.label;
        // The same count as with a value: two for NotEqual and one for each of the others.
        EXPECT_EQ(item.ranges.size(), unbound->get_Count()) << item.label;
    }
    // Equality with no value to equal accepts nothing, so its one range is empty rather than
    // unbounded.
    const smart_ptr<I_ENode::RangeArray> emptyEqual =
        Pred(new ENode_Pred_Equal_Int(Int(0), Node(new ENode(I_ENode::kNode_Other))))->toRange();
    ASSERT_EQ(1u, emptyEqual->get_Count());
    EXPECT_TRUE(emptyEqual->get_ItemAt(1)->get_IsEmpty());
}

TEST_F(CompareTest, EqualityAnswersTheRightOperandsValue)
{
    // Different values on the two sides show which operand is answered: 42 from the right, not 9
    // from the left.
    const Pred equal(new ENode_Pred_Equal_Int(Int(9), Int(42)));
    const smart_ptr<I_Value> value = equal->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(42, value->get_LLong());

    // The answer is null here, so callers have to test it before use.
    const Pred constantOnTheLeft(new ENode_Pred_Equal_Int(Int(42), Node(new ENode(I_ENode::kNode_Other))));
    EXPECT_FALSE(constantOnTheLeft->toValue()) << "the right operand is the bound, whatever the kinds";
}

TEST_F(CompareTest, PreprocessedStrComparisonBecomesTextOverTheSameOperands)
{
    const Node left = Str(u"abc"), right = Str(u"abd");
    smart_ptr<ENode_Pred> str(new ENode_Pred_Less_Str(left, right));
    // The node does not change its own class; the caller has to use the returned node instead.
    // Both nodes then refer to the same two operands.
    const Node replacement = str->Preprocess(nullptr);
    auto* text = dynamic_cast<ENode_Pred_Less_Text*>(replacement.get());
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("Less_Text", text->get_NodeName());
    EXPECT_EQ(left.get(), text->get_Child(1).get());
    EXPECT_EQ(right.get(), text->get_Child(2).get());
    // Constant operands give the same texts for any record number, so 0 will do; "abc" is below
    // "abd" at the third unit.
    EXPECT_EQ(1, text->long_val(0));
}

TEST_F(CompareTest, TypedNodesCarryTheirOwnNameAndAdmitTwoOperands)
{
    const struct
    {
        std::function<ENode_Pred*()> make;
        const char* name;
        EPredType type;
    } cases[] = {
        {[] { return new ENode_Pred_Greater_Int(Int(1), Int(2)); }, "Greater_Int", kPred_Greater},
        {[] { return new ENode_Pred_Equal_Double(Int(1), Int(2)); }, "Equal_Double", kPred_Equal},
        {[] { return new ENode_Pred_LessEqual_Str(Str(u"a"), Str(u"b")); }, "LessEqual_Str", kPred_LessEqual},
        {[] { return new ENode_Pred_NotEqual_Text(Str(u"a"), Str(u"b")); }, "NotEqual_Text", kPred_NotEqual},
        {[] { return new ENode_Pred_GreaterEqual_Int(Int(1), Int(2)); }, "GreaterEqual_Int", kPred_GreaterEqual},
        {[] { return new ENode_Pred_Less_Double(Int(1), Int(2)); }, "Less_Double", kPred_Less},
    };
    for (const auto& item : cases)
    {
        const Pred node(item.make());
        EXPECT_STREQ(item.name, node->get_NodeName());
        EXPECT_EQ(item.type, node->get_PredType()) << item.name;
        EXPECT_EQ(2, node->get_MinArgs()) << item.name;
        EXPECT_EQ(2, node->get_MaxArgs()) << item.name;
        // AddChild takes the third operand without complaint; the limit is enforced in Preprocess.
        node->AddChild(Int(3));
        try
        {
            node->Preprocess(nullptr);
            FAIL() << item.name << " with three operands";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(kErrParamsTooMuch, error.get_ErrorCode());
            // Parameter 1 names the node and parameter 2 gives the limit it exceeded.
            EXPECT_EQ(item.name, Narrow(error.get_Param(1)));
            EXPECT_EQ("2", Narrow(error.get_Param(2)));
        }
    }
}

// The buffers are sized once: an operand whose text outgrows the length it
// announced is cut to the buffer (length - 1 units and the zero), never written
// past it, and a text without a terminator is ended where the operand says.
TEST_F(CompareTest, StrBuffersHoldEveryOperandText)
{
    smart_ptr<ScriptedOperand> left = FixedText(3);
    // Without its own terminator, record 2's "ab" is written over the "abcd" left by record 1. The
    // comparison must end the text where the operand says, or it would compare "abcd" with "ab".
    left->put_Text(1, u"abcdefghij").put_Text(2, u"ab").put_NoTerminator();
    smart_ptr<ScriptedOperand> right = FixedText(3);
    right->put_Text(1, u"abcd").put_Text(2, u"ab");
    const Pred equal(new ENode_Pred_Equal_Str(left, right));
    const auto& buffers = dynamic_cast<ENode_Pred_CmpOp_Str&>(*equal);
    // The announced length 3 plus 2, for the zero and one more unit, so four units of text are
    // kept.
    ASSERT_EQ(5, buffers.get_LeftLength());
    ASSERT_EQ(5, buffers.get_RightLength());

    EXPECT_EQ(1, equal->long_val(1)) << "both cut to 4 units";
    EXPECT_EQ(buffers.get_LeftLength() - 1, left->get_LastLimit())
        << "an operand may write limit + 1 units: the limit leaves none beyond the buffer";
    EXPECT_EQ(1, equal->long_val(2)) << "record 1's longer text must not show through";
}

// An operand that announces a longer text than before (a bound value set again
// with a longer text, in a plan run again) gets a buffer of that length.
TEST_F(CompareTest, StrBuffersGrowToWhatAnOperandAnnounces)
{
    smart_ptr<ScriptedOperand> left = FixedText(3);
    left->put_Text(1, u"abcdefghij");
    smart_ptr<ScriptedOperand> right = FixedText(3);
    right->put_Text(1, u"abcdefghiX");
    // The node is built once, while both operands announce 3, so the later growth has to happen
    // during evaluation.
    const Pred equal(new ENode_Pred_Equal_Str(left, right));
    // Both buffers hold "abcd" here, so the difference in the tenth unit is not seen.
    EXPECT_EQ(1, equal->long_val(1)) << "cut to the announced 4 units";

    left->put_FixedLength(10);
    right->put_FixedLength(10);
    // Announcing 10 gives buffers of 12, so all ten units fit and 'j' against 'X' now makes the
    // texts unequal.
    EXPECT_EQ(0, equal->long_val(1)) << "the whole texts";
    const auto& buffers = dynamic_cast<ENode_Pred_CmpOp_Str&>(*equal);
    EXPECT_EQ(12, buffers.get_LeftLength());
    EXPECT_EQ(12, buffers.get_RightLength());
    right->put_Text(1, u"abcdefghij");
    EXPECT_EQ(1, equal->long_val(1));
}

} // namespace
} // namespace qmx
