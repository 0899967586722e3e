// The trees of DECLARE (variables and cursors) and of the assignment statement,
// and the syntax errors of both. Trees of the embedded rules (data type, DEFAULT,
// queries, expressions) are taken from those rules themselves.
#include <string>
#include <vector>

#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;

using RoutineVariablesParse = test::RuleTest;

// The ending and the stopping token are dropped here, so pass only text that the rule reads to its
// end; the result becomes part of an expected tree.
std::string TreeOf(test::Rule rule, const std::string& text)
{
    return ParseWith(rule, text).tree;
}

// Each of these helpers runs one embedded rule alone. When the nodes of a data type or an
// expression change, the tables below follow without being edited.
std::string Type(const std::string& text) { return TreeOf(&ZSQL_Parser::data_type, text); }
std::string Default(const std::string& text) { return TreeOf(&ZSQL_Parser::default_clause, text); }
std::string Expr(const std::string& text) { return TreeOf(&ZSQL_Parser::expr, text); }
std::string Column(const std::string& text) { return TreeOf(&ZSQL_Parser::column_reference, text); }
std::string Query(const std::string& text) { return TreeOf(&ZSQL_Parser::query_expression, text); }
// Serves the cursor declarations, whose query may carry ORDER BY and LIMIT. The assignments take
// their expected query from Query instead, which runs another rule.
std::string Select(const std::string& text)
{
    return TreeOf(&ZSQL_Parser::direct_select_statement_multiple_rows, text);
}

