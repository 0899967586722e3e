// The SQL predicates over subqueries and rows, run from SQL text through the SQL
// database over stored tables: IN and NOT IN with NULLs, EXISTS (also correlated),
// quantified and row comparisons, row BETWEEN and IS NULL, MATCH, UNIQUE, the IS
// tests over them, and the refusals of preparation.
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeLong = 8;

using Cell = std::optional<int32_t>;
constexpr std::nullopt_t kNull = std::nullopt;
using Ids = std::vector<int64_t>;

class SqlPredicateTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("sqlpredicates.db")));
        mDatabase->Create();

        MakeTable("t", {"id", "a", "b"}, {{1, 1, 10}, {2, 2, 20}, {3, 3, 30}, {4, 4, kNull}, {5, kNull, 50}});
        MakeTable("u", {"v", "w"}, {{1, 10}, {2, 21}, {5, 50}});
        MakeTable("n", {"v"}, {{1}, {kNull}});
        MakeTable("e", {"v"}, {});
        MakeTable("d", {"v", "w"}, {{1, 1}, {1, 1}, {2, kNull}, {2, kNull}});
        MakeTable("z", {"v"}, {{0}}, false);
    }

    void MakeTable(const char* name, const std::vector<const char*>& columns,
                   const std::vector<std::vector<Cell>>& rows, bool nullable = true)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        std::vector<smart_ptr<I_Field>> fields;
        for (const char* column : columns)
        {
            fields.push_back(table->CreateField(String(column), kTypeLong, 0, nullptr));
            fields.back()->put_Nullable(nullable);
        }
        for (const std::vector<Cell>& row : rows)
        {
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < row.size(); ++i)
            {
                const smart_ptr<I_Value> value = fields[i]->get_Value(kValueAccess_Completion);
                if (row[i])
                    value->put_Long(*row[i]);
                else
                    value->put_IsNull(true);
            }
            table->AddRecord();
        }
    }

    // The first column of the cursor's records, in order.
    static Ids IdsOf(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        Ids ids;
        if (cursor && cursor->get_RecordCount() > 0)
            for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
                ids.push_back(cursor->get_Field(1)->get_Value()->get_Long());
        return ids;
    }

    // The ids of the records of t that the condition selects, in order.
    Ids Where(const std::string& condition)
    {
        const std::string text = "SELECT id FROM t WHERE " + condition;
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
        if (!cursor)
            ADD_FAILURE() << "no cursor: " << text;
        return IdsOf(cursor);
    }

    struct Case
    {
        const char* condition;
        Ids ids;
    };

    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.condition);
            try
            {
                EXPECT_EQ(c.ids, Where(c.condition));
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }
    }

    struct Refusal
    {
        const char* condition;
        uint32_t code;
        const char* param;
    };

    void CheckRefused(const std::vector<Refusal>& cases)
    {
        for (const Refusal& c : cases)
        {
            SCOPED_TRACE(c.condition);
            try
            {
                Where(c.condition);
                ADD_FAILURE() << "no error";
            }
            catch (const xException& e)
            {
                EXPECT_EQ(c.code, e.get_ErrorCode()) << std::hex << e.get_ErrorCode();
                if (c.param != nullptr)
                {
                    EXPECT_EQ(std::string(c.param), test::Narrow(e.get_Param(1)));
                }
            }
        }
    }

    test::ScratchFolder mFolder{"sqlpredicates"};
    smart_ptr<test::MemorySchema> mSchema;
};

// t:  id 1..5 with (a, b) = (1, 10) (2, 20) (3, 30) (4, NULL) (NULL, 50)
// u:  (v, w) = (1, 10) (2, 21) (5, 50);  n: v = 1, NULL;  e: empty
// d:  (v, w) = (1, 1) (1, 1) (2, NULL) (2, NULL);  z: v = 0, not nullable

