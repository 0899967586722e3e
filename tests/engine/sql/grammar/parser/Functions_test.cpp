// The parser side of calls by name, the keyword string and length functions and
// the aggregates: the trees they build and the texts they refuse.
#include <antlr/ANTLRException.hpp>

#include <string>

#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQLTokenTypes.hpp"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;
using test::RuleTest;
using test::ShowTree;
using test::TextRecognisers;

using FunctionSyntax = RuleTest;

// The EXPR tree of a plain column. (A lone x is the keyword of hexadecimal texts.)
std::string Col(const std::string& name)
{
    // The outer EXPR is included because an argument of a call is a complete expression with its
    // own root.
    return "41:EXPR(12:COLUMN_REFERENCE(95:" + name + "))";
}

std::string TreeOf(const std::string& text)
{
    // Keeps the outer EXPR and lets syntax errors through, unlike Inner.
    TextRecognisers recognisers(text);
    return ShowTree(recognisers.ParseExpression());
}

// The tree under the expression's EXPR node.
std::string Inner(const std::string& text)
{
    TextRecognisers recognisers(text);
    try
    {
        // Steps past the EXPR root, so the expected strings can start at the call itself.
        return ShowTree(recognisers.ParseExpression()->getFirstChild());
    }
    catch (const antlr::ANTLRException& error)
    {
        // Returned as text, so a refused case fails its own comparison and the loop goes on.
        return "error: " + error.toString();
    }
}

// Before a parenthesis, LEFT, RIGHT, NOT and REPLACE act as ordinary names: their node has type
// 95, like any identifier, and keeps the spelling of the text. Quotes and brackets are removed
// from delimited names, so "insert" in quotes can be called although the bare keyword cannot. A
// call without arguments holds just its name.
TEST_F(FunctionSyntax, CallsByNameBuildAFuncTreeOfTheNameAndTheArguments)
{
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"now()", "46:FUNC(95:now)"},
        {"f(a, b + c)", "46:FUNC(95:f " + Col("a") + " 41:EXPR(99:+(12:COLUMN_REFERENCE(95:b) 12:COLUMN_REFERENCE(95:c))))"},
        {"Left(s)", "46:FUNC(95:Left " + Col("s") + ")"},
        {"LEFT(s)", "46:FUNC(95:LEFT " + Col("s") + ")"},
        {"right(s)", "46:FUNC(95:right " + Col("s") + ")"},
        {"NOT(a)", "46:FUNC(95:NOT " + Col("a") + ")"},
        {"Replace(s)", "46:FUNC(95:Replace " + Col("s") + ")"},
        {"\"insert\"(s)", "46:FUNC(95:insert " + Col("s") + ")"},
        {"[upper](s)", "46:FUNC(95:upper " + Col("s") + ")"},
        {"f(g(a))", "46:FUNC(95:f 41:EXPR(46:FUNC(95:g " + Col("a") + ")))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, Inner(c.text));
    }
}

// FROM, FOR and IN leave no node, so operands are known by position alone: SUBSTRING has two or
// three children, and the third is the length. The side word of TRIM stands before TRIM_ARGS and
// is absent when it was not written.
TEST_F(FunctionSyntax, KeywordStringAndLengthFunctionsBuildTheKeywordOverItsOperands)
{
    // The order is turned round: TRIM(c FROM s) puts s first and c second. With the string always
    // first, TRIM(s) has the same first child, and the second is simply missing.
    const std::string trimArgs = "58:TRIM_ARGS(" + Col("s") + " " + Col("c") + ")";
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"SUBSTRING(s FROM p)", "180:SUBSTRING(" + Col("s") + " " + Col("p") + ")"},
        {"SUBSTRING(s FROM p FOR n)", "180:SUBSTRING(" + Col("s") + " " + Col("p") + " " + Col("n") + ")"},
        {"UPPER(e)", "183:UPPER(" + Col("e") + ")"},
        {"lower(e)", "184:lower(" + Col("e") + ")"},
        {"UPPER(LOWER(v))", "183:UPPER(41:EXPR(184:LOWER(" + Col("v") + ")))"},
        {"TRIM(s)", "185:TRIM(58:TRIM_ARGS(" + Col("s") + "))"},
        {"TRIM(c FROM s)", "185:TRIM(" + trimArgs + ")"},
        {"TRIM(LEADING c FROM s)", "185:TRIM(186:LEADING " + trimArgs + ")"},
        {"TRIM(TRAILING s)", "185:TRIM(187:TRAILING 58:TRIM_ARGS(" + Col("s") + "))"},
        {"TRIM(BOTH c FROM s)", "185:TRIM(188:BOTH " + trimArgs + ")"},
        {"POSITION(a IN b)", "174:POSITION(" + Col("a") + " " + Col("b") + ")"},
        {"CHAR_LENGTH(s)", "176:CHAR_LENGTH(" + Col("s") + ")"},
        {"CHARARACTER_LENGTH(s)", "177:CHARARACTER_LENGTH(" + Col("s") + ")"},
        {"OCTET_LENGTH(s)", "178:OCTET_LENGTH(" + Col("s") + ")"},
        {"BIT_LENGTH(s)", "179:BIT_LENGTH(" + Col("s") + ")"},
        // No keyword form: calls by name.
        {"CHARACTER_LENGTH(s)", "46:FUNC(95:CHARACTER_LENGTH " + Col("s") + ")"},
        {"length(s)", "46:FUNC(95:length " + Col("s") + ")"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, Inner(c.text));
    }
}

