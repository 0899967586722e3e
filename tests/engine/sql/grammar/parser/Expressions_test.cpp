/*
 * Checks expressions in two stages: the tree the parser builds from a text, and the node graph the
 * tree walker builds from that tree. Texts are mostly written with T and F, which are spelled out
 * before parsing, so operator shapes stay short. The first tests compare printed trees or the kind
 * and place of a syntax error. The later ones evaluate the walked nodes, check their classes and
 * child order, or hand the walker trees made by hand. The last one covers the nesting limit that
 * both stages have to live with.
 */
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include <cctype>
#include <memory>
#include <string>

#include "engine/expr/ENode_Int.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Neg.h"
#include "engine/expr/functions/ENode_Func_Shift.h"
#include "engine/sql/query/ENode_QExpr.h"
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
using test::Narrow;
using test::Ending;
using test::ParseWith;
using test::ShowTree;
using test::TextRecognisers;

using ExpressionsTest = test::ExprTest;

// A T or F standing alone is TRUE or FALSE, as leaves "250:TRUE" and "251:FALSE".
std::string Spelled(const std::string& text)
{
    // Works character by character, so "T - F" becomes "TRUE - FALSE" while the T in "LEFT" or in
    // an already written "TRUE" stays, having a letter beside it.
    std::string spelled;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // The casts to unsigned char are needed because isalpha is undefined for negative values.
        // Digits and signs do not count as neighbours, so the T in "-T" is still alone.
        const bool alone = (i == 0 || !isalpha(static_cast<unsigned char>(text[i - 1]))) &&
                           (i + 1 == text.size() || !isalpha(static_cast<unsigned char>(text[i + 1])));
        spelled += alone && c == 'T' ? std::string("TRUE") : alone && c == 'F' ? std::string("FALSE") : std::string(1, c);
    }
    return spelled;
}

std::string TreeOf(const std::string& text)
{
    // A syntax error is not caught here and reaches the caller, which the nesting test relies on.
    TextRecognisers recognisers(Spelled(text));
    return ShowTree(recognisers.ParseExpression());
}

// From tightest to loosest the levels are: sign; then * / %; then + - and ||; then the shifts.
// Since || shares a level with +, whichever comes later in the text becomes the root. A plus sign
// leaves no node, and each pair of parentheses leaves a nested EXPR, so "((T))" has three of them.
TEST_F(ExpressionsTest, OperatorsBindByLevelAndGroupFromTheLeftUnderOneExpr)
{
    const std::string T = "250:TRUE", F = "251:FALSE";
    struct Case
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"T", "41:EXPR(" + T + ")"},
        {"T - F - T", "41:EXPR(100:-(100:-(" + T + " " + F + ") " + T + "))"},
        {"T / F * T", "41:EXPR(165:*(206:/(" + T + " " + F + ") " + T + "))"},
        {"T << T + T", "41:EXPR(203:<<(" + T + " 99:+(" + T + " " + T + ")))"},
        {"T >> F % T", "41:EXPR(204:>>(" + T + " 207:%(" + F + " " + T + ")))"},
        {"T || F + T", "41:EXPR(99:+(205:||(" + T + " " + F + ") " + T + "))"},
        {"T + F || T", "41:EXPR(205:||(99:+(" + T + " " + F + ") " + T + "))"},
        {"-T * F", "41:EXPR(165:*(86:-(" + T + ") " + F + "))"},
        {"+T", "41:EXPR(" + T + ")"},
        {"(T + F) * T", "41:EXPR(165:*(41:EXPR(99:+(" + T + " " + F + ")) " + T + "))"},
        {"((T))", "41:EXPR(41:EXPR(41:EXPR(" + T + ")))"},
        {"-(T)", "41:EXPR(86:-(41:EXPR(" + T + ")))"},
        {"T * -F", "41:EXPR(165:*(" + T + " 86:-(" + F + ")))"},
        {"T - -F", "41:EXPR(100:-(" + T + " 86:-(" + F + ")))"},
        {"unknown", "41:EXPR(252:unknown)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, TreeOf(c.text));
    }
}