// The tree turns the order of the text round: DECLARE a, b, c INTEGER DEFAULT 0 gives the type,
// then the default, then one list of three names. Without DEFAULT there is no node in its place. A
// cursor keeps its name first and bare, outside any list, with the query after it; the words
// CURSOR FOR leave no node.
TEST_F(RoutineVariablesParse, DeclarationsPutTheTypeFirstAndTheNamesLast)
{
    struct Case
    {
        const char* text;
        // The expected tree is joined at run time from the helpers' results, so the row has to own
        // the string; a const char* into such a temporary would dangle.
        std::string tree;
    };
    const Case cases[] = {
        {"DECLARE a, b, c INTEGER DEFAULT 0",
         "35:DECLARE_VARIABLE(" + Type("INTEGER") + " " + Default("DEFAULT 0") +
             " 60:VARIABLE_NAME_LIST(95:a 95:b 95:c))"},
        {"DECLARE a INTEGER", "35:DECLARE_VARIABLE(" + Type("INTEGER") + " 60:VARIABLE_NAME_LIST(95:a))"},
        {"DECLARE x VARCHAR(10) DEFAULT NULL",
         "35:DECLARE_VARIABLE(" + Type("VARCHAR(10)") + " " + Default("DEFAULT NULL") +
             " 60:VARIABLE_NAME_LIST(95:x))"},
        {"DECLARE c CURSOR FOR SELECT * FROM t ORDER BY f LIMIT 10",
         "34:DECLARE_CURSOR(95:c " + Select("SELECT * FROM t ORDER BY f LIMIT 10") + ")"},
        {"DECLARE \"c d\" CURSOR FOR SELECT 1", "34:DECLARE_CURSOR(95:c d " + Select("SELECT 1") + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::local_declaration, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        // Guards against a declaration that is accepted only in part, since this rule can return
        // before the end of the text, as the last row of DeclarationErrors shows.
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
        EXPECT_EQ(c.tree, outcome.tree);
    }
}

// The failures are reported at the word that cannot stand there, not at DECLARE: DECLARE a INTEGER
// NOT NULL gets past its type and stops at NOT, and DECLARE a stops at the end of input, where the
// type is due.
TEST_F(RoutineVariablesParse, DeclarationErrors)
{
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType; // the token named by the error, or left unread after a return
    };
    const Case cases[] = {
        // x is no cursor name: a variable declaration whose type CURSOR does not exist.
        {"DECLARE x CURSOR FOR SELECT 1", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_cursor},
        {"DECLARE a, b CURSOR FOR SELECT 1", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_cursor},
        {"DECLARE a INTEGER NOT NULL", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_not},
        {"DECLARE a", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        // The DEFAULT value is one constant: the '+' is left for the statement list,
        // which wants its ';' there.
        {"DECLARE a INTEGER DEFAULT 1 + 1", Ending::kReturned, ZSQLTokenTypes::PLUS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::local_declaration, c.text);
        // The ending is compared row by row because one row does not fail in this rule: DEFAULT 1
        // + 1 returns after the 1 and leaves PLUS as the next token.
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

// An assignment has no root node, so the expected text is two trees with a space between them. SET
// is optional, and = and := give the same trees. What follows the operator picks the form: a bare
// SELECT makes the target a VARIABLE_NAME_LIST, even for one name, while a SELECT in brackets is a
// scalar expression and the target stays a column reference.
TEST_F(RoutineVariablesParse, AssignmentsLeaveTheTargetAndTheValueAsSiblings)
{
    // One expected tree serves the four spellings of the same assignment, which is how the test
    // shows that they are equal.
    const std::string scalar = Column("a") + " " + Expr("1");
    struct Case
    {
        const char* text;
        std::string tree;
    };
    const Case cases[] = {
        {"SET a = 1", scalar},
        {"SET a := 1", scalar},
        {"a = 1", scalar},
        {"a := 1", scalar},
        {"SET a = NULL", Column("a") + " 199:NULL"},
        {"SET a = (SELECT MAX(f) FROM t)", Column("a") + " " + Expr("(SELECT MAX(f) FROM t)")},
        {"SET NEW.f = 5", Column("NEW.f") + " " + Expr("5")},
        {"SET t.c->d = a + 1", Column("t.c->d") + " " + Expr("a + 1")},
        {"SET a = SELECT MAX(f) FROM t", "60:VARIABLE_NAME_LIST(95:a) " + Query("SELECT MAX(f) FROM t")},
        {"SET a, b := SELECT f, g FROM t", "60:VARIABLE_NAME_LIST(95:a 95:b) " + Query("SELECT f, g FROM t")},
        {"x = SELECT f FROM t", "60:VARIABLE_NAME_LIST(95:x) " + Query("SELECT f FROM t")},
        {"SET a = SELECT f FROM t UNION SELECT g FROM u",
         "60:VARIABLE_NAME_LIST(95:a) " + Query("SELECT f FROM t UNION SELECT g FROM u")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::assign_statement, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
        EXPECT_EQ(c.tree, outcome.tree);
    }
}

// The reported token tells how far the parser got. SET a = VALUES (1) is read up to VALUES, while
// SET a, b = 1 is refused at the first name because no form of the statement fits it.
TEST_F(RoutineVariablesParse, AssignmentErrors)
{
    struct Case
    {
        const char* text;
        // The token type at which parsing stopped; x has a type of its own, LITERAL_x, and does
        // not arrive as an IDENTIFIER.
        int tokenType;
    };
    const Case cases[] = {
        // Without SELECT after the operator a list is no target: the scalar form
        // takes one name, so neither form begins at the first name.
        {"SET a, b = 1", ZSQLTokenTypes::IDENTIFIER},
        {"SET a, b = (SELECT f, g FROM t)", ZSQLTokenTypes::IDENTIFIER},
        {"SET a, b = TABLE t", ZSQLTokenTypes::IDENTIFIER},
        {"SET a = VALUES (1)", ZSQLTokenTypes::LITERAL_values},
        {"SET x = 1", ZSQLTokenTypes::LITERAL_x},            // x is a target of the list form only
        {"SET = 1", ZSQLTokenTypes::EQ},
        {"SET a = ", antlr::Token::EOF_TYPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::assign_statement, c.text);
        // Either kind of syntax error is accepted here; the token type is what tells the rows
        // apart.
        EXPECT_NE(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

// Here the text goes through the statement list instead of assign_statement, so the rows show that
// the list picks the assignment for a leading SET, a plain name, NEW or OLD. Only the node types
// are compared, as the tests above already fix the full trees.
TEST_F(RoutineVariablesParse, AStatementOfItsOwnThatBeginsWithSetOrANameIsAnAssignment)
{
    struct Case
    {
        const char* text;
        std::vector<int> types; // of the statement's trees
    };
    // These are the types of the two forms, target first. A NULL value fits neither, as it stays a
    // bare literal without an EXPR node, so its row spells out its own types.
    const std::vector<int> scalar = {ZSQLTokenTypes::COLUMN_REFERENCE, ZSQLTokenTypes::EXPR};
    const std::vector<int> list = {ZSQLTokenTypes::VARIABLE_NAME_LIST, ZSQLTokenTypes::QUERY_EXPRESSION};
    const Case cases[] = {
        {"SET @u = 1", scalar},
        {"u := 1", scalar},
        {"NEW.f = 1", scalar},
        {"OLD.f = NULL", {ZSQLTokenTypes::COLUMN_REFERENCE, ZSQLTokenTypes::LITERAL_null}},
        {"SET u, v = SELECT 1, 2 FROM t", list},
        {"x = SELECT 1 FROM t", list},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        test::TextRecognisers recognisers(c.text);
        const antlr::RefAST tree = recognisers.ParseStatements();
        // The loop below reads through this pointer, so a missing tree must end the test here; the
        // rows after it are then not run.
        ASSERT_TRUE(tree);
        std::vector<int> types;
        // The assignment's parts hang directly below the returned node, so its children, taken in
        // order, are the target and then the value.
        for (antlr::RefAST node = tree->getFirstChild(); node; node = node->getNextSibling())
            types.push_back(node->getType());
        EXPECT_EQ(c.types, types);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
