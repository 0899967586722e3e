// The column-at-a-time aggregation against the aggregate nodes' record-at-a-time
// walk: every aggregate it takes, over every numeric type it reads, with NULLs in
// patterns (none, some, a whole group's, the whole column's), deleted records, runs of
// records longer than one read, sums of doubles whose order shows in the last digit,
// and integer sums that wrap, grouped by one field or two (in a pattern and at random),
// must give the same table value for value: the same column names and types, the
// same groups in the same order, the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "engine/sql/aggregates/columnar/ColumnarAggregation.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr int kRows = 9000;

// One cell as the comparison sees it: NULL, or the value's type and exact form (a
// double's bits, every other value's text).
std::string CellOf(const I_Value& value)
{
    if (value.get_IsNull())
        return "NULL";
    std::string cell = std::to_string(value.get_Type()) + ":";
    if (value.get_Type() == 12 || value.get_Type() == 13)
    {
        const double number = value.get_Double();
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        return cell + std::to_string(bits);
    }
    return cell + Narrow(value.get_String(-1));
}

// On disk and in memory, whose columns lie in files of another kind.
class ColumnarAggregationTest : public AggregateQueryTest, public ::testing::WithParamInterface<EStorageType>
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        if (GetParam() == kStorage_RAM)
        {
            mDatabase->Close();
            const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_RAM);
            mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
            mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("aggregates_ram.db")));
            mDatabase->Create();
            mSchema = new MemorySchema(mDatabase.get());
        }
        Run("CREATE TABLE t (g INTEGER, h BIGINT UNSIGNED, s SMALLINT, us USHORT, n INTEGER, u ULONG, l BIGINT, "
            "ul ULLONG, f FLOAT, d DOUBLE, e DOUBLE, r INTEGER)");
        uint32_t random = 12345;
        for (int i = 1; i <= kRows; ++i)
        {
            const int g = i % 13;
            random = random * 1103515245u + 12345u;
            // g NULL now and then; d NULL all through group 3 and now and then; e NULL
            // throughout; r from -4 to 5 at random; the others NULL in patterns of their
            // own.
            const auto orNull = [&](bool null, const std::string& text) { return null ? std::string("NULL") : text; };
            const std::string row =
                orNull(i % 17 == 0, std::to_string(g)) + ", " +
                orNull(i % 19 == 0, std::to_string(uint64_t(i % 7) * 3000000000000000000ull)) + ", " +
                orNull(i % 5 == 0, std::to_string((i * 37) % 60000 - 30000)) + ", " +
                orNull(i % 6 == 0, std::to_string((i * 41) % 65536)) + ", " +
                orNull(i % 7 == 0, std::to_string((i * 7919) % 200001 - 100000)) + ", " +
                orNull(i % 8 == 0, std::to_string(4000000000u - uint32_t(i))) + ", " +
                orNull(i % 9 == 0, std::to_string((i % 2 ? 1 : -1) * (INT64_MAX / 3 - i))) + ", " +
                orNull(i % 10 == 0, std::to_string(UINT64_MAX / 5 + uint64_t(i))) + ", " +
                orNull(i % 11 == 0, std::to_string(i * 0.3 - 700)) + ", " +
                orNull(g == 3 || i % 4 == 0, i % 50 == 0 ? "1e16" : std::to_string(i * 0.1 - 123.4)) + ", NULL, " +
                orNull(i % 23 == 0, std::to_string(int((random >> 16) % 10) - 4));
            Run(("INSERT INTO t VALUES (" + row + ")").c_str());
        }
        // Holes in the record ids, in the first run of records and across runs.
        Run("DELETE FROM t WHERE n BETWEEN -2000 AND 3000 OR s = 0");
    }

    void TearDown() override
    {
        zsql::ColumnarAggregation::put_Allowed(true);
        AggregateQueryTest::TearDown();
    }

    void Run(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    // The names, then one line per row of the query's answer.
    std::vector<std::string> Answer(const std::string& text, bool columnar)
    {
        zsql::ColumnarAggregation::put_Allowed(columnar);
        const smart_ptr<zsql::I_Cursor> cursor = Select(text.c_str());
        std::vector<std::string> lines(1);
        for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            lines[0] +=
                Narrow(cursor->get_Field(i)->get_Name()) + ":" + std::to_string(cursor->get_Field(i)->get_Type()) + " ";
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string line;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                line += CellOf(*cursor->get_Field(i)->get_Value()) + " ";
            lines.push_back(line);
        }
        return lines;
    }

    void ExpectSameBothWays(const std::string& text)
    {
        const std::vector<std::string> columnar = Answer(text, true);
        const std::vector<std::string> walked = Answer(text, false);
        EXPECT_EQ(columnar, walked) << text;
        EXPECT_GT(walked.size(), 1u) << text;
    }
};

