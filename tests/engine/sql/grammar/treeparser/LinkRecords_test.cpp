// LINK and UNLINK of records through both passes: the parser's trees, the statement
// node and record lists the walk makes of them, the syntax errors, the refusal of
// record ids beyond 32 bits, and the data change dispatch of every first token.
#include <antlr/RecognitionException.hpp>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Int.h"
#include "engine/sql/datachange/Node_LinkRecords.h"
#include "engine/sql/query/ENode_Const_Bind.h"
#include "engine/sql/query/Node_QueryExpr.h"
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
using T = ZSQLTokenTypes;

// The helpers are static and hold no state. Tree stops after the parser, while Build takes the
// text through the parser and the tree walk, so a test can tell which of the two passes a failure
// belongs to.
class LinkRecordsGrammarTest : public test::ExprTest
{
protected:
    // Runs the data change rule alone and keeps just the tree. How the rule ended is dropped, so
    // the tests about syntax errors and dispatch call ParseWith themselves and read the whole
    // outcome.
    static std::string Tree(const std::string& text)
    {
        return ParseWith(&ZSQL_Parser::sql_data_change_statement, text).tree;
    }

    // Gives the form "type:text" of one node. A parent is written the same way, followed by its
    // children in parentheses with a space between siblings. Taking the type from the token
    // constants keeps the expected trees right when the token numbers change.
    static std::string Leaf(int type, const std::string& text) { return std::to_string(type) + ':' + text; }

    // The statement node of a one-statement text; null when the walk made another.
    static smart_ptr<Node_LinkRecords> Build(const std::string& text)
    {
        // One object supplies the parser and the tree parser. ParseStatements runs first, as its
        // tree is the argument of the walk.
        test::TextRecognisers recognisers(text);
        const StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        // This is an EXPECT because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(1u, statements->get_Count());
        // The arrays count from 1. The cast yields null for another class of statement, which is
        // why each caller asserts the result before it reads from it.
        return smart_ptr<Node_LinkRecords>(dynamic_cast<Node_LinkRecords*>(statements->get_ItemAt(1).get()));
    }

    // A written list as "i<n>" for an ENode_Int, "p<n>" for a bound parameter.
    static std::vector<std::string> Values(const Node_Link_ListOfRecords& records)
    {
        std::vector<std::string> shown;
        const auto& values = records.get_Expressions();
        // A list written as a subquery has no expressions. The null test comes first in the
        // condition, so such a list gives an empty vector.
        for (uint32_t i = 1; values && i <= values->get_Count(); ++i)
        {
            // A value of another class is shown as "?", so it turns up as a difference in the
            // comparison and the loop goes on to the next value.
            I_ENode* value = values->get_ItemAt(i).get();
            if (auto* literal = dynamic_cast<ENode_Int*>(value))
                shown.push_back("i" + std::to_string(literal->get_Value()));
            else if (auto* parameter = dynamic_cast<ENode_Const_Bind*>(value))
                shown.push_back("p" + std::to_string(parameter->get_Number()));
            else
                shown.push_back("?");
        }
        return shown;
    }

    static std::string Text(const String& text) { return std::string(text.getBufferA("UTF-8")); }
};

// The expected trees are flat: values, table, values and table follow one another under the LINK
// or UNLINK root. EACH and USING have nodes when they are written, whereas RECORD, OF, WITH and
// FROM leave none. The table name is therefore what marks the end of an operand's values.
TEST_F(LinkRecordsGrammarTest, TreesKeepTheValuesTablesEachAndLinkNameAsSiblings)
{
    struct Case
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"LINK RECORDS (1, 2) OF a WITH EACH RECORD (3) OF b USING l",
         Leaf(T::LITERAL_link, "LINK") + "(" + Leaf(T::UINT, "1") + " " + Leaf(T::UINT, "2") + " " +
             Leaf(T::IDENTIFIER, "a") + " " + Leaf(T::LITERAL_each, "EACH") + " " + Leaf(T::UINT, "3") + " " +
             Leaf(T::IDENTIFIER, "b") + " " + Leaf(T::LITERAL_using, "USING") + " " + Leaf(T::IDENTIFIER, "l") + ")"},
        // RECORD and RECORDS may be left out on either side.
        {"LINK (1) OF a WITH (2) OF b", Leaf(T::LITERAL_link, "LINK") + "(" + Leaf(T::UINT, "1") + " " +
                                            Leaf(T::IDENTIFIER, "a") + " " + Leaf(T::UINT, "2") + " " +
                                            Leaf(T::IDENTIFIER, "b") + ")"},
        {"UNLINK RECORD (?) OF a FROM RECORD (:2) OF b",
         Leaf(T::LITERAL_unlink, "UNLINK") + "(" + Leaf(T::BINDING, "1") + " " + Leaf(T::IDENTIFIER, "a") + " " +
             Leaf(T::BINDING, "2") + " " + Leaf(T::IDENTIFIER, "b") + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, Tree(c.text));
    }

    // A subquery operand is one QUERY_EXPRESSION tree.
    const std::string subquery = Tree("UNLINK (SELECT id FROM a) OF a FROM (?) OF b");
    // A position of 0 means the tree starts with this text, so the subquery is the first child of
    // UNLINK. What lies inside the subquery is not compared.
    EXPECT_EQ(0u, subquery.find(Leaf(T::LITERAL_unlink, "UNLINK") + "(" +
                                Leaf(T::QUERY_EXPRESSION, "QUERY_EXPRESSION") + "("))
        << subquery;
    // The ")" in front closes the query tree, which shows the table name as its sibling and not as
    // a part of it.
    EXPECT_NE(std::string::npos, subquery.find(") " + Leaf(T::IDENTIFIER, "a") + " " + Leaf(T::BINDING, "1") + " " +
                                               Leaf(T::IDENTIFIER, "b") + ")"))
        << subquery;
}

