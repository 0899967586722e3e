/*
 * Runs whole SQL texts through two stages and checks what passes between them. The parser turns a
 * text into a sibling list of SQL_STATEMENT nodes, each holding the tree of one statement, and the
 * tree walk turns that list into an array with one entry per statement. The walk needs the parsed
 * tree, so parsing comes first, and a syntax error there means no walk takes place. The tests
 * cover both stages separately: which texts parse, which root each statement gets, and where the
 * walk refuses a tree, stops early or clears state left by earlier work.
 */
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <string>
#include <vector>

#include "engine/sql/routines/Node_Procedure_Def.h"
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

using StatementsTest = test::RuleTest;

// The node types of a sibling list.
std::vector<int> TypesOf(antlr::RefAST node)
{
    // A null node gives an empty list, which is how a text without statements appears. The
    // parameter is a handle of its own, so moving it along leaves the caller's tree variable where
    // it was.
    std::vector<int> types;
    for (; node; node = node->getNextSibling())
        types.push_back(node->getType());
    return types;
}

// Follows the count through both stages: the number of top-level nodes and the number of array
// entries must both equal the number of statements written.
TEST_F(StatementsTest, EveryStatementBecomesOneSqlStatementNodeAndOneEntry)
{
    struct Case
    {
        const char* text;
        // Semicolons add nothing by themselves: "SELECT 1;;SELECT 2;" holds three of them and
        // counts as 2. Blank text and a lone comment count as 0.
        size_t statements;
    } cases[] = {
        {"", 0},
        {"  \n\t -- only a comment\n ", 0},
        {"SELECT 1", 1},
        {"SELECT 1;", 1},
        {"SELECT 1;;SELECT 2;", 2},
        {"COMMIT; ROLLBACK;; SELECT a; WITH q (c) AS (SELECT 1) SELECT c FROM q", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextRecognisers recognisers(c.text);
        antlr::RefAST tree = recognisers.ParseStatements();
        // The parentheses build a vector of that many equal elements. For 0 it is empty and
        // matches the null tree of an empty text.
        EXPECT_EQ(std::vector<int>(c.statements, ZSQLTokenTypes::SQL_STATEMENT), TypesOf(tree));
        for (antlr::RefAST node = tree; node; node = node->getNextSibling())
        {
            // The number is written out so that a renumbering of the token types shows up here.
            // The expected trees of the other parser tests spell it too, as in
            // "63:SQL_STATEMENT(".
            EXPECT_EQ(63, node->getType());
            EXPECT_EQ("SQL_STATEMENT", node->getText());
            EXPECT_TRUE(node->getFirstChild());
        }
        // The walk must return an array even for a null tree, since the empty texts also expect a
        // count, namely 0.
        StatementArrayPtr statements = recognisers.TreeParser().sql(tree);
        ASSERT_TRUE(statements);
        EXPECT_EQ(c.statements, statements->get_Count());
    }
}

// One bad statement spoils the whole text, even after good ones: "SELECT 1; SELECT 2; +" fails at
// the plus sign. A leading semicolon is refused as well, though repeated ones between statements
// are not.
TEST_F(StatementsTest, ASyntaxErrorAnywhereEndsTheWholeTextWithoutATree)
{
    struct Case
    {
        const char* text;
        // "ROLLBACK TO x" is refused at ROLLBACK and not at TO, because the choice of statement
        // looks at both words before it consumes the first.
        int tokenType;
    } cases[] = {
        {";SELECT 1", ZSQLTokenTypes::SEMI},
        {"SELECT 1; )", ZSQLTokenTypes::RPAREN},
        {"SELECT 1; SELECT 2; +", ZSQLTokenTypes::PLUS},
        {"ROLLBACK TO x", ZSQLTokenTypes::LITERAL_rollback},
        {"FROM t", ZSQLTokenTypes::LITERAL_from},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextRecognisers recognisers(c.text);
        // The exception leaves sql() itself: no rule reports and resumes, so nothing of
        // the text reaches the tree walk.
        try
        {
            recognisers.ParseStatements();
            // Reached only when no exception came. An exception of another type is not caught
            // below and fails the test through the framework.
            ADD_FAILURE() << "parsed";
        }
        catch (const antlr::NoViableAltException& ex)
        {
            EXPECT_EQ(c.tokenType, ex.token->getType());
        }
    }
}

// The root node shows which rule took the statement. One leading word can lead to different roots:
// CREATE TABLE, CREATE VIEW and CREATE ROLE each get their own.
TEST_F(StatementsTest, EachStatementGoesToTheFamilyOfItsFirstTwoTokens)
{
    const int schemaCreate = ZSQLTokenTypes::LITERAL_create;
    const int extension = ZSQLTokenTypes::SET_PROPERTY;
    const int dataChange = ZSQLTokenTypes::LITERAL_call;
    // SHOW, a join of bare names, SELECT and a parenthesised query share this root, but a query
    // that opens with WITH is rooted at the WITH node instead.
    const int query = ZSQLTokenTypes::QUERY_EXPRESSION;
    struct Case
    {
        const char* text;
        int familyNode; // the first node of the statement's tree
    } cases[] = {
        {"CREATE TABLE t (a INT)", schemaCreate},
        {"CREATE VIEW v AS SELECT 1", ZSQLTokenTypes::CREATE_VIEW},
        {"CREATE INDEX i ON t (a)", ZSQLTokenTypes::CREATE_INDEX},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", ZSQLTokenTypes::CREATE_BINARY_LINK},
        {"CREATE ROLE r", ZSQLTokenTypes::ROLE_CREATE},
        {"DROP INDEX i ON t", ZSQLTokenTypes::DROP_INDEX},
        {"DROP LINK l", ZSQLTokenTypes::DROP_LINK},
        {"DROP TABLE t", ZSQLTokenTypes::LITERAL_drop},
        {"ALTER TABLE t DROP a", ZSQLTokenTypes::LITERAL_alter},
        {"GRANT SELECT ON t TO r", ZSQLTokenTypes::LITERAL_grant},
        {"REVOKE ALL PRIVILEGES ON t FROM r CASCADE", ZSQLTokenTypes::LITERAL_revoke},
        {"CREATE DATABASE d", ZSQLTokenTypes::DATABASE_CREATE},
        {"DROP DATABASE d", ZSQLTokenTypes::DATABASE_DROP},
        {"CREATE EVENT e FOR d ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", ZSQLTokenTypes::EVENT_CREATE},
        {"SET PROPERTY p TO 1", extension},
        {"USE db", ZSQLTokenTypes::LITERAL_use},
        {"CALL p(1)", dataChange},
        {"DELETE FROM t", ZSQLTokenTypes::LITERAL_delete},
        {"SHOW TABLES", query},
        {"name JOIN other", query},
        {"SELECT a FROM t", query},
        {"(SELECT 1)", query},
        {"WITH q (c) AS (SELECT 1) SELECT 2", ZSQLTokenTypes::LITERAL_with},
        {"SET TRANSACTION READ ONLY", ZSQLTokenTypes::LITERAL_set},
        {"COMMIT", ZSQLTokenTypes::LITERAL_commit},
        {"COMMIT WORK", ZSQLTokenTypes::LITERAL_commit},
        {"ROLLBACK", ZSQLTokenTypes::LITERAL_rollback},
        {"ROLLBACK WORK;", ZSQLTokenTypes::LITERAL_rollback},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextRecognisers recognisers(c.text);
        antlr::RefAST tree = recognisers.ParseStatements();
        ASSERT_TRUE(tree);
        // The top node is SQL_STATEMENT for each text, so the list is taken one level down, where
        // the first entry is the statement's own root.
        const std::vector<int> types = TypesOf(tree->getFirstChild());
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(c.familyNode, types.front());
        // One tree per statement, but for GRANT and REVOKE: a flat list of keyword
        // and name nodes.
        const bool flat =
            c.familyNode == ZSQLTokenTypes::LITERAL_grant || c.familyNode == ZSQLTokenTypes::LITERAL_revoke;
        // The comparison works both ways: a statement outside the two privilege families fails if
        // it leaves a second sibling, and a privilege statement fails if it collapses into a
        // single root.
        EXPECT_EQ(flat, types.size() > 1);
    }
}

// Mixes twelve statements of different families in one text, so that an entry lost or added by a
// single family changes the total.
TEST_F(StatementsTest, TheWalkKeepsOneEntryPerStatementInTextOrder)
{
    TextRecognisers recognisers("COMMIT; CALL p(1); SHOW TABLES; DELETE FROM t; SET a = 2; PRINT 1; CREATE TABLE t (a LONG); "
                                "DROP VIEW v; WITH q (c) AS (SELECT 1) SELECT c FROM q; ROLLBACK; COMMIT; SET b = 3");
    StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
    ASSERT_EQ(12u, statements->get_Count());
    // Capacity is not the count: twelve entries sit in twenty slots. A change in how the array is
    // sized shows here even when the count stays right.
    EXPECT_EQ(20u, statements->get_Capacity());
    // Positions start at 1, so the last valid index equals the count.
    for (uint32_t i = 1; i <= 12; ++i)
        EXPECT_TRUE(statements->get_ItemAt(i)) << "statement " << i;
    // CALL is the second statement of the text, so finding its node type at position 2 ties the
    // entries to the text order. The other positions are only checked for being filled.
    EXPECT_TRUE(dynamic_cast<Node_CallProcedureDef*>(statements->get_ItemAt(2).get()));
}

// The tree is built outside the expectation, so the exception has to come from the walk. In the
// second text a valid COMMIT precedes REVOKE, and the walk still throws.
TEST_F(StatementsTest, PrivilegeStatementsParseButAreRefusedByTheWalk)
{
    for (const char* text : {"GRANT SELECT ON t TO r", "COMMIT; REVOKE ALL PRIVILEGES ON t FROM r CASCADE"})
    {
        SCOPED_TRACE(text);
        TextRecognisers recognisers(text);
        antlr::RefAST tree = recognisers.ParseStatements();
        EXPECT_THROW(recognisers.TreeParser().sql(tree), antlr::NoViableAltException);
    }
}

TEST_F(StatementsTest, TheWalkStopsWithoutErrorAtTheFirstNodeThatIsNoStatement)
{
    TextRecognisers recognisers("COMMIT");
    antlr::RefAST tree = recognisers.ParseStatements();
    antlr::ASTFactory& factory = *recognisers.Parser().getASTFactory();
    // The parser puts only SQL_STATEMENT nodes at the top level, so the foreign node is linked in
    // by hand. The list becomes statement, EXPR, statement.
    tree->setNextSibling(factory.create(ZSQLTokenTypes::EXPR, "EXPR"));
    tree->getNextSibling()->setNextSibling(factory.create(ZSQLTokenTypes::SQL_STATEMENT, "SQL_STATEMENT"));
    StatementArrayPtr statements = recognisers.TreeParser().sql(tree);
    // A count of 1 shows that the walk returned what it had at EXPR and did not skip ahead to the
    // statement behind it.
    EXPECT_EQ(1u, statements->get_Count());
}

// Stands for the trigger rules, which set the trigger state while they walk.
class TriggerStateProbe : public ZSQL_TreeParser
{
public:
    // Sets all three fields to values that differ from the expected cleared state. With a fresh
    // walker the test would pass even if nothing were reset.
    void EnterTrigger()
    {
        mInTrigger = true;
        mNewAlias = "n";
        mOldAlias = "o";
    }
};

// The state must be cleared on both ways out: COMMIT is walked to its end, while GRANT is refused
// with an exception.
TEST_F(StatementsTest, EveryStatementIsWalkedOutsideATriggerWithoutAliases)
{
    for (const char* text : {"COMMIT", "GRANT SELECT ON t TO r"})
    {
        SCOPED_TRACE(text);
        TextRecognisers recognisers(text);
        antlr::RefAST tree = recognisers.ParseStatements();
        TriggerStateProbe walker;
        walker.EnterTrigger();
        try
        {
            // The result is dropped and the refusal of GRANT is swallowed, because only the state
            // the walk leaves behind matters here.
            walker.sql(tree);
        }
        catch (const antlr::NoViableAltException&)
        {
        }
        EXPECT_FALSE(walker.get_InTrigger());
        EXPECT_EQ("", walker.get_NewAlias());
        EXPECT_EQ("", walker.get_OldAlias());
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
