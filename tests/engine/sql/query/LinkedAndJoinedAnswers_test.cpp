// Answers of queries over links and joins, run from SQL text on a disk database:
// link paths to text and number columns, outer joins under aggregates, ORDER BY
// keys of joined tables, views and derived tables joined to a table, expressions
// over the columns of two joined tables, and DISTINCT and ORDER BY over such
// expressions and DISTINCT aggregates over a join.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/Log10.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

// dept(id, name): 1 Sales, 2 Research, 3 Idle (nobody works there).
// emp(id, name, salary, dept_id -> dept.id by fk_emp_dept, pid ObjectPtr to dept):
//   1 Ann 90000 Sales, 2 Cid 88000 Research, 3 Bob 88000 Sales, 4 Dan 70000 Research,
//   5 Eve 95000 without department.
// cust(id, name, since) and orders(id, cust_id, qty, odate), whose cust_id refers to
// cust.id without a link; l_placed binds each order to its customer as a binary link.
class LinkedAndJoinedAnswersTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
        init_log10();
        mDatabase->put_DateFormat(kYMD);
        mDatabase->put_DateSep(u'-');
        for (const char* text : {
                 "CREATE TABLE dept (id LONG PRIMARY KEY, name VARCHAR(20))",
                 "INSERT INTO dept (id, name) VALUES (1, 'Sales')",
                 "INSERT INTO dept (id, name) VALUES (2, 'Research')",
                 "INSERT INTO dept (id, name) VALUES (3, 'Idle')",
                 "CREATE TABLE emp (id LONG PRIMARY KEY, name VARCHAR(20), salary LONG, dept_id LONG, "
                 "pid OBJECTPTR REFERENCES dept, CONSTRAINT fk_emp_dept FOREIGN KEY (dept_id) REFERENCES dept (id))",
                 "INSERT INTO emp (id, name, salary, dept_id, pid) VALUES (1, 'Ann', 90000, 1, 1)",
                 "INSERT INTO emp (id, name, salary, dept_id, pid) VALUES (2, 'Cid', 88000, 2, 2)",
                 "INSERT INTO emp (id, name, salary, dept_id, pid) VALUES (3, 'Bob', 88000, 1, 1)",
                 "INSERT INTO emp (id, name, salary, dept_id, pid) VALUES (4, 'Dan', 70000, 2, 2)",
                 "INSERT INTO emp (id, name, salary, dept_id, pid) VALUES (5, 'Eve', 95000, NULL, NULL)",
                 "CREATE VIEW v_dept_stats AS SELECT dept_id, COUNT(*) AS n FROM emp GROUP BY dept_id",
                 "CREATE TABLE cust (id LONG PRIMARY KEY, name VARCHAR(20), since DATE)",
                 "INSERT INTO cust (id, name, since) VALUES (10, 'Ada', '2000-01-01')",
                 "INSERT INTO cust (id, name, since) VALUES (20, 'Ben', '2010-01-01')",
                 "INSERT INTO cust (id, name, since) VALUES (30, 'Col', '2020-01-01')",
                 "CREATE TABLE orders (id LONG, cust_id LONG, qty LONG, odate DATE)",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (1, 10, 5, '2001-01-01')",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (2, 10, 40, '2012-01-01')",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (3, 20, 25, '2011-01-01')",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (4, 20, 7, '2019-06-01')",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (5, 30, 2, '2021-01-01')",
                 "INSERT INTO orders (id, cust_id, qty, odate) VALUES (6, 99, 1, '2021-01-01')",
                 "CREATE BINARY LINK l_placed ON TABLES (cust, orders) AS ONE TO MANY",
                 "LINK RECORD (1) OF cust WITH RECORDS (1, 2) OF orders",
                 "LINK RECORD (2) OF cust WITH RECORDS (3, 4) OF orders",
                 "LINK RECORD (3) OF cust WITH RECORD (5) OF orders",
             })
            Execute(text);
    }

    void Execute(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    struct Case
    {
        const char* text;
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

TEST_F(LinkedAndJoinedAnswersTest, ALinkPathReadsTheLinkedRecordsColumn)
{
    const TextRows names = {{"1", "Sales"}, {"2", "Research"}, {"3", "Sales"}, {"4", "Research"}, {"5", "NULL"}};
    Check({
        {"SELECT id, dept_id->name FROM emp", names},
        {"SELECT id, fk_emp_dept->name FROM emp", names},
        {"SELECT id, pid->name FROM emp", names},
        {"SELECT id, dept_id->id FROM emp", {{"1", "1"}, {"2", "2"}, {"3", "1"}, {"4", "2"}, {"5", "NULL"}}},
        {"SELECT name FROM emp WHERE dept_id->name = 'Research'", {{"Cid"}, {"Dan"}}},
        // The text a path reads keeps its whole length inside an expression too.
        {"SELECT id, CONCAT(dept_id->name, '!') FROM emp WHERE id < 3", {{"1", "Sales!"}, {"2", "Research!"}}},
    });
}

TEST_F(LinkedAndJoinedAnswersTest, ACountOverAnOuterJoinSkipsTheNullExtendedRow)
{
    const TextRows counts = {{"Idle", "0"}, {"Research", "2"}, {"Sales", "2"}};
    Check({
        {"SELECT d.name, COUNT(e.id) FROM dept d LEFT JOIN emp e ON e.dept_id = d.id GROUP BY d.name", counts},
        {"SELECT d.name, COUNT(e.id) FROM dept d LEFT JOIN emp e ON fk_emp_dept GROUP BY d.name", counts},
        // COUNT(*) counts the row itself; the other aggregates see no value in it.
        {"SELECT d.name, COUNT(*), MIN(e.salary), MAX(e.name), AVG(e.salary) FROM dept d LEFT JOIN emp e "
         "ON e.dept_id = d.id GROUP BY d.name",
         {{"Idle", "1", "NULL", "NULL", "NULL"},
          {"Research", "2", "70000", "Dan", "79000"},
          {"Sales", "2", "88000", "Bob", "89000"}}},
    });
}

TEST_F(LinkedAndJoinedAnswersTest, OrderByKeysOfJoinedTablesThatAreNotSelected)
{
    Check({
        {"SELECT e.name, d.name, e.salary FROM emp e JOIN dept d ON e.dept_id = d.id WHERE e.salary > 87000 "
         "ORDER BY e.salary DESC, e.id",
         {{"Ann", "Sales", "90000"}, {"Cid", "Research", "88000"}, {"Bob", "Sales", "88000"}}},
        {"SELECT e.name, d.name, e.salary FROM emp e JOIN dept d ON e.dept_id = d.id WHERE e.salary > 87000 "
         "ORDER BY e.salary DESC, e.id DESC",
         {{"Ann", "Sales", "90000"}, {"Bob", "Sales", "88000"}, {"Cid", "Research", "88000"}}},
        {"SELECT e.name FROM emp e JOIN dept d ON e.dept_id = d.id ORDER BY d.name, e.salary, e.id DESC",
         {{"Dan"}, {"Cid"}, {"Bob"}, {"Ann"}}},
        {"SELECT c.name, o.qty FROM cust c JOIN orders o ON l_placed ORDER BY c.id, o.id DESC",
         {{"Ada", "40"}, {"Ada", "5"}, {"Ben", "7"}, {"Ben", "25"}, {"Col", "2"}}},
    });
}

TEST_F(LinkedAndJoinedAnswersTest, AViewOrADerivedTableJoinsATable)
{
    Check({
        {"SELECT d.name, v.n FROM v_dept_stats v, dept d WHERE v.dept_id = d.id", {{"Sales", "2"}, {"Research", "2"}}},
        {"SELECT d.name, n FROM v_dept_stats, dept d WHERE v_dept_stats.dept_id = d.id",
         {{"Sales", "2"}, {"Research", "2"}}},
        {"SELECT d.name, v.n FROM dept d JOIN v_dept_stats v ON v.dept_id = d.id", {{"Sales", "2"}, {"Research", "2"}}},
        // The grouped table under the derived result lives as long as the cursor.
        {"SELECT c.id, q.total FROM (SELECT cust_id, SUM(qty) AS total FROM orders GROUP BY cust_id) q, cust c "
         "WHERE q.cust_id = c.id",
         {{"10", "45"}, {"20", "32"}, {"30", "2"}}},
        {"SELECT c.id, q.total FROM cust c JOIN (SELECT cust_id, SUM(qty) AS total FROM orders GROUP BY cust_id) q "
         "ON q.cust_id = c.id",
         {{"10", "45"}, {"20", "32"}, {"30", "2"}}},
    });
}

TEST_F(LinkedAndJoinedAnswersTest, ExpressionsOverColumnsOfTwoJoinedTables)
{
    Check({
        {"SELECT o.id FROM orders o JOIN cust c ON o.cust_id = c.id WHERE datediff(o.odate, c.since, 'day') > 3000",
         {{"2"}, {"4"}}},
        {"SELECT o.id FROM orders o JOIN cust c ON o.cust_id = c.id WHERE datepart(o.odate, 'year') - "
         "datepart(c.since, 'year') > 8",
         {{"2"}, {"4"}}},
        {"SELECT o.id FROM orders o JOIN cust c ON o.cust_id = c.id WHERE monthname(o.odate) = 'June' OR c.id = 30",
         {{"4"}, {"5"}}},
        {"SELECT o.id FROM orders o JOIN cust c ON o.cust_id = c.id WHERE o.qty - c.id > 3", {{"2"}, {"3"}}},
        // GREATEST compares its arguments as texts.
        {"SELECT o.id, o.qty - c.id, greatest(o.qty, c.id), datediff(o.odate, c.since, 'day') "
         "FROM orders o JOIN cust c ON o.cust_id = c.id",
         {{"1", "-5", "5", "366"},
          {"2", "30", "40", "4383"},
          {"3", "5", "25", "365"},
          {"4", "-13", "7", "3438"},
          {"5", "-28", "30", "366"}}},
        // A calculated column over one table reads NULL where an outer join found none.
        {"SELECT d.name, e.salary + 1, e.salary - d.id FROM dept d LEFT JOIN emp e ON e.dept_id = d.id WHERE d.id > 1",
         {{"Research", "88001", "87998"}, {"Research", "70001", "69998"}, {"Idle", "NULL", "NULL"}}},
    });
}

// Each answer is SQLite's over the same rows.
TEST_F(LinkedAndJoinedAnswersTest, DistinctAndOrderByOverExpressionsOfAJoin)
{
    Check({
        // Over both tables' columns: each row's own value.
        {"SELECT DISTINCT e.salary - d.id * 1000 FROM emp e JOIN dept d ON e.dept_id = d.id ORDER BY 1",
         {{"68000"}, {"86000"}, {"87000"}, {"89000"}}},
        {"SELECT e.salary - d.id AS k, e.name FROM emp e JOIN dept d ON e.dept_id = d.id ORDER BY k DESC",
         {{"89999", "Ann"}, {"87999", "Bob"}, {"87998", "Cid"}, {"69998", "Dan"}}},
        {"SELECT d.id * 0, e.salary - d.id AS k, e.name FROM emp e JOIN dept d ON e.dept_id = d.id ORDER BY 1, k",
         {{"0", "69998", "Dan"}, {"0", "87998", "Cid"}, {"0", "87999", "Bob"}, {"0", "89999", "Ann"}}},
        {"SELECT DISTINCT d.id + e.salary FROM dept d LEFT JOIN emp e ON e.dept_id = d.id ORDER BY 1",
         {{"NULL"}, {"70002"}, {"88001"}, {"88002"}, {"90001"}}},
        {"SELECT DISTINCT d.id, CASE WHEN e.salary > 80000 THEN 'high' ELSE 'low' END FROM dept d, emp e "
         "WHERE d.id = e.dept_id ORDER BY 1, 2",
         {{"1", "high"}, {"2", "high"}, {"2", "low"}}},
        // Over one table's columns, the preserved one of an outer join among them.
        {"SELECT DISTINCT d.id * 10 FROM dept d JOIN emp e ON e.dept_id = d.id ORDER BY 1", {{"10"}, {"20"}}},
        {"SELECT DISTINCT LOWER(d.name) FROM dept d LEFT JOIN emp e ON e.dept_id = d.id ORDER BY 1",
         {{"idle"}, {"research"}, {"sales"}}},
        {"SELECT DISTINCT 6 FROM dept d LEFT JOIN emp e ON e.dept_id = d.id", {{"6"}}},
        // The DISTINCT aggregate of either table's column.
        {"SELECT SUM(DISTINCT d.id), COUNT(DISTINCT d.id) FROM dept d JOIN emp e ON e.dept_id = d.id", {{"3", "2"}}},
        {"SELECT SUM(DISTINCT e.salary) FROM dept d JOIN emp e ON e.dept_id = d.id", {{"248000"}}},
        {"SELECT SUM(DISTINCT d.id) FROM dept d JOIN emp e ON e.dept_id = d.id WHERE e.salary > 88500", {{"1"}}},
        {"SELECT COUNT(DISTINCT e.salary) FROM dept d JOIN emp e ON e.dept_id = d.id WHERE e.salary < 89000", {{"2"}}},
        {"SELECT d.name, SUM(DISTINCT e.salary) FROM dept d JOIN emp e ON e.dept_id = d.id GROUP BY d.name "
         "ORDER BY 1",
         {{"Research", "158000"}, {"Sales", "178000"}}},
    });
    // Without ORDER BY the rows come in no order of their own.
    const char* text = "SELECT DISTINCT (d.id + e.id) FROM dept d JOIN emp e ON e.dept_id = d.id";
    try
    {
        TextRows rows = Rows(Select(text));
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ((TextRows{{"2"}, {"4"}, {"6"}}), rows) << text;
    }
    catch (const xException& e)
    {
        ADD_FAILURE() << text << ": error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
    }
}

} // namespace
} // namespace qmx
