// The parser side of CREATE, ALTER and DROP EVENT: the trees of their clauses and
// the texts they refuse.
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

using test::ShowTree;
using test::TextRecognisers;

using EventSyntax = test::RuleTest;

// The tree under the text's only SQL_STATEMENT node, or the error's text.
std::string StatementTree(const std::string& text)
{
    // A syntax error is returned as text, so a case that fails to parse shows up as a mismatch
    // against its expected tree and the remaining cases still run.
    TextRecognisers recognisers(text);
    try
    {
        antlr::RefAST tree = recognisers.ParseStatements();
        // ShowTree writes a node as type:text with its children in parentheses, so the expected
        // strings pin both the token type and the spelling.
        return ShowTree(tree->getFirstChild());
    }
    catch (const antlr::ANTLRException& error)
    {
        return "error: " + error.toString();
    }
}

// The text of the token at which the text is refused; empty when it parses.
std::string RefusedAt(const std::string& text)
{
    // Declared outside the try block because the handler still asks the parser for its current
    // token.
    TextRecognisers recognisers(text);
    try
    {
        recognisers.ParseStatements();
    }
    catch (const antlr::RecognitionException&)
    {
        // The token still unconsumed when the parse gave up marks the place of refusal. At the end
        // of the text this reads "EOF", which keeps that case apart from the empty result of a
        // successful parse.
        return recognisers.Parser().LT(1)->getText();
    }
    return std::string();
}

// Keyword nodes keep the text as written.
const std::string kBody = "272:DELETE(95:t)";

// FOR, ON SCHEDULE, AT, INTERVAL and DO leave no node, while EVERY, STARTS and ENDS stand as
// siblings in front of their operands. PRESERVE adds nothing and NOT PRESERVE adds 210:NOT, so
// that one node carries the difference. Adjacent strings are joined: 'ab' 'cd' becomes 13:abcd.
TEST_F(EventSyntax, CreateEventKeepsEachWrittenClauseInOrder)
{
    const struct
    {
        const char* text;
        std::string children;
    } cases[] = {
        {"CREATE EVENT e FOR db ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", "95:e 95:db 443:EVERY 101:1 95:DAY "},
        {"create event e for database db on schedule every 1 day do DELETE FROM t",
         "95:e 95:db 443:every 101:1 95:day "},
        {"CREATE EVENT IF NOT EXISTS [my event] FOR db ON SCHEDULE AT CURRENT_TIMESTAMP(3) "
         "ON COMPLETION NOT PRESERVE DISABLED COMMENT 'ab' 'cd' DO DELETE FROM t",
         "253:EXISTS 95:my event 95:db 191:CURRENT_TIMESTAMP 436:COMPLETION 210:NOT 438:DISABLED 439:COMMENT 13:abcd "},
        {"CREATE EVENT e FOR db ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05' + INTERVAL 2 HOUR "
         "ON COMPLETION PRESERVE ENABLED DO DELETE FROM t",
         "95:e 95:db 22:2030-01-02 03:04:05 99:+ 101:2 95:HOUR 436:COMPLETION 437:ENABLED "},
        {"CREATE EVENT e FOR db ON SCHEDULE EVERY 5 minute STARTS TIMESTAMP 'a' ENDS CURRENT_TIMESTAMP "
         "DO DELETE FROM t",
         "95:e 95:db 443:EVERY 101:5 95:minute 444:STARTS 22:a 445:ENDS 191:CURRENT_TIMESTAMP "},
        {"CREATE EVENT e FOR db ON SCHEDULE EVERY 1 Hour ENDS TIMESTAMP 'z' DO DELETE FROM t",
         "95:e 95:db 443:EVERY 101:1 95:Hour 445:ENDS 22:z "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The children strings end in a space, so the body can be appended directly as the last
        // child.
        EXPECT_EQ("42:EVENT_CREATE(" + c.children + kBody + ")", StatementTree(c.text));
    }
}

// An omitted clause leaves no placeholder, so a reader of the tree has to tell the clauses apart
// by node type and not by position. RENAME TO f becomes the two siblings 298:RENAME and 95:f.
TEST_F(EventSyntax, AlterAndDropEventTakeOnlyWhatIsWritten)
{
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"ALTER EVENT e", "44:EVENT_ALTER(95:e)"},
        {"ALTER EVENT e DISABLED", "44:EVENT_ALTER(95:e 438:DISABLED)"},
        // ON followed by COMPLETION is the completion clause, not a schedule.
        {"ALTER EVENT e ON COMPLETION NOT PRESERVE", "44:EVENT_ALTER(95:e 436:COMPLETION 210:NOT)"},
        {"ALTER EVENT e COMMENT 'x' ENABLED", "44:EVENT_ALTER(95:e 439:COMMENT 13:x 437:ENABLED)"},
        {"ALTER EVENT e ON SCHEDULE EVERY 2 HOUR RENAME TO f DO DELETE FROM t",
         "44:EVENT_ALTER(95:e 443:EVERY 101:2 95:HOUR 298:RENAME 95:f " + kBody + ")"},
        {"ALTER EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP", "44:EVENT_ALTER(95:e 191:CURRENT_TIMESTAMP)"},
        {"DROP EVENT e", "43:EVENT_DROP(95:e)"},
        {"DROP EVENT IF EXISTS e", "43:EVENT_DROP(253:EXISTS 95:e)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, StatementTree(c.text));
    }
}

// The clause order is fixed: ENABLED must come before COMMENT, and STARTS before ENDS. Event names
// must be identifiers; the string 'e' is refused and reported as e, since the token's text has
// lost its quotes.
TEST_F(EventSyntax, ClausesOutOfPlaceAreRefusedWhereTheyStand)
{
    const std::string head = "CREATE EVENT e FOR db ON SCHEDULE ";
    const struct
    {
        std::string text;
        const char* at;
    } cases[] = {
        {head + "EVERY 1 DAY COMMENT 'x' ENABLED DO DELETE FROM t", "ENABLED"},
        {head + "EVERY 1 DAY ENDS TIMESTAMP 'b' STARTS TIMESTAMP 'a' DO DELETE FROM t", "STARTS"},
        {head + "EVERY 1 DAY", ""},
        {head + "EVERY 1 DAY DO BEGIN", "BEGIN"},
        {head + "AT CURRENT_DATE DO DELETE FROM t", "CURRENT_DATE"},
        {head + "EVERY DAY DO DELETE FROM t", "DAY"},
        {"CREATE EVENT 'e' FOR db ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", "e"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", "ON"},
        {"ALTER EVENT e ENABLED COMMENT 'x'", "ENABLED"},
        {"ALTER EVENT 'e'", "e"},
        {"DROP EVENT e FOR db", "FOR"},
        {"DROP EVENT 'e'", "e"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string at = RefusedAt(c.text);
        // An empty mark stands for the end of the text. Comparing with "EOF" and not with the mark
        // itself matters, because RefusedAt returns an empty string for a text that parses.
        if (*c.at == '\0')
            EXPECT_EQ("EOF", at);
        else
            EXPECT_EQ(c.at, at);
    }
}

TEST_F(EventSyntax, TableStatementsNeverReachTheEventRules)
{
    // DROP is shared by tables and events, and the second word decides. The table form keeps the
    // keyword's own token type at its root, where an event would give EVENT_DROP.
    EXPECT_EQ(ZSQLTokenTypes::LITERAL_drop,
              TextRecognisers("DROP TABLE t").ParseStatements()->getFirstChild()->getType());
}

} // namespace
} // namespace zsql
} // namespace qmx