// ALL and DISTINCT become the first child, in front of the argument; without a quantifier there is
// no node for it. COUNT(*) holds a bare 165:* where the other forms hold an EXPR, and that token
// type is also the multiplication sign's.
TEST_F(FunctionSyntax, AggregatesBuildTheKeywordOverTheQuantifierAndTheArguments)
{
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"COUNT(*)", "164:COUNT(165:*)"},
        {"COUNT (*)", "164:COUNT(165:*)"},
        {"COUNT(v)", "164:COUNT(" + Col("v") + ")"},
        {"COUNT(ALL v)", "164:COUNT(229:ALL " + Col("v") + ")"},
        {"COUNT(DISTINCT v)", "164:COUNT(387:DISTINCT " + Col("v") + ")"},
        {"SUM(v)", "391:SUM(" + Col("v") + ")"},
        {"STD(v)", "166:STD(" + Col("v") + ")"},
        {"STDDEV(DISTINCT v)", "167:STDDEV(387:DISTINCT " + Col("v") + ")"},
        {"STDDEV_POP(v)", "168:STDDEV_POP(" + Col("v") + ")"},
        {"CORR(v, w)", "169:CORR(" + Col("v") + " " + Col("w") + ")"},
        {"COVAR(v, w)", "170:COVAR(" + Col("v") + " " + Col("w") + ")"},
        {"BIT_XOR(v)", "173:BIT_XOR(" + Col("v") + ")"},
        {"SUM(SUM(v))", "391:SUM(41:EXPR(391:SUM(" + Col("v") + ")))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, Inner(c.text));
    }
    // The whole tree is compared here to show that aggregates are ordinary operands under one
    // shared EXPR.
    EXPECT_EQ("41:EXPR(99:+(391:SUM(" + Col("v") + ") 391:SUM(" + Col("w") + ")))", TreeOf("SUM(v) + SUM(w)"));
}

// The refusals fall into groups: arguments that are no expression (NULL, a comparison), empty or
// unfinished lists, comma forms where SUBSTRING, TRIM and POSITION need their keywords, and wrong
// counts. CORR takes exactly two arguments and no quantifier, BIT_AND takes no ALL, and a
// quantifier cannot precede the asterisk.
TEST_F(FunctionSyntax, MalformedCallsAreSyntaxErrors)
{
    for (const char* text :
         {"f(NULL)", "f(1,)", "f(1", "f()()", "LEFT", "\"f\"(1 = 2)", "INSERT(s, 1, 1, 'x')", "SUBSTRING('abc', 1, 2)",
          "SUBSTRING('abc')", "UPPER('a', 'b')", "TRIM(FROM s)", "TRIM(LEADING FROM s)", "TRIM()", "TRIM(s, 'x')",
          "POSITION('b', 'abc')", "CHAR_LENGTH()", "COUNT(DISTINCT *)", "COUNT(ALL *)", "CORR(DISTINCT v, w)",
          "BIT_AND(ALL v)", "CORR(v)", "CORR(v, w, z)", "AVG(v, w)", "AVG(*)", "COUNT v", "SUM()"})
    {
        SCOPED_TRACE(text);
        TextRecognisers recognisers(text);
        // Accepts any parser or scanner error, so these cases show that a text is refused but not
        // where.
        EXPECT_THROW(recognisers.ParseExpression(), antlr::ANTLRException);
    }
}

// The PIVOT clause reads its aggregate with general_set_function alone.
TEST_F(FunctionSyntax, TheSetFunctionOfPivotTakesOnlyTheFiveQuantifiedAggregates)
{
    // Calls the rule directly, so the tree starts at the aggregate and has no EXPR above it.
    const auto accepted = ParseWith(&ZSQL_Parser::general_set_function, "MAX(DISTINCT v)");
    EXPECT_EQ(Ending::kReturned, accepted.ending);
    EXPECT_EQ("389:MAX(387:DISTINCT " + Col("v") + ")", accepted.tree);

    // COUNT is known to this rule, so COUNT(*) fails only at the asterisk. STDDEV and BIT_OR fail
    // at their first word.
    const struct
    {
        const char* text;
        int token;
    } refused[] = {
        {"COUNT(*)", ZSQLTokenTypes::ASTERISK},
        {"STDDEV(v)", ZSQLTokenTypes::LITERAL_stddev},
        {"BIT_OR(v)", ZSQLTokenTypes::LITERAL_bit_or},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.text);
        const auto outcome = ParseWith(&ZSQL_Parser::general_set_function, c.text);
        // The kind of error is left open; the token type below pins the place.
        EXPECT_NE(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.token, outcome.tokenType);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
