// An UPDATE of more than 36 records reads only the fields its values and
// constraints name, so every expression must name all the fields it reads: the
// parts of a CASE, the tested expression of IN and IS TRUE, and the rows of a row
// comparison live outside the node's children. Each value is checked record by
// record against what the test computes itself, below and above the 36 records.
// A calculated field that reads a field only inside such a part keeps that field
// from being dropped. The assignments of one SET run left to right on both sides of
// the 36 records.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "tests/engine/sql/datachange/DiskSqlKit.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// Record r holds id r, a = r % 3, n = 10 r.
struct Row
{
    int32_t id;
    int32_t a;
    int32_t n;
};

// ERR_FIELD_METHOD_DEPENDS.
constexpr uint32_t kFieldMethodDepends = 0x8050C;

class UpdateReadsEveryOperandTest : public test::DiskSqlFixture
{
protected:
    void SetUp() override
    {
        DiskSqlFixture::SetUp();
        CreateDatabase("update.db");
    }

    // The table t of `rows` records.
    void Load(int32_t rows)
    {
        Run("CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, n INTEGER NOT NULL)");
        for (int32_t r = 1; r <= rows; ++r)
            Run(("INSERT INTO t (id, a, n) VALUES (" + std::to_string(r) + ", " + std::to_string(r % 3) + ", " +
                 std::to_string(r * 10) + ")")
                    .c_str());
    }

    // Every record's value of the column, in id order; -1 for NULL.
    std::vector<int32_t> Column(const char* name)
    {
        const std::string text = std::string("SELECT ") + name + " FROM t ORDER BY id";
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
        std::vector<int32_t> values;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            const smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
            values.push_back(value->get_IsNull() ? -1 : value->get_Long());
        }
        return values;
    }
};

TEST_F(UpdateReadsEveryOperandTest, EveryRecordGetsTheValueOfItsOwnFields)
{
    struct Case
    {
        const char* set;
        std::function<int32_t(const Row&)> expected;
    };
    const std::vector<Case> cases = {
        {"CASE a WHEN 0 THEN 4 ELSE n END", [](const Row& r) { return r.a == 0 ? 4 : r.n; }},
        {"CASE n WHEN 100 THEN 4 ELSE 7 END", [](const Row& r) { return r.n == 100 ? 4 : 7; }},
        {"CASE WHEN n > 100 THEN id ELSE 7 END", [](const Row& r) { return r.n > 100 ? r.id : 7; }},
        {"CASE WHEN a = 1 THEN CASE WHEN n > 100 THEN 1 ELSE 2 END ELSE n END",
         [](const Row& r) { return r.a == 1 ? (r.n > 100 ? 1 : 2) : r.n; }},
        {"CASE WHEN n IN (50, 60, 300) THEN 4 ELSE 7 END",
         [](const Row& r) { return r.n == 50 || r.n == 60 || r.n == 300 ? 4 : 7; }},
        {"CASE WHEN n NOT IN (50, 60, 300) THEN 4 ELSE 7 END",
         [](const Row& r) { return r.n == 50 || r.n == 60 || r.n == 300 ? 7 : 4; }},
        {"CASE WHEN n IN (SELECT q.n FROM t AS q WHERE q.id < 5) THEN 4 ELSE 7 END",
         [](const Row& r) { return r.id < 5 ? 4 : 7; }},
        {"CASE WHEN (n, a) = (100, 1) THEN 4 ELSE 7 END", [](const Row& r) { return r.n == 100 && r.a == 1 ? 4 : 7; }},
        {"CASE WHEN (n > 100) IS TRUE THEN 4 ELSE 7 END", [](const Row& r) { return r.n > 100 ? 4 : 7; }},
    };
    for (const int32_t rows : {12, 40})
        for (const Case& c : cases)
        {
            Load(rows);
            Run((std::string("UPDATE t SET a = ") + c.set).c_str());
            std::vector<int32_t> expected;
            for (int32_t r = 1; r <= rows; ++r)
                expected.push_back(c.expected(Row{r, r % 3, r * 10}));
            EXPECT_EQ(expected, Column("a")) << c.set << " over " << rows << " records";
            Run("DROP TABLE t");
        }
}

// The assignments of one SET run left to right, each on the record as the ones before
// it left it: a value that reads a column set earlier in the list reads the new value.
TEST_F(UpdateReadsEveryOperandTest, EachAssignmentReadsTheColumnsAsTheEarlierOnesSetThem)
{
    struct Case
    {
        const char* set;
        std::function<std::pair<int32_t, int32_t>(const Row&)> expected; // (a, n)
    };
    const std::vector<Case> cases = {
        {"a = 7, n = a + n", [](const Row& r) { return std::make_pair(7, 7 + r.n); }},
        {"n = a + n, a = 7", [](const Row& r) { return std::make_pair(7, r.a + r.n); }},
        {"a = n, n = a", [](const Row& r) { return std::make_pair(r.n, r.n); }},
    };
    for (const int32_t rows : {12, 40})
        for (const Case& c : cases)
        {
            Load(rows);
            Run((std::string("UPDATE t SET ") + c.set).c_str());
            std::vector<int32_t> expectedA;
            std::vector<int32_t> expectedN;
            for (int32_t r = 1; r <= rows; ++r)
            {
                const std::pair<int32_t, int32_t> values = c.expected(Row{r, r % 3, r * 10});
                expectedA.push_back(values.first);
                expectedN.push_back(values.second);
            }
            EXPECT_EQ(expectedA, Column("a")) << c.set << " over " << rows << " records";
            EXPECT_EQ(expectedN, Column("n")) << c.set << " over " << rows << " records";
            Run("DROP TABLE t");
        }
}

TEST_F(UpdateReadsEveryOperandTest, AFieldReadOnlyInsideACaseOfACalculatedFieldIsNotDropped)
{
    Run("CREATE TABLE m (a INTEGER, n INTEGER, c INTEGER METHOD('CASE WHEN a = 1 THEN n ELSE 0 END'))");
    for (const char* field : {"n", "a"})
    {
        try
        {
            Run((std::string("ALTER TABLE m DROP COLUMN ") + field).c_str());
            ADD_FAILURE() << field << " was dropped";
        }
        catch (const xException& e)
        {
            EXPECT_EQ(kFieldMethodDepends, e.get_ErrorCode()) << field;
        }
    }
    const smart_ptr<zsql::I_Cursor> cursor =
        mDatabase->SqlSelect(String("SELECT n FROM m"), kLocation, kLock, kDirection, nullptr);
    EXPECT_EQ(0u, cursor->get_RecordCount());
}

} // namespace
} // namespace qmx