TEST_F(SqlPredicateTest, InAndNotInSubquery)
{
    Check({
        {"a IN (SELECT v FROM u)", {1, 2}},
        {"b IN (SELECT w FROM u)", {1, 5}},
        // A NULL tested value is false for IN and NOT IN alike, so NOT over IN
        // selects it.
        {"a NOT IN (SELECT v FROM u)", {3, 4}},
        {"NOT a IN (SELECT v FROM u)", {3, 4, 5}},
        {"a IN (SELECT v FROM e)", {}},
        {"a NOT IN (SELECT v FROM e)", {1, 2, 3, 4}},
        // A NULL of the result matches nothing.
        {"a IN (SELECT v FROM n)", {1}},
        // A NULL tested against a column that holds no NULL is not its 0.
        {"b IN (SELECT v FROM z)", {}},
        {"b NOT IN (SELECT v FROM z)", {1, 2, 3, 5}},
        {"(b, b) MATCH FULL (SELECT v, v FROM z)", {4}},
        {"b = ANY (SELECT v FROM z)", {}},
        {"a NOT IN (SELECT v FROM n)", {2, 3, 4}},
        // A constant tested value selects all records or none.
        {"5 IN (SELECT v FROM u)", {1, 2, 3, 4, 5}},
        {"6 IN (SELECT v FROM u)", {}},
        {"a + 1 IN (SELECT v FROM u WHERE v > 1)", {1, 4}},
        {"a IN (SELECT v FROM u) AND b > 10", {2}},
        {"a = (SELECT v FROM u WHERE w = 21)", {2}},
    });
}

// Each run reads the subquery's tables as they are then, also a run of a prepared
// statement taken again from the plan pool (with bound values).
TEST_F(SqlPredicateTest, TheSubqueryIsReadAgainForEachRunOfTheStatement)
{
    const String pooled("SELECT id FROM t WHERE a IN (SELECT v FROM u) AND EXISTS (SELECT v FROM u WHERE v = 3) "
                        "AND a < ?");
    const auto runPooled = [&]
    { return IdsOf(mDatabase->SqlSelect(pooled, kLocation, kLock, kDirection, test::Longs(*mDatabase, {9}))); };
    EXPECT_EQ(Ids({1, 2}), Where("a IN (SELECT v FROM u)"));
    EXPECT_EQ(Ids(), runPooled());
    mDatabase->SqlExecute(String("INSERT INTO u (v, w) VALUES (3, 0)"), smart_ptr<zsql::ValueList>());
    EXPECT_EQ(Ids({1, 2, 3}), Where("a IN (SELECT v FROM u)"));
    EXPECT_EQ(Ids({1, 2, 3}), runPooled());
    mDatabase->SqlExecute(String("DELETE FROM u WHERE v = 1"), smart_ptr<zsql::ValueList>());
    const int64_t reused = test::Counter(*mDatabase, Db_Statistics::kPoolUsage);
    EXPECT_EQ(Ids({2, 3}), runPooled());
    EXPECT_EQ(reused + 1, test::Counter(*mDatabase, Db_Statistics::kPoolUsage)) << "the plan was taken from the pool";
}

// A prepared statement taken again from the plan pool reads its new bound value.
TEST_F(SqlPredicateTest, ABoundTestedValueIsReadAtEachRun)
{
    const String text("SELECT id FROM t WHERE ? IN (SELECT v FROM u) AND a < 3");
    for (const auto& [bound, ids] : std::vector<std::pair<int32_t, Ids>>{{1, {1, 2}}, {7, {}}, {5, {1, 2}}})
    {
        SCOPED_TRACE(bound);
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(text, kLocation, kLock, kDirection, test::Longs(*mDatabase, {bound}));
        ASSERT_TRUE(cursor);
        EXPECT_EQ(ids, IdsOf(cursor));
    }
}