TEST_F(ExpressionsTest, PrimariesTrySubqueriesBeforeParenthesisedExpressions)
{
    // SELECT 1 as it appears under a QUERY_EXPRESSION. An extra pair of parentheses around it adds
    // a NON_JOIN_TABLE and another QUERY_EXPRESSION, not a nested EXPR.
    const std::string select1 = "233:SELECT(68:SELECT_LIST(69:SELECT_ELEM_LIST(41:EXPR(17:1))))";
    struct Case
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"(SELECT 1)", "41:EXPR(87:QUERY_EXPRESSION(" + select1 + "))"},
        {"((SELECT 1))", "41:EXPR(87:QUERY_EXPRESSION(61:NON_JOIN_TABLE(87:QUERY_EXPRESSION(" + select1 + "))))"},
        {"(t JOIN u)", "41:EXPR(87:QUERY_EXPRESSION(214:JOIN(61:NON_JOIN_TABLE(95:t) 61:NON_JOIN_TABLE(95:u))))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, TreeOf(c.text));
    }
    // An operator inside makes the trial fail, and so does a lone table name, which is
    // no query: the text is an expression over the column.
    EXPECT_EQ("41:EXPR(41:EXPR(99:+(12:COLUMN_REFERENCE(95:price) 250:TRUE)))", TreeOf("(price + TRUE)"));
    EXPECT_EQ("41:EXPR(41:EXPR(12:COLUMN_REFERENCE(95:price)))", TreeOf("(price)"));
    // The closing parenthesis ends the first operand, so the addition sits outside the nested
    // EXPR. In "(price + TRUE)" above it sits inside.
    EXPECT_EQ("41:EXPR(99:+(41:EXPR(12:COLUMN_REFERENCE(95:price)) 250:TRUE))", TreeOf("(price) + TRUE"));
    EXPECT_EQ("41:EXPR(12:COLUMN_REFERENCE(95:price))", TreeOf("price"));
}

// An operand takes one sign at most, so "- -T" fails at its second minus. Keywords such as LEFT
// and REPLACE cannot stand alone as operands and are reported themselves. "(T" ends differently:
// the operand is complete and one particular token, the closing parenthesis, is missing, which
// gives a mismatch and not a missing alternative.
TEST_F(ExpressionsTest, WhatCanBeginNoOperandIsASyntaxError)
{
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    } cases[] = {
        {"- -T", Ending::kNoViableAlt, ZSQLTokenTypes::MINUS},
        {"+ -T", Ending::kNoViableAlt, ZSQLTokenTypes::MINUS},
        {"T * - -F", Ending::kNoViableAlt, ZSQLTokenTypes::MINUS},
        {"T +", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"T + NULL", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_null},
        {"(T", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"LEFT", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_left},
        {"RIGHT", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_right},
        {"NOT", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_not},
        {"REPLACE", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_replace},
        {"NULL", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_null},
        {"DEFAULT", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_default},
        {"CURRENT_DATE", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_current_date},
        {"XMLATTRIBUTES", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_xmlattributes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Spelled leaves the keywords intact, since a T or F inside them has letters beside it.
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::expr, Spelled(c.text));
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

TEST_F(ExpressionsTest, WhileGuessingTheRulesReadTheSameTokensAndBuildNothing)
{
    // The last argument makes the parser start out guessing. The rule must still stop in front of
    // the semicolon, as a real parse would, because a trial's verdict depends on reading the same
    // tokens.
    const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::expr, "(TRUE + FALSE) * -TRUE ;", 1);
    EXPECT_EQ(Ending::kReturned, outcome.ending);
    EXPECT_EQ("", outcome.tree);
    EXPECT_EQ(ZSQLTokenTypes::SEMI, outcome.tokenType);
}

int64_t ValueOf(const char* text)
{
    // Runs the whole path from text through tree to nodes. The null check does not abort, so the
    // value is still returned and compared, and a failure names the text.
    smart_ptr<I_ENode> node = BuildExpression(Spelled(text));
    int64_t value = node->llong_val(0);
    EXPECT_FALSE(node->is_null()) << text;
    return value;
}

