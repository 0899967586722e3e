/*
 * Checks the unary minus node through the accessors callers use: 32-bit and 64-bit integer,
 * double, text, result type and maximum length. Neg wraps an operand with the node factory, and
 * the tests read values from the resulting node, asking is_null after a value has been read. The
 * last test also builds the class directly, to ask for its name and argument bounds without an
 * operand.
 */
#include "engine/expr/functions/ENode_Func_Neg.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::Dbl;
using test::Int;
using test::Null;
using test::Str;
using test::TextColumn;
using test::TextOf;

class NegTest : public test::ExprTest
{
};

smart_ptr<I_ENode> Neg(const smart_ptr<I_ENode>& operand)
{
    return smart_ptr<I_ENode>(make_enode(kENode_Neg, operand));
}

TEST_F(NegTest, NegatesInTheWidthAskedForAndWrapsTheSmallestInteger)
{
    const smart_ptr<I_ENode> five = Neg(Int(5));
    EXPECT_EQ(-5, five->long_val(0));
    EXPECT_EQ(-5, five->llong_val(0));
    EXPECT_EQ(-5.0, five->double_val(0));
    EXPECT_FALSE(five->is_null());

    // The smallest integer has no positive counterpart in its width: -(-2147483648) does not fit
    // in 32 bits, so it must come back unchanged. The next line holds 64 bits to the same rule.
    EXPECT_EQ(INT32_MIN, Neg(Int(INT32_MIN))->long_val(0));
    EXPECT_EQ(INT64_MIN, Neg(Int(INT64_MIN))->llong_val(0));
    EXPECT_EQ(-2.5, Neg(Dbl(2.5))->double_val(0));

    const double zero = Neg(Dbl(0.0))->double_val(0);
    EXPECT_EQ(0.0, zero);
    // 0.0 and -0.0 compare equal, so the check above would pass for either; the sign bit is what
    // tells them apart.
    EXPECT_FALSE(std::signbit(zero)) << "never -0.0";

    const smart_ptr<I_ENode> null = Neg(Null());
    EXPECT_EQ(0, null->llong_val(0));
    EXPECT_TRUE(null->is_null());
}

TEST_F(NegTest, ResultTypeAndTextFollowTheOperand)
{
    struct Case
    {
        const char* text;
        smart_ptr<I_ENode> operand;
        I_ENode::ResultType type;
        const char* shown;
    } cases[] = {
        {"-(5)", Int(5), I_ENode::kResult_Int, "-5"},
        {"-(2.5)", Dbl(2.5), I_ENode::kResult_Double, "-2.5"},
        {"-(1000000.0)", Dbl(1000000.0), I_ENode::kResult_Double, "-1e+06"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = Neg(c.operand);
        EXPECT_EQ(c.type, node->get_ResultType());
        EXPECT_EQ(c.shown, TextOf(*node, -1));
    }
    // Over a text the result type is the text's, and the text form writes nothing.
    const smart_ptr<I_ENode> overText = Neg(Str("7"));
    EXPECT_EQ(I_ENode::kResult_String, overText->get_ResultType());
    UChar buffer[4] = {0x2A, 0x2A, 0x2A, 0x2A};
    // The caller's own buffer comes back, and its filler unit 0x2A is still there afterwards.
    EXPECT_EQ(buffer, overText->str_val(0, buffer, 4));
    EXPECT_EQ(UChar(0x2A), buffer[0]);

    // A cut text stays inside the room given.
    EXPECT_EQ("-1", TextOf(*Neg(Int(12345)), 3));
    // The room counts one place more than the characters returned: -12345 in room 3 gave "-1".
    // Room 0 must give the empty text.
    EXPECT_EQ("", TextOf(*Neg(Int(12345)), 0));
}

TEST_F(NegTest, TheMaximumLengthIsTheOperandsAndTheNodeTakesExactlyOne)
{
    const smart_ptr<I_ENode> node = Neg(smart_ptr<I_ENode>(new TextColumn("x", I_ENode::kLength_Fixed, 7)));
    EXPECT_EQ(I_ENode::kLength_Fixed, node->GetLengthType());
    EXPECT_EQ(7, node->max_length(0));
    // A length of -1 is handed through as it is, neither negated nor raised to 0.
    EXPECT_EQ(-1, Neg(smart_ptr<I_ENode>(new TextColumn("x", I_ENode::kLength_Fixed, -1)))->max_length(0));

    ENode_Func_Neg byName;
    EXPECT_STREQ("UNARY MINUS", byName.get_NodeName());
    EXPECT_EQ(1u, byName.get_MinArgs());
    EXPECT_EQ(1u, byName.get_MaxArgs());
}

} // namespace
} // namespace qmx