TEST_F(SqlPredicateTest, Exists)
{
    Check({
        {"EXISTS (SELECT v FROM u)", {1, 2, 3, 4, 5}},
        {"EXISTS (SELECT v FROM u WHERE v > 4)", {1, 2, 3, 4, 5}},
        {"EXISTS (SELECT v FROM e)", {}},
        {"NOT EXISTS (SELECT v FROM e)", {1, 2, 3, 4, 5}},
        {"EXISTS (SELECT v FROM u) IS TRUE", {1, 2, 3, 4, 5}},
        // Correlated: the subquery names columns of t and runs per record.
        {"EXISTS (SELECT v FROM u WHERE v = a)", {1, 2}},
        {"NOT EXISTS (SELECT v FROM u WHERE w = b)", {2, 3, 4}},
        {"EXISTS (SELECT v FROM u WHERE v = t.a AND w > 15)", {2}},
        {"EXISTS (SELECT v FROM u WHERE v = a) OR a = 4", {1, 2, 4}},
        {"EXISTS (SELECT v FROM d WHERE v = a AND w IS NULL)", {2}},
        // Nested: the inner subquery moves only the tables of the query around it.
        {"EXISTS (SELECT * FROM u WHERE EXISTS (SELECT * FROM n WHERE n.v = t.a))", {1}},
        {"EXISTS (SELECT * FROM u WHERE u.w = t.b AND EXISTS (SELECT * FROM n WHERE n.v = u.v))", {1}},
    });
    CheckRefused({
        // A real error is the one the retry among the outer tables raises.
        {"EXISTS (SELECT v FROM nowhere)", 0x70503, nullptr},
        {"EXISTS (SELECT zz FROM u)", 0x51500, nullptr},
        // The other subqueries never see the outer tables.
        {"a IN (SELECT v FROM u WHERE w = b)", 0x51500, nullptr},
    });
}

TEST_F(SqlPredicateTest, QuantifiedComparisons)
{
    Check({
        {"a = ANY (SELECT v FROM u)", {1, 2}},
        {"a = SOME (SELECT v FROM u)", {1, 2}},
        {"a <> SOME (SELECT v FROM u)", {1, 2, 3, 4}},
        {"a <= ALL (SELECT v FROM u)", {1}},
        {"a > ALL (SELECT v FROM u WHERE v < 3)", {3, 4}},
        // An empty result is false for every quantifier, ALL included.
        {"a > ALL (SELECT v FROM e)", {}},
        {"a = ANY (SELECT v FROM e)", {}},
        // A NULL met before the first difference answers false at once.
        {"a < ANY (SELECT v FROM n)", {}},
        // Rows compare lexicographically.
        {"(a, b) > ALL (SELECT v, w FROM u WHERE v < 3)", {3, 4}},
        {"(a, b) = ANY (SELECT v, w FROM u)", {1}},
        {"(a, b) < ANY (SELECT v, w FROM u WHERE v = 2)", {1, 2}},
    });
    CheckRefused({
        {"a = ANY (SELECT v, w FROM u)", 0x21503, nullptr},
        {"(a, b) = ANY (SELECT v FROM u)", 0x21503, nullptr},
        {"a = ALL (SELECT * FROM n)", 0x21000, nullptr},
        {"a = ALL (SELECT 'z' FROM u)", 0x21000, nullptr},
    });
}

TEST_F(SqlPredicateTest, RowComparisonsBetweenAndIsNull)
{
    Check({
        {"(a, b) = (1, 10)", {1}},
        {"(a, b) <> (1, 10)", {2, 3, 4, 5}},
        {"(a, b) < (2, 25)", {1, 2}},
        {"(a, b) <= (2, 20)", {1, 2}},
        {"(a, b) >= (3, 30)", {3, 4}},
        {"(a, b) > (3, 30)", {4}},
        {"(a, b, id) = (2, 20, 2)", {2}},
        {"(a, b) BETWEEN (1, 15) AND (3, 0)", {2}},
        {"(a, b) NOT BETWEEN (1, 15) AND (3, 0)", {1, 3, 4}},
        {"(a, b) IS NULL", {}},
        {"(a, b) IS NOT NULL", {1, 2, 3}},
        {"(b, b) IS NULL", {4}},
        {"NOT (a, b) IS NOT NULL", {4, 5}},
        {"((a, b) = (1, 10)) IS FALSE", {2, 3, 4, 5}},
        {"((a, b) < (2, 25)) IS UNKNOWN", {5}},
        {"(1, 2) = (1, 2)", {1, 2, 3, 4, 5}},
    });
    CheckRefused({
        // Rows of unequal length are refused by the tree walk.
        {"(a, b) = (1, 2, 3)", 0x21000, nullptr},
        {"(a, b) BETWEEN (1, 2) AND (3)", 0x21000, nullptr},
        {"(a, b) IN (1, 10)", 0xA000, "Row IN value list"},
        {"(a, b) *= (1, 10)", 0xA000, "Outer-join row comparison"},
    });
}

