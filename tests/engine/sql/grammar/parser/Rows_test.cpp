/*
 * Checks how a row of values passes through both stages of the grammar. The parser turns the text
 * into a ROW_EXPR tree, which is compared as printed text, and the tree parser then walks that
 * tree and appends one expression node per value to an array supplied by the caller. The appended
 * nodes are checked by class and, for integers, by value. Further tests cover an array that
 * already holds items and rows that are malformed.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/query/ENode_QExpr.h"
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
using test::TextRecognisers;
using T = ZSQLTokenTypes;
using Row = ArrayOfSmartPtrs<ENodePtr>;

using RowTest = test::ExprTest;

// Walks the row of the text into `row`.
void WalkRow(const std::string& text, const smart_ptr<Row>& row)
{
    // One object holds both stages. The parser must run first, because the tree parser is handed
    // the tree that the parser's last rule left in getAST.
    TextRecognisers recognisers(text);
    recognisers.Parser().row_expr();
    // match throws on any other token, so words left over after the row fail the test instead of
    // going unnoticed.
    recognisers.Parser().match(antlr::Token::EOF_TYPE);
    recognisers.TreeParser().row_expr(recognisers.Parser().getAST(), row);
}

// Holds for classes derived from Node too, and is false for a null pointer.
template <class Node> bool Is(const ENodePtr& node)
{
    return dynamic_cast<Node*>(node.get()) != nullptr;
}

// Brackets round a single value leave no trace: 1 and (1) give the same tree, and ROW_ELEM_LIST
// appears only from two values on. A second pair, as in ((a)), adds an inner EXPR, yet the walk
// still yields a plain column. NULL and DEFAULT stand without an EXPR node.
TEST_F(RowTest, ARowAppendsOneElementPerValueInOrder)
{
    using Check = std::function<bool(const ENodePtr&)>;
    const Check null = Is<ENode_Null>, byDefault = Is<ENode_Default>, plus = Is<ENode_Func_Plus>,
                subquery = Is<ENode_QExpr>, column = Is<ENode_Field_Desc>;
    // The class is tested first, so llong_val is asked only of an integer node. The value is
    // captured by copy because the check outlives this call.
    const auto integer = [](int64_t value) {
        return Check([value](const ENodePtr& node) { return Is<ENode_Int>(node) && node->llong_val(0) == value; });
    };
    struct Case
    {
        const char* text;
        const char* tree;
        // One check per expected node, in order; an empty list means that only the tree is
        // compared.
        std::vector<Check> elements;
    } cases[] = {
        {"(1, 2, 3)", "81:ROW_EXPR(82:ROW_ELEM_LIST(41:EXPR(17:1) 41:EXPR(17:2) 41:EXPR(17:3)))",
         {integer(1), integer(2), integer(3)}},
        {"(1)", "81:ROW_EXPR(41:EXPR(17:1))", {integer(1)}},
        {"1", "81:ROW_EXPR(41:EXPR(17:1))", {integer(1)}},
        {"(NULL, DEFAULT, a + 1)",
         "81:ROW_EXPR(82:ROW_ELEM_LIST(199:NULL 212:DEFAULT 41:EXPR(99:+(12:COLUMN_REFERENCE(95:a) 17:1))))",
         {null, byDefault, plus}},
        {"(NULL)", "81:ROW_EXPR(199:NULL)", {null}},
        {"NULL", "81:ROW_EXPR(199:NULL)", {null}},
        {"(DEFAULT)", "81:ROW_EXPR(212:DEFAULT)", {byDefault}},
        {"(a)", "81:ROW_EXPR(41:EXPR(12:COLUMN_REFERENCE(95:a)))", {column}},
        {"((a))", "81:ROW_EXPR(41:EXPR(41:EXPR(12:COLUMN_REFERENCE(95:a))))", {column}},
        {"(SELECT z FROM t)",
         "81:ROW_EXPR(41:EXPR(87:QUERY_EXPRESSION(233:SELECT(68:SELECT_LIST(69:SELECT_ELEM_LIST(41:EXPR("
         "12:COLUMN_REFERENCE(95:z)))) 181:FROM(61:NON_JOIN_TABLE(95:t))))))",
         {subquery}},
        // The trials before the list number no parameter.
        {"( ?, ? )", "81:ROW_EXPR(82:ROW_ELEM_LIST(41:EXPR(5:1) 41:EXPR(5:2)))", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::row_expr, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        if (c.elements.empty())
            continue;
        const smart_ptr<Row> row(new Row(10, true));
        WalkRow(c.text, row);
        // Stops before the loop if the counts differ, since the loop indexes the checks by the
        // row's count.
        ASSERT_EQ(c.elements.size(), row->get_Count());
        // The array counts from 1 and the vector from 0: for (1, 2, 3), item 3 is tested by
        // elements[2].
        for (uint32_t i = 1; i <= row->get_Count(); ++i)
            EXPECT_TRUE(c.elements[i - 1](row->get_ItemAt(i))) << "element " << i;
    }
}

// The walk must append and neither clear nor overwrite: two items plus three values make five,
// with the 7 still first and the 3 last.
TEST_F(RowTest, ElementsGoBehindWhatTheArrayHolds)
{
    const smart_ptr<Row> row(new Row(2, true));
    row->AddItem(ENodePtr(new ENode_Int(7)));
    row->AddItem(ENodePtr(new ENode_Int(8)));
    WalkRow("(1, 2, 3)", row);
    ASSERT_EQ(5u, row->get_Count());
    EXPECT_EQ(7, row->get_ItemAt(1)->llong_val(0));
    EXPECT_EQ(3, row->get_ItemAt(5)->llong_val(0));
}

TEST_F(RowTest, AnEmptyElementOrAnEmptyRowIsASyntaxError)
{
    for (const char* text : {"(a, )", "()", "(1, 2"})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(Ending::kReturned, ParseWith(&ZSQL_Parser::row_expr, text).ending);
    }
    // After the comma another element is due and the bracket begins none, hence no viable
    // alternative at RPAREN. In (1, 2 the elements are complete and only the closing bracket is
    // lacking, which is a mismatch.
    const test::RuleOutcome trailing = ParseWith(&ZSQL_Parser::row_expr, "(a, )");
    EXPECT_EQ(Ending::kNoViableAlt, trailing.ending);
    EXPECT_EQ(T::RPAREN, trailing.tokenType);
    EXPECT_EQ(Ending::kMismatched, ParseWith(&ZSQL_Parser::row_expr, "(1, 2").ending);
}

} // namespace
} // namespace zsql
} // namespace qmx
