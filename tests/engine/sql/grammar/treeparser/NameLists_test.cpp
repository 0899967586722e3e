/*
 * Checks lists of column, table, view and variable names, and "table.column" pairs, from text to
 * the objects the tree walk makes. A parser rule is run on its own, its tree is compared as text,
 * and the tree is then given to the matching walk rule. The helpers turn the resulting lists into
 * string vectors so that order, spelling and repeats are compared together. Other tests cover
 * missing items and trees made by hand that the walk must refuse.
 */
#include <string>
#include <vector>

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodeFactory.h"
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
using test::RuleOutcome;
using T = ZSQLTokenTypes;

using NameListWalk = test::ExprTest;

// The names of a list, as 8-bit text.
std::vector<std::string> NamesOf(const Name_List& list)
{
    // These arrays count from 1 up to and including their count, unlike the vector being filled.
    std::vector<std::string> names;
    for (uint32_t i = 1; i <= list.get_Names()->get_Count(); ++i)
        names.push_back(test::Narrow(*list.get_Names()->get_ItemAt(i)));
    return names;
}

// The tree of a list rule over the text, which may leave tokens unread.
antlr::RefAST ParseList(test::TextRecognisers& recognisers, void (ZSQL_Parser::*rule)())
{
    (recognisers.Parser().*rule)();
    // The tree is taken from the parser after the rule has run. The caller passes the recognisers
    // in because it needs the tree parser of the same object for the walk.
    return recognisers.Parser().getAST();
}

// "Table.Column" of each field, in order.
std::vector<std::string> ColumnsOf(const ColumnFieldArray& fields)
{
    std::vector<std::string> columns;
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        const auto* field = dynamic_cast<const ENode_Field_Desc*>(fields.get_ItemAt(i).get());
        // A column without a table has an empty qualifier and shows as ".a". An item of another
        // class shows as "?".
        columns.push_back(field ? field->get_TableQualifier() + "." + field->get_FieldName() : "?");
    }
    return columns;
}