TEST_F(SqlPredicateTest, RowInSubquery)
{
    Check({
        {"(a, b) IN (SELECT v, w FROM u)", {1}},
        {"(a, b) NOT IN (SELECT v, w FROM u)", {2, 3}},
        {"(a, a) IN (SELECT v, w FROM d)", {1}},
        {"(a, b) IN (SELECT v, v FROM e)", {}},
    });
    CheckRefused({{"(a, b) IN (SELECT v FROM u)", 0x21503, nullptr}});
}

TEST_F(SqlPredicateTest, Match)
{
    Check({
        // Simple: a row holding a NULL matches.
        {"a MATCH (SELECT v FROM u)", {1, 2, 5}},
        {"(a, b) MATCH (SELECT v, w FROM u)", {1, 4, 5}},
        // FULL: a partly NULL row never matches.
        {"(a, b) MATCH FULL (SELECT v, w FROM u)", {1}},
        {"(b, b) MATCH FULL (SELECT v, w FROM u)", {4}},
        // PARTIAL: the non-NULL elements must match a record.
        {"(a, b) MATCH PARTIAL (SELECT v, w FROM u)", {1, 5}},
        // UNIQUE: exactly one record matches.
        {"a MATCH (SELECT v FROM d)", {1, 2, 5}},
        {"a MATCH UNIQUE (SELECT v FROM d)", {5}},
        {"a MATCH UNIQUE (SELECT v FROM u)", {1, 2, 5}},
        {"(a, b) MATCH UNIQUE PARTIAL (SELECT v, w FROM u)", {1, 5}},
    });
    CheckRefused({{"(a, b) MATCH (SELECT v FROM u)", 0x21503, nullptr}});
}

TEST_F(SqlPredicateTest, Unique)
{
    const Ids all = {1, 2, 3, 4, 5};
    Check({
        {"UNIQUE (SELECT v FROM u)", all},
        {"UNIQUE (SELECT v FROM e)", all},
        {"UNIQUE (SELECT v, w FROM d)", {}},
        {"UNIQUE (SELECT v FROM d)", {}},
        // Records holding a NULL are never equal to another.
        {"UNIQUE (SELECT v, w FROM d WHERE v = 2)", all},
        {"UNIQUE (SELECT w FROM d WHERE v = 2)", all},
        {"NOT UNIQUE (SELECT v FROM d)", all},
        {"UNIQUE (SELECT v FROM n) AND a > 3", {4}},
    });
}

// The IS tests give the standard answers over predicates that can be UNKNOWN.
// Periods: a row whose start is NULL or whose end lies before its start is read the
// other way round; periods that only touch do not overlap; a NULL bound that the
// answer depends on gives UNKNOWN.
TEST_F(SqlPredicateTest, OverlapsOfTwoPeriods)
{
    mDatabase->put_DateFormat(kYMD);
    mDatabase->put_DateSep(u'-');
    const Ids all = {1, 2, 3, 4, 5};
    const std::string second = " OVERLAPS (DATE '2020-01-05', DATE '2020-01-20')) IS ";
    const struct
    {
        const char* first;
        const char* answer;
    } periods[] = {
        {"(DATE '2020-01-01', DATE '2020-01-10')", "TRUE"},
        {"(DATE '2020-01-01', DATE '2020-01-05')", "FALSE"}, // touching
        {"(DATE '2020-01-20', DATE '2020-01-30')", "FALSE"}, // touching at the other end
        {"(DATE '2020-01-01', NULL)", "UNKNOWN"},
        {"(DATE '2020-01-10', DATE '2020-01-01')", "TRUE"}, // end before start
        {"(NULL, DATE '2020-01-07')", "TRUE"},              // NULL start: read as (07, NULL)
        {"(DATE '2020-01-05', DATE '2020-01-05')", "TRUE"}, // same start
        {"(DATE '2020-01-21', NULL)", "UNKNOWN"},           // after the other, but the NULL end is compared
    };
    std::vector<std::string> conditions;
    std::vector<Case> cases;
    for (const auto& period : periods)
        conditions.push_back("(" + std::string(period.first) + second + period.answer);
    for (const std::string& condition : conditions)
        cases.push_back({condition.c_str(), all});
    Check(cases);
    Check({
        {"(a, b) OVERLAPS (11, 25)", {2, 3}},
        {"NOT ((a, b) OVERLAPS (11, 25))", {1}},
        {"((a, b) OVERLAPS (11, 25)) IS UNKNOWN", {4, 5}},
        {"(b, a) OVERLAPS (25, 11)", {2, 3}},
    });
    CheckRefused({
        {"(a, b, id) OVERLAPS (1, 2, 3)", 0xA000, "OVERLAPS"},
        {"(a, b) OVERLAPS (1, 2, 3)", 0xA000, "OVERLAPS"},
    });
}

