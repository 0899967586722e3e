// WHERE comparisons of stored number columns with constants, from SQL text, answered
// by the scan of number slots and by the record walk: every operator over every type
// the scan reads, with constants of other types (fractions, negative numbers for
// unsigned columns, numbers past the column's range, texts), NULLs in patterns,
// deleted records and more records than one read, must choose the same records, and
// the aggregates over them must come out the same, on disk and in memory.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "engine/schema/fields/NumberSlotScan.h"
#include "engine/sql/aggregates/columnar/ColumnarAggregation.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace test
{
namespace
{

// Has to stay well above 4200, because SetUp deletes the block from 4000 to 4200 and needs records
// after it.
constexpr int kRows = 6000;

class WhereNumberComparisonsTest : public AggregateQueryTest, public ::testing::WithParamInterface<EStorageType>
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        // The base class has already opened a database. For the memory run it is closed and
        // replaced, and mSchema is made again because it is built on the database object.
        if (GetParam() == kStorage_RAM)
        {
            mDatabase->Close();
            const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_RAM);
            mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
            mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("where_ram.db")));
            mDatabase->Create();
            mSchema = new MemorySchema(mDatabase.get());
        }
        Run("CREATE TABLE t (k INTEGER, s SMALLINT, us USHORT, n INTEGER, u ULONG, l BIGINT, ul ULLONG, f FLOAT, "
            "d DOUBLE)");
        // Row 1 is s = -19, us = 41, n = -13, u = 4294967294, l = 9223372036854775806, ul =
        // 18446744073709551614, f = -8.5 and d = -4.75. The values of u, l and ul stay close to
        // the ends of their ranges. Steps of 0.5 and 0.25 are exact in binary, so equality with a
        // constant can really hit.
        for (int i = 1; i <= kRows; ++i)
        {
            // Each column has its own NULL period, so the NULLs of two columns seldom fall
            // together. The last 50 rows have no d at all.
            const auto orNull = [&](bool null, const std::string& text) { return null ? std::string("NULL") : text; };
            const std::string row =
                std::to_string(i) + ", " + orNull(i % 5 == 0, std::to_string(i % 41 - 20)) + ", " +
                orNull(i % 6 == 0, std::to_string((i * 41) % 65536)) + ", " +
                orNull(i % 7 == 0, std::to_string(i % 29 - 14)) + ", " +
                orNull(i % 8 == 0, std::to_string(4294967295u - uint32_t(i % 23))) + ", " +
                orNull(i % 9 == 0, std::to_string((i % 2 ? 1 : -1) * (INT64_MAX - i % 31))) + ", " +
                orNull(i % 10 == 0, std::to_string(UINT64_MAX - uint64_t(i % 19))) + ", " +
                orNull(i % 11 == 0, std::to_string((i % 37) * 0.5 - 9)) + ", " +
                orNull(i % 4 == 0 || i > kRows - 50, std::to_string((i % 43) * 0.25 - 5));
            Run(("INSERT INTO t VALUES (" + row + ")").c_str());
        }
        // Leaves both single gaps, one in every 17 records, and one gap of 201 records in a row.
        Run("DELETE FROM t WHERE k % 17 = 3 OR k BETWEEN 4000 AND 4200");
    }

    // Both switches belong to the classes, not to the database, so a value left at false would
    // carry over into later tests of the same process.
    void TearDown() override
    {
        NumberSlotScan::put_Allowed(true);
        zsql::ColumnarAggregation::put_Allowed(true);
        AggregateQueryTest::TearDown();
    }

    void Run(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    // The rows of the answer, or the error it ended in.
    TextRows Answer(const std::string& text, bool scan)
    {
        NumberSlotScan::put_Allowed(scan);
        try
        {
            return Rows(Select(text.c_str()));
        }
        catch (const xException& e)
        {
            // An error becomes an answer of one row. If one way fails, the other must fail with
            // the same code to be equal.
            return {{"error " + std::to_string(e.get_ErrorCode())}};
        }
    }

    // The walk is the reference. Answer sets the switch on every call, so the order of the two
    // calls leaves nothing behind for the next query.
    void ExpectSameBothWays(const std::string& text)
    {
        const TextRows scanned = Answer(text, true);
        const TextRows walked = Answer(text, false);
        EXPECT_EQ(walked, scanned) << text;
    }
};

