#include <string>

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
using test::RuleOutcome;
using T = ZSQLTokenTypes;

using PredicateGrammar = test::RuleTest;

// The trees of boolean_primary: keyword roots over rows, values and queries; IS,
// the AND of BETWEEN, ESCAPE, REGEX/REGEXP and a condition's parentheses leave no
// node. Abbreviations: A is the row a, V the value a, Q the query SELECT z.
TEST_F(PredicateGrammar, EachFormBuildsItsTree)
{
    const std::string a = "41:EXPR(12:COLUMN_REFERENCE(95:a))";
    const std::string rowA = "81:ROW_EXPR(" + a + ")";
    const std::string selectX = "233:SELECT(68:SELECT_LIST(69:SELECT_ELEM_LIST(41:EXPR(12:COLUMN_REFERENCE(95:z)))))";
    const std::string query = "87:QUERY_EXPRESSION(" + selectX + ")";
    const std::string queryFromT =
        "87:QUERY_EXPRESSION(" + selectX.substr(0, selectX.size() - 1) + " 181:FROM(61:NON_JOIN_TABLE(95:t))))";
    const auto row = [](const std::string& element) { return "81:ROW_EXPR(" + element + ")"; };
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"a = 1", "24:COMPARE(235:= " + rowA + " " + row("41:EXPR(17:1)") + ")"},
        {"a != 1", "24:COMPARE(237:!= " + rowA + " " + row("41:EXPR(17:1)") + ")"},
        {"a*=*b", "24:COMPARE(244:*=* " + rowA + " " + row("41:EXPR(12:COLUMN_REFERENCE(95:b))") + ")"},
        {"a > some (SELECT z FROM t)", "24:COMPARE(239:> " + rowA + " 245:some " + queryFromT + ")"},
        {"a IS NOT NULL", "199:NULL(" + rowA + " 210:NOT)"},
        {"(a, b) OVERLAPS (c, d)",
         "255:OVERLAPS(81:ROW_EXPR(82:ROW_ELEM_LIST(" + a + " 41:EXPR(12:COLUMN_REFERENCE(95:b)))) " +
             "81:ROW_EXPR(82:ROW_ELEM_LIST(41:EXPR(12:COLUMN_REFERENCE(95:c)) 41:EXPR(12:COLUMN_REFERENCE(95:d)))))"},
        {"a MATCH UNIQUE PARTIAL (SELECT z)", "256:MATCH(" + rowA + " 254:UNIQUE 258:PARTIAL " + query + ")"},
        {"a NOT BETWEEN 1 AND 2",
         "257:BETWEEN(" + rowA + " 210:NOT " + row("41:EXPR(17:1)") + " " + row("41:EXPR(17:2)") + ")"},
        {"a IN (1, 2)", "175:IN(" + rowA + " 48:IN_PREDICATE(41:EXPR(17:1) 41:EXPR(17:2)))"},
        {"a NOT IN (SELECT z)", "175:IN(" + rowA + " 210:NOT 48:IN_PREDICATE(" + query + "))"},
        {"EXISTS (SELECT z)", "253:EXISTS(" + query + ")"},
        {"FALSE", "251:FALSE"},
        {"a", a},
        {"a NOT LIKE 'x' ESCAPE '!'", "259:LIKE(" + a + " 210:NOT 41:EXPR(13:x) 41:EXPR(13:!))"},
        {"a REGEXP 'x'", "85:REGEX(" + a + " 41:EXPR(13:x))"},
        {"a NOT REGEX 'x'", "85:REGEX(" + a + " 210:NOT 41:EXPR(13:x))"},
        {"(a = 1)", "65:SEARCH_CONDITION(75:PRED_BOOL_TERM(76:PRED_BOOL_FACTOR(77:PRED_BOOL_TEST(24:COMPARE(235:= " +
                        rowA + " " + row("41:EXPR(17:1)") + ")))))"},
        // The trials number no parameter: the row trial and the value trial both
        // read the first '?' before the real parse does.
        {"? + 1 LIKE ?", "259:LIKE(41:EXPR(99:+(5:1 17:1)) 41:EXPR(5:2))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::boolean_primary, c.text);
        ASSERT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
    }
}

