/*
 * Checks the left and right shift nodes, which are built from a node code by the Shift helper. A
 * table runs value and count pairs through the 32-bit and 64-bit accessors of one node, and later
 * tests cover NULL operands, the text and double forms, and the names and argument bounds. The
 * same node can give different results in the two widths, because the count is reduced separately
 * for each.
 */
#include "engine/expr/functions/ENode_Func_Shift.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Int;
using test::Null;
using test::TextOf;

class ShiftTest : public test::ExprTest
{
};

smart_ptr<I_ENode> Shift(int32_t code, const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& count)
{
    return smart_ptr<I_ENode>(make_enode(code, value, count));
}

TEST_F(ShiftTest, ShiftsUseTheLowBitsOfTheCountInEachWidthAndAZeroCountIsNull)
{
    struct Case
    {
        const char* text;
        int32_t code;
        int64_t value, count;
        bool isNull;
        // The count is taken modulo 32 here: 32 becomes 0 and leaves 1 as it is, while -1 becomes
        // 31 and gives INT32_MIN.
        int32_t long32;
        // The count is taken modulo 64 here: 64 becomes 0, while -1 becomes 63 and gives
        // INT64_MIN. A right shift keeps the sign, so -8 >> 1 is -4.
        int64_t long64;
    } cases[] = {
        {"1 << 3", kENode_ShiftLeft, 1, 3, false, 8, 8},
        {"-8 >> 1", kENode_ShiftRight, -8, 1, false, -4, -4},
        {"1 << 31", kENode_ShiftLeft, 1, 31, false, INT32_MIN, int64_t{1} << 31},
        {"1 << 32", kENode_ShiftLeft, 1, 32, false, 1, int64_t{1} << 32},
        {"1 << -1", kENode_ShiftLeft, 1, -1, false, INT32_MIN, INT64_MIN},
        {"1 << 64", kENode_ShiftLeft, 1, 64, false, 1, 1},
        {"-1 >> 40", kENode_ShiftRight, -1, 40, false, -1, -1},
        {"1 << 0", kENode_ShiftLeft, 1, 0, true, 0, 0},
        {"5 >> 0", kENode_ShiftRight, 5, 0, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = Shift(c.code, Int(c.value), Int(c.count));
        EXPECT_EQ(c.long32, node->long_val(0));
        EXPECT_EQ(c.isNull, node->is_null());
        EXPECT_EQ(c.long64, node->llong_val(0));
        // Asked again because the 64-bit read is a new evaluation and must report NULL by itself.
        EXPECT_EQ(c.isNull, node->is_null());
    }
    // In 64 bits only the whole count is tested for zero: 2^32 shifts by 0 bits.
    const smart_ptr<I_ENode> wide = Shift(kENode_ShiftLeft, Int(3), Int(int64_t{1} << 32));
    EXPECT_EQ(3, wide->llong_val(0));
    EXPECT_FALSE(wide->is_null());
}

TEST_F(ShiftTest, ANullValueIsNullWithoutReadingTheCountAndANullCountIsNull)
{
    // Kept in a typed pointer so that its evaluation counter can be read after the node has used
    // it.
    const smart_ptr<CountingInt> count(new CountingInt(1));
    const smart_ptr<I_ENode> node = Shift(kENode_ShiftLeft, Null(), count);
    EXPECT_EQ(0, node->llong_val(0));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(0, count->get_Evaluations());

    const smart_ptr<I_ENode> nullCount = Shift(kENode_ShiftRight, Int(8), Null());
    EXPECT_EQ(0, nullCount->long_val(0));
    EXPECT_TRUE(nullCount->is_null());
}

TEST_F(ShiftTest, TheNodesAreIntegersWhoseTextAndDoubleComeFromTheWideValue)
{
    // 1 << 32 separates the widths: in 32 bits it is 1, so 4294967296 in the text and the double
    // shows that both come from the 64-bit value.
    const smart_ptr<I_ENode> node = Shift(kENode_ShiftLeft, Int(1), Int(32));
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    EXPECT_EQ("4294967296", TextOf(*node, -1));
    EXPECT_EQ(4294967296.0, node->double_val(0));
    const auto* left = dynamic_cast<ENode_Func_ShiftLeft*>(node.get());
    // An assertion, not an expectation, because the lines below dereference the pointer.
    ASSERT_TRUE(left);
    EXPECT_STREQ("ShiftLeft", left->get_NodeName());
    EXPECT_EQ(2u, left->get_MinArgs());
    EXPECT_EQ(2u, left->get_MaxArgs());
    EXPECT_STREQ("ShiftRight", ENode_Func_ShiftRight().get_NodeName());
}

} // namespace
} // namespace qmx
