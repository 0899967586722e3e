// Select expressions of grouped queries that are not themselves aggregates: an
// aggregate inside a larger expression, a CASE over a grouped column or over an
// aggregate, over one table and over a join, with and without ROLLUP; and the
// refusal of every HAVING form that holds an aggregate. The expected rows of the
// queries without ROLLUP are SQLite's for the same data.
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/PropertyContainer.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

struct Case
{
    const char* text;
    TextRows rows;
};

class GroupedExpressionTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        // Groups of one, two and three rows.
        MakeTable("g", {"a", "b"}, {{1, 10}, {2, 20}, {2, 21}, {3, 30}, {3, 31}, {3, 32}});
        // p JOIN c ON p.id = c.pid gives the rows (w, v): (5, 1), (5, 1), (7, 2), (5, 1), (5, 4).
        MakeTable("p", {"id", "w"}, {{1, 5}, {2, 7}, {3, 5}});
        MakeTable("c", {"pid", "v"}, {{1, 1}, {1, 1}, {2, 2}, {3, 1}, {3, 4}});
    }

    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            try
            {
                EXPECT_EQ(c.rows, Rows(Select(c.text)));
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }
};

TEST_F(GroupedExpressionTest, EachGroupShowsItsOwnColumnsAndAggregates)
{
    Check({
        {"SELECT a, COUNT(*) * a FROM g GROUP BY a", {{"1", "1"}, {"2", "4"}, {"3", "9"}}},
        {"SELECT a * 10 + COUNT(*) FROM g GROUP BY a", {{"11"}, {"22"}, {"33"}}},
        {"SELECT a, SUM(b) - a * COUNT(*) FROM g GROUP BY a", {{"1", "9"}, {"2", "37"}, {"3", "84"}}},
        {"SELECT CASE WHEN a > 1 THEN 1 ELSE 0 END FROM g GROUP BY a", {{"0"}, {"1"}, {"1"}}},
        {"SELECT a, CASE WHEN COUNT(*) > 1 THEN 'many' ELSE 'one' END FROM g GROUP BY a",
         {{"1", "one"}, {"2", "many"}, {"3", "many"}}},
        {"SELECT a, CASE WHEN a = 2 THEN SUM(b) ELSE 0 END FROM g GROUP BY a", {{"1", "0"}, {"2", "41"}, {"3", "0"}}},
        {"SELECT a, CASE a WHEN 3 THEN MAX(b) ELSE MIN(b) END FROM g GROUP BY a",
         {{"1", "10"}, {"2", "20"}, {"3", "32"}}},
        {"SELECT a, CASE WHEN COUNT(*) IN (2, 3) THEN 'y' ELSE 'n' END FROM g GROUP BY a",
         {{"1", "n"}, {"2", "y"}, {"3", "y"}}},
        // Over no row at all the column of an expression that reads a field is NULL.
        {"SELECT a + COUNT(*), COUNT(*) + 1 FROM g WHERE a > 5", {{"NULL", "1"}}},
    });
}

TEST_F(GroupedExpressionTest, OverAJoinEachColumnReadsItsOwnTablesRecord)
{
    Check({
        {"SELECT p.w, c.v, p.w * 100 + c.v * 10 + COUNT(*) FROM p JOIN c ON p.id = c.pid GROUP BY p.w, c.v",
         {{"5", "1", "513"}, {"5", "4", "541"}, {"7", "2", "721"}}},
        {"SELECT p.w, c.v, CASE WHEN p.w > c.v * 2 THEN 'p' ELSE 'c' END FROM p JOIN c ON p.id = c.pid "
         "GROUP BY p.w, c.v",
         {{"5", "1", "p"}, {"5", "4", "c"}, {"7", "2", "p"}}},
        {"SELECT p.w, p.w * SUM(c.v), p.w + COUNT(*) FROM p JOIN c ON p.id = c.pid GROUP BY p.w",
         {{"5", "35", "9"}, {"7", "14", "8"}}},
    });
}

