// Running a batch through the SQL database: parsed and prepared every time (no bound
// values), taken from the plan pool (bound values), and the pool's lookup among a
// full pool of texts of the same length. Then one prepared INSERT with bound values
// a row into a table without indexes, so that the time is the statement's own and
// the record's write, not index upkeep.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlPlan.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

const char kBatch[] = "COMMIT; ROLLBACK; COMMIT";

smart_ptr<zsql::I_SqlDatabase> NewDatabase()
{
    return zsql::CreateSqlDatabase(qmx::kStorage_RAM);
}

void BM_ExecuteParsedEveryTime(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewDatabase();
    const String text(kBatch);
    for (auto _ : state)
        benchmark::DoNotOptimize(database->SqlExecute(text, smart_ptr<zsql::ValueList>()));
}
BENCHMARK(BM_ExecuteParsedEveryTime);

void BM_ExecuteFromThePlanPool(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewDatabase();
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
    values->AddItem(base->CreateValue(8, 0, nullptr));
    const String text(kBatch);
    for (auto _ : state)
        benchmark::DoNotOptimize(database->SqlExecute(text, values));
}
BENCHMARK(BM_ExecuteFromThePlanPool);

void BM_PlanLookupInAFullPool(benchmark::State& state)
{
    zsql::SqlPlanPool pool;
    for (int i = 0; i < 10; ++i)
    {
        const std::string text = "SELECT * FROM t WHERE a = ? AND b = " + std::to_string(i);
        pool.put_SqlPlan(new zsql::SqlPlan(smart_ptr<zsql::SqlEnvironmentArray>(new zsql::SqlEnvironmentArray(1, true)),
                                           String(text.c_str())));
    }
    const String last("SELECT * FROM t WHERE a = ? AND b = 9");
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.get_SqlPlan(last));
}
BENCHMARK(BM_PlanLookupInAFullPool);

void BM_PreparedInsertRow(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewDatabase();
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("bench.zdb")));
    base->Create();
    database->SqlExecute(String("CREATE TABLE t (k LONG, s VARCHAR(16), d DOUBLE)"), smart_ptr<zsql::ValueList>());
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(3, true));
    int32_t chars = 16;
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueString(false, &chars)));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDouble()));
    const String text("INSERT INTO t (k, s, d) VALUES (?, ?, ?)");
    const std::u16string s(u"abcdefghijklmnop");
    int32_t k = 0;
    for (auto _ : state)
    {
        values->get_ItemAt(1)->put_Long(++k);
        values->get_ItemAt(2)->put_String(s.data(), s.data() + s.size());
        values->get_ItemAt(3)->put_Double(k * 0.5);
        benchmark::DoNotOptimize(database->SqlExecute(text, values));
    }
    base->Close();
}
BENCHMARK(BM_PreparedInsertRow);

} // namespace
