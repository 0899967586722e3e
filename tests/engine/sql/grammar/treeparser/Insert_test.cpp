// INSERT through both passes: the parser's trees of the three source forms, the
// statement and source nodes the walk makes of them, and the syntax errors.
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/sql/datachange/Node_Insert.h"
#include "engine/sql/query/Node_QueryValues.h"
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
using test::ParseWith;

// Looks at INSERT from two sides: Build runs the parser and the walk and returns the statement
// node, while Tree stops after the parser and returns its tree as text. Leaf writes one token the
// way that text does.
class InsertTest : public test::ExprTest
{
protected:
    // The INSERT node of a one-statement text; null when the walk made another node.
    static smart_ptr<Node_Insert> Build(const std::string& text)
    {
        test::TextRecognisers recognisers(text);
        const StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        EXPECT_EQ(1u, statements->get_Count());
        return smart_ptr<Node_Insert>(dynamic_cast<Node_Insert*>(statements->get_ItemAt(1).get()));
    }

    // Starts at the data change rule, not at a statement list, so the tree has the INSERT itself
    // at its root.
    static std::string Tree(const std::string& text)
    {
        return ParseWith(&ZSQL_Parser::sql_data_change_statement, text).tree;
    }

    // One token as "type:text", so type 5 with text t would read "5:t".
    static std::string Leaf(int type, const std::string& text) { return std::to_string(type) + ':' + text; }
};

TEST_F(InsertTest, IntoIsOptionalAndChangesNeitherTreeNorNode)
{
    const std::string withInto = Tree("INSERT INTO t VALUES (1)");
    EXPECT_EQ(withInto, Tree("INSERT t VALUES (1)"));
    // A find result of 0 means that the tree starts with this text; being contained further in is
    // not enough. The table name comes first and the query second, with no node for INTO.
    EXPECT_EQ(0u, withInto.find(Leaf(ZSQLTokenTypes::INSERT_INTO_TABLE, "INSERT_INTO_TABLE") + "(" +
                                Leaf(ZSQLTokenTypes::IDENTIFIER, "t") + " " +
                                Leaf(ZSQLTokenTypes::QUERY_EXPRESSION, "QUERY_EXPRESSION")))
        << withInto;

    const smart_ptr<Node_Insert> with = Build("INSERT INTO t VALUES (1)");
    const smart_ptr<Node_Insert> without = Build("INSERT t VALUES (1)");
    ASSERT_TRUE(with && without);
    EXPECT_EQ(DumpOf(*with), DumpOf(*without));
    // Compares the exact class. Node_Insert_Columns_Source derives from Node_Insert_Source, so a
    // cast would also accept a source with a column list.
    EXPECT_EQ(typeid(Node_Insert_Source), typeid(*with->mSource));
}

TEST_F(InsertTest, DefaultValuesIsTheDefaultTokenAndADefaultSource)
{
    // The word VALUES leaves no trace in the tree: the DEFAULT token alone tells the walk which
    // source to make.
    EXPECT_EQ(Leaf(ZSQLTokenTypes::INSERT_INTO_TABLE, "INSERT_INTO_TABLE") + "(" +
                  Leaf(ZSQLTokenTypes::IDENTIFIER, "t") + " " + Leaf(ZSQLTokenTypes::LITERAL_default, "DEFAULT") + ")",
              Tree("INSERT INTO t DEFAULT VALUES"));
    const smart_ptr<Node_Insert> insert = Build("INSERT INTO t DEFAULT VALUES");
    ASSERT_TRUE(insert);
    EXPECT_EQ(typeid(Node_Insert_Default), typeid(*insert->mSource));
    EXPECT_EQ("Insert_Into_Table\n  t\n  Default\n", DumpOf(*insert));
}

TEST_F(InsertTest, AColumnListNeedsANameDirectlyInsideTheParenthesis)
{
    // What follows the parenthesis decides: a name opens a column list, SELECT or VALUES opens a
    // query in parentheses. INSERT INTO t (SELECT c FROM u) therefore has no columns.
    struct Case
    {
        const char* text;
        bool columns; // a Node_Insert_Columns_Source, else a Node_Insert_Source
        const char* fields;
    } cases[] = {
        {"INSERT INTO t (a, b) SELECT c, d FROM u", true, "a\nb\n"},
        {"INSERT INTO t (a) VALUES (1), (2)", true, "a\n"},
        {"INSERT INTO t (SELECT c FROM u)", false, ""},
        {"INSERT INTO t (VALUES (1))", false, ""},
        {"INSERT INTO t SELECT c FROM u", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<Node_Insert> insert = Build(c.text);
        ASSERT_TRUE(insert);
        // This cast accepts a source with or without columns; the narrower cast below tells the
        // two apart.
        const auto* source = dynamic_cast<Node_Insert_Source*>(insert->mSource.get());
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->mQuery);
        const auto* columns = dynamic_cast<const Node_Insert_Columns_Source*>(source);
        ASSERT_EQ(c.columns, columns != nullptr);
        // A source without a column list has no fields to compare.
        if (!columns)
            continue;
        std::string fields;
        // Each column's dump ends with a newline, so the list (a, b) adds up to "a\nb\n".
        for (uint32_t i = 1; i <= columns->get_Columns()->get_Count(); ++i)
            fields += DumpOf(*dynamic_cast<I_Node*>(columns->get_Columns()->get_ItemAt(i).get()));
        EXPECT_EQ(c.fields, fields);
    }

    const smart_ptr<Node_Insert> rows = Build("INSERT INTO t (a) VALUES (1), (2)");
    // The unchecked static_cast relies on the loop above, which asserts the source type for this
    // same text.
    const auto* values = dynamic_cast<Node_QueryValues*>(static_cast<Node_Insert_Source&>(*rows->mSource).mQuery.get());
    ASSERT_TRUE(values);
    // Each parenthesised group after VALUES is one row.
    EXPECT_EQ(2u, values->mRows->get_Count());
}

TEST_F(InsertTest, MalformedInsertsAreSyntaxErrorsAtTheOffendingToken)
{
    // A mismatch is reported where one certain token must follow, as VALUES after DEFAULT. No
    // viable alternative is reported where several continuations are possible and none fits, as
    // after a column list, which takes a query but not DEFAULT VALUES.
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    } cases[] = {
        {"INSERT INTO t DEFAULT", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"INSERT INTO t DEFAULT SELECT 1", Ending::kMismatched, ZSQLTokenTypes::LITERAL_select},
        {"INSERT INTO t (a) DEFAULT VALUES", Ending::kNoViableAlt, ZSQLTokenTypes::LITERAL_default},
        {"INSERT INTO t (a)", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"INSERT INTO 5 VALUES (1)", Ending::kNoViableAlt, ZSQLTokenTypes::UINT},
        {"INSERT 5 VALUES (1)", Ending::kNoViableAlt, ZSQLTokenTypes::UINT},
        {"INSERT INTO t", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql_data_change_statement, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        // The token text is printed on failure, since a bare type number says little.
        EXPECT_EQ(c.tokenType, outcome.tokenType) << outcome.tokenText;
    }
}

TEST_F(InsertTest, TheDispatchRefusesAFirstTokenOfNoDataChange)
{
    // The rule chooses its branch by the first token, so INTO t VALUES (1) is refused at once,
    // although the rest would fit an INSERT.
    for (const char* text : {"SELECT 1", "COMMIT", "5", "INTO t VALUES (1)"})
    {
        SCOPED_TRACE(text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql_data_change_statement, text);
        EXPECT_EQ(Ending::kNoViableAlt, outcome.ending);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