// Every level of a condition keeps its node; NOT and IS stay as keyword nodes.
TEST_F(PredicateGrammar, ConditionsKeepAllFourLevels)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::search_condition, "NOT a IS NOT NULL IS TRUE OR b");
    ASSERT_EQ(Ending::kReturned, outcome.ending);
    EXPECT_EQ("65:SEARCH_CONDITION("
              "75:PRED_BOOL_TERM(76:PRED_BOOL_FACTOR(210:NOT 77:PRED_BOOL_TEST(199:NULL(81:ROW_EXPR(41:EXPR("
              "12:COLUMN_REFERENCE(95:a))) 210:NOT) 249:IS 250:TRUE))) "
              "75:PRED_BOOL_TERM(76:PRED_BOOL_FACTOR(77:PRED_BOOL_TEST(41:EXPR(12:COLUMN_REFERENCE(95:b)))))"
              ")",
              outcome.tree);
}

// Syntax errors, each at the token named; a committed alternative is not retried,
// so "a = 1 +" is no value predicate either.
TEST_F(PredicateGrammar, SyntaxErrorsNameTheirToken)
{
    const struct
    {
        const char* text;
        int type;
    } cases[] = {
        {"a NOT = b", T::EQ},
        {"a MATCH FULL UNIQUE (SELECT z FROM t)", T::LITERAL_unique},
        {"a IN (VALUES (1))", T::LPAREN},
        {"a IN (TABLE t)", T::LPAREN},
        {"a = ANY (1, 2)", T::UINT},
        {"a REGEX p ESCAPE '!'", T::LITERAL_escape},
        {"EXISTS a", T::IDENTIFIER},
        {"a IS TRUE", T::LITERAL_true},
        {"a IS UNKNOWN", T::LITERAL_unknown},
        {"a IS NOT FALSE", T::LITERAL_false},
        {"a = 1 IS b", T::IDENTIFIER},
        {"a = 1 b = 2", T::IDENTIFIER},
        {"a = 1 +", antlr::Token::EOF_TYPE},
        {"a LIKE 'x' b", T::IDENTIFIER},
        {"a BETWEEN 1 OR 2", T::LITERAL_or},
        {"(a = 1", antlr::Token::EOF_TYPE},
        {")", T::RPAREN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        RuleOutcome outcome = ParseWith(&ZSQL_Parser::search_condition, c.text);
        if (outcome.ending == Ending::kReturned && outcome.tokenType != antlr::Token::EOF_TYPE)
            outcome.ending = Ending::kMismatched; // stopped early: the caller's match of the end fails here
        EXPECT_NE(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.type, outcome.tokenType) << outcome.tokenText;
    }
}

// Called on its own, search_condition stops before a token that may follow a
// condition and leaves it unread.
TEST_F(PredicateGrammar, AConditionAloneLeavesWhatFollowsItUnread)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::search_condition, "a = 1 ) x");
    EXPECT_EQ(Ending::kReturned, outcome.ending);
    EXPECT_EQ(T::RPAREN, outcome.tokenType);
    EXPECT_EQ(7, outcome.tokenColumn);
}

// Parenthesised conditions nest like expressions: up to the limit they parse, each
// failed trial found once; beyond it the whole parse ends with the nesting error,
// which no trial takes for a failed alternative.
TEST_F(PredicateGrammar, NestedConditionsParseUpToTheLimit)
{
    for (const size_t depth : {25, 150})
    {
        SCOPED_TRACE(depth);
        const std::string text = std::string(depth, '(') + "a = 1" + std::string(depth, ')') + " OR b";
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::search_condition, text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
    }
    EXPECT_THROW(ParseWith(&ZSQL_Parser::search_condition, std::string(100000, '(') + "a = 1"), NestingLimitException);
}

// While guessing the rules read the same tokens and build nothing.
TEST_F(PredicateGrammar, WhileGuessingNothingIsBuilt)
{
    for (const char* text : {"a = 1 OR NOT b = 2 IS TRUE", "(a, b) IN (SELECT z)", "? LIKE 'x' ESCAPE ?"})
    {
        SCOPED_TRACE(text);
        const RuleOutcome real = ParseWith(&ZSQL_Parser::search_condition, text);
        const RuleOutcome guessed = ParseWith(&ZSQL_Parser::search_condition, text, 1);
        EXPECT_EQ(Ending::kReturned, real.ending);
        EXPECT_EQ(Ending::kReturned, guessed.ending);
        EXPECT_EQ("", guessed.tree);
        EXPECT_EQ(real.tokenType, guessed.tokenType);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
