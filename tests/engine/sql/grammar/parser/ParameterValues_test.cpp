/*
 * Checks two kinds of operand: statement parameters, written as a question mark or as a colon with
 * a number, and the words for users and VALUE. Parameters are checked on the parse tree, where
 * type 5 is a parameter leaf holding its number as text. The user and value words are built into
 * expression nodes, whose class and null value are then examined.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/ENode_KeywordConst.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;
using test::Ending;
using test::ParseWith;
using T = ZSQLTokenTypes;

using ParameterValuesTest = test::ExprTest;

TEST_F(ParameterValuesTest, QuestionMarksCountFromOneInTextOrderAndColonNumbersAreTakenAsWritten)
{
    // A colon number neither advances nor reserves the running count. In "? + :3 + ?" the marks
    // become 1 and 2 around the 3, and in "? * :1 - ?" the first mark and :1 share number 1. Colon
    // numbers stay text, so 4294967297, which exceeds 32 bits, comes through unchanged.
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"? + :3 + ?", "41:EXPR(99:+(99:+(5:1 5:3) 5:2))"},
        {"? * :1 - ?", "41:EXPR(100:-(165:*(5:1 5:1) 5:2))"},
        {"? + ? + ?", "41:EXPR(99:+(99:+(5:1 5:2) 5:3))"},
        {":007", "41:EXPR(5:007)"},
        {": 4294967297", "41:EXPR(5:4294967297)"},
        // The subquery trial before the parenthesised expression numbers nothing.
        {"(? + ?)", "41:EXPR(41:EXPR(99:+(5:1 5:2)))"},
        {"((?)) * ?", "41:EXPR(165:*(41:EXPR(41:EXPR(5:1)) 5:2))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::expr, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
    }
}

TEST_F(ParameterValuesTest, AColonMustBeFollowedByAnUnsignedInteger)
{
    struct Case
    {
        const char* text;
        // Type of the token found where the number should be. The minus of ": -1" is already
        // refused, so a sign is never part of a parameter number.
        int tokenType;
    } cases[] = {{": a", T::IDENTIFIER}, {": -1", T::MINUS}, {":", antlr::Token::EOF_TYPE}, {":1.5", T::NUM_FLOAT}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::dynamic_parameter_specification, c.text);
        EXPECT_EQ(Ending::kMismatched, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

TEST_F(ParameterValuesTest, TheUserAndValueWordsGiveOneConstantOfTheirOwnClassInAnyCase)
{
    struct Case
    {
        const char* text;
        // Lambdas without captures convert to this plain function pointer, which lets each row
        // carry its own class test.
        bool (*isClass)(const I_ENode*);
    } cases[] = {
        {"USER", [](const I_ENode* n) { return dynamic_cast<const ENode_User*>(n) != nullptr; }},
        {"current_user", [](const I_ENode* n) { return dynamic_cast<const ENode_Current_User*>(n) != nullptr; }},
        {"Session_User", [](const I_ENode* n) { return dynamic_cast<const ENode_Session_User*>(n) != nullptr; }},
        {"SYSTEM_USER", [](const I_ENode* n) { return dynamic_cast<const ENode_System_User*>(n) != nullptr; }},
        {"value", [](const I_ENode* n) { return dynamic_cast<const ENode_Value*>(n) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<I_ENode> node = BuildExpression(c.text);
        EXPECT_TRUE(c.isClass(node.get()));
        EXPECT_TRUE(node->is_const());
        // The value is requested before the null check, so that is_null is asked of a node that
        // has been evaluated.
        node->llong_val(0);
        EXPECT_TRUE(node->is_null()) << "no user is looked up";
    }
    // An operand like any other.
    smart_ptr<I_ENode> sum = BuildExpression("USER + 1");
    // Has to be fatal: the next line dereferences a child that must exist.
    ASSERT_EQ(2u, sum->get_ChildCount());
    // Index 1 is the left operand, USER, and not the literal 1 on the right.
    EXPECT_TRUE(dynamic_cast<ENode_User*>(sum->get_Child(1).get()));
}

} // namespace
} // namespace zsql
} // namespace qmx
