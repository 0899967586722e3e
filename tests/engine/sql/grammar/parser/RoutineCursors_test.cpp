// The trees of OPEN, CLOSE and FETCH and the syntax errors of FETCH.
#include <string>

#include "tests/engine/sql/grammar/ParserTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;

using RoutineCursorsParse = test::RuleTest;

// A tree prints as type:text(children), so 339:FETCH(95:c ...) is the FETCH keyword with the
// cursor name below it. FROM and INTO leave no node: FETCH c INTO a and FETCH FROM c INTO x give
// the same shape. A direction comes before the cursor name, and the count of ABSOLUTE or RELATIVE
// is its next sibling, not its child.
TEST_F(RoutineCursorsParse, CursorStatementsKeepTheirKeywordAsRoot)
{
    struct Case
    {
        // Each row names its own parser rule because OPEN, CLOSE and FETCH share one table.
        test::Rule rule;
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {&ZSQL_Parser::cursor_open, "OPEN c", "337:OPEN(95:c)"},
        {&ZSQL_Parser::cursor_cloase, "CLOSE \"my c\"", "338:CLOSE(95:my c)"},
        {&ZSQL_Parser::cursor_fetch, "FETCH c INTO a", "339:FETCH(95:c 60:VARIABLE_NAME_LIST(95:a))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH FROM c INTO x", "339:FETCH(95:c 60:VARIABLE_NAME_LIST(95:x))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH NEXT FROM c INTO a, b",
         "339:FETCH(340:NEXT 95:c 60:VARIABLE_NAME_LIST(95:a 95:b))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH NEXT c INTO a, b",
         "339:FETCH(340:NEXT 95:c 60:VARIABLE_NAME_LIST(95:a 95:b))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH ABSOLUTE 5 FROM c INTO a",
         "339:FETCH(344:ABSOLUTE 101:5 95:c 60:VARIABLE_NAME_LIST(95:a))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH RELATIVE 0 c INTO a",
         "339:FETCH(345:RELATIVE 101:0 95:c 60:VARIABLE_NAME_LIST(95:a))"},
        {&ZSQL_Parser::cursor_fetch, "FETCH BACKWARD c INTO a",
         "339:FETCH(347:BACKWARD 95:c 60:VARIABLE_NAME_LIST(95:a))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(c.rule, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        // A rule may return with tokens still unread, so the end of input is checked as well as
        // the ending.
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
        EXPECT_EQ(c.tree, outcome.tree);
    }
}

// kMismatched means one particular token was required, kNoViableAlt that no branch of a choice
// fits. FETCH c breaks off where INTO must come, so it is a mismatch at the end of input. FORWARD
// takes no count, so the 2 is already at fault.
TEST_F(RoutineCursorsParse, FetchErrors)
{
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    };
    const Case cases[] = {
        {"FETCH c", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"FETCH INTO a", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_into},
        {"FETCH NEXT INTO a", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_into},
        // The count is an unsigned literal alone.
        {"FETCH RELATIVE -1 c INTO a", Ending::kMismatched, ZSQLTokenTypes::MINUS},
        {"FETCH RELATIVE +1 c INTO a", Ending::kMismatched, ZSQLTokenTypes::PLUS},
        {"FETCH ABSOLUTE n c INTO a", Ending::kMismatched, ZSQLTokenTypes::IDENTIFIER},
        {"FETCH FORWARD 2 c INTO a", Ending::kNoViableAlt, ZSQLTokenTypes::UINT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::cursor_fetch, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
