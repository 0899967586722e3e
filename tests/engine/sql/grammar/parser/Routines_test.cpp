// The syntax trees of routine bodies: BEGIN ... END with its statement list, the
// statements that end without a semicolon, the labels of ITERATE and LEAVE, RAISE and
// the EXCEPTION section; and where each malformed body fails.
#include <string>

#include <gtest/gtest.h>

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

using RoutineRulesTest = test::RuleTest;

constexpr int kEof = 1;

// COMMIT and ROLLBACK stand for any statement: their trees are one keyword node each.
TEST_F(RoutineRulesTest, ABodyKeepsItsStatementsInOrderUnderBegin)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"BEGIN END", "348:BEGIN"},
        {"begin Commit; rollback; END", "348:begin(93:Commit 94:rollback)"},
        {"BEGIN COMMIT; BEGIN ROLLBACK; END BEGIN END COMMIT; END",
         "348:BEGIN(93:COMMIT 348:BEGIN(94:ROLLBACK) 348:BEGIN 93:COMMIT)"},
        // ITERATE and LEAVE take no semicolon; a name is their label when what
        // follows it may follow the statement.
        {"BEGIN LEAVE END", "348:BEGIN(363:LEAVE)"},
        {"BEGIN LEAVE done END", "348:BEGIN(363:LEAVE(95:done))"},
        {"BEGIN ITERATE `outer loop` COMMIT; END", "348:BEGIN(362:ITERATE(95:outer loop) 93:COMMIT)"},
        {"BEGIN LEAVE a LEAVE b ITERATE END", "348:BEGIN(363:LEAVE(95:a) 363:LEAVE(95:b) 362:ITERATE)"},
        // RAISE: the code as one leaf, the message's parts joined.
        {"BEGIN RAISE 50FFF; END", "348:BEGIN(80:RAISE_ERROR(45:50FFF))"},
        {"BEGIN RAISEERROR 50FFF, 'disk ' 'full'; END", "348:BEGIN(80:RAISE_ERROR(45:50FFF 13:disk full))"},
        {"BEGIN RAISE err_user_exception; RAISE 0A000; RAISE 50 FFF; END",
         "348:BEGIN(80:RAISE_ERROR(45:err_user_exception) 80:RAISE_ERROR(45:0A000) 80:RAISE_ERROR(45:50FFF))"},
        // The EXCEPTION section: WHEN and its codes, then its statements; OTHERS last.
        {"BEGIN EXCEPTION END", "348:BEGIN(354:EXCEPTION)"},
        {"BEGIN COMMIT; EXCEPTION WHEN 50FFF, a OR 0A000 THEN ROLLBACK; COMMIT; WHEN b THEN WHEN OTHERS THEN "
         "COMMIT; END",
         "348:BEGIN(93:COMMIT 354:EXCEPTION(196:WHEN 45:50FFF 45:a 45:0A000 94:ROLLBACK 93:COMMIT 196:WHEN 45:b "
         "355:OTHERS 93:COMMIT))"},
        {"BEGIN EXCEPTION WHEN OTHERS THEN END", "348:BEGIN(354:EXCEPTION(355:OTHERS))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        EXPECT_EQ(kEof, outcome.tokenType);
    }
}

TEST_F(RoutineRulesTest, ANameAfterLeaveThatCannotEndTheStatementBeginsTheNextOne)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, "BEGIN LEAVE y = 1; END");
    EXPECT_EQ(Ending::kReturned, outcome.ending);
    // The assignment y = 1 is the second statement of the list.
    EXPECT_EQ(0u, outcome.tree.find("348:BEGIN(363:LEAVE 12:")) << outcome.tree;
}

TEST_F(RoutineRulesTest, MalformedBodiesFailAtTheTokenThatCannotStandThere)
{
    struct Case
    {
        const char* text;
        Ending ending;
        const char* token;
    } cases[] = {
        {"BEGIN INSERT INTO t VALUES (1) END", Ending::kMismatched, "END"},
        // After the code only ';' or ',' may follow.
        {"BEGIN RAISE 50FFF END", Ending::kNoViableAlt, "END"},
        {"BEGIN COMMIT;", Ending::kNoViableAlt, "EOF"},
        {"BEGIN BEGIN END; END", Ending::kNoViableAlt, ";"},
        {"BEGIN LEAVE; END", Ending::kNoViableAlt, ";"},
        {"BEGIN ITERATE; END", Ending::kNoViableAlt, ";"},
        // The name is no label before a semicolon, and no statement of its own.
        {"BEGIN LEAVE done; END", Ending::kNoViableAlt, ";"},
        {"BEGIN THEN END", Ending::kNoViableAlt, "THEN"},
        // Codes are bare words or numbers, never strings.
        {"BEGIN RAISE 'x'; END", Ending::kNoViableAlt, "x"},
        {"BEGIN RAISE 50FFF 'x'; END", Ending::kNoViableAlt, "x"},
        {"BEGIN RAISE 50FFF, y; END", Ending::kNoViableAlt, "y"},
        {"BEGIN EXCEPTION WHEN 'x' THEN END", Ending::kMismatched, "x"},
        {"BEGIN EXCEPTION WHEN a THEN INSERT INTO t VALUES (1) END", Ending::kMismatched, "END"},
        // WHEN OTHERS comes last and once.
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN a THEN END", Ending::kMismatched, "WHEN"},
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN OTHERS THEN END", Ending::kMismatched, "WHEN"},
        {"BEGIN EXCEPTION COMMIT; END", Ending::kNoViableAlt, "COMMIT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.token, outcome.tokenText);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
