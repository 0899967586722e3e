/*
 * Checks the arithmetic operator nodes by building small expression trees from constants and a
 * fake column, then reading them through the 32-bit, 64-bit, double and text accessors. An
 * accessor call computes the value and sets the node's NULL flag, so the tests read the value
 * first and ask is_null afterwards. The later tests call OptimiseSelf, which either returns a
 * constant leaf to take the node's place or returns nothing and may rearrange the node's children.
 * Expected values are compared exactly, with operands chosen so that rounding does not blur the
 * result.
 */
#include "engine/expr/functions/ENode_Func_Arithmetic.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using test::Narrow;

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}

smart_ptr<I_ENode> Dbl(double value)
{
    return smart_ptr<I_ENode>(new ENode_Double(value));
}

smart_ptr<I_ENode> Null()
{
    return smart_ptr<I_ENode>(new ENode_Null);
}

// Makes the operator through the factory from its node code; the two operands become children 1
// and 2, which the merge test relies on.
smart_ptr<I_ENode> Op(int32_t code, const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    return smart_ptr<I_ENode>(make_enode(code, left, right));
}

// A column of a table: the value of record r is r * 10 (record 0: 0); never constant.
class Column : public ENode
{
public:
    // The result type is set here because an operator chooses integer or double arithmetic from
    // the types of its operands.
    Column() : ENode(kNode_Field) { mResultType = kResult_Int; }

    int32_t long_val(uint32_t recId) override { return static_cast<int32_t>(Read(recId)); }
    int64_t llong_val(uint32_t recId) override { return Read(recId); }
    double double_val(uint32_t recId) override { return static_cast<double>(Read(recId)); }

private:
    // Clears the NULL flag on each read, as an accessor must, and widens recId before multiplying
    // so that a large record number does not wrap in 32 bits.
    int64_t Read(uint32_t recId)
    {
        mIsNull = false;
        return int64_t{recId} * 10;
    }
};

// The text of the buffer form with room for `capacity` units; the units after
// what was written keep their marker.
std::string TextOf(I_ENode& node, int32_t capacity)
{
    // The buffer is larger than any capacity used here, and the marker fill lets a write past the
    // permitted room show up as a changed unit.
    std::vector<UChar> buffer(40, UChar(0x2A));
    const UChar* end = node.str_val(0, buffer.data(), capacity);
    std::string text;
    for (const UChar* at = buffer.data(); at < end; ++at)
        text += static_cast<char>(*at);
    // A capacity of 0 leaves no room even for the closing zero unit, so there is none to look for.
    if (end && capacity != 0)
    {
        EXPECT_EQ(0, *end) << "the text ends in a zero unit";
    }
    // Index of the first unit that must still hold the marker. With capacity 5 and the text
    // "-922", end is at 4, the zero unit is at 4, and checking starts at 5. With capacity 0 it
    // starts at 0, so the whole buffer must be untouched.
    const size_t first = static_cast<size_t>(end - buffer.data()) + (capacity != 0 ? 1 : 0);
    for (size_t i = first; i < buffer.size(); ++i)
        EXPECT_EQ(UChar(0x2A), buffer[i]) << "unit " << i << " written past the text";
    return text;
}

class ArithmeticTest : public test::ExprTest
{
};

// Selects the accessor a case reads, since the same node can give different results in 32 bits, 64
// bits and double.
enum class Accessor
{
    kLong,
    kLLong,
    kDouble
};

