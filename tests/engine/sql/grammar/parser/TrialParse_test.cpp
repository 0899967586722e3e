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

class TrialParse : public test::RuleTest
{
};

// While the parser guesses, a rule reads exactly the tokens it reads for real and
// decides alike, but builds nothing: no node, no joined text, no renamed leaf.
TEST_F(TrialParse, WhileGuessingRulesConsumeTheSameTokensAndBuildNoTree)
{
    struct Case
    {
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
        {&ZSQL_Parser::trial_parse_guard, "name ;"},
        {&ZSQL_Parser::trial_parse_guard, "5 ;"},
    };
    for (const Case& c : cases)
    {
        const RuleOutcome real = ParseWith(c.rule, c.text);
        const RuleOutcome guessed = ParseWith(c.rule, c.text, 1);
        if (real.ending == Ending::kReturned)
        {
            EXPECT_NE("", real.tree) << c.text;
        }
        EXPECT_EQ("", guessed.tree) << c.text;
        EXPECT_EQ(real.ending, guessed.ending) << c.text;
        EXPECT_EQ(real.tokenType, guessed.tokenType) << c.text;
        EXPECT_EQ(real.tokenColumn, guessed.tokenColumn) << c.text;
    }
}

// The rule that gives the grammar its syntactic predicate: a name is tried first, and
// when the trial fails the literal is parsed for real.
TEST_F(TrialParse, AFailedTrialRewindsAndTakesTheOtherAlternative)
{
    EXPECT_EQ("95:name", ParseWith(&ZSQL_Parser::trial_parse_guard, "name").tree);
    EXPECT_EQ("13:ab", ParseWith(&ZSQL_Parser::trial_parse_guard, "'a' 'b'").tree);
    const RuleOutcome neither = ParseWith(&ZSQL_Parser::trial_parse_guard, "SELECT");
    EXPECT_EQ(Ending::kNoViableAlt, neither.ending);
    EXPECT_EQ(1, neither.tokenColumn);
}

} // namespace
} // namespace zsql
} // namespace qmx
