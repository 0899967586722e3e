// Running a batch through the SQL database: parsed and prepared every time (no bound
// values), taken from the plan pool (bound values), and the pool's lookup among a
// full pool of texts of the same length. A query text without bound values run
// again (its statements kept), and query texts that differ in a literal, each run
// as a first one. Then one prepared INSERT with bound values
// a row into a table without indexes, so that the time is the statement's own and
// the record's write, not index upkeep, and the same INSERT in the batch form.
#include <cstdint>
#include <string>
#include <vector>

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

const char kInsert[] = "INSERT INTO t (k, s, d) VALUES (?, ?, ?)";
const std::u16string kText(u"abcdefghijklmnop");

// A new disk database in the working folder, holding the table of the inserts.
smart_ptr<zsql::I_SqlDatabase> NewInsertDatabase()
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewDatabase();
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("bench.zdb")));
    base->Create();
    database->SqlExecute(String("CREATE TABLE t (k LONG, s VARCHAR(16), d DOUBLE)"), smart_ptr<zsql::ValueList>());
    return database;
}

void BM_PreparedInsertRow(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewInsertDatabase();
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(3, true));
    int32_t chars = 16;
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueString(false, &chars)));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDouble()));
    const String text(kInsert);
    int32_t k = 0;
    for (auto _ : state)
    {
        values->get_ItemAt(1)->put_Long(++k);
        values->get_ItemAt(2)->put_String(kText.data(), kText.data() + kText.size());
        values->get_ItemAt(3)->put_Double(k * 0.5);
        benchmark::DoNotOptimize(database->SqlExecute(text, values));
    }
    database->get_BaseDatabase()->Close();
}
BENCHMARK(BM_PreparedInsertRow);

// The same INSERT in the batch form: 1,000 rows, given by column, per call.
void BM_PreparedInsertBatch(benchmark::State& state)
{
    constexpr int32_t kRows = 1000;
    const smart_ptr<zsql::I_SqlDatabase> database = NewInsertDatabase();
    const smart_ptr<zsql::ValueLists> columns(new zsql::ValueLists(3, true));
    for (int32_t c = 0; c < 3; ++c)
        columns->AddItem(smart_ptr<zsql::ValueList>(new zsql::ValueList(kRows, true)));
    int32_t chars = 16;
    for (int32_t k = 1; k <= kRows; ++k)
    {
        columns->get_ItemAt(1)->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
        columns->get_ItemAt(1)->get_ItemAt(k)->put_Long(k);
        columns->get_ItemAt(2)->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueString(false, &chars)));
        columns->get_ItemAt(2)->get_ItemAt(k)->put_String(kText.data(), kText.data() + kText.size());
        columns->get_ItemAt(3)->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDouble()));
        columns->get_ItemAt(3)->get_ItemAt(k)->put_Double(k * 0.5);
    }
    const String text(kInsert);
    for (auto _ : state)
        benchmark::DoNotOptimize(database->SqlExecute(text, columns));
    state.SetItemsProcessed(state.iterations() * kRows);
    database->get_BaseDatabase()->Close();
}
BENCHMARK(BM_PreparedInsertBatch);

// A query over a table of 16 rows, read to its end, in text form only.
void RunQueryText(zsql::I_SqlDatabase& database, const String& text)
{
    const smart_ptr<zsql::I_Cursor> cursor =
        database.SqlSelect(text, zsql::kCursorLocation_Server, zsql::kLockType_None,
                           zsql::kCursorDirection_Forward, nullptr);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        benchmark::DoNotOptimize(cursor->get_Field(1)->get_Value()->get_Long());
}

smart_ptr<zsql::I_SqlDatabase> NewQueryDatabase()
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewInsertDatabase();
    for (int k = 1; k <= 16; ++k)
        database->SqlExecute(String(("INSERT INTO t (k, s, d) VALUES (" + std::to_string(k) + ", 'x', 0.5)").c_str()),
                             smart_ptr<zsql::ValueList>());
    return database;
}

void BM_QueryTextRunAgain(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewQueryDatabase();
    const String text("SELECT k FROM t WHERE k > 12");
    for (auto _ : state)
        RunQueryText(*database, text);
    database->get_BaseDatabase()->Close();
}
BENCHMARK(BM_QueryTextRunAgain);

// 64 texts, more than the plan pool and the parser keep, so each run parses.
void BM_QueryTextsEachNew(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewQueryDatabase();
    std::vector<String> texts;
    for (int i = 0; i < 64; ++i)
        texts.push_back(String(("SELECT k FROM t WHERE k > " + std::to_string(i)).c_str()));
    size_t next = 0;
    for (auto _ : state)
    {
        RunQueryText(*database, texts[next]);
        next = (next + 1) % texts.size();
    }
    database->get_BaseDatabase()->Close();
}
BENCHMARK(BM_QueryTextsEachNew);

} // namespace