TEST_F(ArithmeticTest, OperatorsFoldTheirOperandsAndGiveNullForNullOrZeroDivisors)
{
    // One double holds the expected value for all three accessors; it represents each 32-bit
    // integer and the 64-bit values used in the table exactly.
    struct Case
    {
        const char* text;
        smart_ptr<I_ENode> node;
        Accessor accessor;
        bool isNull;
        double expected;
    };
    // Integer division cuts towards zero, so -7 / 2 is -3 and -7 % 2 is -1. Sums wrap at the width
    // that is read: 2147483647 + 1 is -2147483648 in 32 bits and 2147483648 in 64. With a double
    // operand the result is computed first and cut last: -0.75 * 6 is -4.5 and reads as -4, while
    // cutting the operands first would give 0, and would turn 5 / 0.5 into a division by zero.
    const Case cases[] = {
        {"7 / 2", Op(kENode_Div, Int(7), Int(2)), Accessor::kLLong, false, 3},
        {"-7 / 2", Op(kENode_Div, Int(-7), Int(2)), Accessor::kLLong, false, -3},
        {"-7 % 2", Op(kENode_Mod, Int(-7), Int(2)), Accessor::kLong, false, -1},
        {"7.5 % 2", Op(kENode_Mod, Dbl(7.5), Int(2)), Accessor::kDouble, false, 1.5},
        {"7 * 6", Op(kENode_Mult, Int(7), Int(6)), Accessor::kLong, false, 42},
        {"10 - 3 - 2", Op(kENode_Minus, Op(kENode_Minus, Int(10), Int(3)), Int(2)), Accessor::kLLong, false, 5},
        {"5 / 0", Op(kENode_Div, Int(5), Int(0)), Accessor::kLLong, true, 0},
        {"5 % 0", Op(kENode_Mod, Int(5), Int(0)), Accessor::kLong, true, 0},
        {"5.0 / 0.0", Op(kENode_Div, Dbl(5), Dbl(0)), Accessor::kDouble, true, 0},
        {"5.0 % 0.0", Op(kENode_Mod, Dbl(5), Dbl(0)), Accessor::kDouble, true, 0},
        {"1 + NULL", Op(kENode_Plus, Int(1), Null()), Accessor::kLLong, true, 0},
        {"NULL - 1", Op(kENode_Minus, Null(), Int(1)), Accessor::kLLong, true, 0},
        {"0 * NULL", Op(kENode_Mult, Int(0), Null()), Accessor::kDouble, true, 0},
        {"7 / NULL", Op(kENode_Div, Int(7), Null()), Accessor::kLong, true, 0},
        {"2147483647 + 1 (32-bit)", Op(kENode_Plus, Int(INT32_MAX), Int(1)), Accessor::kLong, false, -2147483648.0},
        {"2147483647 + 1 (64-bit)", Op(kENode_Plus, Int(INT32_MAX), Int(1)), Accessor::kLLong, false, 2147483648.0},
        {"INT32_MIN / -1", Op(kENode_Div, Int(INT32_MIN), Int(-1)), Accessor::kLong, false, INT32_MIN},
        {"INT32_MIN % -1", Op(kENode_Mod, Int(INT32_MIN), Int(-1)), Accessor::kLong, false, 0},
        {"INT64_MIN % -1", Op(kENode_Mod, Int(INT64_MIN), Int(-1)), Accessor::kLLong, false, 0},
        {"-8 / -1", Op(kENode_Div, Int(-8), Int(-1)), Accessor::kLong, false, 8},
        // Every accessor reads the value in the arithmetic of the result type.
        {"7 / 2 read as a double", Op(kENode_Div, Int(7), Int(2)), Accessor::kDouble, false, 3},
        {"-7 % 2 read as a double", Op(kENode_Mod, Int(-7), Int(2)), Accessor::kDouble, false, -1},
        {"1.5 * (7 / 2)", Op(kENode_Mult, Dbl(1.5), Op(kENode_Div, Int(7), Int(2))), Accessor::kDouble, false, 4.5},
        {"(1 / 7) + 0.25", Op(kENode_Plus, Op(kENode_Div, Int(1), Int(7)), Dbl(0.25)), Accessor::kDouble, false, 0.25},
        {"1000.5 / -0.125 read as an integer", Op(kENode_Div, Dbl(1000.5), Dbl(-0.125)), Accessor::kLLong, false,
         -8004},
        {"5 / 0.5 read as an integer", Op(kENode_Div, Int(5), Dbl(0.5)), Accessor::kLong, false, 10},
        {"0.5 + 0.75 read as an integer", Op(kENode_Plus, Dbl(0.5), Dbl(0.75)), Accessor::kLLong, false, 1},
        {"-0.75 * 6 read as an integer", Op(kENode_Mult, Dbl(-0.75), Int(6)), Accessor::kLong, false, -4},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.node) << c.text;
        double value = 0;
        // Exactly one accessor is called per case, so the NULL flag checked below comes from that
        // call and not from another width.
        switch (c.accessor)
        {
        case Accessor::kLong:
            value = c.node->long_val(0);
            break;
        case Accessor::kLLong:
            value = static_cast<double>(c.node->llong_val(0));
            break;
        case Accessor::kDouble:
            value = c.node->double_val(0);
            break;
        }
        EXPECT_EQ(c.isNull, c.node->is_null()) << c.text;
        // Holds for NULL rows too: their accessors return 0 along with the flag.
        EXPECT_EQ(c.expected, value) << c.text;
    }
    // Exact in 64 bits, which the double column above cannot show.
    const smart_ptr<I_ENode> smallest = Op(kENode_Div, Int(INT64_MIN), Int(-1));
    // The true quotient, 2 to the power 63, does not fit in int64_t. The node gives INT64_MIN
    // back, and gives it as an ordinary value, not as NULL.
    EXPECT_EQ(INT64_MIN, smallest->llong_val(0));
    EXPECT_FALSE(smallest->is_null());
}

