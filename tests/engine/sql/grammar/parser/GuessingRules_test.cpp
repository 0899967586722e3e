/*
 * Runs single grammar rules twice over the same text, once for real and once with the parser
 * guessing, and compares where and how the two runs end. The real run serves as the expectation,
 * so the table needs only a rule and a text. Both accepted and malformed texts are included, since
 * a trial that failed elsewhere than the real parse would choose the wrong alternative.
 */
#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/engine/sql/grammar/ParserTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;
using test::Rule;
using test::RuleOutcome;

using GuessingRules = test::RuleTest;

// While the parser guesses, the rules of literals, names and data types read exactly
// the tokens they read for real and decide alike, but build nothing: no node, no
// joined text, no renamed leaf.
TEST_F(GuessingRules, WhileGuessingRulesConsumeTheSameTokensAndBuildNoTree)
{
    struct Case
    {
        // The rule under test is called directly and need not reach the end of the text; what
        // follows it shows where it stopped.
        Rule rule;
        const char* text;
    } cases[] = {
        {&ZSQL_Parser::literal, "-5 ;"},
        {&ZSQL_Parser::literal, "+1.5e3 ;"},
        {&ZSQL_Parser::literal, "'a' 'b' FROM"},
        {&ZSQL_Parser::literal, "X'0A' 'FF' ;"},
        {&ZSQL_Parser::unsigned_literal, "TIMESTAMP '2006-01-31' ;"},
        {&ZSQL_Parser::literal, "- 'a'"},
        {&ZSQL_Parser::literal, "DATE 5"},
        {&ZSQL_Parser::character_string_literal, "'abc' 5"},
        {&ZSQL_Parser::table_name, "[select] ;"},
        {&ZSQL_Parser::variable_name, "x ;"},
        {&ZSQL_Parser::column_name, "date"},
        {&ZSQL_Parser::data_type, "CHAR VARYING(10) NOT"},
        {&ZSQL_Parser::data_type, "BLOB ;"},
        {&ZSQL_Parser::data_type, "OBJECTPTR ;"},
        {&ZSQL_Parser::data_type, "DOUBLE PRECISION(15,3) UNSIGNED ZEROFILL ;"},
        {&ZSQL_Parser::data_type, "BIGINT(20) UNSIGNED ;"},
        {&ZSQL_Parser::data_type, "NUMERIC(10,2) ;"},
        {&ZSQL_Parser::data_type, "TIMESTAMP(6) WITH TIME ZONE ;"},
        {&ZSQL_Parser::data_type, "INT ZEROFILL UNSIGNED"},
        {&ZSQL_Parser::data_type, "FLOAT(10;2)"},
        {&ZSQL_Parser::data_type, "TIME WITH ZONE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome real = ParseWith(c.rule, c.text);
        // The last argument is the guessing depth to start with.
        const RuleOutcome guessed = ParseWith(c.rule, c.text, 1);
        // A refused text need not leave a tree, so a tree is demanded just of rules that returned.
        if (real.ending == Ending::kReturned)
        {
            EXPECT_NE("", real.tree);
        }
        EXPECT_EQ("", guessed.tree);
        EXPECT_EQ(real.ending, guessed.ending);
        EXPECT_EQ(real.tokenType, guessed.tokenType);
        // The column tells apart two tokens of the same type, which the type alone would let pass.
        EXPECT_EQ(real.tokenColumn, guessed.tokenColumn);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