TEST_F(GroupedExpressionTest, SubtotalsComputeTheirExpressionsOverTheirRows)
{
    // A subtotal's expression has its aggregates over the subtotal's rows; a GROUP BY
    // column rolled up there reads NULL inside it, so arithmetic over it is NULL.
    Check({
        {"SELECT a, COUNT(*) * 10, a * 10 + COUNT(*) FROM g GROUP BY a WITH ROLLUP",
         {{"1", "10", "11"}, {"2", "20", "22"}, {"3", "30", "33"}, {"NULL", "60", "NULL"}}},
        {"SELECT a, b, COUNT(*) + a, SUM(b) * 2 FROM g GROUP BY a, b WITH ROLLUP",
         {{"1", "10", "2", "20"},
          {"1", "NULL", "2", "20"},
          {"2", "20", "3", "40"},
          {"2", "21", "3", "42"},
          {"2", "NULL", "4", "82"},
          {"3", "30", "4", "60"},
          {"3", "31", "4", "62"},
          {"3", "32", "4", "64"},
          {"3", "NULL", "6", "186"},
          {"NULL", "NULL", "NULL", "288"}}},
        {"SELECT p.w, SUM(c.v) + COUNT(*), p.w + COUNT(*) FROM p JOIN c ON p.id = c.pid GROUP BY p.w WITH ROLLUP",
         {{"5", "11", "9"}, {"7", "3", "8"}, {"NULL", "14", "NULL"}}},
    });
    // The rolled-up column reads NULL and the expression is evaluated over it: COALESCE
    // and CASE answer for the NULL. The rows are SQLite's for the same data, the
    // subtotals queried as groups of their own.
    Check({
        {"SELECT a, COALESCE(a, -1), COUNT(*), CASE WHEN a IN (1, 2) THEN 'low' ELSE 'other' END FROM g "
         "GROUP BY a WITH ROLLUP",
         {{"1", "1", "1", "low"}, {"2", "2", "2", "low"}, {"3", "3", "3", "other"}, {"NULL", "-1", "6", "other"}}},
        {"SELECT a, b, COALESCE(b, a * 100) FROM g GROUP BY a, b WITH ROLLUP",
         {{"1", "10", "10"},
          {"1", "NULL", "100"},
          {"2", "20", "20"},
          {"2", "21", "21"},
          {"2", "NULL", "200"},
          {"3", "30", "30"},
          {"3", "31", "31"},
          {"3", "32", "32"},
          {"3", "NULL", "300"},
          {"NULL", "NULL", "NULL"}}},
        {"SELECT p.w, COALESCE(p.w, 0) + COUNT(*) FROM p JOIN c ON p.id = c.pid GROUP BY p.w WITH ROLLUP",
         {{"5", "9"}, {"7", "8"}, {"NULL", "5"}}},
    });
}

TEST_F(GroupedExpressionTest, EveryConditionHoldingAnAggregateIsRefusedInHavingAndWhere)
{
    const char* const conditions[] = {
        "HAVING AVG(b) IN (20)",
        "HAVING AVG(b) NOT IN (1, 2)",
        "HAVING MAX(b) IN (40, 30)",
        "HAVING NOT (MIN(b) IN (10))",
        "HAVING 20 IN (MAX(b), 1)",
        "HAVING CASE WHEN COUNT(*) > 1 THEN 1 ELSE 0 END = 1",
        "HAVING CASE MAX(b) WHEN 30 THEN 1 ELSE 0 END = 1",
        "HAVING (COUNT(*) > 1) IS TRUE",
        "HAVING (MAX(b), 1) = (30, 1)",
        "HAVING (MAX(b), 1) BETWEEN (1, 1) AND (40, 1)",
        "WHERE SUM(b) IN (10)",
    };
    const uint32_t tables = TableCount();
    for (const char* condition : conditions)
    {
        const std::string text = std::string("SELECT a, MAX(b) AS m FROM g ") +
                                 (condition[0] == 'W' ? std::string(condition) + " GROUP BY a"
                                                      : std::string("GROUP BY a ") + condition);
        SCOPED_TRACE(text);
        EXPECT_EQ(0x42510u, SelectError(text.c_str()));
    }
    // Over a FROM list whose WHERE also holds what no join of two tables takes (an OR,
    // a NOT), the refusal comes before the join is looked at.
    const char* const overJoins[] = {
        "SELECT p.w FROM p, c WHERE p.id = c.pid AND NOT (c.v = p.w) GROUP BY p.w HAVING COUNT(*) IN (1, 2)",
        "SELECT p.w FROM p, c WHERE p.id = c.pid AND (c.v = p.w OR p.w > 1) GROUP BY p.w HAVING COUNT(*) = 2",
        "SELECT p.w FROM p, c WHERE p.id = c.pid GROUP BY p.w HAVING AVG(c.v) IS NULL",
    };
    for (const char* text : overJoins)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(0x42510u, SelectError(text));
    }
    EXPECT_EQ(tables, TableCount());
    // A result column is no aggregate call.
    Check({{"SELECT a, MAX(b) AS m FROM g GROUP BY a HAVING m IN (10, 21)", {{"1", "10"}, {"2", "21"}}}});
}

