// UNION, EXCEPT and INTERSECT with and without ALL, run from SQL text over stored
// tables: duplicates and NULLs, ORDER BY and LIMIT over the combined result, the
// column rules, set operations inside subqueries and derived tables, and where the
// combined table lives.
#include "engine/sql/query/Node_RelationalAlgebra.h"

#include <cstdint>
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

class SetOperationTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
        MakeTable("t", {"a", "b"}, {{1, 10}, {1, 10}, {2, 20}, {3, kNull}, {3, kNull}, {kNull, 5}, {kNull, 5}});
        MakeTable("u", {"v", "w"}, {{1, 10}, {3, kNull}, {3, kNull}, {3, 0}, {4, 40}, {kNull, 5}});
        Execute("CREATE TABLE s (name VARCHAR(3))");
        Execute("CREATE TABLE l (title VARCHAR(20))");
        Execute("INSERT INTO s (name) VALUES ('abc')");
        Execute("INSERT INTO l (title) VALUES ('a much longer title')");
        Execute("INSERT INTO l (title) VALUES ('abc')");
    }

    void Execute(const char* text)
    {
        mDatabase->SqlExecute(String(text, -1, GetConverter_UTF8()), smart_ptr<zsql::ValueList>());
    }

    // A case's rows are written in UTF-8.
    struct Case
    {
        const char* text;
        TextRows rows;
    };

    // The rows as Rows gives them: one byte per UTF-16 unit.
    static TextRows AsRead(const TextRows& utf8)
    {
        TextRows rows = utf8;
        for (test::TextRow& row : rows)
            for (std::string& cell : row)
                cell = test::Narrow(String(cell.c_str(), -1, GetConverter_UTF8()));
        return rows;
    }

    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            try
            {
                const smart_ptr<zsql::I_Cursor> cursor = Select(c.text);
                ASSERT_TRUE(cursor);
                EXPECT_EQ(AsRead(c.rows), Rows(cursor));
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }

    // The code and first text of the error the query raises.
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

// t.a: 1 1 2 3 3 NULL NULL    u.v: 1 3 3 3 4 NULL
TEST_F(SetOperationTest, EachOperationWithAndWithoutAll)
{
    Check({
        {"SELECT a FROM t UNION SELECT v FROM u", {{"NULL"}, {"1"}, {"2"}, {"3"}, {"4"}}},
        // Left records, then right records, each in their own order.
        {"SELECT a FROM t UNION ALL SELECT v FROM u",
         {{"1"}, {"1"}, {"2"}, {"3"}, {"3"}, {"NULL"}, {"NULL"}, {"1"}, {"3"}, {"3"}, {"3"}, {"4"}, {"NULL"}}},
        {"SELECT a FROM t EXCEPT SELECT v FROM u", {{"2"}}},
        {"SELECT a FROM t EXCEPT ALL SELECT v FROM u", {{"NULL"}, {"1"}, {"2"}}},
        {"SELECT v FROM u EXCEPT ALL SELECT a FROM t", {{"3"}, {"4"}}},
        {"SELECT a FROM t INTERSECT SELECT v FROM u", {{"NULL"}, {"1"}, {"3"}}},
        {"SELECT a FROM t INTERSECT ALL SELECT v FROM u", {{"NULL"}, {"1"}, {"3"}, {"3"}}},
        // Whole records are compared, a NULL equal to a NULL.
        {"SELECT a, b FROM t UNION SELECT v, w FROM u",
         {{"NULL", "5"}, {"1", "10"}, {"2", "20"}, {"3", "NULL"}, {"3", "0"}, {"4", "40"}}},
        {"SELECT a, b FROM t INTERSECT ALL SELECT v, w FROM u", {{"NULL", "5"}, {"1", "10"}, {"3", "NULL"}, {"3", "NULL"}}},
        {"SELECT a, b FROM t EXCEPT SELECT v, w FROM u", {{"2", "20"}}},
        // An empty side.
        {"SELECT a FROM t WHERE a > 9 UNION SELECT v FROM u WHERE v > 3", {{"4"}}},
        {"SELECT a FROM t INTERSECT SELECT v FROM u WHERE v > 9", {}},
        // Operations chain; a query without FROM is an operand too.
        {"SELECT a FROM t UNION SELECT v FROM u EXCEPT SELECT 3", {{"NULL"}, {"1"}, {"2"}, {"4"}}},
        {"SELECT 7 UNION ALL SELECT 7 UNION SELECT 8", {{"7"}, {"8"}}},
    });
}