TEST_P(ColumnarAggregationTest, EveryAggregateOfEveryTypeAsTheNodesGiveIt)
{
    for (const char* x : {"s", "us", "n", "u", "l", "ul", "f", "d", "e"})
    {
        const std::string all =
            std::string("COUNT(*), COUNT(") + x + "), SUM(" + x + "), AVG(" + x + "), MIN(" + x + "), MAX(" + x + ")";
        ExpectSameBothWays("SELECT " + all + " FROM t");
        ExpectSameBothWays("SELECT g, " + all + " FROM t GROUP BY g");
        ExpectSameBothWays("SELECT " + all + " FROM t WHERE g < 5");
    }
}

TEST_P(ColumnarAggregationTest, GroupsByEveryKindOfKeyAsTheSortDoes)
{
    const struct
    {
        const char* query;
    } cases[] = {
        // Small domains, by direct index, with a NULL group.
        {"SELECT g, COUNT(*), SUM(d), MIN(n) FROM t GROUP BY g"},
        {"SELECT s, COUNT(*), SUM(l) FROM t GROUP BY s"},
        // Keys spread too wide for the direct index, signed and unsigned.
        {"SELECT l, COUNT(*), SUM(d) FROM t GROUP BY l"},
        {"SELECT h, COUNT(*), AVG(d), MAX(f) FROM t GROUP BY h"},
        {"SELECT ul, COUNT(n) FROM t GROUP BY ul"},
        // The group field not shown, or shown after the aggregates, with a WHERE.
        {"SELECT SUM(d), COUNT(*) FROM t GROUP BY g"},
        {"SELECT COUNT(*), SUM(u), g FROM t WHERE d > 0 GROUP BY g"},
        // What the aggregate table is read by afterwards.
        {"SELECT g, COUNT(*) AS c, SUM(d) AS total FROM t GROUP BY g HAVING c > 400 ORDER BY total DESC"},
    };
    for (const auto& c : cases)
        ExpectSameBothWays(c.query);
}

// Groups of two fields, NULL in either or both, in a pattern or at random, few or
// many: lexicographic order, NULL before every number in each field.
TEST_P(ColumnarAggregationTest, GroupsByTwoFieldsAsTheSortDoes)
{
    const struct
    {
        const char* query;
    } cases[] = {
        // A pattern by a random field, and the other way round.
        {"SELECT g, r, COUNT(*), SUM(d), MIN(n), MAX(f), AVG(l) FROM t GROUP BY g, r"},
        {"SELECT r, g, COUNT(*), SUM(ul), COUNT(e) FROM t GROUP BY r, g"},
        // Unsigned keys too wide for the direct index of numbers, signed negative ones.
        {"SELECT h, r, COUNT(*), SUM(s), MAX(d) FROM t GROUP BY h, r"},
        // Too many pairs for the direct index of pairs.
        {"SELECT g, s, COUNT(*), SUM(d) FROM t GROUP BY g, s"},
        {"SELECT n, l, COUNT(*), MIN(us) FROM t GROUP BY n, l"},
        // Fields shown after the aggregates or not at all, with a WHERE.
        {"SELECT COUNT(*), r, SUM(u) FROM t WHERE d > 0 GROUP BY g, r"},
        {"SELECT g, r, COUNT(*) AS c FROM t GROUP BY g, r HAVING c > 60 ORDER BY c DESC, g, r"},
    };
    for (const auto& c : cases)
        ExpectSameBothWays(c.query);
}

// The forms it does not take go the nodes' way and still answer.
TEST_P(ColumnarAggregationTest, LeavesEveryOtherFormToTheNodes)
{
    for (const char* query :
         {"SELECT SUM(DISTINCT n), COUNT(*) FROM t", "SELECT SUM(n + 1) FROM t",
          "SELECT g, h, r, COUNT(*) FROM t GROUP BY g, h, r", "SELECT g, d, COUNT(*) FROM t GROUP BY g, d",
          "SELECT g, r, SUM(n) FROM t GROUP BY g, r WITH ROLLUP", "SELECT g, SUM(n) FROM t GROUP BY g WITH ROLLUP",
          "SELECT COUNT(*), SUM(d) FROM t WHERE n > 999999999"})
        ExpectSameBothWays(query);
}

INSTANTIATE_TEST_SUITE_P(Storages, ColumnarAggregationTest, ::testing::Values(kStorage_Disk, kStorage_RAM),
                         [](const ::testing::TestParamInfo<EStorageType>& info)
                         { return info.param == kStorage_RAM ? "Memory" : "Disk"; });

} // namespace
} // namespace test
} // namespace qmx