// A text function, COALESCE or CASE over an aggregate, and an aggregate of a TEXT
// column, give a Text column of the grouped result, which HAVING compares with a
// literal as text, as WHERE compares a TEXT column. The rows are SQLite's for the
// same data; they are the same under a binary and a locale's collation.
TEST_F(GroupedExpressionTest, HavingComparesATextResultColumnWithALiteral)
{
    for (const char* text : {"CREATE TABLE s (id INTEGER, g INTEGER, nm VARCHAR(12), tx TEXT)",
                             "INSERT INTO s (id, g, nm, tx) VALUES (1, 1, 'al', 'al')",
                             "INSERT INTO s (id, g, nm, tx) VALUES (2, 1, 'bob', 'bob')",
                             "INSERT INTO s (id, g, nm, tx) VALUES (3, 2, 'cy', 'zed')",
                             "INSERT INTO s (id, g, nm, tx) VALUES (4, 3, 'emile', 'emile')",
                             "INSERT INTO s (id, g, nm, tx) VALUES (5, 3, NULL, NULL)",
                             "INSERT INTO s (id, g, nm, tx) VALUES (6, 4, 'zoe', 'zoe')",
                             "INSERT INTO s (id, g, nm, tx) VALUES (7, 5, NULL, NULL)"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    Check({
        {"SELECT g, LOWER(MAX(nm)) AS c FROM s GROUP BY g HAVING c < 'c'", {{"1", "bob"}}},
        {"SELECT g, UPPER(MIN(nm)) AS c FROM s GROUP BY g HAVING c >= 'C'",
         {{"2", "CY"}, {"3", "EMILE"}, {"4", "ZOE"}}},
        {"SELECT g, COALESCE(UPPER(MIN(nm)), 'BOB') AS c FROM s GROUP BY g HAVING c >= 'EMILE'",
         {{"3", "EMILE"}, {"4", "ZOE"}}},
        {"SELECT g, CASE WHEN g > 1 THEN MIN(nm) ELSE 'a b' END AS c FROM s GROUP BY g HAVING c < 'd'",
         {{"1", "a b"}, {"2", "cy"}}},
        {"SELECT g, MAX(tx) AS c FROM s GROUP BY g HAVING c > 'c'", {{"2", "zed"}, {"3", "emile"}, {"4", "zoe"}}},
        {"SELECT g, LOWER(MIN(tx)) AS c FROM s GROUP BY g HAVING c BETWEEN 'b' AND 'f'", {{"3", "emile"}}},
        {"SELECT g, LOWER(MAX(nm)) AS c FROM s GROUP BY g HAVING c < 'c' OR c > 'y'", {{"1", "bob"}, {"4", "zoe"}}},
        {"SELECT g, COUNT(*) FROM s WHERE tx < 'c' GROUP BY g", {{"1", "2"}}},
    });
}

} // namespace
} // namespace qmx