TEST_F(SetOperationTest, OrderByAndLimitApplyToTheCombinedResult)
{
    Check({
        {"SELECT a FROM t UNION SELECT v FROM u ORDER BY 1 DESC LIMIT 3", {{"4"}, {"3"}, {"2"}}},
        // The name is looked up among the left operand's columns.
        {"SELECT a FROM t UNION ALL SELECT v FROM u ORDER BY a DESC LIMIT 4", {{"4"}, {"3"}, {"3"}, {"3"}}},
        {"SELECT a FROM t UNION SELECT v FROM u LIMIT 2 OFFSET 2", {{"2"}, {"3"}}},
        {"SELECT a FROM t WHERE a IS NOT NULL UNION ALL SELECT v FROM u WHERE v IS NOT NULL ORDER BY 1 LIMIT 5",
         {{"1"}, {"1"}, {"1"}, {"2"}, {"3"}}},
    });
}

// A left operand over one view, derived table or WITH name knows its columns only
// once it has run: the statement's ORDER BY names are looked up among them at each
// run, with the errors of a name that is not there.
TEST_F(SetOperationTest, OrderByNamesTheColumnsOfALeftOperandThatKnowsThemOnlyAtRun)
{
    Execute("CREATE VIEW tv (p, q) AS SELECT a, b FROM t");
    Execute("CREATE VIEW uv AS SELECT v, w FROM u");
    const std::vector<Case> cases = {
        {"SELECT * FROM tv UNION SELECT * FROM uv WHERE w <> 0 ORDER BY q DESC",
         {{"4", "40"}, {"2", "20"}, {"1", "10"}, {"NULL", "5"}, {"3", "NULL"}}},
        {"SELECT * FROM tv UNION ALL SELECT * FROM uv ORDER BY p DESC, q LIMIT 4",
         {{"4", "40"}, {"3", "NULL"}, {"3", "NULL"}, {"3", "NULL"}}},
        {"(SELECT * FROM uv) EXCEPT SELECT * FROM tv ORDER BY w DESC", {{"4", "40"}, {"3", "0"}}},
        {"SELECT * FROM tv INTERSECT SELECT * FROM uv ORDER BY p DESC", {{"3", "NULL"}, {"1", "10"}, {"NULL", "5"}}},
        // The left operand of the outer UNION is itself a set operation.
        {"SELECT * FROM uv WHERE v = 4 UNION SELECT * FROM uv WHERE v = 1 UNION SELECT * FROM tv WHERE p = 2 "
         "ORDER BY w",
         {{"1", "10"}, {"2", "20"}, {"4", "40"}}},
        {"SELECT p * 10 AS big FROM tv WHERE p > 1 UNION SELECT v FROM u WHERE v = 4 ORDER BY big DESC",
         {{"30"}, {"20"}, {"4"}}},
        {"SELECT * FROM (SELECT a, b FROM t WHERE a > 1) AS d UNION SELECT * FROM uv WHERE v <> 3 ORDER BY b DESC",
         {{"4", "40"}, {"2", "20"}, {"1", "10"}, {"3", "NULL"}}},
        {"WITH c (k, m) AS (SELECT v, w FROM u WHERE v = 4) SELECT * FROM c UNION SELECT * FROM tv WHERE p = 2 "
         "ORDER BY m",
         {{"2", "20"}, {"4", "40"}}},
    };
    for (const int run : {1, 2})
    {
        SCOPED_TRACE("run " + std::to_string(run));
        Check(cases);
    }
    // A set operation has no source tables to look further in: a column of the
    // view's table that the result does not show is as unknown as any other name.
    const uint32_t tables = TableCount();
    for (const char* name : {"zz", "a"})
    {
        const std::string text = std::string("SELECT * FROM tv UNION SELECT * FROM uv ORDER BY ") + name;
        SCOPED_TRACE(text);
        const auto failure = Failure(text.c_str());
        EXPECT_EQ(0x8050Bu, failure.first) << std::hex << failure.first;
        EXPECT_EQ(name, failure.second);
        EXPECT_EQ(tables, TableCount());
    }
}

