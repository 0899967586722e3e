// The parser rules of CREATE TABLE, CREATE and DROP INDEX, CREATE BINARY LINK, DROP
// LINK and CREATE and DROP DATABASE, run through the statement list: the trees they
// build and the syntax errors they raise.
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

class SchemaDefinitionRules : public test::RuleTest
{
};

// The tree of the text's only statement, without its SQL_STATEMENT node.
std::string StatementTree(const char* text)
{
    // The sql rule reads a whole statement list, so the statement is found from its first words
    // just as in a full text. A failed parse is recorded here, but the function still returns the
    // tree it got.
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, text);
    EXPECT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenText;
    const std::string prefix = "63:SQL_STATEMENT(";
    // A tree without the wrapper comes back whole, so the caller's comparison shows what was
    // really built.
    if (outcome.tree.compare(0, prefix.size(), prefix) != 0)
        return outcome.tree;
    // Cuts the 17 characters of the prefix and the wrapper's closing bracket:
    // 63:SQL_STATEMENT(33:DATABASE_DROP(95:d)) becomes 33:DATABASE_DROP(95:d).
    return outcome.tree.substr(prefix.size(), outcome.tree.size() - prefix.size() - 1);
}

// CREATE TABLE keeps the keyword CREATE as its root, while the other statements get a root of
// their own such as CREATE_INDEX. Optional words leave a node only when written: IF NOT EXISTS
// becomes EXISTS and OR REPLACE becomes REPLACE. The parts are told apart by order and type alone,
// so in an index on (a, b(4)) the length 4 is the sibling after b, not its child.
TEST_F(SchemaDefinitionRules, TreesKeepTheHeadKeywordsNamesAndElements)
{
    const struct
    {
        const char* text;
        // The expected beginning of the tree; rows with a query break off at QUERY_EXPRESSION.
        const char* tree;
    } cases[] = {
        {"CREATE GLOBAL TEMPORARY TABLE IF NOT EXISTS t (a LONG NOT NULL, PRIMARY KEY (a)) ON COMMIT PRESERVE ROWS",
         "266:CREATE(267:GLOBAL 269:TEMPORARY 253:EXISTS 95:t 50:TBL_ELEM_LIST(10:COLUMN_DEF(95:a "
         "31:DATA_TYPE(8:TypeValue) 9:COLUMN_CONSTRAINT_LIST(8:COLUMN_CONSTRAINT(210:NOT))) "
         "51:TBL_CONSTRAINT_DEF(286:PRIMARY(23:COLUMNS_LENS_LIST(95:a)))) 273:PRESERVE)"},
        {"CREATE LOCAL TEMPORARY SYSTEM TABLE t (a LONG) ON COMMIT DELETE ROWS",
         "266:CREATE(268:LOCAL 269:TEMPORARY 271:SYSTEM 95:t 50:TBL_ELEM_LIST(10:COLUMN_DEF(95:a "
         "31:DATA_TYPE(8:TypeValue))) 272:DELETE)"},
        {"CREATE RAM TABLE t AS SELECT 1 LIMIT 5",
         "266:CREATE(270:RAM 95:t 87:QUERY_EXPRESSION"},
        {"CREATE UNIQUE INDEX i ON t (a, b(4))",
         "25:CREATE_INDEX(254:UNIQUE 95:i 95:t 23:COLUMNS_LENS_LIST(95:a 95:b 101:4))"},
        {"DROP INDEX i ON t", "36:DROP_INDEX(95:i 95:t)"},
        {"CREATE OR REPLACE BINARY LINK IF NOT EXISTS l ON TABLES (a, b) AS ONE TO 3 ON DELETE SET NULL OWNER b",
         "27:CREATE_BINARY_LINK(211:REPLACE 253:EXISTS 95:l 95:a 95:b 306:ONE 101:3 199:NULL 95:b)"},
        {"DROP LINK l", "37:DROP_LINK(95:l)"},
        {"CREATE DATABASE IF NOT EXISTS d", "32:DATABASE_CREATE(253:EXISTS 95:d)"},
        {"DROP DATABASE IF EXISTS d", "33:DATABASE_DROP(253:EXISTS 95:d)"},
        {"DROP DATABASE d", "33:DATABASE_DROP(95:d)"},
        {"CREATE VIEW v (p, q) AS SELECT a, b FROM t",
         "26:CREATE_VIEW(95:v 11:COLUMN_NAME_LIST(95:p 95:q) 87:QUERY_EXPRESSION("},
        // WITH CHECK OPTION leaves no node.
        {"CREATE OR REPLACE VIEW v AS SELECT 1 WITH CHECK OPTION", "26:CREATE_VIEW(211:REPLACE 95:v 87:QUERY_EXPRESSION("},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string tree = StatementTree(c.text);
        // Only as many characters as the row gives are compared. A row that ends with the closing
        // bracket of its root fixes that whole tree; one that breaks off earlier leaves the rest
        // of the query open.
        EXPECT_EQ(c.tree, tree.substr(0, std::string(c.tree).size()));
    }
}

