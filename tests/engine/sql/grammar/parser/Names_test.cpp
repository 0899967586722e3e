/*
 * Runs every name rule of the parser through the same inputs, so that a rule which starts to
 * differ from the others shows up. The rules sit in one table of member pointers, which the first
 * two tests loop over; a new name rule is covered once it is added there. Only variable_name gets
 * a different expectation, for the word x. The last test supplies a token type directly, because
 * the quoted spellings tried in the first test all end up as type 95.
 */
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
using test::Rule;
using test::RuleOutcome;
using T = ZSQLTokenTypes;

class NameRules : public test::RuleTest
{
};

// Every rule that reads a name, with the kinds that differ from identifier last.
const Rule kNameRules[] = {
    &ZSQL_Parser::identifier,      &ZSQL_Parser::actual_identifier, &ZSQL_Parser::db_name,
    &ZSQL_Parser::table_name,      &ZSQL_Parser::event_name,        &ZSQL_Parser::name,
    &ZSQL_Parser::view_name,       &ZSQL_Parser::trigger_name,      &ZSQL_Parser::proc_name,
    &ZSQL_Parser::label_name,      &ZSQL_Parser::cursor_name,       &ZSQL_Parser::param_name,
    &ZSQL_Parser::expression_name, &ZSQL_Parser::table_alias,       &ZSQL_Parser::link_name,
    &ZSQL_Parser::column_name,     &ZSQL_Parser::old_col_name,      &ZSQL_Parser::index_name,
    &ZSQL_Parser::constraint_name, &ZSQL_Parser::collation_name,    &ZSQL_Parser::correlation_name,
    &ZSQL_Parser::property_name,   &ZSQL_Parser::role_name,         &ZSQL_Parser::func_name,
    &ZSQL_Parser::local_table_name, &ZSQL_Parser::user_identifier,  &ZSQL_Parser::authorization_identifier,
    &ZSQL_Parser::variable_name,
};

TEST_F(NameRules, EveryKindOfNameIsOneIdentifierLeafWithTheTextAsWritten)
{
    // Quotes, backquotes and brackets are stripped and letter case is kept. A doubled quote inside
    // quotes stands for one, so "a""b" becomes a"b, and brackets turn the keyword select into a
    // name. In MyTable.Col the rule stops before the dot, leaving the qualifier to its caller.
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"MyTable", "95:MyTable"},
        {"\"MyTable\"", "95:MyTable"},
        {"`MyTable`", "95:MyTable"},
        {"[MyTable]", "95:MyTable"},
        {"[select]", "95:select"},
        {"\"a\"\"b\"", "95:a\"b"},
        {"MyTable.Col", "95:MyTable"},
    };
    for (const Rule rule : kNameRules)
    {
        for (const Case& c : cases)
        {
            const RuleOutcome outcome = ParseWith(rule, c.text);
            EXPECT_EQ(Ending::kReturned, outcome.ending) << c.text;
            EXPECT_EQ(c.tree, outcome.tree) << c.text;
        }
    }
}

TEST_F(NameRules, AKeywordIsNoNameExceptXAsAVariable)
{
    for (const Rule rule : kNameRules)
    {
        for (const char* keyword : {"date", "SELECT", "1"})
        {
            const RuleOutcome outcome = ParseWith(rule, keyword);
            EXPECT_EQ(Ending::kNoViableAlt, outcome.ending) << keyword;
            EXPECT_EQ(1, outcome.tokenColumn) << keyword;
        }
        const RuleOutcome x = ParseWith(rule, "x");
        // The lexer gives a lone x its own token type, the one that also introduces hexadecimal
        // literals. Only variable_name turns that token back into an identifier leaf. The
        // comparison is by rule, so the order of the table does not matter.
        if (rule == &ZSQL_Parser::variable_name)
        {
            EXPECT_EQ("95:x", x.tree);
        }
        else
        {
            EXPECT_EQ(Ending::kNoViableAlt, x.ending);
        }
    }
    EXPECT_EQ("95:X", ParseWith(&ZSQL_Parser::variable_name, "X").tree);
    EXPECT_EQ(T::LITERAL_x, ParseWith(&ZSQL_Parser::table_name, "x").tokenType);
}

TEST_F(NameRules, ADelimitedTokenGivesADelimitedLeaf)
{
    // The result is type 96, not 95: a consumer of these trees has to expect both leaf types for a
    // name.
    test::TypeListStream tokens({T::DELIMITED});
    EXPECT_EQ("96:t", test::RunRule(&ZSQL_Parser::table_name, tokens).tree);
}

} // namespace
} // namespace zsql
} // namespace qmx