// Text, tree, the list the walk makes, and the first token the list leaves unread.
TEST_F(NameListWalk, ListsKeepEveryNameAsWrittenInOrder)
{
    // The number before each colon is a token type written out as a literal, so these strings have
    // to be updated when the token numbers change. "Name, NAME" and "a, b, a" show that names are
    // neither folded to one case nor made unique.
    const struct
    {
        void (ZSQL_Parser::*rule)();
        const char* text;
        const char* tree;
        std::vector<std::string> names;
        int next;
    } cases[] = {
        {&ZSQL_Parser::column_name_list, "a", "11:COLUMN_NAME_LIST(95:a)", {"a"}, antlr::Token::EOF_TYPE},
        {&ZSQL_Parser::column_name_list,
         "a, b, a",
         "11:COLUMN_NAME_LIST(95:a 95:b 95:a)",
         {"a", "b", "a"},
         antlr::Token::EOF_TYPE},
        {&ZSQL_Parser::column_name_list,
         "Name, NAME",
         "11:COLUMN_NAME_LIST(95:Name 95:NAME)",
         {"Name", "NAME"},
         antlr::Token::EOF_TYPE},
        // A ',' before something other than a name ends a column list and stays unread.
        {&ZSQL_Parser::column_name_list, "a, b, 5", "11:COLUMN_NAME_LIST(95:a 95:b)", {"a", "b"}, T::COMMA},
        {&ZSQL_Parser::table_name_list,
         "t1, [Order]",
         "55:TABLE_NAME_LIST(95:t1 95:Order)",
         {"t1", "Order"},
         antlr::Token::EOF_TYPE},
        {&ZSQL_Parser::view_name_list, "v", "47:VIEW_NAME_LIST(95:v)", {"v"}, antlr::Token::EOF_TYPE},
        {&ZSQL_Parser::variable_name_list,
         "x, y",
         "60:VARIABLE_NAME_LIST(95:x 95:y)",
         {"x", "y"},
         antlr::Token::EOF_TYPE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(c.rule, c.text);
        ASSERT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        // When the rule returned, the token type is that of the first token it left unread.
        EXPECT_EQ(c.next, outcome.tokenType);

        // The outcome above holds the tree only as text, so the same text is parsed again to get a
        // tree the walk can take.
        test::TextRecognisers recognisers(c.text);
        const antlr::RefAST tree = ParseList(recognisers, c.rule);
        smart_ptr<Name_List> list;
        ZSQL_TreeParser& walk = recognisers.TreeParser();
        // The root type selects the walk rule, and the variable list takes the default branch.
        switch (tree->getType())
        {
        case T::COLUMN_NAME_LIST:
            list = walk.column_name_list(tree);
            break;
        case T::TABLE_NAME_LIST:
            list = walk.table_name_list(tree);
            break;
        case T::VIEW_NAME_LIST:
            list = walk.view_name_list(tree);
            break;
        default:
            list = walk.variable_name_list(tree);
            break;
        }
        ASSERT_NE(nullptr, list.get());
        EXPECT_EQ(c.names, NamesOf(*list));
    }
}

// A name reaches its list as the characters written, also beyond ASCII.
TEST_F(NameListWalk, NamesBeyondAsciiKeepTheirCharacters)
{
    // The literal is split before the "e" because a hex escape in C++ takes every hex digit that
    // follows it, and "e" is one.
    test::TextRecognisers recognisers("\"Stra\xC3\x9F"
                                      "e\", b");
    const smart_ptr<ColumnName_List> list =
        recognisers.TreeParser().column_name_list(ParseList(recognisers, &ZSQL_Parser::column_name_list));
    ASSERT_EQ(2u, list->get_Names()->get_Count());
    const String& name = *list->get_Names()->get_ItemAt(1);
    // The name is seven bytes in UTF-8 but six characters. Items of the list count from 1 and
    // characters of a string from 0, so index 4 is the fifth character.
    ASSERT_EQ(6, name.length());
    EXPECT_EQ(0xDF, name.charAt(4));
}

// Table, view and variable lists demand a name after each comma, whereas a column list stops
// before such a comma and returns. Only the failure is checked here, not its kind.
TEST_F(NameListWalk, AMissingItemIsASyntaxError)
{
    const struct
    {
        void (ZSQL_Parser::*rule)();
        const char* text;
    } cases[] = {
        {&ZSQL_Parser::table_name_list, "a, b,"},       {&ZSQL_Parser::view_name_list, "v,"},
        {&ZSQL_Parser::variable_name_list, "x, 1"},     {&ZSQL_Parser::column_name_list, "5"},
        {&ZSQL_Parser::table_dot_column, "t1."},        {&ZSQL_Parser::table_dot_column, "t1 a"},
        {&ZSQL_Parser::table_dot_column_list, "t1.a,"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_NE(Ending::kReturned, ParseWith(c.rule, c.text).ending);
    }
}

// Trees the parser never builds are refused by the walk.
TEST_F(NameListWalk, TheWalkRefusesListsWithoutNames)
{
    // Nodes made by hand, by the factory the parser sets up.
    test::TextRecognisers recognisers("");
    antlr::ASTFactory& factory = *recognisers.Parser().getASTFactory();
    ZSQL_TreeParser& walk = recognisers.TreeParser();
    // A list node without children fails at the choice for its first name, since a list needs at
    // least one.
    const antlr::RefAST empty = factory.create(T::COLUMN_NAME_LIST, "COLUMN_NAME_LIST");
    EXPECT_THROW(walk.column_name_list(empty), antlr::NoViableAltException);
    // The pair has its table but no column. The walk then expects one particular token and finds
    // none, hence the other exception class.
    const antlr::RefAST pair = factory.create(T::TABLE_DOT_COLUMN, "TABLE_DOT_COLUMN");
    pair->addChild(factory.create(T::IDENTIFIER, "t"));
    EXPECT_THROW(walk.table_dot_column(pair), antlr::MismatchedTokenException);
}

TEST_F(NameListWalk, ColumnListsAndPairsBecomeFieldExpressions)
{
    // The array already holds a field before the walk runs. Each call adds its columns behind what
    // is there, so two calls with "a, b" and "c" leave four fields in order.
    const smart_ptr<ColumnFieldArray> fields(new ColumnFieldArray(1, true));
    fields->AddItem(smart_ptr<ENode_Field>(make_field("first")));
    for (const char* text : {"a, b", "c"})
    {
        test::TextRecognisers recognisers(text);
        recognisers.TreeParser().column_field_list(ParseList(recognisers, &ZSQL_Parser::column_name_list), fields);
    }
    EXPECT_EQ((std::vector<std::string>{".first", ".a", ".b", ".c"}), ColumnsOf(*fields));

    test::TextRecognisers recognisers("t1.a, t2.b");
    const antlr::RefAST tree = ParseList(recognisers, &ZSQL_Parser::table_dot_column_list);
    EXPECT_EQ("54:TABLE_DOT_COLUMN_LIST(53:TABLE_DOT_COLUMN(95:t1 95:a) 53:TABLE_DOT_COLUMN(95:t2 95:b))",
              test::ShowTree(tree));
    // Unlike column_field_list, this rule returns an array of its own, with each field qualified
    // by its table.
    const smart_ptr<ColumnFieldArray> pairs = recognisers.TreeParser().table_dot_column_list(tree);
    EXPECT_EQ((std::vector<std::string>{"t1.a", "t2.b"}), ColumnsOf(*pairs));
}

} // namespace
} // namespace zsql
} // namespace qmx