TEST_F(SqlPredicateTest, IsTestsAreNeverUnknown)
{
    Check({
        {"(a > 2) IS TRUE", {3, 4}},
        {"(a > 2) IS FALSE", {1, 2}},
        {"(a > 2) IS UNKNOWN", {5}},
        {"(a > 2) IS NOT TRUE", {1, 2, 5}},
        {"(a > 2) IS NOT FALSE", {3, 4, 5}},
        {"(a > 2) IS NOT UNKNOWN", {1, 2, 3, 4}},
        {"(a > 2 OR b > 40) IS UNKNOWN", {}},
        {"(a > 2 AND b > 20) IS UNKNOWN", {4, 5}},
        {"(a IN (SELECT v FROM u)) IS NOT TRUE", {3, 4, 5}},
    });
}

// A subquery over a view, a derived table or a WITH name binds its names only when it
// runs; it answers as the same subquery over a stored table holding the same rows,
// run after run, and is refused with the same error. Only EXISTS may name the outer
// query's columns.
TEST_F(SqlPredicateTest, ASubqueryOverAViewADerivedTableOrAWithNameAnswersAsOverAStoredTable)
{
    mDatabase->SqlExecute(String("CREATE VIEW vu AS SELECT v, w FROM u WHERE v < 5"), smart_ptr<zsql::ValueList>());
    MakeTable("su", {"v", "w"}, {{1, 10}, {2, 21}});
    const struct
    {
        const char* with;
        const char* from;
        const char* name;
    } sources[] = {
        {"", "su", "su"},
        {"", "vu", "vu"},
        {"", "(SELECT v, w FROM u WHERE v < 5) AS du", "du"},
        {"WITH wu (v, w) AS (SELECT v, w FROM u WHERE v < 5) ", "wu", "wu"},
        {"WITH wu (v, w) AS (SELECT v, w FROM u WHERE v < 5) ", "(SELECT v, w FROM wu) AS dw", "dw"},
    };
    // $ stands for the source in FROM, @ for its name. The first column of each
    // record, then the second when there is one (-1 for NULL).
    const struct
    {
        const char* text;
        Ids answer;
    } cases[] = {
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM $ WHERE @.v = t.a)", {1, 2}},
        {"SELECT id FROM t WHERE NOT EXISTS (SELECT v FROM $ WHERE v = a)", {3, 4, 5}},
        {"SELECT id FROM t WHERE EXISTS (SELECT v FROM $ WHERE @.w = t.b AND @.v = t.a) OR id = 4", {1, 4}},
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM $ WHERE v = 2) AND a < 3", {1, 2}},
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM $ WHERE v = 9)", {}},
        {"SELECT id FROM t WHERE a IN (SELECT v FROM $)", {1, 2}},
        {"SELECT id FROM t WHERE a NOT IN (SELECT v FROM $ WHERE w > 15)", {1, 3, 4}},
        {"SELECT id FROM t WHERE a = ANY (SELECT v FROM $)", {1, 2}},
        {"SELECT id FROM t WHERE a > ALL (SELECT v FROM $)", {3, 4}},
        {"SELECT id FROM t WHERE b > (SELECT w FROM $ WHERE v = 2)", {3, 5}},
        {"SELECT id, (SELECT w FROM $ WHERE v = 1) FROM t WHERE id < 3", {1, 10, 2, 10}},
        // The outer query over the source, the subquery naming its columns.
        {"SELECT v FROM $ WHERE EXISTS (SELECT * FROM t WHERE t.a = @.v AND t.b > 15)", {2}},
    };
    const auto statement = [](std::string text, const auto& source)
    {
        for (const auto& [mark, by] : {std::pair<char, const char*>{'$', source.from}, {'@', source.name}})
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + std::strlen(by)))
                text.replace(at, 1, by);
        return source.with + text;
    };
    const auto answer = [&](const std::string& text)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
        Ids cells;
        if (cursor && cursor->get_RecordCount() > 0)
            for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
                for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                {
                    const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                    cells.push_back(value->get_IsNull() ? -1 : value->get_LLong());
                }
        return cells;
    };
    for (const auto& c : cases)
        for (const auto& source : sources)
        {
            const std::string text = statement(c.text, source);
            SCOPED_TRACE(text);
            try
            {
                EXPECT_EQ(c.answer, answer(text));
                EXPECT_EQ(c.answer, answer(text)) << "run again";
            }
            catch (const xException& e)
            {
                ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
            }
        }

    // Refused over every source alike (over a stored table when prepared, over the
    // others when the names are bound at the run), twice.
    const struct
    {
        const char* text;
        uint32_t code;
    } refused[] = {
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM $ WHERE @.v = nope.a)", 0x70507},
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM $ WHERE v = nope)", 0x51500},
        {"SELECT id FROM t WHERE a IN (SELECT v FROM $ WHERE @.w = t.b)", 0x70507},
        {"SELECT id FROM t WHERE a = ANY (SELECT v FROM $ WHERE w = t.b)", 0x70507},
        {"SELECT id FROM t WHERE a = ANY (SELECT 'z' FROM $)", 0x21000},
        {"SELECT id, (SELECT w FROM $ WHERE v = t.a) FROM t", 0x70507},
    };
    for (const auto& c : refused)
        for (const auto& source : sources)
        {
            const std::string text = statement(c.text, source);
            SCOPED_TRACE(text);
            for (int run = 0; run < 2; ++run)
            {
                try
                {
                    answer(text);
                    ADD_FAILURE() << "no error";
                }
                catch (const xException& e)
                {
                    EXPECT_EQ(c.code, e.get_ErrorCode()) << std::hex << e.get_ErrorCode();
                }
            }
        }
}