TEST_F(SetOperationTest, ColumnsComeFromTheLeftAndMatchByPosition)
{
    const smart_ptr<zsql::I_Cursor> cursor = Select("SELECT a FROM t UNION SELECT v, w FROM u");
    ASSERT_TRUE(cursor);
    ASSERT_EQ(1u, cursor->get_FieldCount());
    EXPECT_EQ("a", test::Narrow(cursor->get_Field(1)->get_Name()));
    EXPECT_EQ(5u, cursor->get_RecordCount());

    // The result column is as wide as the wider input: nothing is cut.
    Check({{"SELECT name FROM s UNION SELECT title FROM l", {{"a much longer title"}, {"abc"}}},
           {"SELECT name FROM s INTERSECT SELECT title FROM l", {{"abc"}}}});

    struct Refusal
    {
        const char* text;
        const char* column;
    };
    const std::vector<Refusal> refusals = {
        {"SELECT a, b FROM t UNION SELECT v FROM u", "2"},
        {"SELECT a, b FROM t EXCEPT ALL SELECT v FROM u", "2"},
        {"SELECT a FROM t UNION ALL SELECT name FROM s", "1"},
        {"SELECT a, b FROM t INTERSECT SELECT v, 'x' FROM u", "2"},
    };
    const uint32_t tables = TableCount();
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.text);
        const auto failure = Failure(r.text);
        EXPECT_EQ(0x80508u, failure.first) << std::hex << failure.first;
        EXPECT_EQ(r.column, failure.second);
        // The half-made combined table is gone again.
        EXPECT_EQ(tables, TableCount());
    }
}

// A text expression of unbounded length (REPLACE, CAST AS TEXT, a CASE or COALESCE
// with such a branch) against a narrow text column or literal: the combined column
// holds every value whole, whichever side is the narrow one. The rows are SQLite's
// for the same data.
TEST_F(SetOperationTest, AnUnboundedTextColumnIsNotCutToTheOtherSidesWidth)
{
    Execute("CREATE TABLE w (id INTEGER, nm VARCHAR(12), c VARCHAR(1))");
    Execute("INSERT INTO w (id, nm, c) VALUES (1, 'o''k', 'z')");
    Execute("INSERT INTO w (id, nm, c) VALUES (2, 'Ödön', 'y')");
    Execute("INSERT INTO w (id, nm, c) VALUES (3, 'bob', 'b')");
    Check({
        {"SELECT c FROM w UNION ALL SELECT REPLACE(nm, 'b', 'X') FROM w",
         {{"z"}, {"y"}, {"b"}, {"o'k"}, {"Ödön"}, {"XoX"}}},
        {"SELECT REPLACE(nm, 'b', 'X') FROM w UNION ALL SELECT c FROM w",
         {{"o'k"}, {"Ödön"}, {"XoX"}, {"z"}, {"y"}, {"b"}}},
        {"SELECT 'Ödö' UNION ALL SELECT REPLACE(nm, 'b', 'X') FROM w", {{"Ödö"}, {"o'k"}, {"Ödön"}, {"XoX"}}},
        {"SELECT 'ooo' FROM w WHERE id = 1 UNION ALL SELECT REPLACE(nm, 'b', 'X') FROM w",
         {{"ooo"}, {"o'k"}, {"Ödön"}, {"XoX"}}},
        {"SELECT REPLACE(nm, 'o', 'XYZ') FROM w UNION ALL SELECT 'ooo' FROM w WHERE id = 1",
         {{"XYZ'k"}, {"Ödön"}, {"bXYZb"}, {"ooo"}}},
        {"SELECT 'oo' || c FROM w WHERE id = 1 UNION SELECT REPLACE(nm, 'o', 'xyz') FROM w WHERE id <> 2",
         {{"bxyzb"}, {"ooz"}, {"xyz'k"}}},
        {"SELECT REPLACE(nm, 'b', 'X') FROM w UNION ALL SELECT 'a much longer text' FROM w WHERE id = 1",
         {{"o'k"}, {"Ödön"}, {"XoX"}, {"a much longer text"}}},
        {"SELECT c FROM w UNION SELECT REPLACE(nm, 'b', 'x') FROM w WHERE id <> 2",
         {{"b"}, {"o'k"}, {"xox"}, {"y"}, {"z"}}},
        {"SELECT REPLACE(nm, 'b', 'xx') FROM w WHERE id <> 2 EXCEPT SELECT c FROM w", {{"o'k"}, {"xxoxx"}}},
        {"SELECT c || 'ooob' FROM w INTERSECT SELECT REPLACE(nm, 'o', 'ooo') FROM w", {{"booob"}}},
        {"SELECT c FROM w UNION ALL SELECT CAST(nm AS TEXT) FROM w", {{"z"}, {"y"}, {"b"}, {"o'k"}, {"Ödön"}, {"bob"}}},
        {"SELECT c FROM w UNION ALL SELECT CASE WHEN id = 1 THEN 'x' ELSE REPLACE(nm, 'o', 'XYZ') END FROM w",
         {{"z"}, {"y"}, {"b"}, {"x"}, {"Ödön"}, {"bXYZb"}}},
        {"SELECT c FROM w UNION ALL SELECT COALESCE(NULL, nm) FROM w",
         {{"z"}, {"y"}, {"b"}, {"o'k"}, {"Ödön"}, {"bob"}}},
    });
}