// The values are chosen so that a wrong grouping changes them. T - F - T is (1 - 0) - 1 = 0, but
// grouped from the right it would be 2. 1 << 2 + 3 is 1 << 5 = 32, but with the shift first it
// would be 7. 7 / 2 * 2 gives 6 because the quotient is cut to 3 before the multiplication. The
// truth value unknown evaluates to 0 and is not null.
TEST_F(ExpressionsTest, WalkedOperatorsKeepTheirGroupingAndTruthValuesAreIntegers)
{
    struct Case
    {
        const char* text;
        int64_t value;
    } cases[] = {
        {"T - F - T", 0}, {"T + T * T", 2}, {"(T + T) * (T + T)", 4}, {"T + T % T", 1},
        {"T", 1},         {"F", 0},         {"unknown", 0},           {"T + unknown", 1},
        {"T << T + T", 4}, {"(T << T) + T", 3}, {"T + T << T", 4}, {"(T + T) >> T", 1},
        {"-T * -T", 1},   {"T - -T", 2},     {"-(T + T)", -2},         {"T + -F", 1},
        {"1 << 2 + 3", 32}, {"2 - -3", 5},   {"-5", -5},               {"7 / 2 * 2", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, ValueOf(c.text)) << c.text;
}

TEST_F(ExpressionsTest, EachOperatorAsksTheFactoryForItsCodeWithTheLeftOperandFirst)
{
    // Nodes that the function library already has.
    smart_ptr<I_ENode> plus = BuildExpression("TRUE + FALSE");
    // A fatal check, because the lines below go through the node's children.
    ASSERT_TRUE(dynamic_cast<ENode_Func_Plus*>(plus.get()));
    ASSERT_EQ(2u, plus->get_ChildCount());
    // Children are numbered from 1, so the left operand is child 1 and the loop below runs from 1
    // to 2.
    EXPECT_EQ(1, plus->get_Child(1)->long_val(0));
    EXPECT_EQ(0, plus->get_Child(2)->long_val(0));
    for (uint32_t i = 1; i <= 2; ++i)
    {
        // The operands must still be the literal nodes; a walker that computed constants early
        // would lose them.
        EXPECT_TRUE(dynamic_cast<ENode_Int*>(plus->get_Child(i).get())) << "no folding";
        EXPECT_FALSE(plus->get_Child(i)->is_null());
    }
    EXPECT_TRUE(dynamic_cast<ENode_Func_Minus*>(BuildExpression("TRUE - TRUE").get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Mult*>(BuildExpression("TRUE * TRUE").get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Div*>(BuildExpression("TRUE / TRUE").get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Mod*>(BuildExpression("TRUE % TRUE").get()));

    EXPECT_TRUE(dynamic_cast<ENode_Func_ShiftLeft*>(BuildExpression("TRUE << TRUE").get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_ShiftRight*>(BuildExpression("TRUE >> TRUE").get()));
    smart_ptr<I_ENode> concat = BuildExpression("TRUE || FALSE");
    ASSERT_TRUE(dynamic_cast<ENode_Func_Concat*>(concat.get()));
    // The caller owns the string that str_val returns, hence the unique_ptr.
    const std::unique_ptr<String> joined(concat->str_val(0, -1));
    ASSERT_TRUE(joined);
    // The truth values are joined as the digits 1 and 0, which also shows the left operand coming
    // first.
    EXPECT_EQ("10", Narrow(*joined));

    // The left operand is built first and stays first: in T - F the 1 is the first child.
    smart_ptr<I_ENode> minus = BuildExpression("TRUE - FALSE");
    EXPECT_EQ(1, minus->get_Child(1)->long_val(0));
    EXPECT_EQ(0, minus->get_Child(2)->long_val(0));
    // Starts with FALSE, unlike the subtraction above, so the expected order is 0 then 1 and a
    // fixed order of values cannot pass both checks.
    smart_ptr<I_ENode> shift = BuildExpression("FALSE << TRUE");
    EXPECT_EQ(0, shift->get_Child(1)->long_val(0));
    EXPECT_EQ(1, shift->get_Child(2)->long_val(0));

    // A sign is a negation node over the primary, a parenthesised one included.
    for (const char* text : {"-TRUE", "-(TRUE)", "-((TRUE))"})
    {
        SCOPED_TRACE(text);
        smart_ptr<I_ENode> negation = BuildExpression(text);
        ASSERT_TRUE(dynamic_cast<ENode_Func_Neg*>(negation.get()));
        ASSERT_EQ(1u, negation->get_ChildCount());
        // The nested EXPR nodes of the parentheses leave nothing in the node graph: even for
        // "-((TRUE))" the negation's child is the integer itself.
        EXPECT_TRUE(dynamic_cast<ENode_Int*>(negation->get_Child(1).get()));
        EXPECT_EQ(-1, negation->llong_val(0));
    }
}

TEST_F(ExpressionsTest, AScalarSubqueryWalksToAQueryExpressionNode)
{
    // A join in parentheses counts as a query just as a SELECT does, so both texts walk to the
    // same class.
    for (const char* text : {"(SELECT 1)", "(t JOIN u)"})
        EXPECT_TRUE(dynamic_cast<ENode_QExpr*>(BuildExpression(text).get())) << text;
    smart_ptr<I_ENode> sum = BuildExpression("(SELECT 1) + TRUE");
    EXPECT_TRUE(dynamic_cast<ENode_QExpr*>(sum->get_Child(1).get()));
}

TEST_F(ExpressionsTest, TheWalkRefusesNodesNoOperatorOrPrimaryTakes)
{
    // The empty text is never parsed; the object is needed for its node factory and its walker,
    // which lets the test build trees that the parser would not hand over.
    TextRecognisers recognisers("");
    antlr::ASTFactory& factory = *recognisers.Parser().getASTFactory();
    ZSQL_TreeParser& walker = recognisers.TreeParser();
    antlr::RefAST notExpr = factory.create(ZSQLTokenTypes::SEARCH_CONDITION, "SEARCH_CONDITION");
    // The root is not an EXPR, so the walk fails on the one type it expects there.
    EXPECT_THROW(walker.expr(notExpr, nullptr, nullptr), antlr::MismatchedTokenException);
    antlr::RefAST negative = factory.create(ZSQLTokenTypes::EXPR, "EXPR");
    // Here the root is right and the operand below it is wrong. That is a choice among
    // alternatives, so the exception differs from the one above.
    negative->addChild(factory.create(ZSQLTokenTypes::CONST_NEG_UINT, "5"));
    EXPECT_THROW(walker.expr(negative, nullptr, nullptr), antlr::NoViableAltException);
}

TEST_F(ExpressionsTest, TheSelectListTravelsDownTheWalkWithoutBeingTouched)
{
    // Only the XML value functions add to the select list; no other operand does.
    TextRecognisers recognisers("TRUE + (FALSE)");
    // The walk needs the list passed in explicitly, so the test parses and walks in separate steps
    // and does not use BuildExpression.
    const antlr::RefAST tree = recognisers.ParseExpression();
    const SelectListPtr selectList(new ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>(10, true));
    smart_ptr<I_ENode> node = recognisers.TreeParser().expr(tree, selectList, nullptr);
    ASSERT_TRUE(dynamic_cast<ENode_Func_Plus*>(node.get()));
    // The nested "(FALSE)" is walked too, so the count also covers a recursive step.
    EXPECT_EQ(0u, selectList->get_Count());
}

TEST_F(ExpressionsTest, NestingDeeperThanTheLimitEndsTheParse)
{
    const std::string deep(100000, '(');
    // The parentheses are never closed, yet the expected error is the nesting limit: the parse has
    // to stop on the way down, before it uses up the call stack or reaches the missing ")".
    EXPECT_THROW(TreeOf(deep + "TRUE"), NestingLimitException);

    const std::string text = std::string(25, '(') + "TRUE" + std::string(25, ')');
    EXPECT_EQ(1, ValueOf(text.c_str()));

    // 199 pairs must still pass both the parser and the walker and evaluate to 1, so neither stage
    // may set a lower limit than this.
    const std::string atLimit = std::string(199, '(') + "TRUE" + std::string(199, ')');
    EXPECT_EQ(1, ValueOf(atLimit.c_str()));
}

} // namespace
} // namespace zsql
} // namespace qmx
