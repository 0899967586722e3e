// Answers of DISTINCT aggregates run from SQL text over a disk database, each checked
// against the rows that SQL's rules give: groups of several columns whose first
// column already tells every row apart, DISTINCT over constants and over expressions
// whose values come in any order, and a run of queries that sorts through the
// columns of result tables before an aggregate sorts the stored table.
#include <algorithm>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "engine/expr/FuncFactory.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

class DistinctAggregateAnswersTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
    }

    void Execute(const std::vector<const char*>& texts)
    {
        for (const char* text : texts)
        {
            try
            {
                mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
            }
            catch (const xException& e)
            {
                FAIL() << text << ": error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }

    struct Case
    {
        std::string text;
        TextRows rows;
    };

    // Each query's rows in the cursor's order.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            try
            {
                const smart_ptr<zsql::I_Cursor> cursor = Select(c.text.c_str());
                ASSERT_TRUE(cursor);
                EXPECT_EQ(c.rows, Rows(cursor));
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }
};

TEST_F(DistinctAggregateAnswersTest, GroupsOfSeveralColumnsWhoseFirstTellsTheRowsApart)
{
    Execute({"CREATE TABLE ot (id INTEGER PRIMARY KEY, k BIGINT, d DOUBLE)",
             "INSERT INTO ot (id, k, d) VALUES (1, 3, -10.0)", "INSERT INTO ot (id, k, d) VALUES (2, -1, 2.5)",
             "CREATE TABLE g (a INTEGER, b INTEGER, c INTEGER, v INTEGER)",
             "INSERT INTO g (a, b, c, v) VALUES (1, 1, 1, 5)", "INSERT INTO g (a, b, c, v) VALUES (2, 1, 1, 5)",
             "INSERT INTO g (a, b, c, v) VALUES (3, 2, 1, 7)"});
    Check({
        {"SELECT d, k, COUNT(DISTINCT d) FROM ot GROUP BY d, k", {{"-10", "3", "1"}, {"2.5", "-1", "1"}}},
        {"SELECT k, d, SUM(DISTINCT k) FROM ot GROUP BY k, d", {{"-1", "2.5", "-1"}, {"3", "-10", "3"}}},
        {"SELECT k, d, AVG(DISTINCT d), COUNT(*) FROM ot GROUP BY k, d",
         {{"-1", "2.5", "2.5", "1"}, {"3", "-10", "-10", "1"}}},
        {"SELECT a, b, c, COUNT(DISTINCT v) FROM g GROUP BY a, b, c",
         {{"1", "1", "1", "1"}, {"2", "1", "1", "1"}, {"3", "2", "1", "1"}}},
        // Ties remain after the first column: the DISTINCT column orders each group.
        {"SELECT b, c, COUNT(DISTINCT v), SUM(DISTINCT v) FROM g GROUP BY b, c",
         {{"1", "1", "1", "5"}, {"2", "1", "1", "7"}}},
        // Every level of the rollup ends a group at each row.
        {"SELECT a, b, c, SUM(v) FROM g GROUP BY a, b, c WITH ROLLUP",
         {{"1", "1", "1", "5"},
          {"1", "1", "NULL", "5"},
          {"1", "NULL", "NULL", "5"},
          {"2", "1", "1", "5"},
          {"2", "1", "NULL", "5"},
          {"2", "NULL", "NULL", "5"},
          {"3", "2", "1", "7"},
          {"3", "2", "NULL", "7"},
          {"3", "NULL", "NULL", "7"},
          {"NULL", "NULL", "NULL", "17"}}},
    });
}

TEST_F(DistinctAggregateAnswersTest, AConstantHasOneDistinctValue)
{
    Execute({"CREATE TABLE t (a INTEGER, b INTEGER)", "INSERT INTO t (a, b) VALUES (1, 10)",
             "INSERT INTO t (a, b) VALUES (2, 20)", "INSERT INTO t (a, b) VALUES (3, 30)",
             "INSERT INTO t (a, b) VALUES (1, 40)"});
    Check({
        {"SELECT COUNT(DISTINCT 7) FROM t", {{"1"}}},
        {"SELECT COUNT(DISTINCT 7), COUNT(7) FROM t WHERE a = 1", {{"1", "2"}}},
        {"SELECT COUNT(DISTINCT 7) FROM t WHERE a > 5", {{"0"}}},
        {"SELECT a, COUNT(DISTINCT 'x') FROM t GROUP BY a", {{"1", "1"}, {"2", "1"}, {"3", "1"}}},
        {"SELECT SUM(DISTINCT 5), SUM(5), AVG(DISTINCT 5) FROM t", {{"5", "20", "5"}}},
        {"SELECT a, SUM(DISTINCT 5), SUM(5) FROM t GROUP BY a", {{"1", "5", "10"}, {"2", "5", "5"}, {"3", "5", "5"}}},
        {"SELECT SUM(DISTINCT 5) FROM t WHERE a > 5", {{"0"}}},
    });
}

TEST_F(DistinctAggregateAnswersTest, DistinctValuesOfAnExpressionCountOnceInAnyOrder)
{
    // b % 3 comes as 1, 2, 0, 1, 2, 0 in record order and as 0, 0, 1, 1, 2, 2 sorted
    // by the DISTINCT field b; b - 2 * a comes as 2, 1, 1, 3, 6, 2.
    Execute({"CREATE TABLE t (a INTEGER, b INTEGER)", "INSERT INTO t (a, b) VALUES (1, 4)",
             "INSERT INTO t (a, b) VALUES (2, 5)", "INSERT INTO t (a, b) VALUES (1, 3)",
             "INSERT INTO t (a, b) VALUES (2, 7)", "INSERT INTO t (a, b) VALUES (1, 8)",
             "INSERT INTO t (a, b) VALUES (2, 6)"});
    Check({
        {"SELECT COUNT(DISTINCT b % 3), SUM(DISTINCT b % 3), AVG(DISTINCT b % 3) FROM t", {{"3", "3", "1"}}},
        {"SELECT COUNT(DISTINCT b), COUNT(DISTINCT b % 3), SUM(DISTINCT b % 3) FROM t", {{"6", "3", "3"}}},
        {"SELECT COUNT(DISTINCT b - 2 * a), SUM(DISTINCT b - 2 * a) FROM t", {{"4", "12"}}},
        {"SELECT a, COUNT(DISTINCT b % 3), SUM(DISTINCT b % 3), AVG(DISTINCT b % 2) FROM t GROUP BY a",
         {{"1", "3", "3", "0.5"}, {"2", "3", "3", "0.5"}}},
        {"SELECT a, SUM(DISTINCT b), COUNT(DISTINCT b % 3), SUM(DISTINCT b % 3) FROM t GROUP BY a",
         {{"1", "15", "3", "3"}, {"2", "18", "3", "3"}}},
        {"SELECT COUNT(DISTINCT b % 3) FROM t WHERE b > 3", {{"3"}}},
    });
}

// A sort through the columns of a result table leaves no sort map behind that reads
// those columns once their table is gone: a later aggregate sorts the stored table's
// field through the same index.
TEST_F(DistinctAggregateAnswersTest, SortMapsOfResultColumnsDoNotOutliveTheirTable)
{
    Execute({"CREATE TABLE ch (id INTEGER PRIMARY KEY, a BIGINT, nm VARCHAR(20) NOT NULL)",
             "INSERT INTO ch (id, a, nm) VALUES (1, NULL, 'al')", "INSERT INTO ch (id, a, nm) VALUES (2, -1, 'bob')",
             "INSERT INTO ch (id, a, nm) VALUES (3, -3, 'bob')", "INSERT INTO ch (id, a, nm) VALUES (4, 2, 'ann')",
             "INSERT INTO ch (id, a, nm) VALUES (5, -3, 'cy')", "INSERT INTO ch (id, a, nm) VALUES (6, 1, 'eve')",
             "INSERT INTO ch (id, a, nm) VALUES (7, 2, 'bob')", "CREATE TABLE ot (id INTEGER PRIMARY KEY, k BIGINT)",
             "INSERT INTO ot (id, k) VALUES (1, 2)"});
    Check({{"SELECT DISTINCT nm, nm, id FROM ch WHERE (6 * id) > 2 ORDER BY 1, 3 DESC, 2 DESC LIMIT 3 OFFSET 3",
            {{"bob", "bob", "3"}, {"bob", "bob", "2"}, {"cy", "cy", "5"}}}});
    // The join's rows come in no particular order.
    TextRows joined = Rows(Select("SELECT replace(ch.nm, 'b', 'X'), ch.a FROM ch LEFT JOIN ot ON ch.a = ot.k"));
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(
        (TextRows{
            {"XoX", "-1"}, {"XoX", "-3"}, {"XoX", "2"}, {"al", "NULL"}, {"ann", "2"}, {"cy", "-3"}, {"eve", "1"}}),
        joined);
    Check({
        {"SELECT SUM(a), COUNT(*), SUM(DISTINCT id) FROM ch", {{"-2", "7", "28"}}},
        {"SELECT id FROM ch WHERE a < 0 ORDER BY nm, id DESC", {{"3"}, {"2"}, {"5"}}},
        {"SELECT COUNT(DISTINCT id), SUM(DISTINCT a) FROM ch WHERE nm <> 'al'", {{"6", "-1"}}},
    });
}

} // namespace
} // namespace qmx