TEST_F(SetOperationTest, SetOperationsInsideSubqueriesAndDerivedTables)
{
    Check({
        {"SELECT d.a FROM (SELECT a FROM t UNION SELECT v FROM u) AS d WHERE d.a > 1", {{"2"}, {"3"}, {"4"}}},
        {"SELECT COUNT(*) FROM (SELECT a FROM t UNION ALL SELECT v FROM u) AS d", {{"13"}}},
        {"SELECT b FROM t WHERE a IN (SELECT v FROM u EXCEPT SELECT 1)", {{"NULL"}, {"NULL"}}},
        {"SELECT DISTINCT w FROM u WHERE v IN (SELECT a FROM t INTERSECT SELECT 1) ", {{"10"}}},
        {"SELECT w FROM u WHERE EXISTS (SELECT a FROM t EXCEPT SELECT v FROM u) AND v = 4", {{"40"}}},
    });
}

TEST_F(SetOperationTest, TheCombinedTableLeavesRamAbove1000RecordsAndGoesWithItsCursor)
{
    std::vector<std::vector<int64_t>> rows;
    for (int64_t i = 1; i <= 500; ++i)
        rows.push_back({i});
    MakeTable("h1", {"n"}, rows);
    rows.push_back({501});
    MakeTable("h2", {"n"}, rows);
    const uint32_t tables = TableCount();
    struct Case
    {
        const char* text;
        uint32_t records;
        EStorageType storage;
    };
    const std::vector<Case> cases = {
        {"SELECT n FROM h1 UNION SELECT n FROM h1", 500, kStorage_RAM},
        {"SELECT n FROM h1 UNION SELECT n FROM h2", 501, kStorage_Disk},
        {"SELECT n FROM h1 UNION ALL SELECT n FROM h2", 1001, kStorage_Disk},
        {"SELECT n FROM h2 EXCEPT SELECT n FROM h1", 1, kStorage_Disk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<zsql::I_Cursor> cursor = Select(c.text);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(c.records, cursor->get_RecordCount());
        EXPECT_EQ(c.storage, StorageOf(UnderlyingTable(cursor)));
        cursor = nullptr;
        EXPECT_EQ(tables, TableCount());
    }
}

} // namespace
} // namespace qmx