TEST_P(WhereNumberComparisonsTest, EveryOperatorOverEveryTypeChoosesWhatTheWalkChooses)
{
    const struct
    {
        const char* column;
        // Each column needs at least three constants, since the second and third also serve as
        // bounds below. Quoted ones test texts compared with numbers.
        std::vector<const char*> constants;
    } columns[] = {
        {"s", {"-20", "0", "7", "2.5", "-2.5", "70000", "-70000", "'3'"}},
        {"us", {"0", "41", "32768", "-1", "65535", "65536", "100.5"}},
        {"n", {"-14", "0", "14", "3.75", "-3.75", "2147483648", "-1e10", "'-7'"}},
        {"u", {"4294967295", "4294967280", "0", "-5", "4294967290.5", "1e20"}},
        {"l", {"9223372036854775807", "-9223372036854775807", "0", "9223372036854775790", "-0.5", "1e19"}},
        {"ul", {"18446744073709551615", "18446744073709551600", "0", "-1", "1.5e19"}},
        {"f", {"0", "-9", "0.5", "0.3", "9", "-1e40", "3"}},
        {"d", {"0", "-5", "0.25", "0.3", "5.5", "1e300", "'-4.75'", "7"}},
    };
    for (const auto& c : columns)
    {
        const std::string x = c.column;
        for (const char* constant : c.constants)
            for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
            {
                const std::string where = " FROM t WHERE " + x + " " + op + " " + constant;
                // The totals are compared first, then the list of keys, which shows the exact
                // records even where the totals happen to agree.
                ExpectSameBothWays("SELECT COUNT(*), SUM(k), MIN(k), MAX(k)" + where);
                ExpectSameBothWays("SELECT k" + where + " ORDER BY k");
            }
        // The names give the position in the list, not the size: for u, low is 4294967280 and high
        // is 0. As BETWEEN is tried both ways round, every column gets an ordered and a reversed
        // range.
        const std::string low = c.constants[1];
        const std::string high = c.constants[2];
        // Also joins conditions on the same column, on a second column and with OR, so the choice
        // does not rest on a single comparison.
        for (const std::string& where :
             {x + " BETWEEN " + low + " AND " + high, x + " BETWEEN " + high + " AND " + low,
              x + " > " + low + " AND " + x + " <= " + high, x + " >= " + low + " AND n < 3",
              x + " <> " + high + " AND k > 1000", x + " < " + low + " OR " + x + " > " + high})
            ExpectSameBothWays("SELECT k FROM t WHERE " + where + " ORDER BY k");
    }
}

// The bench's forms: the aggregates of the chosen records, column at a time and by
// the nodes.
TEST_P(WhereNumberComparisonsTest, AggregatesOverTheChosenRecordsAsTheNodesGiveThem)
{
    for (const char* query : {"SELECT COUNT(*), MIN(d), MAX(d) FROM t WHERE n < 10",
                              "SELECT n, COUNT(*), SUM(d) FROM t WHERE d > 1 GROUP BY n ORDER BY n",
                              "SELECT s, COUNT(*), AVG(f), MAX(ul) FROM t WHERE us BETWEEN 100 AND 40000 GROUP BY s",
                              "SELECT COUNT(*), SUM(l), MIN(u) FROM t WHERE f >= 0 AND d <> 0.25"})
    {
        // Both switches change together: column at a time with the scan on one side, nodes with
        // the record walk on the other.
        zsql::ColumnarAggregation::put_Allowed(true);
        const TextRows columnar = Answer(query, true);
        zsql::ColumnarAggregation::put_Allowed(false);
        const TextRows walked = Answer(query, false);
        EXPECT_EQ(walked, columnar) << query;
        // Two empty answers would be equal too, so the queries must also give rows.
        EXPECT_FALSE(walked.empty()) << query;
    }
}

// The text becomes part of the test's name, which GoogleTest limits to letters, digits and
// underscores. SetUp reads the same parameter to choose the storage.
INSTANTIATE_TEST_SUITE_P(Storages, WhereNumberComparisonsTest, ::testing::Values(kStorage_Disk, kStorage_RAM),
                         [](const ::testing::TestParamInfo<EStorageType>& info)
                         { return info.param == kStorage_RAM ? "Memory" : "Disk"; });

} // namespace
} // namespace test
} // namespace qmx
