// Answers over the rows of a join, run from SQL text on a disk database and
// checked against what SQLite gives for the same data: the NULL-extended row of
// an outer join read by expressions, aggregates, GROUP BY and DISTINCT; CASE over
// the columns of joined tables; and outer joins whose ON condition selects no
// record of the preserved table; predicates over subqueries and rows that test the
// joined row's columns; joins over columns of different types.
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

// pt(id, nm NOT NULL, g): (1, 'ann', 1), (2, 'bob', 3), (3, 'cid', NULL).
// ch(id, pid -> pt.id by fk, n NOT NULL, t NOT NULL, a, b TINYINT, s SMALLINT, i INTEGER, v VARCHAR):
//   (1, 1, 3, 'cy', 5, NULL, NULL, NULL, NULL), (2, 1, 4, 'dd', NULL, 7, 7, 7, 'x').
// gc(id, cid -> ch.id by fk2): (1, 1), (2, NULL).
// Only pt 1 has children: pt 2 and 3 come out of a LEFT JOIN with a NULL-extended row,
// and ch 1 stores NULL in each of b, s, i and v.
class JoinRowAnswersTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
        for (const char* text : {
                 "CREATE TABLE pt (id INTEGER PRIMARY KEY, nm VARCHAR(20) NOT NULL, g INTEGER)",
                 "INSERT INTO pt (id, nm, g) VALUES (1, 'ann', 1)",
                 "INSERT INTO pt (id, nm, g) VALUES (2, 'bob', 3)",
                 "INSERT INTO pt (id, nm, g) VALUES (3, 'cid', NULL)",
                 "CREATE TABLE ch (id INTEGER PRIMARY KEY, pid INTEGER, n BIGINT NOT NULL, t VARCHAR(20) NOT NULL, "
                 "a BIGINT, b TINYINT, s SMALLINT, i INTEGER, v VARCHAR(20), "
                 "CONSTRAINT fk FOREIGN KEY (pid) REFERENCES pt(id))",
                 "INSERT INTO ch (id, pid, n, t, a) VALUES (1, 1, 3, 'cy', 5)",
                 "INSERT INTO ch (id, pid, n, t, a, b, s, i, v) VALUES (2, 1, 4, 'dd', NULL, 7, 7, 7, 'x')",
                 "CREATE TABLE gc (id INTEGER PRIMARY KEY, cid INTEGER, "
                 "CONSTRAINT fk2 FOREIGN KEY (cid) REFERENCES ch(id))",
                 "INSERT INTO gc (id, cid) VALUES (1, 1)",
                 "INSERT INTO gc (id, cid) VALUES (2, NULL)",
             })
            mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    }

    struct Case
    {
        const char* text;
        TextRows rows;
    };

    // Each query's rows in the cursor's order (every query orders its rows).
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
};

