/*
 * Pins down the numeric constant nodes: the 64-bit integer, the error number that can be read
 * once, and the double. Each test builds a node and reads it through the long, long long, double
 * and text accessors, looking mainly at the edges: values wider than 32 bits, text limits,
 * truncation and the state left behind by an assignment or an earlier read. Record id 0 is passed
 * throughout, since a constant does not depend on a record.
 */
#include "engine/expr/ENode_Int.h"

#include <memory>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Double.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using ENodeIntTest = test::ExprTest;

std::string NewText(I_ENode& node, int32_t limit)
{
    const std::unique_ptr<String> text(node.str_val(0, limit));
    return text ? test::Narrow(*text) : std::string("<none>");
}

TEST_F(ENodeIntTest, NegativeIntegerReadsThroughEveryAccessor)
{
    smart_ptr<ENode_Int> node(new ENode_Int(-5));
    EXPECT_EQ(I_ENode::kNode_IntConst, node->get_Type());
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    EXPECT_TRUE(node->is_const());
    EXPECT_EQ("-5", NewText(*node, -1));
    EXPECT_EQ(2, node->max_length(0));
    EXPECT_EQ(-5.0, node->double_val(0));
    EXPECT_EQ(-5, node->long_val(0));
    EXPECT_EQ(-5, node->llong_val(0));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ("ENode_Int( -5 )\n", DumpOf(*node));
}

TEST_F(ENodeIntTest, ValueAboveTwoToThe31GivesItsLow32BitsAsLong)
{
    const int64_t big = (int64_t(1) << 32) + 7;
    smart_ptr<ENode_Int> node(new ENode_Int(big));
    EXPECT_EQ(7, node->long_val(0));
    EXPECT_EQ(big, node->llong_val(0));
    // 0x80000001 is 2^31 + 1. Its top bit becomes the sign of the 32-bit result, which gives -2^31
    // + 1.
    smart_ptr<ENode_Int> topBit(new ENode_Int(int64_t(0x80000001)));
    EXPECT_EQ(INT32_MIN + 1, topBit->long_val(0));
}

TEST_F(ENodeIntTest, BufferFormCopiesLimitLessOneWhenTheLimitIsShorter)
{
    struct Case
    {
        int32_t limit;
        const char16_t* expected;
    };
    // A limit below the text length leaves room for the terminator: 3 gives two digits. At 6, the
    // exact length, the whole text is copied and the terminator follows as a seventh unit. -1
    // means no limit, and both 1 and 0 still write a terminator.
    const Case cases[] = {{3, u"12"}, {6, u"123456"}, {9, u"123456"}, {-1, u"123456"}, {1, u""}, {0, u""}};
    for (const Case& c : cases)
    {
        smart_ptr<ENode_Int> node(new ENode_Int(123456));
        UChar buffer[12];
        // The filler makes a write beyond the terminator visible in end[1].
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        UChar* end = node->str_val(0, buffer, c.limit);
        const std::u16string expected(c.expected);
        EXPECT_EQ(expected.size(), static_cast<size_t>(end - buffer)) << c.limit;
        EXPECT_EQ(expected, std::u16string(buffer, end)) << c.limit;
        EXPECT_EQ(0, *end) << c.limit;
        EXPECT_EQ(u'#', end[1]) << "wrote past the terminator, limit " << c.limit;
    }
}

TEST_F(ENodeIntTest, NewStringFormIsCutToTheLimit)
{
    smart_ptr<ENode_Int> node(new ENode_Int(123456));
    // Here the limit counts characters alone: 4 gives four digits, where the buffer form would
    // give three.
    EXPECT_EQ("1234", NewText(*node, 4));
    EXPECT_EQ("", NewText(*node, 0));
    EXPECT_EQ("123456", NewText(*node, 10));
}

