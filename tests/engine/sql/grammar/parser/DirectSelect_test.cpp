// The statement trees of SELECT with ORDER BY and LIMIT, WITH, UPDATE and DELETE, and
// the recognition errors that refuse them, as the statement list reads them.
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlParser.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using T = ZSQLTokenTypes;

using StatementGrammar = test::RuleTest;

// The trees of the text's one statement, as toStringList writes them, without the
// leading blank; with `afterQuery`, only those after its QUERY_EXPRESSION tree.
std::string StatementTrees(const std::string& text, bool afterQuery = false)
{
    // Lexer, parser and tree come from one object made for this text, so calls share no state.
    test::TextRecognisers recognisers(text);
    antlr::RefAST node = recognisers.ParseStatements()->getFirstChild();
    // The parts of a SELECT statement are siblings, with the query first, so stepping over one
    // node leaves just ORDER and LIMIT.
    if (afterQuery)
    {
        // A fatal assertion cannot be used in a function that returns a value, so a wrong node is
        // only recorded and the step is still taken.
        EXPECT_EQ(T::QUERY_EXPRESSION, node->getType());
        node = node->getNextSibling();
    }
    // The node is null when nothing follows the query, which gives the empty text expected for a
    // plain SELECT. Otherwise toStringList also writes the siblings after the node, not only the
    // node itself.
    std::string trees = node ? node->toStringList() : std::string();
    if (!trees.empty() && trees[0] == ' ')
        trees.erase(0, 1);
    return trees;
}

// One statement and the trees expected for it, each opened by a parenthesis when the node has
// children.
struct TreeCase
{
    const char* text;
    const char* trees;
};

// Sort keys lie flat under ORDER, each followed by its own options: a DESC NULLS FIRST, 2 gives
// the key, DESC, NULLS_ORDER_FIRST and then 2. NULLS LAST leaves no node. FIRST and LAST are
// recognised by their text in any case, even when quoted. LIMIT 5, 10 keeps its numbers in written
// order and LIMIT 10 OFFSET 5 has an OFFSET node, so a reader must look for that node to tell
// which number is which.
TEST_F(StatementGrammar, OrderByAndLimitFollowTheQueryAsSiblings)
{
    const TreeCase cases[] = {
        {"SELECT a FROM t", ""},
        {"SELECT a FROM t ORDER BY a LIMIT 10", "( ORDER ( COLUMN_REFERENCE a ) ) ( LIMIT 10 )"},
        {"SELECT a FROM t ORDER BY a DESC NULLS FIRST, 2", "( ORDER ( COLUMN_REFERENCE a ) DESC NULLS_ORDER_FIRST 2 )"},
        {"SELECT a FROM t ORDER BY a NULLS LAST", "( ORDER ( COLUMN_REFERENCE a ) )"},
        {"SELECT a FROM t ORDER BY t.b ASC NULLS first, c", "( ORDER ( COLUMN_REFERENCE t b ) ASC NULLS_ORDER_FIRST ( COLUMN_REFERENCE c ) )"},
        {"SELECT a FROM t ORDER BY a NULLS First", "( ORDER ( COLUMN_REFERENCE a ) NULLS_ORDER_FIRST )"},
        {"SELECT a FROM t ORDER BY a NULLS \"first\"", "( ORDER ( COLUMN_REFERENCE a ) NULLS_ORDER_FIRST )"},
        {"SELECT a FROM t ORDER BY a NULLS `LAST`", "( ORDER ( COLUMN_REFERENCE a ) )"},
        {"SELECT a FROM t LIMIT 10", "( LIMIT 10 )"},
        {"SELECT a FROM t LIMIT 5, 10", "( LIMIT 5 10 )"},
        {"SELECT a FROM t LIMIT 10 OFFSET 5", "( LIMIT 10 OFFSET 5 )"},
        {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1;", "( ORDER 1 )"},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.trees, StatementTrees(c.text, true));
    }
}

// In a WITH statement the ORDER tree lies inside the WITH node, not beside the query as in a plain
// SELECT. The target of an assignment is a bare name, while a column on its right side is a
// COLUMN_REFERENCE inside EXPR. NULL and DEFAULT stand directly under the equals sign without an
// EXPR.
TEST_F(StatementGrammar, WithUpdateAndDeleteStandUnderTheirKeywords)
{
    const TreeCase cases[] = {
        {"WITH c (v) AS (SELECT a FROM t) SELECT v FROM c ORDER BY v",
         "( WITH c ( COLUMN_NAME_LIST v ) ( QUERY_EXPRESSION ( SELECT ( SELECT_LIST ( SELECT_ELEM_LIST ( EXPR "
         "( COLUMN_REFERENCE a ) ) ) ) ( FROM ( NON_JOIN_TABLE t ) ) ) ) ( QUERY_EXPRESSION ( SELECT ( SELECT_LIST "
         "( SELECT_ELEM_LIST ( EXPR ( COLUMN_REFERENCE v ) ) ) ) ( FROM ( NON_JOIN_TABLE c ) ) ) ) ( ORDER "
         "( COLUMN_REFERENCE v ) ) )"},
        {"UPDATE t SET a = 1, b = NULL, c = DEFAULT",
         "( UPDATE t ( SET_CLAUSE_LIST ( = a ( EXPR 1 ) ) ( = b NULL ) ( = c DEFAULT ) ) )"},
        {"UPDATE t SET a = a + 1 WHERE b > 2",
         "( UPDATE t ( SET_CLAUSE_LIST ( = a ( EXPR ( + ( COLUMN_REFERENCE a ) 1 ) ) ) ) ( SEARCH_CONDITION "
         "( PRED_BOOL_TERM ( PRED_BOOL_FACTOR ( PRED_BOOL_TEST ( COMPARE > ( ROW_EXPR ( EXPR ( COLUMN_REFERENCE b ) ) ) "
         "( ROW_EXPR ( EXPR 2 ) ) ) ) ) ) ) )"},
        {"DELETE FROM t", "( DELETE t )"},
        {"DELETE FROM t WHERE a = 1;",
         "( DELETE t ( SEARCH_CONDITION ( PRED_BOOL_TERM ( PRED_BOOL_FACTOR ( PRED_BOOL_TEST ( COMPARE = ( ROW_EXPR "
         "( EXPR ( COLUMN_REFERENCE a ) ) ) ( ROW_EXPR ( EXPR 1 ) ) ) ) ) ) ) )"},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.trees, StatementTrees(c.text));
    }
}