TEST_F(JoinRowAnswersTest, TheNullExtendedRowIsNullInsideExpressions)
{
    Check({
        {"SELECT pt.id, ch.n + 1 FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "4"}, {"1", "5"}, {"2", "NULL"}, {"3", "NULL"}}},
        {"SELECT pt.id, UPPER(ch.t), COALESCE(ch.t, 'zz') FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "CY", "cy"}, {"1", "DD", "dd"}, {"2", "NULL", "zz"}, {"3", "NULL", "zz"}}},
        {"SELECT pt.id, ch.n + pt.g FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "4"}, {"1", "5"}, {"2", "NULL"}, {"3", "NULL"}}},
        {"SELECT pt.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE ch.n + 1 IS NULL ORDER BY 1", {{"2"}, {"3"}}},
        {"SELECT MAX(ch.t), MIN(ch.n) FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE pt.id = 2", {{"NULL", "NULL"}}},
    });
}

// With an index on each side an inner join merges the two indexes, seeking the keys
// of one side in the index of the other: keys of a 64-bit field meet those of a
// 32-bit one by value (they met none), and 2^32 + 3 is no 3.
TEST_F(JoinRowAnswersTest, AMergeOfTwoIndexesOfDifferentIntegerTypesMeetsEqualValues)
{
    for (const char* text : {"INSERT INTO ch (id, n, t) VALUES (3, 4294967299, 'big')", "CREATE INDEX ch_n ON ch (n)",
                             "CREATE INDEX pt_g ON pt (g)"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    Check({
        {"SELECT ch.id, pt.id FROM ch JOIN pt ON ch.n = pt.g ORDER BY 1, 2", {{"1", "2"}}},
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON pt.g = ch.n ORDER BY 1, 2", {{"2", "1"}}},
        {"SELECT ch.id, pt.id FROM ch JOIN pt ON ch.n = pt.id ORDER BY 1, 2", {{"1", "3"}}},
    });
}

// A join over an integer and a real column looks up each record's value in the other
// column: 1.5 equals no integer (it was cut to 1 before the search).
TEST_F(JoinRowAnswersTest, AJoinOfAnIntegerAndARealColumnMatchesEqualValuesOnly)
{
    for (const char* text : {"CREATE TABLE wd (id INTEGER PRIMARY KEY, w DOUBLE)",
                             "INSERT INTO wd (id, w) VALUES (1, 1.5)", "INSERT INTO wd (id, w) VALUES (2, 3.0)"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    Check({
        {"SELECT pt.id, wd.id FROM pt JOIN wd ON pt.g = wd.w ORDER BY 1, 2", {{"2", "2"}}},
        {"SELECT wd.id, pt.id FROM wd JOIN pt ON wd.w = pt.g ORDER BY 1, 2", {{"2", "2"}}},
        {"SELECT pt.id, wd.id FROM pt, wd WHERE wd.w = pt.g ORDER BY 1, 2", {{"2", "2"}}},
        {"SELECT pt.id, wd.id FROM pt LEFT JOIN wd ON pt.g = wd.w ORDER BY 1, 2",
         {{"1", "NULL"}, {"2", "2"}, {"3", "NULL"}}},
    });
}

TEST_F(JoinRowAnswersTest, AnAggregateOverAnExpressionCountsTheNullExtendedRow)
{
    Check({
        {"SELECT SUM(COALESCE(ch.a, 7)), COUNT(COALESCE(ch.a, 7)), COUNT(COALESCE(ch.n, 0)) "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid",
         {{"26", "4", "4"}}},
        {"SELECT pt.id, SUM(COALESCE(ch.n, 10)) FROM pt LEFT JOIN ch ON pt.id = ch.pid GROUP BY pt.id ORDER BY 1",
         {{"1", "7"}, {"2", "10"}, {"3", "10"}}},
    });
}

TEST_F(JoinRowAnswersTest, AllNullsOfAColumnFormOneGroup)
{
    const char* from = " FROM pt LEFT JOIN ch ON pt.id = ch.pid ";
    const std::vector<std::string> columns = {"ch.b", "ch.s", "ch.i", "ch.v"};
    for (const std::string& column : columns)
    {
        const std::string grouped = "SELECT " + column + ", COUNT(*)" + from + "GROUP BY " + column + " ORDER BY 1";
        const std::string distinct = "SELECT DISTINCT " + column + from + "ORDER BY 1";
        const std::string value = column == "ch.v" ? "x" : "7";
        Check({
            {grouped.c_str(), {{"NULL", "3"}, {value, "1"}}},
            {distinct.c_str(), {{"NULL"}, {value}}},
        });
    }
}

// A column that holds no NULL is NULL in the rows that miss its table: ORDER BY,
// DISTINCT and GROUP BY set those rows apart from a stored 0 and sort them lowest.
TEST_F(JoinRowAnswersTest, TheMissingRowOfAColumnWithoutNullsSortsAndGroupsAsNull)
{
    for (const char* text : {"CREATE TABLE po (id INTEGER PRIMARY KEY)",
                             "CREATE TABLE co (id INTEGER PRIMARY KEY, pid INTEGER, n INTEGER NOT NULL, "
                             "s SMALLINT NOT NULL)",
                             "INSERT INTO po (id) VALUES (1)", "INSERT INTO po (id) VALUES (2)",
                             "INSERT INTO po (id) VALUES (3)",
                             "INSERT INTO co (id, pid, n, s) VALUES (1, 1, 0, 0)",
                             "INSERT INTO co (id, pid, n, s) VALUES (2, 1, -1, -1)"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    const char* from = " FROM po LEFT JOIN co ON po.id = co.pid ";
    for (const std::string column : {"co.n", "co.s"})
    {
        SCOPED_TRACE(column);
        const std::string distinct = "SELECT DISTINCT " + column + ", 4" + from + "ORDER BY 1";
        const std::string ordered = "SELECT po.id, " + column + from + "ORDER BY 2, 1";
        const std::string descending = "SELECT po.id, " + column + from + "ORDER BY 2 DESC, 1";
        const std::string grouped = "SELECT " + column + ", COUNT(*)" + from + "GROUP BY " + column + " ORDER BY 1";
        Check({
            {distinct.c_str(), {{"NULL", "4"}, {"-1", "4"}, {"0", "4"}}},
            {ordered.c_str(), {{"2", "NULL"}, {"3", "NULL"}, {"1", "-1"}, {"1", "0"}}},
            {descending.c_str(), {{"1", "0"}, {"1", "-1"}, {"2", "NULL"}, {"3", "NULL"}}},
            {grouped.c_str(), {{"NULL", "2"}, {"-1", "1"}, {"0", "1"}}},
        });
    }
}

// MIN and MAX of an empty text are that text, not NULL, wherever an expression reads
// them; over the rows that miss the table they are NULL.
TEST_F(JoinRowAnswersTest, AnAggregateOfAnEmptyTextIsNotNull)
{
    for (const char* text : {"CREATE TABLE et (id INTEGER PRIMARY KEY, pid INTEGER, t VARCHAR(20) NOT NULL)",
                             "INSERT INTO et (id, pid, t) VALUES (1, 1, '')",
                             "INSERT INTO et (id, pid, t) VALUES (2, 2, 'b')"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    Check({
        {"SELECT COALESCE(MIN(et.t), 'x'), LOWER(UPPER(MAX(et.t))), CASE WHEN MIN(et.t) = '' THEN 1 ELSE 0 END "
         "FROM et WHERE et.id = 1",
         {{"", "", "1"}}},
        {"SELECT et.pid, COALESCE(MIN(et.t), 'x'), CASE WHEN MAX(et.t) >= '' THEN 1 ELSE 0 END FROM et "
         "GROUP BY et.pid ORDER BY 1",
         {{"1", "", "1"}, {"2", "b", "1"}}},
        {"SELECT pt.id, COALESCE(MIN(et.t), 'x') FROM pt LEFT JOIN et ON pt.id = et.pid GROUP BY pt.id ORDER BY 1",
         {{"1", ""}, {"2", "b"}, {"3", "x"}}},
    });
}

TEST_F(JoinRowAnswersTest, ACaseReadsTheColumnsOfTheJoinedRow)
{
    const TextRows matched = {{"1", "1"}};
    Check({
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON pt.id = ch.pid WHERE CASE WHEN ch.a = 5 THEN 1 ELSE 0 END = 1 "
         "ORDER BY 1, 2",
         matched},
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON fk WHERE CASE WHEN ch.a = 5 THEN 1 ELSE 0 END = 1 ORDER BY 1, 2",
         matched},
        {"SELECT pt.id, ch.id FROM pt, ch WHERE pt.id = ch.pid AND CASE WHEN ch.a = 5 THEN 1 ELSE 0 END = 1 "
         "ORDER BY 1, 2",
         matched},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE CASE WHEN ch.a = 5 THEN 1 ELSE 0 END = 0 "
         "ORDER BY 1, 2",
         {{"1", "2"}, {"2", "NULL"}, {"3", "NULL"}}},
        // A simple CASE whose result reads the other table.
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE CASE ch.n WHEN 4 THEN pt.g ELSE 0 END = 1 "
         "ORDER BY 1, 2",
         {{"1", "2"}}},
        {"SELECT pt.id, ch.id, CASE WHEN ch.a IN (5, 2) THEN 10 ELSE 20 END, "
         "CASE WHEN NOT (pt.id IN (1, 2)) THEN 'o' ELSE 'i' END FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "10", "i"}, {"1", "2", "20", "i"}, {"2", "NULL", "20", "i"}, {"3", "NULL", "20", "o"}}},
        // An IS test keeps its tested condition outside its children too.
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE (pt.g = 3) IS TRUE ORDER BY 1, 2",
         {{"2", "NULL"}}},
        {"SELECT pt.id, ch.id, CASE WHEN (ch.a > pt.g) IS TRUE THEN 1 ELSE 0 END "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "1"}, {"1", "2", "0"}, {"2", "NULL", "0"}, {"3", "NULL", "0"}}},
        {"SELECT pt.id, ch.id, CASE WHEN ch.n > pt.g + 2 THEN ch.t ELSE pt.nm END "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "ann"}, {"1", "2", "dd"}, {"2", "NULL", "bob"}, {"3", "NULL", "cid"}}},
    });
}

TEST_F(JoinRowAnswersTest, EveryPreservedRecordOutlivesItsOnCondition)
{
    const TextRows unmatched = {{"1", "NULL"}, {"2", "NULL"}, {"3", "NULL"}};
    Check({
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid AND pt.id > 5 ORDER BY 1, 2", unmatched},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid AND pt.id > 1 ORDER BY 1, 2", unmatched},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid AND pt.id < 2 ORDER BY 1, 2",
         {{"1", "1"}, {"1", "2"}, {"2", "NULL"}, {"3", "NULL"}}},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid AND ch.a > 100 ORDER BY 1, 2", unmatched},
        {"SELECT pt.id, ch.id FROM ch RIGHT JOIN pt ON pt.id = ch.pid AND pt.id > 5 ORDER BY 1, 2", unmatched},
        {"SELECT COUNT(*), COUNT(ch.id) FROM pt LEFT JOIN ch ON pt.id = ch.pid AND pt.nm = 'zz'", {{"3", "0"}}},
        {"SELECT pt.id, ch.id FROM pt FULL JOIN ch ON pt.id = ch.pid AND pt.id > 5 ORDER BY 1, 2",
         {{"NULL", "1"}, {"NULL", "2"}, {"1", "NULL"}, {"2", "NULL"}, {"3", "NULL"}}},
        // The outer join of a third table.
        {"SELECT pt.id, ch.id, gc.id FROM pt JOIN ch ON pt.id = ch.pid RIGHT JOIN gc ON ch.id = gc.cid "
         "AND gc.id > 100 ORDER BY 3",
         {{"NULL", "NULL", "1"}, {"NULL", "NULL", "2"}}},
        {"SELECT pt.id, ch.id, gc.id FROM pt JOIN ch ON pt.id = ch.pid RIGHT JOIN gc ON ch.id = gc.cid "
         "AND gc.id < 2 ORDER BY 3",
         {{"1", "1", "1"}, {"NULL", "NULL", "2"}}},
        // An inner join keeps only the matches.
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON pt.id = ch.pid AND pt.id > 5 ORDER BY 1, 2", {}},
    });
}

// The ON part over the preserved table of an outer join decides only which of its
// records match: that table keeps all its rows of the other clauses that join it.
TEST_F(JoinRowAnswersTest, AnOnConditionOverAnEarlierJoinedTableLeavesItsRows)
{
    Check({
        {"SELECT pt.id, ch.id, gc.id FROM pt JOIN ch ON pt.id = ch.pid LEFT JOIN gc ON ch.id = gc.cid AND ch.a > 5 "
         "ORDER BY 1, 2",
         {{"1", "1", "NULL"}, {"1", "2", "NULL"}}},
        {"SELECT pt.id, ch.id, gc.id FROM pt JOIN ch ON pt.id = ch.pid LEFT JOIN gc ON ch.id = gc.cid AND ch.n = 3 "
         "ORDER BY 1, 2",
         {{"1", "1", "1"}, {"1", "2", "NULL"}}},
        {"SELECT pt.id, ch.id, gc.id FROM pt LEFT JOIN ch ON pt.id = ch.pid LEFT JOIN gc ON ch.id = gc.cid "
         "AND ch.n > 3 ORDER BY 1, 2",
         {{"1", "1", "NULL"}, {"1", "2", "NULL"}, {"2", "NULL", "NULL"}, {"3", "NULL", "NULL"}}},
        {"SELECT pt.id, ch.id, gc.id FROM ch LEFT JOIN gc ON ch.id = gc.cid AND ch.n = 3 JOIN pt ON pt.id = ch.pid "
         "ORDER BY 1, 2",
         {{"1", "1", "1"}, {"1", "2", "NULL"}}},
        {"SELECT pt.id, ch.id, gc.id FROM gc RIGHT JOIN ch ON gc.cid = ch.id AND ch.n = 4 JOIN pt ON pt.id = ch.pid "
         "ORDER BY 1, 2",
         {{"1", "1", "NULL"}, {"1", "2", "NULL"}}},
        {"SELECT COUNT(*), COUNT(gc.id) FROM pt JOIN ch ON pt.id = ch.pid LEFT JOIN gc ON ch.id = gc.cid "
         "AND ch.t = 'cy'",
         {{"2", "1"}}},
        {"SELECT ch.id, gc.id FROM ch FULL JOIN gc ON ch.id = gc.cid AND ch.n = 4 ORDER BY 1, 2",
         {{"NULL", "1"}, {"NULL", "2"}, {"1", "NULL"}, {"2", "NULL"}}},
    });
}

TEST_F(JoinRowAnswersTest, ASubqueryPredicateTestsTheColumnsOfTheJoinedRow)
{
    Check({
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON pt.id = ch.pid WHERE ch.id IN (SELECT q.id FROM ch AS q WHERE q.n > 3) "
         "ORDER BY 1, 2",
         {{"1", "2"}}},
        // A join on columns that no link relates, of a table with itself.
        {"SELECT ch.id, c2.id FROM ch JOIN ch AS c2 ON ch.pid = c2.pid "
         "WHERE ch.id IN (SELECT q.id FROM ch AS q WHERE q.n > 3) ORDER BY 1, 2",
         {{"2", "1"}, {"2", "2"}}},
        {"SELECT SUM(c2.n) FROM ch JOIN ch AS c2 ON ch.pid = c2.pid "
         "WHERE ch.id IN (SELECT q.id FROM ch AS q WHERE q.n > 3)",
         {{"7"}}},
        {"SELECT ch.id, c2.id FROM ch JOIN ch AS c2 ON ch.pid = c2.pid "
         "WHERE c2.id NOT IN (SELECT q.id FROM ch AS q WHERE q.n > 3) ORDER BY 1, 2",
         {{"1", "1"}, {"2", "1"}}},
        // A condition over both tables, tested after the join.
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE ch.id IN (SELECT q.id FROM ch AS q "
         "WHERE q.n > 3) OR pt.id IN (SELECT p.id FROM pt AS p WHERE p.g IS NULL) ORDER BY 1, 2",
         {{"1", "2"}, {"3", "NULL"}}},
        // Rows of columns of both tables.
        {"SELECT ch.id, c2.id FROM ch JOIN ch AS c2 ON ch.pid = c2.pid "
         "WHERE (ch.id, c2.n) IN (SELECT q.id, q.n FROM ch AS q) ORDER BY 1, 2",
         {{"1", "1"}, {"2", "2"}}},
        {"SELECT ch.id, c2.id FROM ch JOIN ch AS c2 ON ch.pid = c2.pid WHERE (ch.id, c2.n) = (1, 4) ORDER BY 1, 2",
         {{"1", "2"}}},
        // Inside a CASE of the select list, which reads the joined row outside the WHERE.
        {"SELECT pt.id, ch.id, CASE WHEN ch.id IN (SELECT q.cid FROM gc AS q) THEN 'y' ELSE 'n' END "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "y"}, {"1", "2", "n"}, {"2", "NULL", "n"}, {"3", "NULL", "n"}}},
        {"SELECT pt.id, ch.id, CASE WHEN pt.g NOT IN (SELECT q.n FROM ch AS q) THEN 'y' ELSE 'n' END "
         "FROM pt JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "y"}, {"1", "2", "y"}}},
        {"SELECT pt.id, ch.id, CASE WHEN (ch.id, pt.g) = (1, 1) THEN 'y' ELSE 'n' END "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "y"}, {"1", "2", "n"}, {"2", "NULL", "n"}, {"3", "NULL", "n"}}},
    });
}

