// VALUES, TABLE name, WITH and the block without FROM as query forms, run from SQL
// text over stored tables.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/io/I_Property.h"
#include "engine/expr/FuncFactory.h"

#include "engine/sql/query/Node_QueryTable.h"
#include "engine/sql/query/Node_QueryValues.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

class QueryFormTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
        MakeTable("t", {"a", "b"}, {{3, 30}, {1, 10}, {2, kNull}});
        MakeTable("u", {"v"}, {{1}, {2}, {2}});
        Execute("CREATE VIEW tv AS SELECT a FROM t");
    }

    void Execute(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    struct Case
    {
        const char* text;
        TextRows rows;
    };

    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            try
            {
                const smart_ptr<zsql::I_Cursor> cursor = Select(c.text);
                ASSERT_TRUE(cursor);
                EXPECT_EQ(c.rows, Rows(cursor));
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }

    std::pair<uint32_t, std::string> Failure(const char* text)
    {
        try
        {
            Select(text);
        }
        catch (const xException& e)
        {
            return {e.get_ErrorCode(), test::Narrow(e.get_Param(1))};
        }
        return {0, ""};
    }
};

TEST_F(QueryFormTest, ValuesRows)
{
    Check({
        {"VALUES (1, 'a'), (2, 'b')", {{"1", "a"}, {"2", "b"}}},
        // A later row of unbounded text makes the column Text: nothing is cut to the
        // first row's width (SQLite's rows).
        {"VALUES ('o'), (REPLACE('bob', 'b', 'XYZ')), (CAST('a longer text' AS TEXT))",
         {{"o"}, {"XYZoXYZ"}, {"a longer text"}}},
        // The statement's ORDER BY and LIMIT leave the rows as written.
        {"VALUES (3), (1), (2) ORDER BY 1 LIMIT 1", {{"3"}, {"1"}, {"2"}}},
        {"SELECT a FROM t WHERE a = 9 UNION VALUES (5), (5), (4)", {{"4"}, {"5"}}},
        {"SELECT v FROM u EXCEPT VALUES (1)", {{"2"}}},
    });
}

// The columns are the first row's: a row of another width is refused before any
// row is read.
TEST_F(QueryFormTest, ValuesRowsOfAnotherWidthAreRefused)
{
    const struct
    {
        const char* text;
        uint32_t code;
    } cases[] = {
        {"VALUES (1, 2), (3)", 0x21501},
        {"VALUES (1, 2), (3, 4), (5, 6, 7)", 0x21502},
        {"SELECT a FROM t UNION VALUES (1), (2, 3)", 0x21502},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.code, Failure(c.text).first) << std::hex << Failure(c.text).first;
    }
}

// The aggregates of a block without FROM run over its one implicit row; the rows
// that SQLite shares are in the differential test's files.
TEST_F(QueryFormTest, ABlockWithoutFromAggregatesItsOneRow)
{
    // A NULL argument: SUM is 0 and AVG NULL, as over a table's records.
    Check({
        {"SELECT SUM((SELECT b FROM t WHERE a = 2)), AVG((SELECT b FROM t WHERE a = 2))", {{"0", "NULL"}}},
        {"SELECT SUM(b), AVG(b) FROM t WHERE a = 2", {{"0", "NULL"}}},
    });
    // A column read by an aggregate item belongs to no row of the block.
    for (const char* text : {"SELECT MAX(t.a)", "SELECT COUNT(*) + t.a", "SELECT a, (SELECT SUM(t.b)) FROM t"})
    {
        SCOPED_TRACE(text);
        const std::pair<uint32_t, std::string> failure = Failure(text);
        EXPECT_EQ(0xA000u, failure.first);
        EXPECT_EQ("Aggregate over a column in a query without FROM", failure.second);
    }
}

TEST_F(QueryFormTest, ValuesReportsTheWidthOfItsFirstRow)
{
    const smart_ptr<zsql::Node_QueryValues::Row> row(new zsql::Node_QueryValues::Row(10, true));
    const smart_ptr<zsql::Node_QueryValues::RowArray> rows(new zsql::Node_QueryValues::RowArray(10, true));
    zsql::Node_QueryValues none(rows);
    EXPECT_EQ(0u, none.get_ColumnCount());
    rows->AddItem(row);
    row->AddItem(smart_ptr<I_ENode>());
    row->AddItem(smart_ptr<I_ENode>());
    zsql::Node_QueryValues two(rows);
    EXPECT_EQ(2u, two.get_ColumnCount());
}

TEST_F(QueryFormTest, TableNameReadsEveryRecordOfAStoredTable)
{
    Check({
        {"TABLE t", {{"3", "30"}, {"1", "10"}, {"2", "NULL"}}},
        {"TABLE t ORDER BY 1 LIMIT 1", {{"3", "30"}, {"1", "10"}, {"2", "NULL"}}},
        {"SELECT v FROM u UNION TABLE u", {{"1"}, {"2"}}},
    });
    for (const char* text : {"TABLE tv", "TABLE nosuch"})
    {
        SCOPED_TRACE(text);
        const auto failure = Failure(text);
        EXPECT_EQ(0x70503u, failure.first) << std::hex << failure.first;
        EXPECT_EQ(std::string(text).substr(6), failure.second);
    }
}