// The place of the error shows when the statement was chosen. If the words up to TABLE or VIEW fit
// no statement, the choice itself fails and CREATE is reported, as in CREATE RAM SYSTEM TABLE.
// Once a statement is chosen, the error moves to the exact word: CREATE TABLE IF EXISTS is refused
// at EXISTS, where NOT was required.
TEST_F(SchemaDefinitionRules, SyntaxErrorsNameTheTokenAtFault)
{
    const struct
    {
        const char* text;
        Ending ending;
        // The type of the token at which the error is raised; the end of input counts as one, as
        // for DROP INDEX i, which lacks its ON part.
        int tokenType;
    } cases[] = {
        // The temporary part comes first; only one of RAM and SYSTEM.
        {"CREATE RAM SYSTEM TABLE t (a LONG)", Ending::kNoViableAlt, T::LITERAL_create},
        {"CREATE SYSTEM RAM TABLE t (a LONG)", Ending::kNoViableAlt, T::LITERAL_create},
        {"CREATE RAM TEMPORARY TABLE t (a LONG)", Ending::kNoViableAlt, T::LITERAL_create},
        {"CREATE GLOBAL TABLE t (a LONG)", Ending::kNoViableAlt, T::LITERAL_create},
        {"CREATE OR REPLACE TABLE t (a LONG)", Ending::kNoViableAlt, T::LITERAL_create},
        {"CREATE TABLE IF EXISTS t (a LONG)", Ending::kMismatched, T::LITERAL_exists},
        {"CREATE TABLE t (a LONG) ON COMMIT DROP", Ending::kNoViableAlt, T::LITERAL_drop},
        {"CREATE TABLE t ()", Ending::kNoViableAlt, T::RPAREN},
        {"CREATE TABLE t (a LONG,)", Ending::kNoViableAlt, T::RPAREN},
        {"CREATE TABLE t (a LONG b LONG)", Ending::kNoViableAlt, T::IDENTIFIER},
        {"CREATE TABLE t (a LONG", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"CREATE TABLE t (a LONG) AS SELECT 1", Ending::kNoViableAlt, T::LITERAL_as},
        {"CREATE TABLE t AS SELECT * FROM s ON COMMIT DELETE ROWS", Ending::kNoViableAlt, T::LITERAL_on},
        {"CREATE TABLE t", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"DROP INDEX i", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY OWNER a ON DELETE CASCADE", Ending::kMismatched,
         T::LITERAL_on},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO 'many'", Ending::kNoViableAlt, T::STRING_LITERAL},
        {"CREATE BINARY LINK l ON TABLES (a) AS ONE TO MANY", Ending::kMismatched, T::RPAREN},
        {"DROP LINK IF EXISTS l", Ending::kNoViableAlt, T::LITERAL_if},
        {"DROP DATABASE IF NOT EXISTS d", Ending::kMismatched, T::LITERAL_not},
        {"CREATE DATABASE IF EXISTS d", Ending::kMismatched, T::LITERAL_exists},
        // A view's query takes no ORDER BY.
        {"CREATE VIEW v AS SELECT a FROM t ORDER BY a", Ending::kNoViableAlt, T::LITERAL_order},
        {"CREATE VIEW v AS SELECT a FROM t WITH CHECK", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"CREATE VIEW v (p) SELECT a FROM t", Ending::kMismatched, T::LITERAL_select},
        {"CREATE TEMPORARY VIEW v AS SELECT 1", Ending::kNoViableAlt, T::LITERAL_create},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Run through the sql rule, a word left over after a complete statement is an error too:
        // ORDER after a view's query ends in kNoViableAlt, not in a return with the word unread.
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        // The token's text is added to the message because the type alone would show as a bare
        // number.
        EXPECT_EQ(c.tokenType, outcome.tokenType) << outcome.tokenText;
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
