/*
 * Checks CAST from its text to its value. The first test only builds the node, the second wants
 * the parser to refuse malformed texts, and the last prepares the node and evaluates it.
 * Preparation goes through Prepared, because result types and values are asked of nodes that have
 * been preprocessed.
 */
#include <memory>
#include <string>

#include <antlr/ANTLRException.hpp>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_Cast.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;

using CastWalk = test::ExprTest;

// Builds the expression and preprocesses it. The texts given to it hold no '?', so an environment
// without bound values is enough; it ends with this function, before the caller evaluates the
// node.
smart_ptr<I_ENode> Prepared(const std::string& text)
{
    const smart_ptr<I_ENode> node = BuildExpression(text);
    Environment environment(nullptr);
    node->Preprocess(&environment);
    return node;
}

// The nodes are not preprocessed here, so the target type must come from the walk alone. NULL, a
// sum and a column are all taken as operands.
TEST_F(CastWalk, TheWalkGivesAConversionToTheTargetType)
{
    const struct
    {
        const char* text;
        uint32_t target;
    } cases[] = {
        {"CAST(NULL AS INTEGER)", kTypeLong},
        {"CAST(a + 1 AS VARCHAR(20))", kTypeVarChar},
        {"cast(a as double precision)", kTypeDouble},
        {"CAST(a AS TIMESTAMP(3) WITH TIME ZONE)", kTypeDateTime},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = BuildExpression(c.text);
        const auto* cast = dynamic_cast<ENode_Func_Cast*>(node.get());
        // Stops the test on another node class, as the lines below use the pointer.
        ASSERT_NE(nullptr, cast);
        EXPECT_EQ(c.target, cast->get_TargetType());
        // The operand is the one child; the target type is held by the node and is not a child.
        EXPECT_EQ(1u, cast->get_ChildCount());
    }
}

// The operand must be a value, so the comparison a > 1 is refused even with BOOLEAN as the target,
// and x is not taken as a type.
TEST_F(CastWalk, AMissingPartOrAConditionIsASyntaxError)
{
    for (const char* text : {"CAST(a AS)", "CAST(a INTEGER)", "CAST(a > 1 AS BOOLEAN)", "CAST(a AS INTEGER",
                             "CAST(AS INTEGER)", "CAST(a AS x)"})
    {
        SCOPED_TRACE(text);
        test::TextRecognisers recognisers(text);
        EXPECT_THROW(recognisers.ParseExpression(), antlr::ANTLRException);
    }
}

// The value and the result type are the target's, for every record.
TEST_F(CastWalk, CastsConvertTheOperandsValue)
{
    // The string '12' becomes the number 12, and the sum around the cast works on it as an
    // integer: 12 + 1 = 13.
    const smart_ptr<I_ENode> sum = Prepared("CAST('12' AS INTEGER) + 1");
    EXPECT_EQ(I_ENode::kResult_Int, sum->get_ResultType());
    EXPECT_EQ(13, sum->llong_val(0));
    EXPECT_FALSE(sum->is_null());

    // DECIMAL(10,2) is computed as a double too, so both targets share the same expectations.
    // Records 0 and 1 must agree, as the operand is a constant.
    for (const char* text : {"CAST('2.5' AS DOUBLE)", "CAST('2.5' AS DECIMAL(10,2))"})
    {
        SCOPED_TRACE(text);
        const smart_ptr<I_ENode> number = Prepared(text);
        EXPECT_EQ(I_ENode::kResult_Double, number->get_ResultType());
        EXPECT_DOUBLE_EQ(2.5, number->double_val(0));
        EXPECT_DOUBLE_EQ(2.5, number->double_val(1));
    }

    const smart_ptr<I_ENode> text = Prepared("CAST(12 AS VARCHAR(20))");
    EXPECT_EQ(I_ENode::kResult_String, text->get_ResultType());
    // The string returned belongs to the caller, hence the unique_ptr.
    const std::unique_ptr<String> shown(text->str_val(0, -1));
    ASSERT_NE(nullptr, shown.get());
    EXPECT_EQ("12", test::Narrow(*shown));

    // A cast NULL keeps the target's result type and reads as 0, so only is_null tells it from a
    // real zero. It is asked after the value has been read.
    const smart_ptr<I_ENode> none = Prepared("CAST(NULL AS INTEGER)");
    EXPECT_EQ(I_ENode::kResult_Int, none->get_ResultType());
    EXPECT_EQ(0, none->llong_val(0));
    EXPECT_TRUE(none->is_null());
}

} // namespace
} // namespace zsql
} // namespace qmx