// The runtime's text of the exception that parsing `text` raises.
std::string RecognitionText(const std::string& text)
{
    // Parses afresh and returns the message instead of letting the exception out. An empty result
    // means that the text was accepted, so callers must rule that out before they compare.
    test::TextRecognisers recognisers(text);
    try
    {
        recognisers.ParseStatements();
    }
    catch (const antlr::ANTLRException& ex)
    {
        return ex.toString();
    }
    return "";
}

// The text to refuse, the kind of recognition error, and the type of the token at which it arises.
struct ErrorCase
{
    const char* text;
    Ending ending;
    int tokenType;
};

// Each text fails at the token named, with the error named, and reaches the caller
// of Parse_ as the parser error 0x71000 with the runtime's text.
TEST_F(StatementGrammar, MisplacedClausesAreRefusedAtTheirToken)
{
    // A query in parentheses, in FROM or in WITH, must close where ORDER or LIMIT would start, so
    // those rows are mismatches. At statement level the same words in the wrong order fit no
    // alternative. WITH requires a column list and takes a single named query. RECURSIVE is read
    // as that query's name, so the error falls on c. NULL is a complete value in an assignment,
    // which is why NULL + 1 fails at the plus sign.
    const ErrorCase cases[] = {
        {"SELECT a FROM t LIMIT 10 ORDER BY a", Ending::kNoViableAlt, T::LITERAL_order},
        {"SELECT a FROM t LIMIT 10 UNION SELECT b FROM u", Ending::kNoViableAlt, T::LITERAL_union},
        {"SELECT a FROM t ORDER BY a UNION SELECT b FROM u", Ending::kNoViableAlt, T::LITERAL_union},
        {"SELECT a FROM (SELECT a FROM t LIMIT 1) AS q", Ending::kMismatched, T::LITERAL_limit},
        {"SELECT a FROM (SELECT a FROM t ORDER BY a) AS q", Ending::kMismatched, T::LITERAL_order},
        {"SELECT a FROM t LIMIT 10 OFFSET", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"SELECT a FROM t LIMIT 10, ", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"SELECT a FROM t LIMIT 10 5", Ending::kNoViableAlt, T::UINT},
        {"SELECT a FROM t ORDER a", Ending::kMismatched, T::IDENTIFIER},
        {"SELECT a FROM t ORDER BY a NULLS middle", Ending::kMismatched, T::IDENTIFIER},
        {"SELECT a FROM t ORDER BY a NULLS 1", Ending::kMismatched, T::UINT},
        {"SELECT a FROM t ORDER BY a NULLS FIRST DESC", Ending::kNoViableAlt, T::LITERAL_desc},
        {"SELECT a FROM t ORDER BY a DESC ASC", Ending::kNoViableAlt, T::LITERAL_asc},
        {"SELECT a FROM t ORDER BY a + 1", Ending::kNoViableAlt, T::PLUS},
        {"SELECT a FROM t ORDER BY 'a'", Ending::kNoViableAlt, T::STRING_LITERAL},
        {"WITH c AS (SELECT a FROM t) SELECT * FROM c", Ending::kMismatched, T::LITERAL_as},
        {"WITH c (v) (SELECT a FROM t) SELECT v FROM c", Ending::kMismatched, T::LPAREN},
        {"WITH c (v) AS (SELECT a FROM t ORDER BY a) SELECT v FROM c", Ending::kMismatched, T::LITERAL_order},
        {"WITH c (v) AS (SELECT a FROM t), d (y) AS (SELECT b FROM u) SELECT v FROM c", Ending::kNoViableAlt,
         T::COMMA},
        {"WITH RECURSIVE c (v) AS (SELECT a FROM t) SELECT v FROM c", Ending::kMismatched, T::IDENTIFIER},
        {"UPDATE t SET a = NULL + 1", Ending::kNoViableAlt, T::PLUS},
        {"UPDATE t SET t.a = 1", Ending::kMismatched, T::DOT},
        {"UPDATE t SET a := 1", Ending::kMismatched, T::ASSIGN},
        {"UPDATE t WHERE a = 1", Ending::kMismatched, T::LITERAL_where},
        {"UPDATE t SET", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"UPDATE t SET a = 1,", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"UPDATE t SET a = 1 ORDER BY a", Ending::kNoViableAlt, T::LITERAL_order},
        {"UPDATE t SET a = 1 LIMIT 1", Ending::kNoViableAlt, T::LITERAL_limit},
        {"DELETE t", Ending::kMismatched, T::IDENTIFIER},
        {"DELETE FROM t LIMIT 1", Ending::kNoViableAlt, T::LITERAL_limit},
        {"DELETE FROM t ORDER BY a", Ending::kNoViableAlt, T::LITERAL_order},
    };
    // One parser serves all rows, so each row also shows that the refusal before it does not
    // disturb the next parse.
    SqlParser parser;
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The grammar rule is run first because it exposes the kind of error and the token,
        // whereas the call through the parser object is checked by its code and message.
        const test::RuleOutcome outcome = test::ParseWith(&ZSQL_Parser::sql, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);

        // The message is taken from the runtime rather than spelled out, so the check is that it
        // is passed on unchanged, not how it is worded.
        const std::string expected = RecognitionText(c.text);
        // Stops the test if the text parsed after all, as there would be no message to compare.
        ASSERT_NE("", expected);
        try
        {
            parser.Parse_(nullptr, String(c.text));
            // Reached only when no exception was thrown; without it, an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "parsed";
        }
        catch (const xZSQLException& error)
        {
            EXPECT_EQ(0x71000u, error.get_ErrorCode());
            // The message travels as parameter 1 of the exception and is narrowed to compare with
            // the runtime's string.
            EXPECT_EQ(expected, test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(StatementGrammar, AnUnknownNullsOrderExpectsAnIdentifier)
{
    // The word middle is itself an identifier, yet it is refused because only first and last are
    // known after NULLS.
    const std::string text = RecognitionText("SELECT a FROM t ORDER BY a NULLS middle");
    // Only this fragment is looked for, so the rest of the message may vary; the full text is
    // printed on failure.
    EXPECT_NE(std::string::npos, text.find("expecting identifier")) << text;
}

} // namespace
} // namespace zsql
} // namespace qmx
