/*
 * Runs the parser's literal rules on short texts and compares the resulting leaf, written as token
 * type, colon and text, with the expected one. The first three tests parse real text: one covers
 * accepted forms, one the token at which a bad form fails, and one the token left unread behind a
 * literal. The last test feeds bare token types instead, to check for each type whether a string
 * may stand before it. That answer comes from kStringContinuation, so the table has to change
 * together with the grammar.
 */
#include <algorithm>
#include <string>
#include <vector>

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
using T = ZSQLTokenTypes;

class LiteralRules : public test::RuleTest
{
};

TEST_F(LiteralRules, EachLiteralIsOneLeafThatKeepsNeitherSignNorQuotesNorKeyword)
{
    // A sign survives only in the leaf's type: "-5" gives 15:5, while "+5" and "5" both give 17:5.
    // Adjacent quoted parts are joined into one leaf, so 'ab' 'cd' becomes abcd. The contents of
    // hexadecimal and date strings are not validated, which is why x'zz' and date 'not checked'
    // pass.
    struct Case
    {
        Rule rule;
        const char* text;
        const char* tree;
    } cases[] = {
        {&ZSQL_Parser::literal, "-5", "15:5"},
        {&ZSQL_Parser::literal, "- 5", "15:5"},
        {&ZSQL_Parser::literal, "-2.5e3", "16:2.5e3"},
        {&ZSQL_Parser::literal, "+5", "17:5"},
        {&ZSQL_Parser::literal, "5", "17:5"},
        {&ZSQL_Parser::literal, "1.5", "18:1.5"},
        {&ZSQL_Parser::unsigned_literal, "5", "17:5"},
        {&ZSQL_Parser::unsigned_literal, "1.5", "18:1.5"},
        {&ZSQL_Parser::literal, "'ab' 'cd'", "13:abcd"},
        {&ZSQL_Parser::literal, "''", "13:"},
        {&ZSQL_Parser::unsigned_literal, "'it''s' ''", "13:it's"},
        {&ZSQL_Parser::literal, "X'0A' 'FF'", "14:0AFF"},
        {&ZSQL_Parser::unsigned_literal, "x'zz'", "14:zz"},
        {&ZSQL_Parser::literal, "DATE '2006-01-31'", "19:2006-01-31"},
        {&ZSQL_Parser::literal, "date 'not checked'", "19:not checked"},
        {&ZSQL_Parser::literal, "DATETIME '2006-01-31 10:00:00'", "20:2006-01-31 10:00:00"},
        {&ZSQL_Parser::unsigned_literal, "TiMe '10:00'", "21:10:00"},
        {&ZSQL_Parser::literal, "TIMESTAMP '2006-01-31 10:00:00.5'", "22:2006-01-31 10:00:00.5"},
        {&ZSQL_Parser::literal, "'caf\xC3\xA9'", "13:caf\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        const RuleOutcome outcome = ParseWith(c.rule, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending) << c.text;
        EXPECT_EQ(c.tree, outcome.tree) << c.text;
        // After a normal return the outcome holds the next unread token, so end of input here
        // proves that the literal took the whole text.
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType) << c.text << ": not all read";
    }
}

TEST_F(LiteralRules, ErrorsNameTheTokenNoAlternativeOrMatchAdmits)
{
    // Columns count from 1: in "DATE 5" the keyword fills columns 1 to 4, and the number that
    // should have been a string is reported at 6. A mismatch means one fixed token was required at
    // that point; no viable alternative means the rule had to choose and nothing fitted.
    struct Case
    {
        Rule rule;
        const char* text;
        Ending ending;
        int type;
        int column;
    } cases[] = {
        // After a minus sign only a number may come.
        {&ZSQL_Parser::literal, "- -5", Ending::kNoViableAlt, T::MINUS, 3},
        {&ZSQL_Parser::signed_numeric_literal, "- 'a'", Ending::kNoViableAlt, T::STRING_LITERAL, 3},
        {&ZSQL_Parser::literal, "DATE 5", Ending::kMismatched, T::UINT, 6},
        {&ZSQL_Parser::date_time_literal, "DATETIME x'00'", Ending::kMismatched, T::LITERAL_x, 10},
        // A string whose next token may not follow a string is no string at all.
        {&ZSQL_Parser::character_string_literal, "'abc' 5", Ending::kNoViableAlt, T::STRING_LITERAL, 1},
        {&ZSQL_Parser::literal, "x 'ab' 5", Ending::kNoViableAlt, T::STRING_LITERAL, 3},
        {&ZSQL_Parser::unsigned_literal, "+5", Ending::kNoViableAlt, T::PLUS, 1},
        {&ZSQL_Parser::unsigned_literal, "-5", Ending::kNoViableAlt, T::MINUS, 1},
        {&ZSQL_Parser::literal, "name", Ending::kNoViableAlt, T::IDENTIFIER, 1},
        {&ZSQL_Parser::unsigned_numeric_literal, "'5'", Ending::kNoViableAlt, T::STRING_LITERAL, 1},
    };
    for (const Case& c : cases)
    {
        const RuleOutcome outcome = ParseWith(c.rule, c.text);
        EXPECT_EQ(c.ending, outcome.ending) << c.text;
        EXPECT_EQ(c.type, outcome.tokenType) << c.text;
        EXPECT_EQ(c.column, outcome.tokenColumn) << c.text;
        // A failed rule hands back no partial tree, even when it had already read a sign or a
        // keyword.
        EXPECT_EQ("", outcome.tree) << c.text;
    }
}