TEST_F(ENodeIntTest, AssignTakesTheSourcesLongValueAndRedoesTheText)
{
    smart_ptr<ENode_Int> node(new ENode_Int(7));
    // Reading the length before the assignment makes a text or length kept from the value 7 show
    // up below.
    EXPECT_EQ(1, node->max_length(0));
    // The low 32 bits of 2^32 - 12345, taken as signed, are -12345.
    node->Assign(smart_ptr<I_ENode>(new ENode_Int((int64_t(1) << 32) - 12345)));
    EXPECT_EQ(-12345, node->llong_val(0)); // the 32-bit value, widened with its sign
    EXPECT_EQ("-12345", NewText(*node, -1));
    EXPECT_EQ(6, node->max_length(0));
}

TEST_F(ENodeIntTest, ToValueIsALongLongValue)
{
    smart_ptr<ENode_Int> node(new ENode_Int(int64_t(1) << 40));
    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeLLong, value->get_Type());
    EXPECT_EQ(int64_t(1) << 40, value->get_LLong());
}

TEST_F(ENodeIntTest, ErrorIntGivesItsValueOnceThenZero)
{
    smart_ptr<ENode_ErrorInt> number(new ENode_ErrorInt(0x51500));
    EXPECT_EQ(0x51500, number->long_val(0));
    EXPECT_EQ(0, number->long_val(0));
    EXPECT_EQ(0, number->llong_val(0));

    // A second node is needed because the first has already given out its value. A text read uses
    // the value up just as a numeric read does.
    smart_ptr<ENode_ErrorInt> text(new ENode_ErrorInt(1234));
    EXPECT_EQ("1234", NewText(*text, -1));
    EXPECT_EQ(0.0, text->double_val(0));
    EXPECT_EQ("0", NewText(*text, -1));
    EXPECT_EQ(1, text->max_length(0));
}

TEST_F(ENodeIntTest, DoubleTruncatesTowardZero)
{
    struct Case
    {
        double value;
        int32_t asLong;
        int64_t asLLong;
    };
    // Out-of-range doubles stop at the nearest limit: 1e12 gives INT32_MAX as a long but fits a
    // long long. This differs from the integer node, which keeps the low 32 bits.
    const Case cases[] = {
        {2.75, 2, 2}, {-2.75, -2, -2}, {0.0, 0, 0}, {1e12, INT32_MAX, 1000000000000}, {-1e300, INT32_MIN, INT64_MIN}};
    for (const Case& c : cases)
    {
        smart_ptr<ENode_Double> node(new ENode_Double(c.value));
        EXPECT_EQ(c.asLong, node->long_val(0)) << c.value;
        EXPECT_EQ(c.asLLong, node->llong_val(0)) << c.value;
        EXPECT_EQ(c.value, node->double_val(0));
    }
}

TEST_F(ENodeIntTest, DoubleTextDumpAndValue)
{
    smart_ptr<ENode_Double> node(new ENode_Double(2.75));
    EXPECT_EQ(I_ENode::kNode_DoubleConst, node->get_Type());
    EXPECT_EQ(I_ENode::kResult_Double, node->get_ResultType());
    const std::string text = NewText(*node, -1);
    // The text is parsed back, so the test does not depend on how many digits are written.
    EXPECT_EQ(2.75, std::stod(text));
    EXPECT_EQ(static_cast<int32_t>(text.size()), node->max_length(0));
    EXPECT_EQ("2.75\n", DumpOf(*node));
    // A double of zero dumps nothing at all.
    EXPECT_EQ("", DumpOf(*smart_ptr<ENode_Double>(new ENode_Double(0.0))));

    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeDouble, value->get_Type());
    EXPECT_EQ(2.75, value->get_Double());

    node->Assign(smart_ptr<I_ENode>(new ENode_Int(-3)));
    EXPECT_EQ(-3.0, node->double_val(0));
    EXPECT_EQ(-3.0, std::stod(NewText(*node, -1)));
}

} // namespace
} // namespace qmx
