// The SHOW forms as query primaries: the tree each form leaves under
// QUERY_EXPRESSION, the optional parts and the tokens that may end them, the
// syntax errors, and SHOW at statement level, which is a query too.
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/sql/grammar/QueryGrammarKit.h"

namespace qmx
{
namespace
{

using T = zsql::ZSQLTokenTypes;
using test::Ending;
using test::ParseQuery;
using test::QueryOutcome;

// Gives the cases one suite name. Each test keeps a table of texts and parses each text from the
// start, so no case depends on the one before it.
class ShowGrammarTest : public test::RuleTest
{
};

// The expected trees show which words leave a node. FROM, OF and FOR leave none, and INDEX in SHOW
// INDEX STYLES is dropped too. STATISTIC gives the same SHOW_STATUS node as STATUS, and FIELDS the
// same SHOW_COLUMNS root as COLUMNS.
TEST_F(ShowGrammarTest, EachFormLeavesItsTree)
{
    struct Case
    {
        const char* text;
        // A node with children is written as "( root child ... )" and a leaf as its bare text. So
        // "show links" gives SHOW_LINKS, and "show links from t of db" gives ( SHOW_LINKS t db ),
        // with the names in the order they were written.
        const char* tree;
    } cases[] = {
        {"show databases", "databases"},
        {"show zkeywords", "zkeywords"},
        {"show users", "users"},
        {"show tables", "tables"},
        {"show tables from db", "( tables db )"},
        {"show tables of db", "( tables db )"},
        {"show zidents of \"my db\"", "( zidents my db )"},
        {"show procedures from db", "( procedures db )"},
        {"show index styles from db", "( styles db )"},
        {"show columns from t", "( SHOW_COLUMNS t )"},
        {"show fields of t from db", "( SHOW_COLUMNS t db )"},
        {"show events from db", "( EVENT_SHOW db )"},
        {"show links", "SHOW_LINKS"},
        {"show links from db", "( SHOW_LINKS db )"},
        {"show links from t of db", "( SHOW_LINKS t db )"},
        {"show triggers of t from db", "( triggers t db )"},
        {"show properties", "properties"},
        {"show properties of table t", "( properties table t )"},
        {"show properties of database", "( properties database )"},
        {"show properties of field t.c", "( properties field ( COLUMN_REFERENCE t c ) )"},
        {"show status", "SHOW_STATUS"},
        {"show statistic", "SHOW_STATUS"},
        {"show status for server", "( SHOW_STATUS server )"},
        {"show status for database", "( SHOW_STATUS database )"},
        {"show status of database d", "( SHOW_STATUS database d )"},
        {"show status of table t", "( SHOW_STATUS table t )"},
        {"show status for index i", "( SHOW_STATUS index i )"},
        {"show status for link l", "( SHOW_STATUS link l )"},
        {"show status for field t.c", "( SHOW_STATUS field ( TABLE_DOT_COLUMN t c ) )"},
        {"show status of column t.c", "( SHOW_STATUS column ( TABLE_DOT_COLUMN t c ) )"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QueryOutcome outcome = ParseQuery(c.text);
        // A failed parse ends the test here, because its tree would say nothing more. The token
        // type in the message tells where the parse stopped.
        ASSERT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenType;
        EXPECT_EQ(c.tree, outcome.tree);
        // The whole text must have been read. Without this check, a form that dropped its last
        // part but built the expected tree would pass.
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
    }
}

// A SHOW form can stand on either side of a set operator. ORDER, LIMIT, a closing parenthesis and
// a semicolon are not part of it: the parse returns normally and leaves that token unread.
TEST_F(ShowGrammarTest, AShowFormCombinesWithOtherQueriesAndEndsBeforeTheirTokens)
{
    struct Case
    {
        const char* text;
        const char* tree;
        int next; // the token left for the caller
    } cases[] = {
        {"show tables union show tables from db", "( union tables ( tables db ) )", antlr::Token::EOF_TYPE},
        {"show databases intersect show users", "( intersect databases users )", antlr::Token::EOF_TYPE},
        {"show databases order by 1", "databases", T::LITERAL_order},
        {"show links limit 2", "SHOW_LINKS", T::LITERAL_limit},
        {"show tables)", "tables", T::RPAREN},
        {"show status; select 1", "SHOW_STATUS", T::SEMI},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QueryOutcome outcome = ParseQuery(c.text);
        ASSERT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenType;
        EXPECT_EQ(c.tree, outcome.tree);
        // For "show links limit 2" the tree is just SHOW_LINKS and the next token is LIMIT, so the
        // rule neither swallows the clause nor fails on it.
        EXPECT_EQ(c.next, outcome.tokenType);
    }
}

// Unlike the tokens that may follow a query, a stray name or FROM is an error. "show tables y"
// fails at y, while "show tables)" returns.
TEST_F(ShowGrammarTest, SyntaxErrorsNameTheTokenThatFitsNoForm)
{
    struct Case
    {
        const char* text;
        // kMismatched stands where a single token could follow: "show status for field c" has its
        // table name and lacks the dot. kNoViableAlt stands where several continuations were
        // possible and none fits.
        Ending ending;
        int tokenType;
    } cases[] = {
        {"show database", Ending::kNoViableAlt, T::LITERAL_database},
        {"show columns t", Ending::kNoViableAlt, T::IDENTIFIER},
        {"show events", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"show events db", Ending::kNoViableAlt, T::IDENTIFIER},
        {"show links from 'x'", Ending::kNoViableAlt, T::STRING_LITERAL},
        {"show links t", Ending::kNoViableAlt, T::IDENTIFIER},
        {"show tables y", Ending::kNoViableAlt, T::IDENTIFIER},
        {"show databases from x", Ending::kNoViableAlt, T::LITERAL_from},
        {"show status for field c", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"show status for table", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"show status for view v", Ending::kNoViableAlt, T::LITERAL_view},
        {"show properties from x", Ending::kNoViableAlt, T::LITERAL_from},
        {"show index from db", Ending::kMismatched, T::LITERAL_from},
        {"show with", Ending::kNoViableAlt, T::LITERAL_with},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QueryOutcome outcome = ParseQuery(c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        // The type must be that of the offending token, which is the end of the text when a
        // required part is absent, as in "show events".
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

// The same forms go through the statement list here, where ORDER BY and LIMIT after SHOW are
// accepted, although the query rule alone leaves them unread.
TEST_F(ShowGrammarTest, AtStatementLevelEveryShowIsAQuery)
{
    for (const char* text : {"SHOW TABLES", "SHOW DATABASES ORDER BY 1 LIMIT 2", "SHOW USERS; SHOW STATUS"})
    {
        SCOPED_TRACE(text);
        test::TextRecognisers recognisers(text);
        const antlr::RefAST tree = recognisers.ParseStatements();
        // The loop below would run zero times on a null tree and check nothing, so a null tree has
        // to fail first.
        ASSERT_TRUE(tree);
        // Statements are siblings, and the first child of each is the root of its own tree. "SHOW
        // USERS; SHOW STATUS" therefore goes round twice.
        for (antlr::RefAST statement = tree; statement; statement = statement->getNextSibling())
            EXPECT_EQ(T::QUERY_EXPRESSION, statement->getFirstChild()->getType());
    }
    // Only words that begin no SHOW form reach the extension path, which refuses them.
    for (const char* text : {"SHOW DATABASE", "SHOW FIELD", "SHOW PROPERTY p", "SHOW EVENT e", "SHOW TO"})
    {
        SCOPED_TRACE(text);
        test::TextRecognisers recognisers(text);
        EXPECT_THROW(recognisers.ParseStatements(), antlr::NoViableAltException);
    }
}

} // namespace
} // namespace qmx
