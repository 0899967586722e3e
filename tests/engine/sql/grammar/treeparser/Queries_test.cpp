/*
 * Checks the nodes that the tree walk builds for queries: select lists, set operations, VALUES
 * rows, table expressions, joins and pivots. A case hands SQL text to BuildQuery, and SelectOf,
 * TableExprOf, FromItem and JoinOf then step down from the root to the part under test. The
 * describing helpers turn a select-list element or a join into a short string, so that a table of
 * cases can compare whole shapes. The steps return plain references and raw pointers that own
 * nothing; they depend on gKept holding the root until the fixture's TearDown.
 */
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_QueryTable.h"
#include "engine/sql/query/Node_QueryValues.h"
#include "engine/sql/query/Node_RelationalAlgebra.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_JoinOnUsingLink.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "tests/engine/sql/grammar/QueryGrammarKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Every query built by a case stays alive until the test ends, so that the
// references the helpers hand out stay valid.
std::vector<smart_ptr<Node_QueryExpr>> gKept;

// Wraps the kit's function of the same name, so cases should call this one unqualified: a query
// built through test::BuildQuery directly is not kept. When the text is refused, the exception
// leaves before push_back runs and nothing is added.
smart_ptr<Node_QueryExpr> BuildQuery(const std::string& text)
{
    gKept.push_back(test::BuildQuery(text));
    return gKept.back();
}

class QueryWalk : public test::ExprTest
{
protected:
    // The vector outlives the fixture, so without this the nodes of one case would stay alive
    // through the later ones and be destroyed only at program exit.
    void TearDown() override { gKept.clear(); }
};

// A case may pass the temporary that BuildQuery returns, because the copy in gKept keeps the block
// alive after the temporary is gone.
Node_QuerySelect& SelectOf(const smart_ptr<Node_QueryExpr>& query)
{
    auto* select = dynamic_cast<Node_QuerySelect*>(query.get());
    EXPECT_NE(nullptr, select);
    return *select;
}

// One select-list element: its class, then the table name or the alias and what
// the expression is.
std::string DescribeElement(SelectList_Elem* element)
{
    // The cast takes both one-table forms, and typeid then picks the exact class, so "t.*" reads
    // "TableStar(t)" and "t.**" reads "TableDoubleStar(t)".
    if (auto* one = dynamic_cast<SelectList_Elem_OneTable*>(element))
        return std::string(typeid(*one) == typeid(SelectList_Elem_TableStar) ? "TableStar(" : "TableDoubleStar(") +
               one->mTableName + ")";
    // typeid compares the exact class, so the result does not depend on the order of these tests,
    // even if one star class derives from another.
    if (typeid(*element) == typeid(SelectList_Elem_DoubleStar))
        return "DoubleStar";
    if (typeid(*element) == typeid(SelectList_Elem_Star))
        return "Star";
    if (auto* expr = dynamic_cast<SelectList_Elem_Expr*>(element))
    {
        // NULL is named here before the operand helper is asked. A missing alias leaves its place
        // empty: "SELECT t.c" gives "Expr(c,)", where the table qualifier does not show either.
        I_ENode* value = expr->mExpr.get();
        const std::string what = dynamic_cast<ENode_Null*>(value) ? "NULL" : test::DescribeOperand(value);
        return "Expr(" + what + "," + expr->mAlias + ")";
    }
    // No expected list holds this mark, so an element of an unknown class fails the comparison
    // instead of passing unseen.
    return "?";
}

std::vector<std::string> ElementsOf(const std::string& text)
{
    const smart_ptr<Node_SelectList> list = SelectOf(BuildQuery(text)).mSelectList;
    std::vector<std::string> elements;
    for (uint32_t i = 1; i <= list->mElements->get_Count(); ++i)
        elements.push_back(DescribeElement(list->mElements->get_ItemAt(i).get()));
    return elements;
}