TEST_F(ArithmeticTest, NullFlagBelongsToTheLastEvaluation)
{
    // A column is needed because its value changes with the record, so one node can be NULL for
    // one record and not for the next.
    const smart_ptr<I_ENode> column(new Column);
    // 100 / (r * 10): NULL for record 0 only.
    const smart_ptr<I_ENode> node = Op(kENode_Div, Int(100), column);
    // Record 0 divides by 0 and sets the flag; record 2 gives 100 / 20 = 5 and has to clear it
    // again. A flag that was only ever set would fail the last check.
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(5, node->long_val(2));
    EXPECT_FALSE(node->is_null());
}

TEST_F(ArithmeticTest, TextFormFollowsTheResultTypeAndNeverPassesTheCapacity)
{
    // A single double operand makes the whole sum a double, while two integers stay an integer, so
    // 10 / 4 is written as "2" and not "2.5".
    const smart_ptr<I_ENode> mixed = Op(kENode_Plus, Int(1), Dbl(2.5));
    const smart_ptr<I_ENode> integers = Op(kENode_Div, Int(10), Int(4));
    EXPECT_EQ(I_ENode::kResult_Double, mixed->get_ResultType());
    EXPECT_EQ(I_ENode::kResult_Int, integers->get_ResultType());
    struct Case
    {
        smart_ptr<I_ENode> node;
        int32_t capacity;
        const char* text;
    };
    // The capacity counts the closing zero unit: 5 leaves four characters of the long number, 2
    // leaves one, 1 leaves only the zero unit, and 0 writes nothing. A capacity of -1 sets no
    // limit. INT64_MIN is used because its 20 characters, sign included, are the longest a 64-bit
    // integer can need. A NULL value gives an empty text.
    const Case cases[] = {
        {mixed, 30, "3.5"},
        {integers, 30, "2"},
        {mixed, -1, "3.5"},
        {Op(kENode_Minus, Int(INT64_MIN), Int(0)), 30, "-9223372036854775808"},
        {Op(kENode_Minus, Int(INT64_MIN), Int(0)), 5, "-922"},
        {mixed, 2, "3"},
        {mixed, 1, ""},
        {mixed, 0, ""},
        {Op(kENode_Div, Int(1), Int(0)), 30, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, TextOf(*c.node, c.capacity)) << "capacity " << c.capacity;

    // The longest text is reported as a fixed 30 units, whatever the length of the current value.
    EXPECT_EQ(I_ENode::kLength_Fixed, mixed->GetLengthType());
    EXPECT_EQ(30, mixed->max_length(0));
    // The String form hands over an object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<String> text(mixed->str_val(0, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("3.5", Narrow(*text));
}

TEST_F(ArithmeticTest, OptimiseSelfReplacesConstantNodesByTheirValue)
{
    // leafType is the node type expected of the replacement, and value is what that leaf must read
    // as, which is 0 for a NULL.
    struct Case
    {
        const char* text;
        smart_ptr<I_ENode> node;
        I_ENode::Type leafType;
        bool isNull;
        double value;
    };
    // The leaf keeps the result type of the expression: 1 + 2 becomes an integer constant, 1 + 2.5
    // a double one. The nested 10 - 3 - 2 folds to 5 in a single call on the outer node. A zero
    // divisor or a NULL operand folds to a NULL node.
    const Case cases[] = {
        {"1 + 2", Op(kENode_Plus, Int(1), Int(2)), I_ENode::kNode_IntConst, false, 3},
        {"1 + 2.5", Op(kENode_Plus, Int(1), Dbl(2.5)), I_ENode::kNode_DoubleConst, false, 3.5},
        {"10 - 3 - 2", Op(kENode_Minus, Op(kENode_Minus, Int(10), Int(3)), Int(2)), I_ENode::kNode_IntConst, false,
         5},
        {"1 / 0", Op(kENode_Div, Int(1), Int(0)), I_ENode::kNode_Other, true, 0},
        {"2 * NULL", Op(kENode_Mult, Int(2), Null()), I_ENode::kNode_Other, true, 0},
    };
    for (const Case& c : cases)
    {
        // A returned node is the replacement; the original is left for the caller to swap out.
        const smart_ptr<I_ENode> leaf = c.node->OptimiseSelf();
        ASSERT_TRUE(leaf) << c.text;
        EXPECT_EQ(c.leafType, leaf->get_Type()) << c.text;
        EXPECT_TRUE(leaf->is_const()) << c.text;
        // The value is read before is_null, because the flag describes the latest evaluation.
        EXPECT_EQ(c.value, leaf->double_val(0)) << c.text;
        EXPECT_EQ(c.isNull, leaf->is_null()) << c.text;
        // The type kNode_Other does not by itself say that a node is NULL, so the function type is
        // checked as well.
        if (c.isNull)
        {
            EXPECT_EQ(I_ENode::kFunc_Null, leaf->get_FuncType()) << c.text;
        }
    }
}

TEST_F(ArithmeticTest, OptimiseSelfMergesPlusChainsOverAFieldAndKeepsTheValue)
{
    // The same column object is shared by both trees, which lets the test below recognise it by
    // its address.
    const smart_ptr<I_ENode> a(new Column);
    const smart_ptr<I_ENode> node = Op(kENode_Plus, Op(kENode_Plus, a, Int(1)), Int(2));
    const smart_ptr<I_ENode> minus = Op(kENode_Minus, Op(kENode_Minus, a, Int(3)), Int(2));
    // The values have to be recorded before OptimiseSelf, since that call changes the node in
    // place and the unmerged form is then gone.
    std::vector<int64_t> before, beforeMinus;
    for (uint32_t r = 0; r <= 3; ++r)
    {
        before.push_back(node->llong_val(r));
        beforeMinus.push_back(minus->llong_val(r));
    }

    // No replacement is returned, yet the node itself has changed: (a + 1) + 2 is now a + 3.
    EXPECT_FALSE(node->OptimiseSelf()) << "a node over a field stays";
    ASSERT_EQ(2u, node->get_ChildCount());
    // Child 1 is now the column itself instead of the inner sum, so one addition per record is
    // saved.
    EXPECT_EQ(a.get(), node->get_Child(1).get());
    const smart_ptr<I_ENode> constant = node->get_Child(2);
    EXPECT_EQ(I_ENode::kNode_IntConst, constant->get_Type());
    EXPECT_EQ(3, constant->llong_val(0));

    // For the minus chain only the values are checked, not the shape of the tree, so the test
    // holds whether or not the constants are merged.
    EXPECT_FALSE(minus->OptimiseSelf());
    for (uint32_t r = 0; r <= 3; ++r)
    {
        EXPECT_EQ(before[r], node->llong_val(r)) << "record " << r;
        EXPECT_EQ(beforeMinus[r], minus->llong_val(r)) << "record " << r;
    }
    // Record 3 gives 30 - 3 - 2 = 25. Joining the constants as 3 - 2 would give 29 instead.
    EXPECT_EQ(25, minus->llong_val(3));
}

} // namespace
} // namespace qmx