TEST_F(LiteralRules, ALiteralLeavesTheTokenAfterItToItsCaller)
{
    struct Case
    {
        const char* text;
        const char* tree;
        // Type of the first token the rule did not consume. For 'a' 'b' FROM t this is FROM,
        // because both strings went into the leaf.
        int next;
    } cases[] = {
        // A select list's 'a' 'b' is the string ab, never 'a' with the alias 'b'.
        {"'a' 'b' FROM t", "13:ab", T::LITERAL_from},
        {"'a' AS b", "13:a", T::LITERAL_as},
        // A date or time keyword takes exactly one quoted part.
        {"DATE '2006-01-31' 'x'", "19:2006-01-31", T::STRING_LITERAL},
        {"5 'a'", "17:5", T::STRING_LITERAL},
    };
    for (const Case& c : cases)
    {
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::literal, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending) << c.text;
        EXPECT_EQ(c.tree, outcome.tree) << c.text;
        EXPECT_EQ(c.next, outcome.tokenType) << c.text;
    }
}

// Every token type that may follow a character-string literal anywhere in the grammar,
// and the string literal itself.
const std::vector<int> kStringContinuation = {
    antlr::Token::EOF_TYPE, T::SEMI, T::IDENTIFIER, T::DELIMITED, T::STRING_LITERAL, T::PLUS, T::MINUS, T::RPAREN,
    T::COMMA, T::ASTERISK, T::SHIFT_LEFT, T::SHIFT_RIGHT, T::CONCAT, T::SOLIDUS, T::PERCENT, T::EQ, T::NE,
    T::NOT_EQ, T::LESS, T::GREATER, T::LESS_EQ, T::GREATER_EQ, T::LEFT_OUTER_EQ, T::RIGHT_OUTER_EQ,
    T::FULL_OUTER_EQ, T::LITERAL_with, T::LITERAL_in, T::LITERAL_from, T::LITERAL_for, T::LITERAL_end,
    T::LITERAL_when, T::LITERAL_then, T::LITERAL_else, T::LITERAL_null, T::LITERAL_as, T::LITERAL_left,
    T::LITERAL_right, T::LITERAL_not, T::LITERAL_default, T::LITERAL_natural, T::LITERAL_join, T::LITERAL_pivot,
    T::LITERAL_on, T::LITERAL_full, T::LITERAL_inner, T::LITERAL_where, T::LITERAL_group, T::LITERAL_having,
    T::LITERAL_union, T::LITERAL_except, T::LITERAL_intersect, T::LITERAL_into, T::LITERAL_or, T::LITERAL_and,
    T::LITERAL_is, T::LITERAL_unique, T::LITERAL_overlaps, T::LITERAL_match, T::LITERAL_between,
    T::LITERAL_like, T::LITERAL_escape, T::LITERAL_regex, T::LITERAL_regexp, T::LITERAL_constraint,
    T::LITERAL_indexed, T::LITERAL_words, T::LITERAL_compressed, T::LITERAL_autoincrement,
    T::LITERAL_auto_increment, T::LITERAL_identity, T::LITERAL_collate, T::LITERAL_method, T::LITERAL_primary,
    T::LITERAL_references, T::LITERAL_check, T::LITERAL_begin, T::LITERAL_do, T::LITERAL_order,
    T::LITERAL_limit, T::LITERAL_enabled, T::LITERAL_disabled,
};

TEST_F(LiteralRules, AStringTakesTheNextPartOnlyBeforeTheContinuationSet)
{
    // The loop below finds a missing or wrong entry but not one listed twice, since a search
    // succeeds either way. The size check catches the duplicate.
    ASSERT_EQ(81u, kStringContinuation.size());
    // Both directions are tested for types 1 to 459: listed types must let the string through, and
    // unlisted ones must make it fail. A token added to the grammar that may follow a string
    // therefore needs an entry in the table as well.
    for (int type = 1; type < 460; ++type)
    {
        // Naming the types directly avoids finding a source text for each token. The expected
        // trees show that each token made this way carries the text t.
        test::TypeListStream tokens({T::STRING_LITERAL, type});
        const RuleOutcome outcome = test::RunRule(&ZSQL_Parser::character_string_literal, tokens);
        const bool continues =
            std::find(kStringContinuation.begin(), kStringContinuation.end(), type) != kStringContinuation.end();
        if (continues)
        {
            EXPECT_EQ(Ending::kReturned, outcome.ending) << type;
            // A second string is the one listed type that is consumed and not just looked at, so
            // the two texts join to tt. For the other listed types the leaf holds the first string
            // alone.
            EXPECT_EQ(type == T::STRING_LITERAL ? "13:tt" : "13:t", outcome.tree) << type;
        }
        else
        {
            EXPECT_EQ(Ending::kNoViableAlt, outcome.ending) << type;
            // The error names the string and not the token behind it: the rule looks one token
            // past the string before accepting it, and refuses at the string when that token does
            // not fit.
            EXPECT_EQ(T::STRING_LITERAL, outcome.tokenType) << type;
        }
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