// The first statement writes every optional part and the second leaves them out, so each getter is
// seen with both outcomes.
TEST_F(LinkRecordsGrammarTest, TheWalkBuildsTheStatementThroughTheFactories)
{
    const smart_ptr<Node_LinkRecords> linking = Build("LINK RECORDS (1, 2) OF a WITH EACH RECORD (3) OF b USING l");
    ASSERT_TRUE(linking);
    EXPECT_EQ((std::vector<std::string>{"i1", "i2"}), Values(*linking->get_FirstRecords()));
    EXPECT_EQ((std::vector<std::string>{"i3"}), Values(*linking->get_SecondRecords()));
    EXPECT_EQ("a", Text(linking->get_FirstTableName()));
    EXPECT_EQ("b", Text(linking->get_SecondTableName()));
    EXPECT_EQ("l", Text(linking->get_LinkName()));
    EXPECT_TRUE(linking->get_Each());
    EXPECT_TRUE(linking->get_LinkOrUnlink());

    const smart_ptr<Node_LinkRecords> unlinking = Build("UNLINK (SELECT id FROM a) OF a FROM (?) OF b");
    ASSERT_TRUE(unlinking);
    // A record list carries either a subquery or expressions, and the member that was not written
    // stays null.
    EXPECT_TRUE(unlinking->get_FirstRecords()->get_Subquery());
    EXPECT_FALSE(unlinking->get_FirstRecords()->get_Expressions());
    EXPECT_EQ((std::vector<std::string>{"p1"}), Values(*unlinking->get_SecondRecords()));
    EXPECT_FALSE(unlinking->get_SecondRecords()->get_Subquery());
    // Without USING the link name is an empty string.
    EXPECT_EQ("", Text(unlinking->get_LinkName()));
    EXPECT_FALSE(unlinking->get_Each());
    EXPECT_FALSE(unlinking->get_LinkOrUnlink());

    // A "?" takes its number from the count of "?" marks so far, across both operands, and ":2"
    // does not advance that count. The marks here become 1 and 2, so the last "?" shares parameter
    // 2 with the explicit ":2".
    const smart_ptr<Node_LinkRecords> parameters = Build("UNLINK RECORD (?) OF a FROM RECORD (:2, 7, ?) OF b");
    ASSERT_TRUE(parameters);
    EXPECT_EQ((std::vector<std::string>{"p1"}), Values(*parameters->get_FirstRecords()));
    EXPECT_EQ((std::vector<std::string>{"p2", "i7", "p2"}), Values(*parameters->get_SecondRecords()));

    // The dump puts the link name before the two tables, then the two record lists, and ends with
    // the two flags, both set in this statement.
    EXPECT_EQ("LinkRecords\n"
              "    l\n    a\n    b\n"
              "    Link_ListOfRecords\n    Link_ListOfRecords\n"
              "    1\n    1\n",
              DumpOf(*linking));
}