TEST_F(QueryFormTest, WithNamesAQueryAndItsColumns)
{
    Check({
        {"WITH c (k) AS (SELECT a FROM t) SELECT k FROM c WHERE k > 1 ORDER BY 1", {{"2"}, {"3"}}},
        {"WITH c (k, m) AS (SELECT a, b FROM t WHERE b IS NOT NULL) SELECT m FROM c ORDER BY 1 DESC LIMIT 1", {{"30"}}},
        // A WITH name that the statement does not use changes nothing.
        {"WITH c (k) AS (SELECT a FROM t) SELECT v FROM u", {{"1"}, {"2"}, {"2"}}},
    });
}

// A query over one view or derived table binds its select list at each run; the
// names of a WITH or view column list reach it then, with the same count checks.
TEST_F(QueryFormTest, AColumnListNamesTheColumnsOfAQueryOverAViewOrDerivedTable)
{
    Execute("CREATE VIEW named (k, m) AS SELECT * FROM (SELECT a, b FROM t) AS d");
    Execute("CREATE VIEW renamed (k) AS SELECT * FROM tv");
    Check({
        {"WITH c (k) AS (SELECT * FROM tv) SELECT k FROM c WHERE k > 1 ORDER BY k DESC", {{"3"}, {"2"}}},
        {"WITH c (k, m) AS (SELECT * FROM (SELECT a, b FROM t) AS d) SELECT m, k FROM c ORDER BY k",
         {{"10", "1"}, {"NULL", "2"}, {"30", "3"}}},
        {"WITH c (k) AS (SELECT * FROM tv UNION SELECT v FROM u) SELECT k FROM c ORDER BY k DESC",
         {{"3"}, {"2"}, {"1"}}},
        {"SELECT k FROM named WHERE m = 30", {{"3"}}},
        {"SELECT k FROM renamed ORDER BY k", {{"1"}, {"2"}, {"3"}}},
    });
    const std::vector<std::pair<const char*, uint32_t>> refusals = {
        {"WITH c (k, m) AS (SELECT a FROM t) SELECT * FROM c", 0x88504},
        {"WITH c (k, m) AS (SELECT * FROM tv) SELECT * FROM c", 0x88504},
        {"WITH c (k) AS (SELECT a, b FROM t) SELECT * FROM c", 0x88505},
        {"WITH c (k) AS (SELECT * FROM (SELECT a, b FROM t) AS d) SELECT * FROM c", 0x88505},
    };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.first);
        const auto failure = Failure(refusal.first);
        EXPECT_EQ(refusal.second, failure.first) << std::hex << failure.first;
        EXPECT_EQ("c", failure.second);
    }
}

// A result that reads straight through the answer of a view or WITH keeps that
// answer: the view's next run and the end of the WITH statement leave it readable.
TEST_F(QueryFormTest, AResultKeepsTheAnswerOfTheViewOrWithItReadsThrough)
{
    Execute("CREATE VIEW dv (k, m) AS SELECT * FROM (SELECT a, b FROM t) AS d");
    const smart_ptr<zsql::I_Cursor> first = Select("SELECT * FROM dv");
    Execute("INSERT INTO t (a, b) VALUES (4, 40)");
    const smart_ptr<zsql::I_Cursor> second = Select("SELECT * FROM dv");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    const TextRows before = {{"3", "30"}, {"1", "10"}, {"2", "NULL"}};
    TextRows after = before;
    after.push_back({"4", "40"});
    EXPECT_EQ(after, Rows(second));
    EXPECT_EQ(before, Rows(first));

    Check({{"WITH c (k, m) AS (SELECT * FROM (SELECT a, b FROM t WHERE a < 4) AS d) SELECT k FROM c",
            {{"3"}, {"1"}, {"2"}}}});
}

TEST_F(QueryFormTest, ParenthesisedOperandsAnswerAsTheirPlainForms)
{
    MakeTable("s1", {"a"}, {{1}, {2}, {3}});
    MakeTable("s2", {"a"}, {{3}, {4}});
    Check({
        {"(SELECT a FROM s1) UNION (SELECT a FROM s2)", {{"1"}, {"2"}, {"3"}, {"4"}}},
        {"SELECT 1 UNION (SELECT 2) ORDER BY 1", {{"1"}, {"2"}}},
        {"(SELECT a FROM s1 WHERE a > 1)", {{"2"}, {"3"}}},
        // The statement's ORDER BY and LIMIT reach the query in the parentheses.
        {"(SELECT a FROM s1) ORDER BY 1 DESC LIMIT 2", {{"3"}, {"2"}}},
        {"SELECT a FROM s2 INTERSECT ((SELECT a FROM s1))", {{"3"}}},
        {"WITH c (a) AS (SELECT a FROM s1 UNION SELECT a FROM s2) SELECT COUNT(*) FROM c", {{"4"}}},
        {"WITH c (k) AS (SELECT a FROM s1 EXCEPT SELECT a FROM s2) SELECT k FROM c ORDER BY k", {{"1"}, {"2"}}},
        {"WITH c (k) AS ((SELECT a FROM s1)) SELECT k FROM c WHERE k = 2", {{"2"}}},
        {"SELECT k FROM ((SELECT a AS k FROM s1)) d WHERE k = 3", {{"3"}}},
    });
    MakeTable("target", {"a"}, {});
    Execute("INSERT INTO target (SELECT a FROM s1 WHERE a < 3)");
    Execute("INSERT INTO target (a) (SELECT a FROM s2 WHERE a = 4)");
    Check({{"SELECT a FROM target ORDER BY 1", {{"1"}, {"2"}, {"4"}}}});
}

} // namespace
} // namespace qmx