// A correlated EXISTS reads the outer tables on the records of the joined row, and
// NULL for a table the row misses (also in a column that holds no NULL).
TEST_F(JoinRowAnswersTest, ACorrelatedExistsReadsTheJoinedRow)
{
    Check({
        {"SELECT pt.id, ch.id FROM pt JOIN ch ON pt.id = ch.pid WHERE EXISTS (SELECT q.id FROM ch AS q "
         "WHERE q.n > ch.n) ORDER BY 1, 2",
         {{"1", "1"}}},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE NOT EXISTS (SELECT q.id FROM ch AS q "
         "WHERE q.n = ch.n) ORDER BY 1, 2",
         {{"2", "NULL"}, {"3", "NULL"}}},
        {"SELECT pt.id, ch.id FROM pt LEFT JOIN ch ON pt.id = ch.pid WHERE EXISTS (SELECT q.id FROM gc AS q "
         "WHERE q.cid = ch.id) OR EXISTS (SELECT q.id FROM ch AS q WHERE q.n = pt.g) ORDER BY 1, 2",
         {{"1", "1"}, {"2", "NULL"}}},
        {"SELECT pt.id, ch.id, CASE WHEN EXISTS (SELECT q.id FROM ch AS q WHERE q.n > ch.n) THEN 1 ELSE 0 END "
         "FROM pt LEFT JOIN ch ON pt.id = ch.pid ORDER BY 1, 2",
         {{"1", "1", "1"}, {"1", "2", "0"}, {"2", "NULL", "0"}, {"3", "NULL", "0"}}},
    });
}

} // namespace
} // namespace qmx