// The limit is 4294967295, the largest unsigned 32-bit number. 3000000000 is already above the
// signed limit of 2147483647, so it would come out negative if the id passed through a signed
// 32-bit integer.
TEST_F(LinkRecordsGrammarTest, RecordIdsKeepTheirValueUpToTheLargestUnsigned32BitNumber)
{
    const smart_ptr<Node_LinkRecords> node = Build("LINK (3000000000, 4294967295) OF a WITH (1, 2) OF b");
    ASSERT_TRUE(node);
    EXPECT_EQ((std::vector<std::string>{"i3000000000", "i4294967295"}), Values(*node->get_FirstRecords()));

    // The first text is one past the limit. The second has twenty digits and exceeds even an
    // unsigned 64-bit integer, and it stands second in the second operand, so the check has to
    // cover later values and both sides.
    for (const char* text :
         {"LINK (4294967296) OF a WITH (1) OF b", "UNLINK (1) OF a FROM (1, 99999999999999999999) OF b"})
    {
        SCOPED_TRACE(text);
        test::TextRecognisers recognisers(text);
        try
        {
            // The refusal is expected from the parser, before any walk. Reaching the next line
            // means the text was accepted, and ADD_FAILURE records that without ending the loop.
            recognisers.ParseStatements();
            ADD_FAILURE() << "parsed";
        }
        catch (const antlr::RecognitionException& ex)
        {
            EXPECT_NE(std::string::npos, ex.toString().find("record id")) << ex.toString();
            // Picks the number that belongs to the current text, since the message has to quote
            // the refused id as it was written.
            const std::string number =
                std::string(text).find("4294967296") != std::string::npos ? "4294967296" : "99999999999999999999";
            EXPECT_NE(std::string::npos, ex.toString().find(number)) << ex.toString();
        }
    }
}

// A choice with no matching alternative ends as kNoViableAlt, and a fixed token that is not there
// ends as kMismatched. The token type is that of the token where the rule stopped. "(-1)" is
// reported at its "(" because the operand is chosen by two tokens, while "(1, -2)" is past that
// choice and stops at the minus itself.
TEST_F(LinkRecordsGrammarTest, SyntaxErrorsStopAtTheOffendingToken)
{
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    } cases[] = {
        {"LINK RECORD 1 OF a WITH RECORD (2) OF b", Ending::kNoViableAlt, T::UINT},
        // The two-token choice of an operand fails at its '('.
        {"LINK RECORD () OF a WITH RECORD (2) OF b", Ending::kNoViableAlt, T::LPAREN},
        {"LINK a OF a WITH (2) OF b", Ending::kNoViableAlt, T::IDENTIFIER},
        {"LINK (1) OF a WITH (2) OF b EACH", Ending::kNoViableAlt, T::LITERAL_each},
        {"LINK (1) OF a WITH (2) EACH OF b", Ending::kMismatched, T::LITERAL_each},
        {"LINK (-1) OF a WITH (2) OF b", Ending::kNoViableAlt, T::LPAREN},
        {"LINK (1) OF a WITH (+2) OF b", Ending::kNoViableAlt, T::LPAREN},
        {"LINK (1, -2) OF a WITH (3) OF b", Ending::kNoViableAlt, T::MINUS},
        {"LINK (1, a) OF a WITH (3) OF b", Ending::kNoViableAlt, T::IDENTIFIER},
        {"LINK (1 + 2) OF a WITH (3) OF b", Ending::kMismatched, T::PLUS},
        {"LINK (1) OF a FROM (2) OF b", Ending::kMismatched, T::LITERAL_from},
        {"UNLINK (1) OF a WITH (2) OF b", Ending::kMismatched, T::LITERAL_with},
        {"LINK (1) OF a WITH (2) OF b USING", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"LINK (1) a WITH (2) OF b", Ending::kMismatched, T::IDENTIFIER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql_data_change_statement, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

TEST_F(LinkRecordsGrammarTest, TheDispatchHandsEachFirstTokenToItsRule)
{
    struct Case
    {
        const char* text;
        Ending ending;
        // For a rule that returns this is the type of the first node in its tree. For one that
        // fails it is the type of the token it stopped at.
        int rootType;
    } cases[] = {
        {"INSERT INTO t VALUES (1)", Ending::kReturned, T::INSERT_INTO_TABLE},
        {"UPDATE t SET a = 1", Ending::kReturned, T::LITERAL_update},
        {"DELETE FROM t", Ending::kReturned, T::LITERAL_delete},
        {"LINK (1) OF a WITH (2) OF b", Ending::kReturned, T::LITERAL_link},
        {"UNLINK (1) OF a FROM (2) OF b", Ending::kReturned, T::LITERAL_unlink},
        {"CALL p(1)", Ending::kReturned, T::LITERAL_call},
        {"SET y = 1", Ending::kReturned, T::COLUMN_REFERENCE},
        {"y := 1", Ending::kReturned, T::COLUMN_REFERENCE},
        {"SET y, z = SELECT 1, 2 FROM t", Ending::kReturned, T::VARIABLE_NAME_LIST},
        // x is a name of the list form only.
        {"x := 1", Ending::kNoViableAlt, T::LITERAL_x},
        {"COMMIT", Ending::kNoViableAlt, T::LITERAL_commit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql_data_change_statement, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        // The ":" belongs to the search text so that the whole number is compared: without it,
        // type 5 would also match a tree starting with "53:".
        if (c.ending == Ending::kReturned)
            EXPECT_EQ(0u, outcome.tree.find(std::to_string(c.rootType) + ":")) << outcome.tree;
        else
            EXPECT_EQ(c.rootType, outcome.tokenType);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
