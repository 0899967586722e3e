// The engine's answers against SQLite's: a fixed seed of random databases and
// queries, every kept case of regressions/, and the comparison they rest on.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sqldiff/BoundInsert.h"
#include "tests/sqldiff/DiffRunner.h"
#include "tests/sqldiff/LogicTest.h"

namespace zk_sqldiff
{
namespace
{

namespace fs = std::filesystem;

// Owns one folder for the length of a test. A runner or a side that works in the folder is a local
// of the test body, so it is gone before the fixture's member removes the folder under it.
class Scratch
{
public:
    Scratch() : mPath(NewScratchFolder()) {}
    ~Scratch()
    {
        // The overload with an error code does not throw: an exception that leaves a destructor
        // ends the whole test program, and a folder that cannot be removed is no reason for that.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// The fixture of the tests that need the engine; the tests of comparisons and file forms are plain
// TESTs and run without it. gtest makes a new fixture object for each test, so no test finds the
// files of another in mScratch.
class SqlDiffTest : public ::testing::Test
{
protected:
    // gtest calls this before the first test of the suite. Each of the three fixtures here has the
    // same call, because a filter can run any one suite alone.
    static void SetUpTestSuite() { StartEngineOnce(ZK_COMPONENTS_DIR); }
    Scratch mScratch;
};

// An answer of these rows with every other member at its default, so that the cases below differ
// in their rows alone.
Answer RowsOf(std::vector<Row> rows)
{
    Answer a;
    a.rows = std::move(rows);
    return a;
}

TEST(AnswerComparison, FindsEveryDifferenceThatMatters)
{
    const Cell one = Cell::Integer(1);
    const Cell two = Cell::Integer(2);
    struct Case
    {
        const char* what;
        Answer a;
        Answer b;
        // Whether the order of the rows counts, as it does for a query whose ORDER BY settles it.
        bool ordered;
        bool same;
    };
    // 0.1 + 0.2 is 0.30000000000000004, a last bit away from 0.3, and passes; 2.5 and 2.5001 do
    // not. The two reals near 1001500750 are 6 apart, about 6 parts in a billion: few digits would
    // show them alike, yet unordered rows must still pair up. In the near-tied case one side has
    // rows 2 and 3 tied at ...144 and the other has row 3 at ...141, so rounding alone swapped
    // them, and that passes even when ordered. With exact ties on both sides (2.5 and 2.5)
    // rounding explains nothing, and the swap is a difference.
    const std::vector<Case> cases = {
        {"rows in another order, unordered", RowsOf({{one}, {two}}), RowsOf({{two}, {one}}), false, true},
        {"rows in another order, ordered", RowsOf({{one}, {two}}), RowsOf({{two}, {one}}), true, false},
        {"a row more", RowsOf({{one}, {one}}), RowsOf({{one}}), false, false},
        {"a duplicate for another row", RowsOf({{one}, {one}, {two}}), RowsOf({{one}, {two}, {two}}), false, false},
        {"an integer equals its real", RowsOf({{Cell::Integer(3)}}), RowsOf({{Cell::Real(3.0)}}), true, true},
        {"reals within rounding", RowsOf({{Cell::Real(0.1 + 0.2)}}), RowsOf({{Cell::Real(0.3)}}), true, true},
        {"reals apart", RowsOf({{Cell::Real(2.5)}}), RowsOf({{Cell::Real(2.5001)}}), true, false},
        {"NULL against 0", RowsOf({{Cell::Null()}}), RowsOf({{Cell::Integer(0)}}), true, false},
        {"NULL against ''", RowsOf({{Cell::Null()}}), RowsOf({{Cell::Text("")}}), true, false},
        {"a text against its number", RowsOf({{Cell::Text("1")}}), RowsOf({{one}}), true, false},
        {"texts differ in case", RowsOf({{Cell::Text("al")}}), RowsOf({{Cell::Text("Al")}}), true, false},
        {"a column more", RowsOf({{one, one}}), RowsOf({{one}}), true, false},
        {"numbers that round alike, unordered", RowsOf({{Cell::Real(1001500753.125)}, {Cell::Real(1001500747.125)}}),
         RowsOf({{Cell::Real(1001500747.125)}, {Cell::Real(1001500753.125)}}), false, true},
        {"near-tied reals in another order, ordered",
         RowsOf({{two, Cell::Real(143.52857142857144)}, {Cell::Integer(3), Cell::Real(143.52857142857144)}}),
         RowsOf({{Cell::Integer(3), Cell::Real(143.52857142857141)}, {two, Cell::Real(143.52857142857144)}}), true,
         true},
        {"tied reals in another order, ordered", RowsOf({{one, Cell::Real(2.5)}, {two, Cell::Real(2.5)}}),
         RowsOf({{two, Cell::Real(2.5)}, {one, Cell::Real(2.5)}}), true, false},
    };
    for (const Case& c : cases)
    {
        // A fresh text for each case: the second check holds that a reason is given exactly when
        // the answers differ, and a reason left from the case before would upset it.
        std::string why;
        EXPECT_EQ(c.same, SameRows(c.a, c.b, c.ordered, why)) << c.what;
        EXPECT_EQ(c.same, why.empty()) << c.what << ": " << why;
    }
}

// The exact comparison of the engine's answers here and through the server: what the
// tolerant comparison with SQLite lets pass must show, and the line form that
// carries answers between the processes must keep every byte.
TEST(ExactComparison, FindsWhatTheWireCouldLose)
{
    // Each string is a whole row of the one column "c", already in the written form of a cell, so
    // a case can state a type or a bit pattern that a plain value would hide.
    const auto rows = [](std::vector<std::string> cells)
    {
        ExactAnswer a;
        a.columns = {"c"};
        a.rows = std::move(cells);
        return a;
    };
    struct Case
    {
        const char* what;
        ExactAnswer a;
        ExactAnswer b;
        bool ordered;
        bool same;
    };
    // A real is written as the 16 hexadecimal digits of its bits: 0.0 and -0.0 are equal as
    // numbers, but their first digits are 0 and 8, so they must differ here. The refusals with
    // 0x42510 and 0x42511 carry the same message, so the code alone has to tell them apart.
    const std::vector<Case> cases = {
        {"the same rows in another order, unordered", rows({"i8:1", "i8:2"}), rows({"i8:2", "i8:1"}), false, true},
        {"the same rows in another order, ordered", rows({"i8:1", "i8:2"}), rows({"i8:2", "i8:1"}), true, false},
        {"NULL against 0", rows({"n8"}), rows({"i8:0"}), true, false},
        {"the empty text against NULL", rows({"s413:"}), rows({"n13"}), true, false},
        {"another integer type", rows({"i8:1"}), rows({"iA:1"}), true, false},
        {"0.0 against -0.0", rows({"rD:0000000000000000"}), rows({"rD:8000000000000000"}), true, false},
        {"another column name", rows({}), [] { ExactAnswer a; a.columns = {"d"}; return a; }(), true, false},
        {"the same error", ExactRefusal(0x42510, "m"), ExactRefusal(0x42510, "m"), true, true},
        {"another error code", ExactRefusal(0x42510, "m"), ExactRefusal(0x42511, "m"), true, false},
        {"an error against rows", ExactRefusal(0x42510, "m"), rows({}), true, false},
    };
    for (const Case& c : cases)
    {
        std::string why;
        EXPECT_EQ(c.same, SameExact(c.a, c.b, c.ordered, why)) << c.what;
        EXPECT_EQ(c.same, why.empty()) << c.what << ": " << why;
    }
    // The row holds its space and its backslash already escaped, while the column names "a b" and
    // "\" are raw: the writer has to escape these itself, or the reader would split or misread
    // them.
    ExactAnswer answer = rows({"s413:a\\x20b\\x5C", "n13"});
    answer.columns = {"a b", "\\"};
    answer.changed = 3;
    std::string why;
    EXPECT_TRUE(SameExact(answer, ReadExact(WriteExact(answer)), true, why)) << why;
    // A refusal travels by the same lines as rows do; its message has spaces and a colon, which
    // must come back as they were.
    const ExactAnswer refusal = ExactRefusal(0x42510, "no such column: x y");
    EXPECT_TRUE(SameExact(refusal, ReadExact(WriteExact(refusal)), true, why)) << why;
    // This text has no closing "end" line, the one RemoteSide::Ask reads up to and puts back
    // before it parses. An answer that was cut off must throw and not pass for a shorter one.
    EXPECT_THROW(ReadExact("row i8:1\n"), std::exception);
}

// The rows of a set-up that go through the server as bound values: every literal
// becomes a marker and a value of its kind, and anything else keeps the SQL text.
TEST(BoundInsertion, BindsEveryLiteralOrNone)
{
    BoundInsert bound;
    // Traced by value: -3 gives i:-3, NULL gives n, 'o''k a' gives s:o'k\x20a and -0.125 gives
    // r:-0.125. The doubled quote becomes one, and the space is escaped because
    // RemoteSide::Execute joins the values with spaces into one request line.
    ASSERT_TRUE(BindInsert("INSERT INTO ch (id, pid, t, w) VALUES (-3, NULL, 'o''k a', -0.125)", bound));
    EXPECT_EQ("INSERT INTO ch (id, pid, t, w) VALUES (?, ?, ?, ?)", bound.sql);
    EXPECT_EQ((std::vector<std::string>{"i:-3", "n", "s:o'k\\x20a", "r:-0.125"}), bound.values);
    // The same object is filled again, so the four values of the first statement have to be gone.
    // The empty text gives "s:", which stays apart from the "n" of NULL.
    ASSERT_TRUE(BindInsert("INSERT INTO pt (id, nm) VALUES (1, '')", bound));
    EXPECT_EQ((std::vector<std::string>{"i:1", "s:"}), bound.values);
    // None of these can be bound whole: rows from a SELECT, a number beyond 32 bits (4294967299 is
    // 2^32 + 3, which would become 3 if its low 32 bits were kept), an expression, a text without
    // its closing quote, and a statement that is no INSERT. On false, RemoteSide::Execute sends
    // the statement as SQL text.
    for (const char* sql : {"INSERT INTO ch (id) SELECT id FROM pt", "INSERT INTO pt (id) VALUES (4294967299)",
                            "INSERT INTO pt (id) VALUES (1 + 2)", "INSERT INTO pt (nm) VALUES ('open)",
                            "UPDATE pt SET g = 1"})
        EXPECT_FALSE(BindInsert(sql, bound)) << sql;
}

TEST(CaseFile, ReadsWhatItWrites)
{
    DiffCase c;
    c.notes = {"a note"};
    // One pair whose texts differ between the engines and one whose texts are equal, with a
    // doubled quote inside a literal, since a case file has to carry both.
    c.setup = {{"CREATE TABLE t (s VARCHAR(12))", "CREATE TABLE t (s VARCHAR(12) COLLATE zk)"},
               {"INSERT INTO t (s) VALUES ('o''k')", "INSERT INTO t (s) VALUES ('o''k')"}};
    c.before = {"SELECT s FROM t"};
    c.zsqlQuery = "SELECT s FROM t ORDER BY 1";
    c.sqliteQuery = "SELECT s FROM t ORDER BY 1 ASC";
    c.ordered = true;
    c.refusal = 0x42510;
    const DiffCase read = ParseCase(FormatCase(c));
    // Each side runs the same statements in the same order.
    const auto side = [](const DiffCase& d, bool zsql)
    {
        // Leaves out the empty texts, so that the pairs themselves need not come back alike: {z,
        // s} read back as {z, ""} and {"", s} still gives z for the one side and s for the other.
        std::vector<std::string> statements;
        for (const DiffCase::Statement& s : d.setup)
            if (!(zsql ? s.zsql : s.sqlite).empty())
                statements.push_back(zsql ? s.zsql : s.sqlite);
        return statements;
    };
    EXPECT_EQ(side(c, true), side(read, true));
    EXPECT_EQ(side(c, false), side(read, false));
    EXPECT_EQ(c.before, read.before);
    EXPECT_EQ(c.zsqlQuery, read.zsqlQuery);
    EXPECT_EQ(c.sqliteQuery, read.sqliteQuery);
    EXPECT_TRUE(read.ordered);
    EXPECT_EQ(0x42510u, read.refusal);
    EXPECT_THROW(ParseCase("query: SELECT 1\n"), std::runtime_error);
}

// The judge itself: a wrong answer, a refusal and SQLite's text rules each show.
TEST_F(SqlDiffTest, TellsAnswersApart)
{
    // One runner replays all the cases, so this also needs each replay to start from the set-up
    // again and not from what the case before left.
    DiffRunner runner(mScratch.path());
    DiffCase c;
    // The name begins with an e-acute as its two UTF-8 bytes. A hexadecimal escape runs on as long
    // as hexadecimal digits follow; \xA9 ends here because 'm' is not one. A name that goes on
    // with a letter from a to f would need the literal split in two.
    c.setup = {
        {"CREATE TABLE pt (id INTEGER PRIMARY KEY, nm VARCHAR(12))",
         "CREATE TABLE pt (id INTEGER PRIMARY KEY, nm VARCHAR(12) COLLATE zk)"},
        {"INSERT INTO pt (id, nm) VALUES (1, 'b')", "INSERT INTO pt (id, nm) VALUES (1, 'b')"},
        {"INSERT INTO pt (id, nm) VALUES (2, '\xC3\xA9mile')", "INSERT INTO pt (id, nm) VALUES (2, '\xC3\xA9mile')"}};
    struct Case
    {
        const char* zsql;
        const char* sqlite;
        bool ordered;
        uint32_t refusal;
        Verdict verdict;
    };
    // Which verdict falls where: an engine that refuses a query with no refusal expected differs,
    // and so does one that answers where 0x42510 is expected. A failure on SQLite's side (no table
    // "nowhere") says nothing about the engine, so the case is broken and not different. The UPPER
    // case needs SQLite's side to map case beyond ASCII, which its built-in upper() does not.
    const std::vector<Case> cases = {
        {"SELECT nm FROM pt", "SELECT nm FROM pt", false, 0, Verdict::kSame},
        {"SELECT nm FROM pt", "SELECT nm FROM pt WHERE id = 1", false, 0, Verdict::kDiffers},
        // ICU puts e-acute before 'f'; SQLite's own BINARY order would not.
        {"SELECT nm FROM pt WHERE nm < 'f' ORDER BY 1 ASC", "SELECT nm FROM pt WHERE nm < 'f' ORDER BY 1 ASC", true, 0,
         Verdict::kSame},
        {"SELECT UPPER(nm) FROM pt", "SELECT upper(nm) FROM pt", false, 0, Verdict::kSame},
        {"SELECT nm FROM pt WHERE", "SELECT nm FROM pt", false, 0, Verdict::kDiffers},
        {"SELECT nm FROM pt", "SELECT nm FROM nowhere", false, 0, Verdict::kBroken},
        {"SELECT nm FROM pt", "", false, 0x42510, Verdict::kDiffers},
    };
    for (const Case& k : cases)
    {
        // All four fields are set for each case, since c is shared and a field left out would keep
        // the value of the case before.
        c.zsqlQuery = k.zsql;
        c.sqliteQuery = k.sqlite;
        c.ordered = k.ordered;
        c.refusal = k.refusal;
        const Outcome o = runner.Replay(c);
        EXPECT_EQ(k.verdict, o.verdict) << k.zsql << " / " << k.sqlite << ": " << o.why << "\nthe engine:\n"
                                        << FormatAnswer(o.zsql) << "SQLite:\n"
                                        << FormatAnswer(o.sqlite);
    }
}

// A fixed seed and count, so that the suite meets the same queries every run; longer
// runs over other seeds are scripts/sqldiff's.
TEST_F(SqlDiffTest, FixedSeedAgreesWithSqlite)
{
    RunOptions options;
    options.seed = 147;
    options.queries = 2000;
    options.scratch = mScratch.path();
    // The namespace has to be written: in the body of a TEST_F, a bare Run finds the private
    // member function of testing::Test first.
    const RunReport report = zk_sqldiff::Run(options);
    // A run that stopped early could report no failures and still have tested little.
    EXPECT_EQ(options.queries, report.queries);
    // Each failure is printed in the form that ParseCase reads, so the text can be kept as a case
    // of its own.
    for (const DiffCase& c : report.failures)
        ADD_FAILURE() << FormatCase(c);
    // The run must mostly compare answers, not skip them.
    const uint32_t same = report.counts.count(Verdict::kSame) ? report.counts.at(Verdict::kSame) : 0;
    // With 2000 queries the bound is 1600, and 1601 equal answers are the fewest that pass. The
    // product comes before the division on purpose: 8 / 10 in integers is 0.
    EXPECT_GT(same, report.queries * 8 / 10);
}

// Many rows put the tables and their indexes on many pages, which the few rows of
// the run above never fill.
TEST_F(SqlDiffTest, FixedSeedOverManyRowsAgreesWithSqlite)
{
    RunOptions options;
    options.seed = 149;
    options.queries = 200;
    options.childRows = 1500;
    options.scratch = mScratch.path();
    const RunReport report = zk_sqldiff::Run(options);
    for (const DiffCase& c : report.failures)
        ADD_FAILURE() << FormatCase(c);
    // A verdict that did not occur may have no entry, and at() would then throw; the count()
    // before it turns that into 0 and so into a plain failure. The bound is 160 of 200 queries.
    EXPECT_GT(report.counts.count(Verdict::kSame) ? report.counts.at(Verdict::kSame) : 0, report.queries * 8 / 10);
}

// The aggregate forms over a table of 100,000 records with NULLs in every column,
// a group whose values are all NULL and a column of thousands of keys spread far
// apart: over the whole table, grouped by a field of few values and of many, and
// after a WHERE. The dialect's SUM over NULLs only is 0, SQLite's NULL: SQLite's
// side says COALESCE.
TEST_F(SqlDiffTest, AggregatesOverManyRowsWithNullsAgreeWithSqlite)
{
    ZsqlSide zsql(mScratch.path());
    SqliteSide sqlite;
    zsql.Reset();
    // 1 .. 100,000 in dg by doubling, then pt's columns from them.
    std::vector<std::string> setup = {"CREATE TABLE pt (nm VARCHAR(12), g INTEGER, w BIGINT, n INTEGER, d DOUBLE, "
                                      "r INTEGER)",
                                      "CREATE TABLE dg (i INTEGER)", "INSERT INTO dg (i) VALUES (1)"};
    // Before each round dg holds 1 to count, and the round adds count + 1 to 2 * count. It takes
    // 17 rounds, with count from 1 to 65536; in the last one the WHERE lets through i up to 34464,
    // and 65536 + 34464 is exactly 100000.
    for (int count = 1; count < 100000; count *= 2)
        setup.push_back("INSERT INTO dg (i) SELECT i + " + std::to_string(count) + " FROM dg WHERE i + " +
                        std::to_string(count) + " <= 100000");
    // d: quarters, whose sums are exact in any order; all NULL in group 11. r: from -3
    // to 6 in no pattern (squares modulo a prime).
    setup.push_back("INSERT INTO pt (g, w, n, d, r) SELECT CASE WHEN i % 101 = 0 THEN NULL ELSE i % 37 END, "
                    "CASE WHEN i % 13 = 0 THEN NULL ELSE (i * 7919) % 5003 * 1000003 END, CASE WHEN i % 7 = 0 THEN NULL "
                    "ELSE i % 2000 - 1000 END, CASE WHEN i % 5 = 0 OR i % 37 = 11 THEN NULL ELSE "
                    "(i % 4000) * 0.25 - 300 END, CASE WHEN i % 29 = 0 THEN NULL ELSE (i * i) % 10007 % 10 - 3 END "
                    "FROM dg");
    // The same text goes to both engines, the engine first. A refusal ends the test at once,
    // because each later statement builds on the rows of those before it.
    for (const std::string& statement : setup)
    {
        const Answer loaded = zsql.Execute(statement);
        ASSERT_FALSE(loaded.refused) << statement << ": " << loaded.message;
        // SQLite takes its collation from the locale of the engine's own column, so it can be made
        // ready only after the engine has made pt and before SQLite runs its first statement.
        // CREATE TABLE pt therefore has to stay first in the set-up. The column nm is there for
        // this alone: no statement fills it.
        if (statement.rfind("CREATE TABLE pt", 0) == 0)
        {
            std::vector<int32_t> attributes;
            sqlite.Reset(zsql.ColumnLocale("pt", "nm", attributes), attributes);
        }
        ASSERT_FALSE(sqlite.Execute(statement).refused) << statement;
    }
    // Both engines could agree on an empty table and pass the queries below with nothing compared,
    // so the load is checked first. The check covers the first six characters of the formatted
    // answer, the digits of the count.
    ASSERT_EQ("100000", FormatAnswer(zsql.Select("SELECT COUNT(*) FROM pt")).substr(0, 6));
    // A null pointer for sqlite means that both engines take the same text. COALESCE is written
    // where a group may have no value to sum, such as SUM(d) of group 11; with WHERE d > 10 the
    // NULLs are gone before grouping, and it is not needed. The constants sit at the edges of the
    // data: n runs from -1000 to 999, so n > -999.5 drops just the lowest value, and d starts at
    // -300 in steps of 0.25, so d < -299.5 leaves very few rows. w goes up to 5002 * 1000003 =
    // 5002015006, beyond 32 bits.
    const struct
    {
        const char* zsql;
        const char* sqlite;
        // Compared in the order given: SQLite orders GROUP BY's groups only by ORDER BY.
        bool ordered = false;
    } queries[] = {
        {"SELECT COUNT(*), COUNT(d), SUM(d), AVG(d), MIN(d), MAX(d) FROM pt", nullptr},
        {"SELECT COUNT(n), SUM(n), AVG(n), MIN(n), MAX(n), SUM(w), MIN(w), MAX(w) FROM pt", nullptr},
        {"SELECT g, COUNT(*), COUNT(d), SUM(d), AVG(d), MIN(d), MAX(d), SUM(n), AVG(n) FROM pt GROUP BY g",
         "SELECT g, COUNT(*), COUNT(d), COALESCE(SUM(d), 0.0), AVG(d), MIN(d), MAX(d), SUM(n), AVG(n) FROM pt "
         "GROUP BY g"},
        {"SELECT w, COUNT(*), SUM(n), MAX(d) FROM pt GROUP BY w",
         "SELECT w, COUNT(*), COALESCE(SUM(n), 0), MAX(d) FROM pt GROUP BY w"},
        {"SELECT COUNT(*), MIN(n), MAX(n), SUM(d) FROM pt WHERE g < 10", nullptr},
        // Each comparison of a column with a constant, some constants of another type.
        {"SELECT COUNT(*), SUM(n), MIN(d), MAX(d) FROM pt WHERE g = 5", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(d), MAX(d) FROM pt WHERE g <> 5", nullptr},
        {"SELECT COUNT(*), SUM(d), MIN(n), MAX(w) FROM pt WHERE g <= 3", nullptr},
        {"SELECT COUNT(*), SUM(d), MIN(n), MAX(w) FROM pt WHERE g >= 36", nullptr},
        {"SELECT COUNT(*), SUM(g), MIN(d), MAX(d) FROM pt WHERE n < 2.5", nullptr},
        {"SELECT COUNT(*), SUM(g), MIN(d), MAX(d) FROM pt WHERE n > -999.5", nullptr},
        {"SELECT COUNT(*), SUM(g), AVG(d) FROM pt WHERE n BETWEEN -10 AND 10", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(g) FROM pt WHERE d = 0.25", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(g) FROM pt WHERE d <> 0", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(g), MAX(d) FROM pt WHERE d >= 600", nullptr},
        {"SELECT COUNT(*), SUM(n), MAX(g), MIN(d) FROM pt WHERE d < -299.5", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(d) FROM pt WHERE w > 2500000000", nullptr},
        {"SELECT COUNT(*), SUM(n), MIN(d) FROM pt WHERE w = 1000003", nullptr},
        {"SELECT g, COUNT(*), SUM(d) FROM pt WHERE d > 10 GROUP BY g ORDER BY g", nullptr},
        {"SELECT g, n, d FROM pt WHERE n = 999 AND d >= 0", nullptr},
        {"SELECT g, COUNT(*), SUM(d), MIN(n) FROM pt WHERE d > 100 AND n < 500 GROUP BY g", nullptr},
        {"SELECT g, r, COUNT(*), COUNT(d), SUM(d), MIN(n), MAX(w) FROM pt GROUP BY g, r ORDER BY g, r",
         "SELECT g, r, COUNT(*), COUNT(d), COALESCE(SUM(d), 0.0), MIN(n), MAX(w) FROM pt GROUP BY g, r ORDER BY g, r",
         true},
        {"SELECT r, w, COUNT(*), SUM(n), AVG(d) FROM pt GROUP BY r, w ORDER BY r, w",
         "SELECT r, w, COUNT(*), COALESCE(SUM(n), 0), AVG(d) FROM pt GROUP BY r, w ORDER BY r, w", true},
        {"SELECT g, r, COUNT(*), MAX(d) FROM pt WHERE n > 0 GROUP BY r, g ORDER BY g, r", nullptr, true},
    };
    for (const auto& query : queries)
    {
        const Answer engine = zsql.Select(query.zsql);
        const Answer other = sqlite.Select(query.sqlite ? query.sqlite : query.zsql);
        std::string why;
        // Checked without ending the test, so that one wrong query does not hide the results of
        // those after it.
        EXPECT_FALSE(engine.refused) << query.zsql << ": " << engine.message;
        EXPECT_TRUE(SameRows(engine, other, query.ordered, why)) << query.zsql << ": " << why << "\nthe engine:\n"
                                                         << FormatAnswer(engine) << "SQLite:\n"
                                                         << FormatAnswer(other);
    }
}

// A difference that one row of hundreds makes is kept with that row alone.
TEST_F(SqlDiffTest, MinimizingKeepsOnlyTheRowsTheDifferenceNeeds)
{
    DiffRunner runner(mScratch.path());
    DiffCase c;
    c.setup = {{"CREATE TABLE pt (id INTEGER PRIMARY KEY, g INTEGER)", "CREATE TABLE pt (id INTEGER PRIMARY KEY, g INTEGER)"}};
    // The value of g is id % 7, so it lies between 0 and 6 and is not negative in any row.
    for (int id = 1; id <= 300; ++id)
    {
        const std::string insert =
            "INSERT INTO pt (id, g) VALUES (" + std::to_string(id) + ", " + std::to_string(id % 7) + ")";
        c.setup.push_back({insert, insert});
    }
    c.zsqlQuery = "SELECT id FROM pt WHERE id = 217";
    // No row has g < 0, so SQLite's side is empty while the engine's gives 217. The difference
    // rests on that one row: 217 is 7 * 31, which makes its g 0, as the kept INSERT below shows.
    c.sqliteQuery = "SELECT id FROM pt WHERE id = 217 AND g < 0";
    // The case has to differ before it is made smaller, or the result would prove nothing.
    ASSERT_EQ(Verdict::kDiffers, runner.Replay(c).verdict);
    const DiffCase small = runner.Minimize(c);
    // Ends the test on another size, since the lines below index both statements. Two are the
    // fewest that can differ: the table and the row 217.
    ASSERT_EQ(2u, small.setup.size());
    EXPECT_EQ(c.setup.front().zsql, small.setup[0].zsql);
    EXPECT_EQ("INSERT INTO pt (id, g) VALUES (217, 0)", small.setup[1].zsql);
    EXPECT_EQ(Verdict::kDiffers, runner.Replay(small).verdict);
}

// The files of one folder with this extension, not those of its subfolders. A missing folder gives
// an empty list and no exception, as gtest calls this while it registers the tests, before any
// fixture is set up. The list is sorted because a directory is read in no fixed order, and the
// tests should run in the same order everywhere.
std::vector<fs::path> FilesOf(const char* folder, const char* extension)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.path().extension() == extension)
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Used by the parameterized suite and by the run through the server, so that both replay the same
// files.
std::vector<fs::path> KeptCases() { return FilesOf(ZK_SQLDIFF_REGRESSIONS, ".case"); }

// gtest takes letters, digits and underscores in the name of a parameter and needs each name to be
// unique in its suite. A file a-b.1.case gives the stem a-b.1 and the name a_b_1; a second file
// a_b-1.case would give the same name and stop the program at registration.
std::string TestNameOf(const ::testing::TestParamInfo<fs::path>& info)
{
    std::string name = info.param.stem().string();
    // The cast to uint8_t matters for bytes above 127: where char is signed they are negative, and
    // std::isalnum is undefined for such values.
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
    return name;
}

class KeptCaseTest : public ::testing::TestWithParam<fs::path>
{
protected:
    static void SetUpTestSuite() { StartEngineOnce(ZK_COMPONENTS_DIR); }
    Scratch mScratch;
};

TEST_P(KeptCaseTest, AgreesWithSqlite)
{
    // Opened as binary so that the bytes of the texts and the line breaks reach the parser
    // unchanged on every platform.
    std::ifstream in(GetParam(), std::ios::binary);
    const DiffCase c = ParseCase(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    DiffRunner runner(mScratch.path());
    const Outcome o = runner.Replay(c);
    // A skipped case passes too: it was not judged, which is no disagreement with SQLite.
    EXPECT_TRUE(o.verdict == Verdict::kSame || o.verdict == Verdict::kSkipped)
        << VerdictName(o.verdict) << ": " << o.why << "\n"
        << FormatCase(c) << "the engine:\n"
        << FormatAnswer(o.zsql) << "SQLite:\n"
        << FormatAnswer(o.sqlite);
}

// Every kept case again through the client library and the engine-backed test
// server, and a short run of a fixed seed: each statement, each table after a
// change and each query must come back as the engine here answers it, exactly.
TEST_F(SqlDiffTest, ThroughTheServerEveryAnswerIsTheEnginesOwn)
{
    // The second argument adds the side behind the server, whose answer is in o.remote. One runner
    // takes all the kept cases in turn, so they share one server and one start of it.
    DiffRunner runner(mScratch.path(), true);
    for (const fs::path& file : KeptCases())
    {
        std::ifstream in(file, std::ios::binary);
        const DiffCase c = ParseCase(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        const Outcome o = runner.Replay(c);
        EXPECT_TRUE(o.verdict == Verdict::kSame || o.verdict == Verdict::kSkipped)
            << file.filename() << ": " << VerdictName(o.verdict) << ": " << o.why << "\nthe engine:\n"
            << WriteExact(o.zsql.exact) << "through the server:\n"
            << WriteExact(o.remote);
    }
    RunOptions options;
    options.seed = 148;
    options.queries = 300;
    // A folder of its own below the scratch folder, because the runner above is still alive and
    // works in the scratch folder itself. Scratch removes both together at the end.
    options.scratch = mScratch.path() + "/run";
    options.remote = true;
    fs::create_directories(options.scratch);
    const RunReport report = zk_sqldiff::Run(options);
    for (const DiffCase& c : report.failures)
        ADD_FAILURE() << FormatCase(c);
    // The bound is 240 of 300 queries, for the same reason as in the runs without the server.
    EXPECT_GT(report.counts.count(Verdict::kSame) ? report.counts.at(Verdict::kSame) : 0, report.queries * 8 / 10);
}

// gtest reports a parameterized suite without any parameter as a failure. The list is empty when
// the folder is missing or holds no .case file, and this line allows that.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptCaseTest);
INSTANTIATE_TEST_SUITE_P(Regressions, KeptCaseTest, ::testing::ValuesIn(KeptCases()), TestNameOf);

// Each file of logic/: queries over views, derived tables, outer-join chains and
// blocks without FROM, with the rows SQLite gives, run in the file's order on one
// database (an index made or a query run earlier can change a later plan).
class LogicFileTest : public ::testing::TestWithParam<fs::path>
{
protected:
    static void SetUpTestSuite() { StartEngineOnce(ZK_COMPONENTS_DIR); }
    Scratch mScratch;
};

TEST_P(LogicFileTest, GivesTheWrittenRows)
{
    std::ifstream in(GetParam(), std::ios::binary);
    // The braces are needed: with parentheses this line would declare a function named text that
    // takes two iterators.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The whole file runs in one call, as its records depend on those before them, and every
    // failure that comes back is reported and not just the first.
    for (const std::string& failure : RunLogicTest(text, mScratch.path()))
        ADD_FAILURE() << failure;
}

TEST(LogicFile, ReadsRecordsAndWritesValuesAsTheFilesDo)
{
    const std::vector<LogicRecord> records = ParseLogicTest("# note\nstatement ok\nCREATE TABLE t (a INT)\n\n"
                                                            "query IRT rowsort\nSELECT a,\n b, c FROM t\n----\n"
                                                            "1\n2.500\n(empty)\n");
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(LogicRecord::kStatementOk, records[0].kind);
    EXPECT_EQ("SELECT a,\n b, c FROM t", records[1].sql);
    // Lines count from 1 and include comments and blank ones: note, statement, CREATE TABLE,
    // blank, then the query's header as the fifth.
    EXPECT_EQ(5, records[1].line);
    Answer answer;
    answer.rows = {{Cell::Integer(2), Cell::Null(), Cell::Text("b\x01")},
                   {Cell::Real(1.9), Cell::Integer(2), Cell::Text("")}};
    EXPECT_EQ((std::vector<std::string>{"1", "2.000", "(empty)", "2", "NULL", "b@"}), LogicValues(answer, records[1]));
    // In turn: a type letter that does not exist, one value where each row needs two, a query
    // without its "----" line, and a record that begins with an unknown word. A parser that let
    // these pass would leave a faulty file testing less than it seems to.
    for (const char* broken : {"query X\nSELECT 1\n----\n1\n", "query II\nSELECT 1, 2\n----\n1\n",
                               "query I\nSELECT 1\n", "select 1\n"})
        EXPECT_THROW(ParseLogicTest(broken), std::runtime_error) << broken;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LogicFileTest);
INSTANTIATE_TEST_SUITE_P(Files, LogicFileTest, ::testing::ValuesIn(FilesOf(ZK_SQLDIFF_LOGIC, ".test")), TestNameOf);

} // namespace
} // namespace zk_sqldiff
