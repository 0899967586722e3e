// The parser rules of CREATE, DROP and ALTER TRIGGER, run through the statement
// list: the trees they build and the syntax errors they raise.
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

// Groups the trigger tests. They too start from the statement list rule, so the words that lead to
// a trigger rule are tested with it.
class TriggerRules : public test::RuleTest
{
};

// Parses one statement and returns its tree without the SQL_STATEMENT wrapper. The unnamed
// namespace keeps this function apart from the one of the same name in the table change tests.
std::string StatementTree(const char* text)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, text);
    // The SQL text goes into the message because the callers set no trace of their own.
    EXPECT_EQ(Ending::kReturned, outcome.ending) << text << ": " << outcome.tokenText;
    const std::string prefix = "63:SQL_STATEMENT(";
    if (outcome.tree.compare(0, prefix.size(), prefix) != 0)
        return outcome.tree;
    // The last character is the wrapper's closing parenthesis. Of the 39 characters in
    // "63:SQL_STATEMENT(39:DROP_TRIGGER(95:t))", 17 go at the front and 1 at the end, which leaves
    // the 21 of the inner tree.
    return outcome.tree.substr(prefix.size(), outcome.tree.size() - prefix.size() - 1);
}

// IF leaves no node but EXISTS does, and quotes or brackets around a name are gone. The state word
// keeps the case it was written in, so "disable" stays in lower case.
TEST_F(TriggerRules, DropAndAlterKeepTheNameAndTheirOneWord)
{
    const struct
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"DROP TRIGGER t", "39:DROP_TRIGGER(95:t)"},
        {"DROP TRIGGER IF EXISTS t", "39:DROP_TRIGGER(253:EXISTS 95:t)"},
        {"drop trigger \"My Trig\"", "39:DROP_TRIGGER(95:My Trig)"},
        {"ALTER TRIGGER t ENABLE", "4:ALTER_TRIGGER(95:t 329:ENABLE)"},
        {"ALTER TRIGGER [T1] disable", "4:ALTER_TRIGGER(95:T1 330:disable)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tree, StatementTree(c.text)) << c.text;
}

// Only the kind of failure is compared, not the token. After IF just EXISTS fits, so "IF t" is a
// mismatch, while a missing name or state word leaves a choice unmet.
TEST_F(TriggerRules, DropAndAlterRefuseWhatTheyDoNotTake)
{
    const struct
    {
        const char* text;
        Ending ending;
    } cases[] = {
        {"DROP TRIGGER IF t", Ending::kMismatched},
        {"DROP TRIGGER IF NOT EXISTS t", Ending::kMismatched},
        {"DROP TRIGGER", Ending::kNoViableAlt},
        {"ALTER TRIGGER t", Ending::kNoViableAlt},
        {"ALTER TRIGGER t ENABLED", Ending::kNoViableAlt},
        {"ALTER TRIGGER IF EXISTS t ENABLE", Ending::kNoViableAlt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ending, ParseWith(&ZSQL_Parser::sql, c.text).ending) << c.text;
}

// OR, OF, AS and the NOT of IF NOT EXISTS leave no node. FOR EACH ROW adds a ROW node after FOR,
// whereas FOR EACH STATEMENT leaves FOR alone.
TEST_F(TriggerRules, CreateKeepsItsClausesInTheirOrder)
{
    const struct
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"CREATE TRIGGER t AFTER INSERT ON tbl FOR EACH STATEMENT BEGIN END",
         "28:CREATE_TRIGGER(95:t 326:AFTER 310:INSERT 95:tbl 182:FOR 348:BEGIN)"},
        {"CREATE OR REPLACE TRIGGER IF NOT EXISTS \"T\" INSTEAD OF UPDATE OF a, b, DELETE OR INSERT ON [v] "
         "REFERENCING NEW AS n OLD o FOR EACH ROW WHEN n.a > 1 BEGIN END",
         "28:CREATE_TRIGGER(211:REPLACE 253:EXISTS 95:T 327:INSTEAD 282:UPDATE 11:COLUMN_NAME_LIST(95:a 95:b) "
         "272:DELETE 310:INSERT 95:v 321:REFERENCING 162:NEW 95:n 163:OLD 95:o 182:FOR 323:ROW 65:SEARCH_CONDITION"},
    };
    // Position 0 means that the tree begins with the expected text. The second entry relies on
    // this, as it stops at SEARCH_CONDITION and leaves the condition and body unchecked.
    for (const auto& c : cases)
        EXPECT_EQ(0u, StatementTree(c.text).find(c.tree)) << c.text << "\n" << StatementTree(c.text);
}

TEST_F(TriggerRules, CreateRefusesWhatItDoesNotTake)
{
    // A body that the accepted cases also use, so that a refusal is due to the words before it.
    const std::string body = " BEGIN END";
    // The braced list needs elements of one type. Adding the body makes each text a std::string,
    // and the last one, which has a bare INSERT in place of a BEGIN block, is converted
    // explicitly. Either kind of syntax error counts as a refusal.
    for (const std::string& text : {
             "CREATE TRIGGER t AFTER INSERT ON tbl" + body,
             "CREATE TRIGGER t AFTER INSERT ON tbl FOR EACH" + body,
             "CREATE TRIGGER t AFTER INSERT ON tbl FOR EACH STATEMENT WHEN a > 1" + body,
             "CREATE TRIGGER t INSTEAD INSERT ON tbl FOR EACH ROW" + body,
             "CREATE TRIGGER IF EXISTS t AFTER INSERT ON tbl FOR EACH ROW" + body,
             "CREATE OR TRIGGER t AFTER INSERT ON tbl FOR EACH ROW" + body,
             "CREATE TRIGGER t AFTER INSERT ON tbl REFERENCING NEW ROW AS n FOR EACH ROW" + body,
             "CREATE TRIGGER t AFTER INSERT ON tbl REFERENCING NEW AS n, OLD AS o FOR EACH ROW" + body,
             "CREATE TRIGGER t AFTER UPDATE OF (a) ON tbl FOR EACH ROW" + body,
             "CREATE TRIGGER t AFTER ON tbl FOR EACH ROW" + body,
             std::string("CREATE TRIGGER t BEFORE INSERT ON tbl FOR EACH ROW INSERT INTO log VALUES (1)"),
         })
        EXPECT_NE(Ending::kReturned, ParseWith(&ZSQL_Parser::sql, text).ending) << text;
}

} // namespace
} // namespace zsql
} // namespace qmx