// A pooled EXISTS over a view keeps what its first run decided: the correlated one
// still runs for every record, the other once, and both read the view as it is at
// each run.
TEST_F(SqlPredicateTest, APooledExistsOverAViewKeepsItsCorrelation)
{
    mDatabase->SqlExecute(String("CREATE VIEW vu AS SELECT v, w FROM u WHERE v < 5"), smart_ptr<zsql::ValueList>());
    const struct
    {
        const char* text;
        int32_t added;
        Ids before;
        Ids after;
    } cases[] = {
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM vu WHERE vu.v = t.a) AND id < ?", 3, {1, 2}, {1, 2, 3}},
        {"SELECT id FROM t WHERE EXISTS (SELECT * FROM vu WHERE v = 4) AND id < ?", 4, {}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto run = [&] {
            return IdsOf(
                mDatabase->SqlSelect(String(c.text), kLocation, kLock, kDirection, test::Longs(*mDatabase, {9})));
        };
        EXPECT_EQ(c.before, run());
        const std::string insert = "INSERT INTO u (v, w) VALUES (" + std::to_string(c.added) + ", 0)";
        mDatabase->SqlExecute(String(insert.c_str()), smart_ptr<zsql::ValueList>());
        const int64_t reused = test::Counter(*mDatabase, Db_Statistics::kPoolUsage);
        EXPECT_EQ(c.after, run());
        EXPECT_EQ(reused + 1, test::Counter(*mDatabase, Db_Statistics::kPoolUsage)) << "taken from the pool";
        // The view's answer is made anew at each run: the plan made before it stays
        // current.
        EXPECT_EQ(c.after, run());
        EXPECT_EQ(reused + 2, test::Counter(*mDatabase, Db_Statistics::kPoolUsage)) << "taken again";
    }
}

} // namespace
} // namespace qmx
