// Answers of single-table queries from SQL text over a disk database, each checked
// against the rows that SQL's rules give: sorting and DISTINCT over calculated
// columns (Text ones too), text functions over aggregates, numeric bounds of mixed
// types and numbers beyond a column's type, the prefix and suffix searches of LEFT
// and RIGHT, IN and BETWEEN with a NULL item or bound, text comparisons under the
// column's collation, a TEXT column against a fraction, the simple CASE over NULL
// operands, comparisons with TRIM, LOCATE against a constant that is no 0, and LIKE over
// NULL.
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

class QueryAnswerTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        register_standart_funcs();
    }

    void Execute(const char* text)
    {
        try
        {
            mDatabase->SqlExecute(String(text, -1, GetConverter_UTF8()), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            FAIL() << text << ": error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
        }
    }

    // One INSERT per row: `target` is the table with its column list.
    void Insert(const char* target, const std::vector<const char*>& rows)
    {
        for (const char* row : rows)
            Execute(("INSERT INTO " + std::string(target) + " VALUES (" + row + ")").c_str());
    }

    struct Case
    {
        std::string text;
        TextRows rows;
    };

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

TEST_F(QueryAnswerTest, CalculatedColumnsSortAndAreDistinct)
{
    Execute("CREATE TABLE emp (id INTEGER, salary DOUBLE, grade INTEGER, name VARCHAR(10))");
    Insert("emp (id, salary, grade, name)", {"1, 40000.5, 4, 'kim'", "2, 52000, 7, 'al'", "3, 45000, 2, 'Bo'",
                                             "4, 52000, 5, 'di'", "5, 38000, 9, 'cy'"});
    Execute("CREATE TABLE t1 (a INTEGER, b INTEGER, c INTEGER)");
    Insert("t1 (a, b, c)", {"1, 5, 4", "2, 1, 2"});
    Check({
        {"SELECT b + c FROM t1 ORDER BY 1", {{"3"}, {"9"}}},
        {"SELECT b + c FROM t1 ORDER BY 1 DESC", {{"9"}, {"3"}}},
        {"SELECT a, b * c AS p FROM t1 ORDER BY p", {{"2", "2"}, {"1", "20"}}},
        {"SELECT id, salary * 12 AS annual FROM emp ORDER BY annual DESC, id",
         {{"2", "624000"}, {"4", "624000"}, {"3", "540000"}, {"1", "480006"}, {"5", "456000"}}},
        // Records tied on the only key keep ascending id order, either direction.
        {"SELECT id, salary * 12 AS annual FROM emp ORDER BY annual DESC",
         {{"2", "624000"}, {"4", "624000"}, {"3", "540000"}, {"1", "480006"}, {"5", "456000"}}},
        {"SELECT id, salary - 38000 AS over FROM emp ORDER BY over",
         {{"5", "0"}, {"1", "2000.5"}, {"3", "7000"}, {"2", "14000"}, {"4", "14000"}}},
        // The calculated key breaks the ties of a stored one.
        {"SELECT salary, 10 - id AS r FROM emp ORDER BY salary DESC, r",
         {{"52000", "6"}, {"52000", "8"}, {"45000", "7"}, {"40000.5", "9"}, {"38000", "5"}}},
        {"SELECT id, grade % 3 FROM emp ORDER BY 2, 1 DESC",
         {{"5", "0"}, {"2", "1"}, {"1", "1"}, {"4", "2"}, {"3", "2"}}},
        {"SELECT id, upper(name) AS u FROM emp ORDER BY u LIMIT 3", {{"2", "AL"}, {"3", "BO"}, {"5", "CY"}}},
        {"SELECT DISTINCT grade % 3 FROM emp", {{"0"}, {"1"}, {"2"}}},
        {"SELECT DISTINCT grade % 3 AS m FROM emp ORDER BY m DESC", {{"2"}, {"1"}, {"0"}}},
        {"SELECT DISTINCT salary * 2 FROM emp WHERE id > 1", {{"76000"}, {"90000"}, {"104000"}}},
        {"SELECT grade, COUNT(*) * 10 AS n FROM emp GROUP BY grade ORDER BY n DESC, 1 LIMIT 2",
         {{"2", "10"}, {"4", "10"}}},
    });
    // A NULL calculated value sorts where a stored NULL does.
    MakeTable("z", {"k", "v"}, {{1, 5}, {2, kNull}, {3, 1}});
    Check({
        {"SELECT k FROM z ORDER BY v", {{"2"}, {"3"}, {"1"}}},
        {"SELECT k, v * 2 AS w FROM z ORDER BY w", {{"2", "NULL"}, {"3", "2"}, {"1", "10"}}},
        {"SELECT k, v * 0.5 AS w FROM z ORDER BY w DESC", {{"1", "2.5"}, {"3", "0.5"}, {"2", "NULL"}}},
    });
    // A second run of one text builds its sort anew.
    Check({{"SELECT b + c FROM t1 ORDER BY 1 DESC", {{"9"}, {"3"}}}});
    // A selection found through an index sorts by another column with its ties in
    // ascending id order, whatever order the index gave the records in.
    Execute("CREATE TABLE w (id INTEGER, p INTEGER INDEXED, q INTEGER)");
    Insert("w (id, p, q)", {"1, 30, 2", "2, 10, 1", "3, 20, 2", "4, 40, 1", "5, 5, 2", "6, 15, 1"});
    Check({
        {"SELECT id FROM w WHERE p >= 10 ORDER BY q", {{"2"}, {"4"}, {"6"}, {"1"}, {"3"}}},
        {"SELECT id FROM w WHERE p >= 10 ORDER BY q DESC", {{"1"}, {"3"}, {"2"}, {"4"}, {"6"}}},
        {"SELECT id, q * 1.5 AS z FROM w WHERE p < 35 ORDER BY z",
         {{"2", "1.5"}, {"6", "1.5"}, {"1", "3"}, {"3", "3"}, {"5", "3"}}},
    });
}

// A text function whose length varies from record to record (REPLACE, CHR, a
// function over a TEXT column) makes a Text column of the result, calculated and
// not stored: its values and NULLs are the expression's.
TEST_F(QueryAnswerTest, CalculatedTextColumnsSortAndAreDistinct)
{
    Execute("CREATE TABLE pt (id INTEGER, nm VARCHAR(12), tx TEXT)");
    Insert("pt (id, nm, tx)", {"1, 'bob', 'bob'", "2, 'emile', 'emile'", "3, 'ok', 'ok'", "4, NULL, NULL",
                               "5, 'ok', 'ok'", "6, NULL, NULL"});
    Check({
        {"SELECT DISTINCT REPLACE(nm, 'b', 'X') FROM pt", {{"NULL"}, {"XoX"}, {"emile"}, {"ok"}}},
        {"SELECT DISTINCT UPPER(tx) FROM pt", {{"NULL"}, {"BOB"}, {"EMILE"}, {"OK"}}},
        {"SELECT DISTINCT tx || 'a' FROM pt WHERE id < 4", {{"boba"}, {"emilea"}, {"oka"}}},
        {"SELECT DISTINCT CHR(id + 64) FROM pt WHERE id < 4", {{"A"}, {"B"}, {"C"}}},
        {"SELECT id, REPLACE(nm, 'b', 'X') AS r FROM pt WHERE id < 4 ORDER BY r DESC",
         {{"3", "ok"}, {"2", "emile"}, {"1", "XoX"}}},
        {"SELECT id, UPPER(tx) AS u FROM pt WHERE id < 6 ORDER BY u, id",
         {{"4", "NULL"}, {"1", "BOB"}, {"2", "EMILE"}, {"3", "OK"}, {"5", "OK"}}},
    });
}

// A text function over an aggregate reads the aggregate's whole text, whatever its
// kind: the aggregate's length is that of its current result.
TEST_F(QueryAnswerTest, TextFunctionsReadAnAggregateWhole)
{
    Execute("CREATE TABLE pt (id INTEGER, nm VARCHAR(12), tx TEXT)");
    Insert("pt (id, nm, tx)", {"1, 'bob', 'bob'", "2, 'al', 'emile'", "3, NULL, NULL"});
    Check({
        {"SELECT REPLACE(MAX(nm), 'b', 'X') FROM pt", {{"XoX"}}},
        {"SELECT UPPER(MIN(tx)) FROM pt", {{"BOB"}}},
        {"SELECT REPLACE(MAX(tx), 'm', 'MM') FROM pt", {{"eMMile"}}},
        {"SELECT LOWER(MAX(nm) || 'X') FROM pt", {{"bobx"}}},
        {"SELECT CONCAT(COUNT(*) * 1000, 'x', SUM(id)) FROM pt", {{"3000x6"}}},
        {"SELECT CONCAT(COUNT(*), '-', MAX(nm)) FROM pt", {{"3-bob"}}},
        {"SELECT UPPER(MAX(nm)) FROM pt WHERE id > 5", {{"NULL"}}},
    });
}

// An aggregate over texts whose result is the empty text is no NULL to what reads
// it: COALESCE keeps it, CASE and NULLIF give it back. The rows are SQLite's for the
// same data.
TEST_F(QueryAnswerTest, AnEmptyTextAggregateIsNoNull)
{
    Execute("CREATE TABLE s (id INTEGER, g INTEGER, t VARCHAR(12))");
    Insert("s (id, g, t)", {"1, 1, ''", "2, 2, ''", "3, 2, 'al'", "4, 3, NULL"});
    Check({
        {"SELECT g, COALESCE(MIN(t), 'x'), COALESCE(MAX(t), 'x'), CASE WHEN g > 0 THEN MIN(t) ELSE 'q' END, "
         "NULLIF(MIN(t), 'al') FROM s GROUP BY g",
         {{"1", "", "", "", ""}, {"2", "", "al", "", ""}, {"3", "x", "x", "NULL", "NULL"}}},
        {"SELECT COALESCE(MIN(t), 'x'), COALESCE(MAX(t), 'x') FROM s WHERE g = 1", {{"", ""}}},
    });
}

// A key after the first one reads the stored column through the result's own copy
// of it, which the cursor takes along when it goes; the table's index, kept to the
// database's close, must not keep a sort map that reads through that copy.
TEST_F(QueryAnswerTest, FurtherSortKeysOfStoredColumnsOutliveTheirResult)
{
    Execute("CREATE TABLE ch (id INTEGER PRIMARY KEY, a INTEGER, s VARCHAR(5))");
    Insert("ch (id, a, s)", {"1, 2, 'x'", "2, 3, 'y'", "3, 2, 'x'"});
    Check({
        {"SELECT ch.id, 1 FROM ch ORDER BY 2, 1", {{"1", "1"}, {"2", "1"}, {"3", "1"}}},
        {"SELECT ch.id, 1 FROM ch ORDER BY 2, 1 DESC", {{"3", "1"}, {"2", "1"}, {"1", "1"}}},
        {"SELECT id, a FROM ch ORDER BY a, id DESC", {{"3", "2"}, {"1", "2"}, {"2", "3"}}},
        {"SELECT id, s FROM ch ORDER BY s DESC, a, id DESC", {{"2", "y"}, {"3", "x"}, {"1", "x"}}},
    });
    // The records added since give the kept maps of the index their upkeep, and
    // the close flushes them.
    Insert("ch (id, a, s)", {"4, 1, 'z'"});
    Check({{"SELECT id, 0 FROM ch ORDER BY 2, 1 DESC", {{"4", "0"}, {"3", "0"}, {"2", "0"}, {"1", "0"}}}});
    mDatabase->Close();
    EXPECT_FALSE(mDatabase->get_IsOpen());
}

TEST_F(QueryAnswerTest, BoundsOfMixedNumericTypes)
{
    Execute("CREATE TABLE n (i INTEGER, ii INTEGER INDEXED, d DOUBLE, di DOUBLE INDEXED)");
    Insert("n (i, ii, d, di)", {"1, 1, 1.5, 1.5", "2, 2, 2.5, 2.5", "3, 3, 3.5, 3.5", "4, 4, 4.5, 4.5", "5, 5, 5.5, 5.5"});
    const struct
    {
        const char* condition; // "x" and "y" stand for the integer and the double column
        TextRows rows;         // the integer column of the rows selected
    } cases[] = {
        {"y BETWEEN 2.5 AND 4", {{"2"}, {"3"}}},
        {"y BETWEEN 2.5 AND 4.0", {{"2"}, {"3"}}},
        {"y BETWEEN 2 AND 4.5", {{"2"}, {"3"}, {"4"}}},
        {"y BETWEEN 3 AND 4", {{"3"}}},
        {"y NOT BETWEEN 2.5 AND 4", {{"1"}, {"4"}, {"5"}}},
        {"x BETWEEN 2.5 AND 4", {{"3"}, {"4"}}},
        {"x BETWEEN 2 AND 4.5", {{"2"}, {"3"}, {"4"}}},
        {"x BETWEEN 1.5 AND 3.5", {{"2"}, {"3"}}},
        {"x BETWEEN 2.0 AND 3", {{"2"}, {"3"}}},
        {"x BETWEEN 3.2 AND 3.8", {}},
        {"x NOT BETWEEN 1.5 AND 3.5", {{"1"}, {"4"}, {"5"}}},
        {"x >= 2.5", {{"3"}, {"4"}, {"5"}}},
        {"x > 2.5", {{"3"}, {"4"}, {"5"}}},
        {"x <= 2.5", {{"1"}, {"2"}}},
        {"x < 2.5", {{"1"}, {"2"}}},
        {"x = 2.5", {}},
        {"x <> 2.5", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
        {"x IN (2.5, 4)", {{"4"}}},
        {"x IN (2.5, 3.5)", {}},
        {"x NOT IN (2.5, 4)", {{"1"}, {"2"}, {"3"}, {"5"}}},
        {"x = 1.5 OR x = 3 OR x > 4.5", {{"3"}, {"5"}}},
        {"y IN (2.5, 4)", {{"2"}}},
        {"y = 3 OR y > 4", {{"4"}, {"5"}}},
        // Calculated sides are evaluated record by record, never searched.
        {"(x + 0) BETWEEN 1.5 AND 3.5", {{"2"}, {"3"}}},
        {"(x + 0) BETWEEN 3.2 AND 3.8", {}},
        {"(x - 0) NOT BETWEEN 1.5 AND 3.5", {{"1"}, {"4"}, {"5"}}},
        {"CASE WHEN x BETWEEN 2.5 AND 4 THEN 1 ELSE 0 END = 1", {{"3"}, {"4"}}},
        {"(y + 0) BETWEEN 2 AND 4", {{"2"}, {"3"}}},
        {"(x + 0) IN (2.5, 4)", {{"4"}}},
        {"(y * 1) IN (2.5, 4)", {{"2"}}},
        {"(y + 0) IN (2, 3)", {}},
        {"(y + 0) NOT IN (2, 3)", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
    };
    // The unindexed columns are scanned, the indexed ones searched in their indexes.
    const struct
    {
        char integer[3];
        char real[3];
    } columns[] = {{"i", "d"}, {"ii", "di"}};
    for (const auto& c : cases)
    {
        for (const auto& pair : columns)
        {
            std::string condition;
            for (const char* at = c.condition; *at; ++at)
                condition += *at == 'x' ? pair.integer : *at == 'y' ? pair.real : std::string(1, *at);
            Check({{"SELECT i FROM n WHERE " + condition, c.rows}});
        }
    }
}

// A number outside the range of an integer column's type equals none of its values
// and bounds a range beyond all of them: cast to the column's type it kept only its
// low bits (65539 in a SMALLINT is 3, 4294967299 in an INTEGER too).
TEST_F(QueryAnswerTest, NumbersBeyondAnIntegerTypeCompareByValue)
{
    Execute("CREATE TABLE w (id INTEGER, s SMALLINT, si SMALLINT INDEXED, l INTEGER, li INTEGER INDEXED)");
    Insert("w (id, s, si, l, li)",
           {"1, -3, -3, -3, -3", "2, 0, 0, 0, 0", "3, 3, 3, 3, 3", "4, 5, 5, 5, 5", "5, 9, 9, 9, 9"});
    const TextRows all = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    const struct
    {
        const char* condition; // "s" and "l" stand for the SMALLINT and the INTEGER column
        TextRows rows;
    } cases[] = {
        {"s = 65539", {}},
        {"s <> 65539", all},
        {"s IN (65539, 5)", {{"4"}}},
        {"s NOT IN (65539)", all},
        {"s > 65539", {}},
        {"s < 65539", all},
        {"s >= -65536", all},
        {"s <= -65533", {}},
        {"s > 65538.5", {}},
        {"s BETWEEN 65536 AND 65539", {}},
        {"s BETWEEN -65536 AND 65539", all},
        {"s NOT BETWEEN 65536 AND 65539", all},
        {"l = 4294967299", {}},
        {"l = 4294967299.0", {}},
        {"l IN (4294967299, 9)", {{"5"}}},
        {"l BETWEEN 4294967296 AND 4294967299", {}},
        {"l > 4294967296", {}},
        {"l < 4294967299", all},
        {"l >= -4294967293", all},
        {"l < 10000000000.0", all},
    };
    // The unindexed columns are scanned, the indexed ones searched in their indexes.
    const struct
    {
        char small[3];
        char plain[3];
    } columns[] = {{"s", "l"}, {"si", "li"}};
    for (const auto& c : cases)
    {
        for (const auto& pair : columns)
        {
            std::string condition;
            for (const char* at = c.condition; *at; ++at)
                condition += *at == 's' ? pair.small : *at == 'l' ? pair.plain : std::string(1, *at);
            Check({{"SELECT id FROM w WHERE " + condition + " ORDER BY 1", c.rows}});
        }
    }
}

TEST_F(QueryAnswerTest, LeftAndRightCompareWholeCuts)
{
    Execute("CREATE TABLE s (t VARCHAR(10), ti VARCHAR(10) INDEXED)");
    Insert("s (t, ti)", {"'abc', 'abc'", "'abd', 'abd'", "'bdx', 'bdx'", "'ab', 'ab'"});
    const struct
    {
        const char* condition; // "#" stands for the column
        TextRows rows;
    } cases[] = {
        {"left(#, 2) = 'ab'", {{"abc"}, {"abd"}, {"ab"}}},
        {"left(#, 2) = 'abc'", {}},
        {"left(#, 2) = 'a'", {}},
        {"'abc' = left(#, 2)", {}},
        {"left(#, 3) = 'ab'", {{"ab"}}},
        {"right(#, 2) = 'bd'", {{"abd"}}},
        {"right(#, 2) = 'bdx'", {}},
        {"right(#, 2) = 'x'", {}},
        {"right(#, 4) = 'abd'", {{"abd"}}},
    };
    for (const auto& c : cases)
    {
        for (const char* column : {"t", "ti"})
        {
            std::string condition;
            for (const char* at = c.condition; *at; ++at)
                condition += *at == '#' ? std::string(column) : std::string(1, *at);
            Check({{"SELECT t FROM s WHERE " + condition, c.rows}});
        }
    }
}

TEST_F(QueryAnswerTest, ANullItemOrBoundLeavesInAndBetweenUnknownUnlessDecided)
{
    MakeTable("g", {"k", "f", "h"}, {{1, 3, kNull}, {2, 1, kNull}, {3, 3, 4}, {4, 3, 3}, {5, kNull, 5}});
    Check({
        {"SELECT k FROM g WHERE f NOT IN (1, h)", {{"3"}}},
        {"SELECT k FROM g WHERE NOT (f IN (1, h))", {{"3"}}},
        {"SELECT k FROM g WHERE f IN (1, h)", {{"2"}, {"4"}}},
        {"SELECT k FROM g WHERE NOT (f NOT IN (1, h))", {{"2"}, {"4"}}},
        {"SELECT k FROM g WHERE f NOT IN (1, 4)", {{"1"}, {"3"}, {"4"}}},
        // A NULL bound leaves BETWEEN unknown unless the other bound decides.
        {"SELECT k FROM g WHERE NOT (f BETWEEN 1 AND h)", {}},
        {"SELECT k FROM g WHERE f NOT BETWEEN 1 AND h", {}},
        {"SELECT k FROM g WHERE NOT (f BETWEEN 4 AND h)", {{"1"}, {"2"}, {"3"}, {"4"}}},
        {"SELECT k FROM g WHERE f NOT BETWEEN h AND 2", {{"1"}, {"3"}, {"4"}}},
    });
}

// Every comparison of texts orders them by the collation that the search of the
// column uses, whichever side the column is on, also where an expression is
// evaluated (a literal on the left, CASE, calculated sides). At primary strength the collation of the suite
// ignores the case of ASCII letters: 'Bob' then sorts after 'al' and equals 'BOB',
// while in code-unit order it sorts first.
TEST_F(QueryAnswerTest, TextComparisonsFollowTheCollationWhereverTheyAreEvaluated)
{
    Execute("CREATE TABLE ch (id INTEGER, t VARCHAR(12))");
    Execute("SET PROPERTY Strength OF TABLE ch TO 'kprimary'");
    Insert("ch (id, t)", {"1, 'ok'", "2, 'al'", "3, 'zz'", "4, 'Bob'"});
    const TextRows above = {{"1"}, {"3"}, {"4"}};
    Check({
        {"SELECT id FROM ch WHERE 'b' < t", above},
        {"SELECT id FROM ch WHERE 'b' >= t", {{"2"}}},
        {"SELECT id FROM ch WHERE 'BOB' = t", {{"4"}}},
        {"SELECT id FROM ch WHERE CASE WHEN t > 'b' THEN 1 ELSE 0 END = 1", above},
        {"SELECT id, CASE WHEN t <= 'b' THEN 1 ELSE 0 END FROM ch", {{"1", "0"}, {"2", "1"}, {"3", "0"}, {"4", "0"}}},
        {"SELECT id, CASE WHEN 'BOB' <> t THEN 1 ELSE 0 END FROM ch", {{"1", "1"}, {"2", "1"}, {"3", "1"}, {"4", "0"}}},
        // Both sides calculated, one of them over the column.
        {"SELECT id FROM ch WHERE UPPER('b') < LOWER(t)", above},
        {"SELECT id FROM ch WHERE LOWER(t) = UPPER(t)", {{"1"}, {"2"}, {"3"}, {"4"}}},
        {"SELECT id FROM ch WHERE UPPER(t) BETWEEN 'a' AND 'bz'", {{"2"}, {"4"}}},
        {"SELECT id, CASE WHEN t IN ('BOB', 'ZZ') THEN 1 ELSE 0 END FROM ch",
         {{"1", "0"}, {"2", "0"}, {"3", "1"}, {"4", "1"}}},
        {"SELECT id FROM ch WHERE UPPER(t) NOT IN ('ok', 'al')", {{"3"}, {"4"}}},
    });
}

TEST_F(QueryAnswerTest, SimpleCaseNeverMatchesANull)
{
    Execute("CREATE TABLE t_nl (k INTEGER, s VARCHAR(5), d DOUBLE, b BIGINT, a INTEGER, e INTEGER)");
    Insert("t_nl (k, s, d, b, a, e)", {"1, NULL, NULL, NULL, NULL, NULL", "2, 'x', 0.0, 0, 443, 444"});
    Check({
        {"SELECT k, CASE d WHEN 0.0 THEN 'zero' ELSE 'other' END FROM t_nl", {{"1", "other"}, {"2", "zero"}}},
        {"SELECT k, CASE b WHEN 0 THEN 'zero' ELSE 'other' END FROM t_nl", {{"1", "other"}, {"2", "zero"}}},
        {"SELECT k, CASE b WHEN 0 THEN 'zero' END FROM t_nl", {{"1", "NULL"}, {"2", "zero"}}},
        {"SELECT k, CASE s WHEN 'x' THEN 1 ELSE 2 END FROM t_nl", {{"1", "2"}, {"2", "1"}}},
        {"SELECT k, CASE s WHEN s THEN 1 ELSE 2 END FROM t_nl", {{"1", "2"}, {"2", "1"}}},
        {"SELECT k, CASE d WHEN d THEN 1 ELSE 2 END FROM t_nl", {{"1", "2"}, {"2", "1"}}},
        {"SELECT k, CASE 0 WHEN b THEN 1 ELSE 2 END FROM t_nl", {{"1", "2"}, {"2", "1"}}},
        {"SELECT k, CASE a + 1 WHEN b THEN 111 WHEN k + 1000 THEN 222 WHEN e THEN 444 ELSE 555 END FROM t_nl",
         {{"1", "555"}, {"2", "444"}}},
    });
}

// Each operator computes in the type of its own operands, whatever reads it: an
// integer quotient stays truncated inside a double expression or a comparison with
// a double, a double result read as an integer (CAST, IS NULL) is never computed
// from operands cut to integers, and a zero divisor gives NULL. The rows are
// SQLite's for the same data.
TEST_F(QueryAnswerTest, MixedArithmeticComputesEachOperatorInItsOperandsType)
{
    Execute("CREATE TABLE m (id INTEGER, a INTEGER, b BIGINT, d DOUBLE)");
    Insert("m (id, a, b, d)", {"1, 7, 2, -1.5", "2, -7, 0, 0.25", "3, 1, 3, NULL", "4, NULL, -2, 2.5", "5, -1, -1, -1.0"});
    Check({
        {"SELECT id, a / b, a % b, a / 2.0, (a / b) * 1.5, d / b FROM m",
         {{"1", "3", "1", "3.5", "4.5", "-0.75"},
          {"2", "NULL", "NULL", "-3.5", "NULL", "NULL"},
          {"3", "0", "1", "0.5", "0", "NULL"},
          {"4", "NULL", "NULL", "NULL", "NULL", "-1.25"},
          {"5", "1", "0", "-0.5", "1.5", "1"}}},
        // -0.125 * 0 is IEEE's negative zero.
        {"SELECT id, -0.125 * (a / 3), (1 / 7) + d, CAST(d * a AS INTEGER) FROM m",
         {{"1", "-0.25", "-1.5", "-10"},
          {"2", "0.25", "0.25", "-1"},
          {"3", "-0", "NULL", "NULL"},
          {"4", "NULL", "2.5", "NULL"},
          {"5", "-0", "-1", "1"}}},
        {"SELECT id, CASE WHEN (a / b) = 0.0 THEN 'zero' ELSE 'other' END FROM m",
         {{"1", "other"}, {"2", "other"}, {"3", "zero"}, {"4", "other"}, {"5", "other"}}},
        {"SELECT id FROM m WHERE (a / b) <> 3.5", {{"1"}, {"3"}, {"5"}}},
        {"SELECT id FROM m WHERE (1000.5 / d) IS NULL", {{"3"}}},
        {"SELECT id FROM m WHERE (d / d) IS NOT NULL", {{"1"}, {"2"}, {"4"}, {"5"}}},
        {"SELECT a / 0, d / 0, d / 0.0, a % 0.0 FROM m WHERE id = 1", {{"NULL", "NULL", "NULL", "NULL"}}},
        {"SELECT SUM(a) / 2.0, AVG(d) / -4 + 1 / 7, (SUM(b) / 3) * 1.5 FROM m", {{"0", "-0.015625", "0"}}},
    });
}

// IN compares numbers by value in the wider type: neither the tested value nor an
// item is cut to an integer, whichever comes first, in WHERE, in a select
// expression, in CASE and when the list folds to a constant. A NULL item leaves a
// value that matches no other item unknown. The rows are SQLite's for the same data.
TEST_F(QueryAnswerTest, InComparesMixedNumbersByValue)
{
    Execute("CREATE TABLE m (id INTEGER, a INTEGER, b BIGINT, d DOUBLE)");
    Insert("m (id, a, b, d)", {"1, 7, 2, -1.5", "2, -7, 0, 0.25", "3, 1, 3, NULL", "4, NULL, -2, 2.5", "5, -1, -1, -1.0"});
    const TextRows all = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    Check({
        {"SELECT id FROM m WHERE d IN (-2, -1, -10.0)", {{"5"}}},
        {"SELECT id FROM m WHERE d NOT IN (-2, -1, 2)", {{"1"}, {"2"}, {"4"}}},
        {"SELECT id FROM m WHERE (d * 2) IN (-3, 5)", {{"1"}, {"4"}}},
        {"SELECT id FROM m WHERE (a + 0.5) IN (7, 1.5, -0.5)", {{"3"}, {"5"}}},
        {"SELECT id FROM m WHERE (a - 0) IN (7.5, -1.0)", {{"5"}}},
        {"SELECT id FROM m WHERE (a - 0) NOT IN (1.5, 7.0, b)", {{"2"}, {"3"}}},
        {"SELECT id FROM m WHERE (d + 0) NOT IN (-1, a)", {{"1"}, {"2"}}},
        {"SELECT id, CASE WHEN d IN (-1, 2) THEN 'in' ELSE 'out' END, CASE WHEN d NOT IN (-2, 0) THEN 'y' ELSE 'n' END, "
         "CASE WHEN (a + 0.5) IN (7, 1.5) THEN 'in' ELSE 'out' END, CASE WHEN a IN (7.5, -1) THEN 'in' ELSE 'out' END "
         "FROM m",
         {{"1", "out", "y", "out", "out"},
          {"2", "out", "y", "out", "out"},
          {"3", "out", "n", "in", "out"},
          {"4", "out", "y", "out", "out"},
          {"5", "in", "y", "out", "in"}}},
        // Lists of constants that fold, or lose a repeated item, before the search.
        {"SELECT id FROM m WHERE 0.25 NOT IN (-2, 0)", all},
        {"SELECT id FROM m WHERE 2 IN (2.5, 1)", {}},
        {"SELECT id FROM m WHERE 1 IN (1.5, 1)", all},
        {"SELECT id FROM m WHERE 1.5 IN (1, 2)", {}},
        {"SELECT id FROM m WHERE (d + 0) IN (-1, -1.5)", {{"1"}, {"5"}}},
    });
}

// A TEXT column met by a fraction compares its text with the fraction's, as a
// VARCHAR column does: no value of it is an integer that the fraction misses. The
// rows are SQLite's for the same data.
TEST_F(QueryAnswerTest, ATextColumnMeetsAFractionByItsText)
{
    Execute("CREATE TABLE tn (id INTEGER, tx TEXT)");
    Insert("tn (id, tx)", {"1, '1.5'", "2, 'a'", "3, NULL"});
    Check({
        {"SELECT id FROM tn WHERE tx = 1.5", {{"1"}}},
        {"SELECT id FROM tn WHERE tx <> 1.5", {{"2"}}},
        {"SELECT id FROM tn WHERE tx IN (1.5, 7)", {{"1"}}},
    });
}

// TRIM without a set of characters holds a missing argument of no type: a
// comparison with it waited for that type and held for no record.
TEST_F(QueryAnswerTest, AComparisonWithTrimOfNoCharactersHoldsWhereTheTrimmedTextDoes)
{
    Execute("CREATE TABLE tt (id INTEGER, s VARCHAR(10))");
    Insert("tt (id, s)", {"1, ' ab '", "2, 'ab'", "3, NULL", "4, 'x'", "5, '  '"});
    Check({
        {"SELECT id FROM tt WHERE TRIM(s) = 'ab' ORDER BY 1", {{"1"}, {"2"}}},
        {"SELECT id FROM tt WHERE TRIM(s) <> '' ORDER BY 1", {{"1"}, {"2"}, {"4"}}},
        {"SELECT id FROM tt WHERE LENGTH(TRIM(s)) = 1 ORDER BY 1", {{"4"}}},
        {"SELECT id, CASE WHEN TRIM(s) = 'ab' THEN 1 ELSE 0 END FROM tt ORDER BY 1",
         {{"1", "1"}, {"2", "1"}, {"3", "0"}, {"4", "0"}, {"5", "0"}}},
        {"SELECT id FROM tt WHERE TRIM(LEADING s) = 'ab ' ORDER BY 1", {{"1"}}},
        {"SELECT id FROM tt WHERE TRIM(TRAILING s) < 'b' ORDER BY 1", {{"1"}, {"2"}, {"5"}}},
    });
}

// LOCATE(s, t) <> 0 is planned as a search of the texts that contain s; a constant
// that only its integer part made 0 (a fraction, a number past 32 bits) was taken
// for that form and lost the records where LOCATE is 0.
TEST_F(QueryAnswerTest, LocateDiffersFromANonZeroConstantByValue)
{
    Execute("CREATE TABLE tl (id INTEGER, s VARCHAR(10))");
    Insert("tl (id, s)", {"1, 'cy'", "2, 'al'", "3, NULL", "4, 'ann'"});
    Check({
        {"SELECT id FROM tl WHERE LOCATE('a', s) <> 0.25 ORDER BY 1", {{"1"}, {"2"}, {"4"}}},
        {"SELECT id FROM tl WHERE LOCATE('a', s) <> 4294967296 ORDER BY 1", {{"1"}, {"2"}, {"4"}}},
        {"SELECT id FROM tl WHERE LOCATE('a', s) <> 0 ORDER BY 1", {{"2"}, {"4"}}},
        {"SELECT id FROM tl WHERE LOCATE('a', s) <> 0.0 ORDER BY 1", {{"2"}, {"4"}}},
        {"SELECT id FROM tl WHERE LOCATE('n', s) <> 1 ORDER BY 1", {{"1"}, {"2"}, {"4"}}},
    });
}

// LIKE and NOT LIKE over a NULL text or pattern are unknown: NOT LIKE answered 1 under
// its null flag, which a CASE and a join's row test read as true.
TEST_F(QueryAnswerTest, LikeOverANullTextOrPatternHoldsForNoRecord)
{
    Execute("CREATE TABLE tk (id INTEGER, s VARCHAR(10), p VARCHAR(10))");
    Insert("tk (id, s, p)", {"1, NULL, 'a%'", "2, 'bc', NULL", "3, 'ab', 'a%'", "4, 'bc', 'a%'"});
    Check({
        {"SELECT id, CASE WHEN s NOT LIKE 'a%' THEN 1 ELSE 0 END FROM tk ORDER BY 1",
         {{"1", "0"}, {"2", "1"}, {"3", "0"}, {"4", "1"}}},
        {"SELECT id, CASE WHEN s NOT LIKE p THEN 1 ELSE 0 END FROM tk ORDER BY 1",
         {{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "1"}}},
        {"SELECT id, CASE WHEN s LIKE p THEN 1 ELSE 0 END FROM tk ORDER BY 1",
         {{"1", "0"}, {"2", "0"}, {"3", "1"}, {"4", "0"}}},
        {"SELECT id FROM tk WHERE s NOT LIKE p ORDER BY 1", {{"4"}}},
        {"SELECT id FROM tk WHERE NOT (s NOT LIKE p) ORDER BY 1", {{"3"}}},
        {"SELECT id FROM tk WHERE NOT (s LIKE 'a%') ORDER BY 1", {{"2"}, {"4"}}},
        {"SELECT id FROM tk WHERE NOT (s LIKE NULLIF('a', 'a')) ORDER BY 1", {}},
        {"SELECT id FROM tk WHERE s NOT LIKE NULLIF('a', 'a') ORDER BY 1", {}},
        {"SELECT id FROM tk WHERE NOT (NULLIF('a', 'a') NOT LIKE 'a') ORDER BY 1", {}},
        {"SELECT tk.id FROM tk LEFT JOIN tk AS q ON tk.id = q.id AND q.id = 4 WHERE q.s NOT LIKE 'a%' ORDER BY 1",
         {{"4"}}},
    });
}

} // namespace
} // namespace qmx