// An alias may follow AS, stand alone or be a string literal, and adjacent literals are joined:
// 'x' 'y' gives the alias xy. Quotes around a table name are dropped.
TEST_F(QueryWalk, SelectListElementsComeInWrittenOrder)
{
    const struct
    {
        const char* text;
        std::vector<std::string> elements;
    } cases[] = {
        {"SELECT *, t.**, **", {"Star", "TableDoubleStar(t)", "DoubleStar"}},
        {"SELECT t.*", {"TableStar(t)"}},
        {"SELECT \"t\".*", {"TableStar(t)"}},
        {"SELECT t.c", {"Expr(c,)"}},
        {"SELECT NULL", {"Expr(NULL,)"}},
        {"SELECT NULL AS n", {"Expr(NULL,n)"}},
        {"SELECT NULL n", {"Expr(NULL,n)"}},
        {"SELECT NULL 'n'", {"Expr(NULL,n)"}},
        {"SELECT a 'x' 'y', 2 AS b", {"Expr(a,xy)", "Expr(2,b)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.elements, ElementsOf(c.text));
    }
}

TEST_F(QueryWalk, SelectBlockSettings)
{
    // A block without FROM has no table expression at all, and mAll is true unless DISTINCT is
    // written, so "SELECT 1" and "SELECT ALL a" agree on the flag.
    Node_QuerySelect& plain = SelectOf(BuildQuery("SELECT 1"));
    EXPECT_TRUE(plain.mAll);
    EXPECT_EQ(nullptr, plain.mTableExpression.get());
    EXPECT_EQ(nullptr, plain.mXNode.get());
    EXPECT_EQ(nullptr, plain.mIntoNames.get());
    EXPECT_FALSE(plain.mPivot);
    EXPECT_TRUE(SelectOf(BuildQuery("SELECT ALL a FROM t")).mAll);
    EXPECT_FALSE(SelectOf(BuildQuery("SELECT DISTINCT a FROM t")).mAll);

    Node_QuerySelect& into = SelectOf(BuildQuery("SELECT a, b INTO v, w FROM t"));
    ASSERT_NE(nullptr, into.mIntoNames.get());
    ASSERT_EQ(2u, into.mIntoNames->get_Names()->get_Count());
    EXPECT_EQ("w", test::Narrow(*into.mIntoNames->get_Names()->get_ItemAt(2)));
    ASSERT_NE(nullptr, into.mTableExpression.get());
}

TEST_F(QueryWalk, SetOperationsNestAsTheTreeGroupsThem)
{
    // Returns the node by its common base, so a case can read both sides and the ALL flag before
    // it asks which operation it is.
    const auto operands = [](const smart_ptr<Node_QueryExpr>& query) {
        auto* node = dynamic_cast<Node_RelationalAlgebra*>(query.get());
        EXPECT_NE(nullptr, node);
        return node;
    };
    // INTERSECT binds tighter than UNION, so the text groups as 1 UNION (2 INTERSECT 3) and the
    // intersection is the right operand.
    Node_RelationalAlgebra* unionNode = operands(BuildQuery("SELECT 1 UNION SELECT 2 INTERSECT SELECT 3"));
    EXPECT_EQ(typeid(Node_QueryUnion), typeid(*unionNode));
    EXPECT_NE(nullptr, dynamic_cast<Node_QuerySelect*>(unionNode->mLeft.get()));
    EXPECT_EQ(typeid(Node_QueryIntersect), typeid(*unionNode->mRight));

    // UNION and EXCEPT have equal rank and group from the left, as (1 UNION 2) EXCEPT 3, so the
    // union is the left operand.
    Node_RelationalAlgebra* except = operands(BuildQuery("SELECT 1 UNION SELECT 2 EXCEPT SELECT 3"));
    EXPECT_EQ(typeid(Node_QueryExcept), typeid(*except));
    EXPECT_EQ(typeid(Node_QueryUnion), typeid(*except->mLeft));

    // The default is the reverse of a select block's: without the word ALL the flag of a set
    // operation is false.
    EXPECT_TRUE(operands(BuildQuery("SELECT 1 UNION ALL SELECT 2"))->mAll);
    EXPECT_FALSE(operands(BuildQuery("SELECT 1 UNION SELECT 2"))->mAll);
    EXPECT_TRUE(operands(BuildQuery("SELECT 1 EXCEPT ALL SELECT 2"))->mAll);

    Node_RelationalAlgebra* table = operands(BuildQuery("SELECT a FROM t UNION TABLE u"));
    auto* named = dynamic_cast<Node_QueryTable*>(table->mRight.get());
    ASSERT_NE(nullptr, named);
    EXPECT_EQ("u", test::Narrow(named->mTableName));

    // Parentheses around an operand leave a table-reference query around it, so the operand is not
    // a Node_QuerySelect itself as in the texts above.
    Node_RelationalAlgebra* derived = operands(BuildQuery("(SELECT a FROM t) UNION (SELECT b FROM u)"));
    EXPECT_NE(nullptr, dynamic_cast<Node_QueryTRef*>(derived->mLeft.get()));
    EXPECT_NE(nullptr, dynamic_cast<Node_QueryTRef*>(derived->mRight.get()));
}

TEST_F(QueryWalk, ValuesKeepsOneArrayPerRow)
{
    auto* values = dynamic_cast<Node_QueryValues*>(BuildQuery("VALUES (1, 2), (3, 4)").get());
    ASSERT_NE(nullptr, values);
    ASSERT_EQ(2u, values->mRows->get_Count());
    // The pointers are compared as well as the contents, since a walk that filled one shared array
    // would hand out the same pointer for both rows.
    EXPECT_NE(values->mRows->get_ItemAt(1).get(), values->mRows->get_ItemAt(2).get());
    EXPECT_EQ("[1,2]", test::DescribeRow(values->mRows->get_ItemAt(1)));
    EXPECT_EQ("[3,4]", test::DescribeRow(values->mRows->get_ItemAt(2)));
}

// The query must have a FROM clause; for a block such as "SELECT 1" the member is null and there
// is nothing to refer to.
Node_TableExpr& TableExprOf(const smart_ptr<Node_QueryExpr>& query)
{
    Node_TableExpr* node = SelectOf(query).mTableExpression.get();
    EXPECT_NE(nullptr, node);
    return *node;
}

// Positions count from 1. Named tables, derived tables and the wrappers around joins and pivots
// are all of this class, so one step serves every kind of FROM item used here.
Node_Table_NonJoin& FromItem(Node_TableExpr& node, uint32_t position)
{
    auto* item = dynamic_cast<Node_Table_NonJoin*>(node.mFrom->get_ItemAt(position).get());
    EXPECT_NE(nullptr, item);
    return *item;
}

TEST_F(QueryWalk, TableExpressionsPassTheClausesWritten)
{
    Node_TableExpr& list = TableExprOf(BuildQuery("SELECT a FROM a, b r, c AS y"));
    ASSERT_EQ(3u, list.mFrom->get_Count());
    EXPECT_EQ("a", FromItem(list, 1).mTableName);
    // A table without an alias keeps an empty correlation name; the table name is not copied into
    // it.
    EXPECT_EQ("", FromItem(list, 1).mCorrelationName);
    EXPECT_EQ("b", FromItem(list, 2).mTableName);
    EXPECT_EQ("r", FromItem(list, 2).mCorrelationName);
    EXPECT_EQ("y", FromItem(list, 3).mCorrelationName);
    EXPECT_EQ(nullptr, list.mWhere.get());
    EXPECT_EQ(nullptr, list.mGroupBy.get());
    EXPECT_EQ(nullptr, list.mHaving.get());

    Node_TableExpr& having = TableExprOf(BuildQuery("SELECT a FROM t HAVING a > 1"));
    // HAVING may stand without GROUP BY, and the missing clause stays null rather than becoming an
    // empty list.
    EXPECT_EQ(nullptr, having.mGroupBy.get());
    EXPECT_EQ("Cmp5(a,1)", test::DescribePredicate(having.mHaving.get()));

    Node_TableExpr& where = TableExprOf(BuildQuery("SELECT a FROM t WHERE a = 2"));
    EXPECT_EQ("Cmp6(a,2)", test::DescribePredicate(where.mWhere.get()));

    Node_Table_NonJoin& derived = FromItem(TableExprOf(BuildQuery("SELECT a FROM (SELECT 1) q")), 1);
    // A query in parentheses under FROM is held directly, whereas a join's wrapper puts a
    // Node_QueryTRef in between.
    EXPECT_NE(nullptr, dynamic_cast<Node_QuerySelect*>(derived.get_Query().get()));
    EXPECT_EQ("q", derived.mCorrelationName);
}

// WITH ROLLUP numbers the columns from 1 in written order, so "a, b" gives 1 and 2. Without it
// each column has index 0.
TEST_F(QueryWalk, GroupByNumbersRollupLevels)
{
    const struct
    {
        const char* text;
        std::vector<uint32_t> levels;
    } cases[] = {
        {"SELECT a FROM t GROUP BY a, b WITH ROLLUP", {1, 2}},
        {"SELECT a FROM t GROUP BY a, b", {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Node_TableExpr& node = TableExprOf(BuildQuery(c.text));
        ASSERT_NE(nullptr, node.mGroupBy.get());
        std::vector<uint32_t> levels;
        std::string names;
        for (uint32_t i = 1; i <= node.mGroupBy->get_Count(); ++i)
        {
            auto* column = dynamic_cast<ENode_Field_Desc*>(node.mGroupBy->get_ItemAt(i).get());
            ASSERT_NE(nullptr, column);
            levels.push_back(column->get_RollupIndex());
            // Joining the names pins the column order along with the levels: "ab" would become
            // "ba" if the list were turned round.
            names += column->get_FieldName();
        }
        EXPECT_EQ(c.levels, levels);
        EXPECT_EQ("ab", names);
    }
}

// The join inside the derived table that wraps it.
Node_Table_Join& JoinOf(Node_Table_NonJoin& wrapper)
{
    // The walk's own wrapper has an empty alias. The path down is wrapper, its query, that query's
    // table reference and then the join, and each step checks the class it finds.
    EXPECT_EQ("", wrapper.mCorrelationName);
    auto* query = dynamic_cast<Node_QueryTRef*>(wrapper.get_Query().get());
    EXPECT_NE(nullptr, query);
    auto* join = dynamic_cast<Node_Table_Join*>(query->mReference.get());
    EXPECT_NE(nullptr, join);
    return *join;
}

// A join's type and condition: Link(name,left,right) for a join through a link.
std::string DescribeJoin(const std::string& from)
{
    // The argument is only what follows FROM, and the join has to be the first item there. One
    // join node holds exactly two operands and one specification; longer chains nest.
    Node_Table_Join& join = JoinOf(FromItem(TableExprOf(BuildQuery("SELECT * FROM " + from)), 1));
    EXPECT_EQ(2u, join.mOperands->get_Count());
    EXPECT_EQ(1u, join.mSpecifications->get_Count());
    const Node_JoinSpec& clause = *join.mSpecifications->get_ItemAt(1);
    EXPECT_TRUE(clause.mDefinedInFrom);
    std::string condition;
    // A link side without a table prints as "-", and a link without a name leaves its place empty,
    // so "a JOIN b" gives "3:Link(,a,b)". Any other condition is described as a predicate.
    if (auto* link = dynamic_cast<Node_Table_JoinOnUsingLink*>(clause.mCondition.get()))
        condition = "Link(" + test::Narrow(link->mLinkName) + "," + (link->mLeft ? link->mLeft->mTableName : "-") +
                    "," + (link->mRight ? link->mRight->mTableName : "-") + ")";
    else
        condition = test::DescribePredicate(clause.mCondition.get());
    // The number in front is the join type: 0 for LEFT, 1 for RIGHT, 2 for FULL and 3 for INNER,
    // which a plain JOIN and CROSS JOIN give too.
    return std::to_string(clause.mType) + ":" + condition;
}

// A single bare name after ON is taken as a link name, while "lnk = 1" is an ordinary comparison
// in which lnk is a column. Column qualifiers do not show in these strings, so c.k = d.m reads
// "Cmp6(k,m)".
TEST_F(QueryWalk, JoinsGiveTheirTypeAndCondition)
{
    const struct
    {
        const char* from;
        std::string join;
    } cases[] = {
        {"a JOIN b", "3:Link(,a,b)"},
        {"a LEFT JOIN b ON c.k = d.m", "0:Cmp6(k,m)"},
        {"a LEFT OUTER JOIN b ON c.k = d.m", "0:Cmp6(k,m)"},
        {"a RIGHT JOIN b", "1:Link(,a,b)"},
        {"a FULL OUTER JOIN b", "2:Link(,a,b)"},
        {"a INNER JOIN b", "3:Link(,a,b)"},
        {"a JOIN b ON lnk", "3:Link(lnk,a,b)"},
        {"a JOIN b ON lnk = 1", "3:Cmp6(lnk,1)"},
        {"a JOIN b USING (k)", "3:Cmp6(k,k)"},
        {"a CROSS JOIN b", "3:Link(,a,b)"},
        // An operand over a query is no table of the link join.
        {"(SELECT 1) q JOIN b", "3:Link(,-,b)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.join, DescribeJoin(c.from));
    }
}

// USING (k) becomes an equality of two columns named k, which only their qualifiers tell apart. An
// operand lends its alias if it has one and its table name otherwise, here q for b and a for the
// first table.
TEST_F(QueryWalk, UsingQualifiesTheColumnByEachOperand)
{
    Node_Table_Join& join = JoinOf(FromItem(TableExprOf(BuildQuery("SELECT * FROM a JOIN b AS q USING (k)")), 1));
    auto* equal = dynamic_cast<ENode_Pred_CmpOp*>(join.mSpecifications->get_ItemAt(1)->mCondition.get());
    ASSERT_NE(nullptr, equal);
    auto* left = dynamic_cast<ENode_Field_Desc*>(equal->get_Child(1).get());
    auto* right = dynamic_cast<ENode_Field_Desc*>(equal->get_Child(2).get());
    ASSERT_TRUE(left && right);
    EXPECT_EQ("a", left->get_TableQualifier());
    EXPECT_EQ("q", right->get_TableQualifier());
}

TEST_F(QueryWalk, ChainedJoinsNestTheirWrappers)
{
    // The text groups as (a JOIN b) JOIN c, and the ON clause belongs to the outer join. The inner
    // one still gets a specification of its own.
    Node_Table_Join& outer = JoinOf(FromItem(TableExprOf(BuildQuery("SELECT * FROM a JOIN b JOIN c ON p")), 1));
    EXPECT_EQ("c", outer.mOperands->get_ItemAt(2)->mTableName);
    // The left operand is itself a wrapper, so the same step that opened the outer join opens the
    // inner one.
    Node_Table_Join& inner = JoinOf(*outer.mOperands->get_ItemAt(1));
    EXPECT_EQ("a", inner.mOperands->get_ItemAt(1)->mTableName);
    EXPECT_EQ("b", inner.mOperands->get_ItemAt(2)->mTableName);
    ASSERT_EQ(1u, inner.mSpecifications->get_Count());
    ASSERT_EQ(1u, outer.mSpecifications->get_Count());
    auto* link = dynamic_cast<Node_Table_JoinOnUsingLink*>(outer.mSpecifications->get_ItemAt(1)->mCondition.get());
    ASSERT_NE(nullptr, link);
    EXPECT_EQ("p", test::Narrow(link->mLinkName));
    // The wrapper of (a, b) stands over a query, so the link join gets no left table.
    EXPECT_EQ(nullptr, link->mLeft.get());

    // A join as a query primary is wrapped once more.
    auto* primary = dynamic_cast<Node_QueryTRef*>(BuildQuery("a JOIN b").get());
    ASSERT_NE(nullptr, primary);
    // The extra layer is this table over a query, so the path is the primary's reference, then the
    // wrapper, then the join that JoinOf finds inside it.
    auto* wrapper = dynamic_cast<Node_Table_NonJoin*>(primary->mReference.get());
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("a", JoinOf(*wrapper).mOperands->get_ItemAt(1)->mTableName);
}

// NATURAL has no clause of its own: the walk refuses it rather than leave the
// join without one. A join runs along one link, so USING names one column.
TEST_F(QueryWalk, NaturalJoinsAndUsingListsAreRefused)
{
    const struct
    {
        const char* text;
        const char* form;
    } cases[] = {
        {"SELECT * FROM a NATURAL JOIN b", "Natural join"},
        {"SELECT * FROM a NATURAL LEFT JOIN b", "Natural join"},
        {"SELECT * FROM a JOIN b USING (k, m)", "USING with several columns"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            BuildQuery(c.text);
            // Reached only when the walk accepts the text; an exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "not refused";
        }
        catch (const xFeatureError& error)
        {
            EXPECT_EQ(0xA000u, error.get_ErrorCode());
            // The first parameter names the refused form. NATURAL LEFT JOIN reports the same text
            // as NATURAL JOIN, so the join type plays no part in the refusal.
            EXPECT_EQ(c.form, test::Narrow(error.get_Param(1)));
        }
    }
}

// A PIVOT becomes a derived table with an empty alias over the query that holds the
// pivot reference: the pivoted reference, the aggregate read by the set-function
// walk, the FOR column, the IN list and the alias; the block gets its pivot flag.
TEST_F(QueryWalk, PivotBuildsItsReferenceAndFlagsTheBlock)
{
    const smart_ptr<Node_QueryExpr> query =
        BuildQuery("SELECT * FROM a JOIN b PIVOT (SUM(DISTINCT v) FOR c IN (c1, c2)) AS p");
    EXPECT_TRUE(SelectOf(query).mPivot);
    Node_Table_NonJoin& wrapper = FromItem(TableExprOf(query), 1);
    EXPECT_EQ("", wrapper.mCorrelationName);
    // A pivot is wrapped just as a join is, and only the class of the reference inside differs, so
    // JoinOf cannot be used for this step.
    auto* holder = dynamic_cast<Node_QueryTRef*>(wrapper.get_Query().get());
    ASSERT_NE(nullptr, holder);
    auto* pivot = dynamic_cast<Node_Table_Pivot*>(holder->mReference.get());
    ASSERT_NE(nullptr, pivot);

    // Called for its checks alone. The pivot follows b in the text but applies to the whole join
    // before it.
    JoinOf(*pivot->mSource); // the join of a and b is what is pivoted
    auto* sum = dynamic_cast<ENode_Func_Agr*>(pivot->mAggregate.get());
    ASSERT_NE(nullptr, sum);
    // DISTINCT inside the aggregate is a flag on the function node, and the pivoted column is its
    // first child.
    EXPECT_EQ(kAgr_Sum, sum->get_Kind());
    EXPECT_TRUE(sum->get_Distinct());
    EXPECT_EQ("v", test::DescribeOperand(sum->get_Child(1).get()));
    EXPECT_EQ("c", test::Narrow(pivot->mPivotColumn));
    ASSERT_EQ(2u, pivot->mValues->get_Names()->get_Count());
    EXPECT_EQ("c1", test::Narrow(*pivot->mValues->get_Names()->get_ItemAt(1)));
    EXPECT_EQ("c2", test::Narrow(*pivot->mValues->get_Names()->get_ItemAt(2)));
    EXPECT_EQ("p", test::Narrow(pivot->mAlias));

    // Chained PIVOTs nest, the first one innermost.
    auto* outer = dynamic_cast<Node_QueryTRef*>(
        FromItem(TableExprOf(BuildQuery("SELECT * FROM t PIVOT (MIN(v) FOR c IN (c1)) AS p "
                                        "PIVOT (COUNT(w) FOR d IN (d1)) AS q")),
                 1)
            .get_Query()
            .get());
    ASSERT_NE(nullptr, outer);
    auto* second = dynamic_cast<Node_Table_Pivot*>(outer->mReference.get());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("q", test::Narrow(second->mAlias));
    // The source of the second pivot is the wrapper of the first, so the same steps are taken once
    // more from mSource.
    auto* inner = dynamic_cast<Node_QueryTRef*>(second->mSource->get_Query().get());
    ASSERT_NE(nullptr, inner);
    auto* first = dynamic_cast<Node_Table_Pivot*>(inner->mReference.get());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("p", test::Narrow(first->mAlias));
    // The innermost source is the plain table t, which shows that the pivot written first is
    // applied first, with q standing over p.
    EXPECT_EQ("t", first->mSource->mTableName);
}

} // namespace
} // namespace zsql
} // namespace qmx
