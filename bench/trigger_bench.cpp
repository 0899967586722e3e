// Firing triggers: the same INSERT of one row (from the plan pool, with a bound
// value) into a RAM table without a trigger, with a row-level AFTER INSERT trigger
// whose body inserts into a second table, and with a WHEN condition that skips it.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

// 0: no trigger; 1: the trigger runs its body; 2: its WHEN condition gives 0.
const char* const kTriggers[] = {
    nullptr,
    "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (v) VALUES (NEW.a); END",
    "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW WHEN (NEW.a < 0) "
    "BEGIN INSERT INTO log (v) VALUES (NEW.a); END",
};

void BM_InsertWithTrigger(benchmark::State& state)
{
    (void)gBound;
    const smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    // A RAM database keeps nothing at its location, but needs one to be created.
    base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("trigger_bench")));
    base->Create();
    const smart_ptr<zsql::ValueList> none;
    database->SqlExecute(String("CREATE TABLE t (a LONG); CREATE TABLE log (v LONG)"), none);
    if (const char* trigger = kTriggers[state.range(0)])
        database->SqlExecute(String(trigger), none);
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
    values->AddItem(base->CreateValue(8, 0, nullptr));
    values->get_ItemAt(1)->put_Long(7);
    const String insert("INSERT INTO t (a) VALUES (?)");
    for (auto _ : state)
        benchmark::DoNotOptimize(database->SqlExecute(insert, values));
    base->Close();
}
BENCHMARK(BM_InsertWithTrigger)->Arg(0)->Arg(1)->Arg(2);

} // namespace
