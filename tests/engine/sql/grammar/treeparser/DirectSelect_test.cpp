// The statement nodes that the walk builds for SELECT with ORDER BY and LIMIT and
// for WITH: what make_select and make_query_with receive.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/query/Node_RelationalAlgebra.h"
#include "engine/sql/query/Node_Select.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"

namespace qmx
{
namespace zsql
{
namespace
{

using SelectWalk = test::ExprTest;

// The first statement node of a text.
smart_ptr<I_SqlNode> BuildStatement(const std::string& text)
{
    // Only the text goes in here; the recognisers are gone once this function returns, so the
    // nodes handed back have to stand without them.
    test::TextRecognisers recognisers(text);
    const antlr::RefAST tree = recognisers.ParseStatements();
    const StatementArrayPtr statements = recognisers.TreeParser().sql(tree);
    EXPECT_EQ(1u, statements->get_Count());
    // Statement lists count from 1, so this is the first statement, not the second.
    return statements->get_ItemAt(1);
}

// Narrows the statement to Node_Select. Another node type fails the expectation and comes back as
// null, since EXPECT records a failure without leaving the function. The result outlives
// `statement`, which works because both smart pointers share a count kept with the node.
smart_ptr<Node_Select> BuildSelect(const std::string& text)
{
    const smart_ptr<I_SqlNode> statement = BuildStatement(text);
    auto* select = dynamic_cast<Node_Select*>(statement.get());
    EXPECT_NE(nullptr, select);
    return smart_ptr<Node_Select>(select);
}

// One ORDER BY element as "column,direction,nulls", a position as "#n".
std::string DescribeElement(const Node_Select_OrderBy_Elem& element)
{
    // The position comes back through this argument. An empty name marks a key given by position,
    // so ORDER BY 2 is described as "#2".
    uint32_t number = 0;
    const std::string& name = element.get_ColumnName(number);
    std::string column = name.empty() ? "#" + std::to_string(number) : name;
    // A qualified key keeps its qualifier: t.b DESC is described as "t.b,0,1".
    if (!element.get_TableAliasName().empty())
        column = element.get_TableAliasName() + "." + column;
    // Direction is 1 for ascending and 0 for DESC; nulls is 1 for last and 0 for first. A bare key
    // therefore ends in ",1,1".
    return column + "," + std::to_string(element.mDirection) + "," + std::to_string(element.mNulls);
}

// Describes the keys in list order, counting from 1. A statement without ORDER BY has a null
// mOrder and gives an empty vector, so callers need no check of their own.
std::vector<std::string> ElementsOf(const Node_Select& select)
{
    std::vector<std::string> elements;
    if (select.mOrder)
        for (uint32_t i = 1; i <= select.mOrder->get_Count(); ++i)
            elements.push_back(DescribeElement(*select.mOrder->get_ItemAt(i)));
    return elements;
}

TEST_F(SelectWalk, WithoutOrderByAndLimitEveryRowIsReturned)
{
    const smart_ptr<Node_Select> select = BuildSelect("SELECT a FROM t");
    EXPECT_NE(nullptr, dynamic_cast<Node_QuerySelect*>(select->mQuery.get()));
    EXPECT_EQ(nullptr, select->mOrder.get());
    // All 32 bits set stands for "no limit". A written limit is clamped to 2147483647, so it
    // cannot be mistaken for this value.
    EXPECT_EQ(0xFFFFFFFFu, select->mLimit);
    EXPECT_EQ(0u, select->mOffset);
}

TEST_F(SelectWalk, LimitGivesTheRowCountAndTheOffsetClampedTo31Bits)
{
    // In the comma form the offset comes first: LIMIT 5, 10 skips 5 rows and returns 10. The large
    // values catch a conversion that wraps: 4294967296 cut to 32 bits would be 0, and LIMIT 0 is a
    // valid limit that returns no rows.
    const struct
    {
        const char* limit;
        uint32_t rowCount;
        uint32_t offset;
    } cases[] = {
        {"LIMIT 10", 10, 0},
        {"LIMIT 10 OFFSET 5", 10, 5},
        {"LIMIT 5, 10", 10, 5},
        {"LIMIT 0", 0, 0},
        {"LIMIT 007", 7, 0},
        {"LIMIT 2147483647", 2147483647, 0},
        {"LIMIT 2147483648", 2147483647, 0},
        {"LIMIT 4294967296", 2147483647, 0},
        {"LIMIT 99999999999999999999", 2147483647, 0},
        {"LIMIT 4294967297 OFFSET 4294967296", 2147483647, 2147483647},
        {"LIMIT 4294967296, 3", 3, 2147483647},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string("SELECT a FROM t ") + c.limit;
        SCOPED_TRACE(text);
        const smart_ptr<Node_Select> select = BuildSelect(text);
        EXPECT_EQ(c.rowCount, select->mLimit);
        EXPECT_EQ(c.offset, select->mOffset);
        EXPECT_EQ(nullptr, select->mOrder.get());
    }
}

TEST_F(SelectWalk, OrderByGivesOneElementPerKeyInWrittenOrder)
{
    // The word after NULLS counts in any letter case and also as a delimited name. A position is
    // clamped like a limit, so 4294967296 becomes 2147483647.
    const struct
    {
        const char* order;
        std::vector<std::string> elements;
    } cases[] = {
        {"ORDER BY a", {"a,1,1"}},
        {"ORDER BY a DESC NULLS FIRST, 2", {"a,0,0", "#2,1,1"}},
        {"ORDER BY a NULLS LAST", {"a,1,1"}},
        {"ORDER BY a ASC NULLS first", {"a,1,0"}},
        {"ORDER BY a NULLS First", {"a,1,0"}},
        {"ORDER BY a NULLS \"first\"", {"a,1,0"}},
        {"ORDER BY t.b DESC, 3 NULLS FIRST, c", {"t.b,0,1", "#3,1,0", "c,1,1"}},
        {"ORDER BY 4294967296", {"#2147483647,1,1"}},
    };
    for (const auto& c : cases)
    {
        // The LIMIT after the keys shows that the last key ends where the next clause starts, even
        // when it closes with NULLS and a word.
        const std::string text = std::string("SELECT a FROM t ") + c.order + " LIMIT 10";
        SCOPED_TRACE(text);
        const smart_ptr<Node_Select> select = BuildSelect(text);
        ASSERT_NE(nullptr, select->mOrder.get());
        EXPECT_EQ(c.elements, ElementsOf(*select));
        EXPECT_EQ(10u, select->mLimit);
        EXPECT_EQ(0u, select->mOffset);
    }
}

TEST_F(SelectWalk, OrderByBelongsToTheWholeSetOperation)
{
    // The ORDER BY is written after the second SELECT, yet it lands on the outer Node_Select whose
    // query is the union, not on the second operand.
    const smart_ptr<Node_Select> select = BuildSelect("SELECT a FROM t UNION SELECT b FROM u ORDER BY 1");
    EXPECT_NE(nullptr, dynamic_cast<Node_QueryUnion*>(select->mQuery.get()));
    EXPECT_EQ(std::vector<std::string>{"#1,1,1"}, ElementsOf(*select));
}

TEST_F(SelectWalk, WithCarriesItsNameColumnsQueryAndTheOrderedStatement)
{
    const smart_ptr<I_SqlNode> statement =
        BuildStatement("WITH c (v, w) AS (SELECT a, b FROM t) SELECT v FROM c ORDER BY v LIMIT 3");
    auto* with = dynamic_cast<Node_QueryWith*>(statement.get());
    ASSERT_NE(nullptr, with);
    EXPECT_EQ("c", with->get_Name());
    ASSERT_NE(nullptr, with->mColumns.get());
    const smart_ptr<NameArray>& columns = with->mColumns->get_Names();
    ASSERT_EQ(2u, columns->get_Count());
    EXPECT_EQ("v", test::Narrow(*columns->get_ItemAt(1)));
    EXPECT_EQ("w", test::Narrow(*columns->get_ItemAt(2)));
    EXPECT_NE(nullptr, dynamic_cast<Node_QuerySelect*>(with->mQuery.get()));

    // The statement after the WITH list is a full Node_Select, so its ORDER BY and LIMIT sit there
    // and not on the WITH node.
    auto* select = dynamic_cast<Node_Select*>(with->mStatement.get());
    ASSERT_NE(nullptr, select);
    // Two separate queries are kept: the one that defines c reads t, the one that uses it reads c.
    EXPECT_NE(with->mQuery.get(), select->mQuery.get());
    EXPECT_EQ(std::vector<std::string>{"v,1,1"}, ElementsOf(*select));
    EXPECT_EQ(3u, select->mLimit);
}

} // namespace
} // namespace zsql
} // namespace qmx
