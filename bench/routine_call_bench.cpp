// Calls of stored routines: a SQL function evaluated once per record of a query
// (against the same expression written inline), and a CALL of a procedure that
// changes one row.
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

// Both set-up calls run while this constant is initialised, so they are done before a benchmark
// body creates a database; the comma operator drops their results and leaves true.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

constexpr int kRows = 1000;

class RoutineDatabase
{
public:
    RoutineDatabase()
    {
        mSql = zsql::CreateSqlDatabase(qmx::kStorage_RAM);
        // Location first, then Create, then SQL: the statements below need a base database that
        // exists.
        mSql->get_BaseDatabase()->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("routines.zdb")));
        mSql->get_BaseDatabase()->Create();
        Execute("CREATE TABLE t (a LONG)");
        // Stores 0 to 999, so the `>= 0` conditions of both queries hold for all 1,000 records.
        for (int i = 0; i < kRows; ++i)
            Execute(("INSERT INTO t (a) VALUES (" + std::to_string(i) + ")").c_str());
        Execute("CREATE FUNCTION twice (n LONG) RETURNS LONG BEGIN RETURN n * 2; END");
        Execute("CREATE PROCEDURE bump (n LONG) BEGIN UPDATE t SET a = a + 1 WHERE a = n; END");
    }
    ~RoutineDatabase() { mSql->get_BaseDatabase()->Close(); }

    uint32_t Execute(const char* text) { return mSql->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        return mSql->SqlSelect(String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                               zsql::kCursorDirection_Forward, nullptr);
    }

private:
    smart_ptr<zsql::I_SqlDatabase> mSql;
};

// The database is filled before the loop, so only SqlSelect and the release of its cursor are
// timed; no record is fetched through the cursor.
void SelectEveryRecord(benchmark::State& state, const char* text)
{
    RoutineDatabase database;
    for (auto _ : state)
        benchmark::DoNotOptimize(database.Select(text));
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FunctionPerRecord(benchmark::State& state)
{
    SelectEveryRecord(state, "SELECT twice(a) FROM t WHERE twice(a) >= 0");
}
BENCHMARK(BM_FunctionPerRecord);

void BM_InlineExpressionPerRecord(benchmark::State& state)
{
    SelectEveryRecord(state, "SELECT a * 2 FROM t WHERE a * 2 >= 0");
}
BENCHMARK(BM_InlineExpressionPerRecord);

void BM_CallProcedure(benchmark::State& state)
{
    RoutineDatabase database;
    // The argument -1 equals none of the stored values, so the UPDATE in bump finds no row and the
    // table stays the same from pass to pass. With 5, the first call would turn 5 into 6 and later
    // calls would find no 5.
    for (auto _ : state)
        benchmark::DoNotOptimize(database.Execute("CALL bump(-1)"));
}
BENCHMARK(BM_CallProcedure);

} // namespace
