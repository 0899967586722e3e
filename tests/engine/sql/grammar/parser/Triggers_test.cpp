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

class TriggerRules : public test::RuleTest
{
};

std::string StatementTree(const char* text)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, text);
    EXPECT_EQ(Ending::kReturned, outcome.ending) << text << ": " << outcome.tokenText;
    const std::string prefix = "63:SQL_STATEMENT(";
    if (outcome.tree.compare(0, prefix.size(), prefix) != 0)
        return outcome.tree;
    return outcome.tree.substr(prefix.size(), outcome.tree.size() - prefix.size() - 1);
}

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

} // namespace
} // namespace zsql
} // namespace qmx
