// The aggregates on their hot path: one calculation over a group of records, as
// the aggregate-table builder asks for each group, on a RAM table with a nullable
// Long field (every tenth record NULL). DISTINCT is measured over a group sorted by
// the value (no sort needed) and over one in record-id order (the values sorted).
// Then GROUP BY end to end, from SQL text into an aggregate table: one sort of the
// record ids on the grouping column, one calculation and one record per group.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/io/I_Property.h"
#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Environment.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

struct Bench
{
    smart_ptr<qmx::Table> table;
    smart_ptr<qmx::I_FieldEx> x;
    std::vector<uint32_t> byId;
    std::vector<uint32_t> byValue;
};

// Strings, the text routines and the value classes are the engine's, as after
// loading the library.
void BindEngine()
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
}

// `count` records whose x cycles through 97 values.
Bench NewBench(int64_t count)
{
    BindEngine();
    Bench bench;
    bench.table = new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1);
    bench.table->get_Storage()->Create();
    bench.x = bench.table->CreateFieldEx(qmx::String("x"), 8, qmx::kFldNullable, nullptr);
    bench.x->get_Storage()->Create();
    for (int64_t i = 0; i < count; ++i)
    {
        if (i % 10 == 9)
            bench.x->put_IsNull(true, kPlain);
        else
            bench.x->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 97));
        bench.byId.push_back(bench.table->AddRecord());
    }
    bench.byValue = bench.byId;
    std::stable_sort(bench.byValue.begin(), bench.byValue.end(),
                     [](uint32_t a, uint32_t b) { return (a - 1) % 97 < (b - 1) % 97; });
    return bench;
}

smart_ptr<qmx::ArraySet> Selection(const std::vector<uint32_t>& ids)
{
    smart_ptr<qmx::ArraySet> set(new qmx::ArraySet(static_cast<uint32_t>(ids.size())));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

// range(0): records; range(1): kind; range(2): 1 for DISTINCT; range(3): 1 for a
// group sorted by x.
void BM_AggregateOverGroup(benchmark::State& state)
{
    const Bench bench = NewBench(state.range(0));
    const smart_ptr<qmx::I_ENode> x(qmx::ENode_Field::Factory(nullptr, bench.x, qmx::kTriggerRef_None));
    const smart_ptr<qmx::I_ENode> agr(
        qmx::zsql::make_enodeAgr(static_cast<qmx::ENode_Agr>(state.range(1)), x, state.range(2) == 0));
    qmx::Environment environment{smart_ptr<qmx::I_DatabaseEx>()};
    agr->Preprocess(&environment);
    agr->SetSelection(Selection(state.range(3) != 0 ? bench.byValue : bench.byId));
    const uint32_t last = static_cast<uint32_t>(bench.byId.size());
    for (auto _ : state)
    {
        agr->SetGroup(1, last);
        benchmark::DoNotOptimize(agr->llong_val(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AggregateOverGroup)
    ->ArgNames({"records", "kind", "distinct", "sorted"})
    ->Args({10000, qmx::kAgr_Count, 0, 0})
    ->Args({10000, qmx::kAgr_Count, 1, 1})
    ->Args({10000, qmx::kAgr_Count, 1, 0})
    ->Args({10000, qmx::kAgr_Max, 0, 0})
    ->Args({10000, qmx::kAgr_Sum, 0, 0})
    ->Args({10000, qmx::kAgr_Sum, 1, 0})
    ->Args({10000, qmx::kAgr_StdDev, 0, 0});

// A RAM database with t(a, b, v) of `records` records: a spread over `groups`
// values, b = i % 2, v = i.
smart_ptr<qmx::zsql::I_SqlDatabase> GroupedTable(int64_t records, int64_t groups)
{
    const smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    const smart_ptr<qmx::I_Table> table =
        base->CreateTable(qmx::String("t"), qmx::kTblPermanent, qmx::kStorage_Default, 1);
    const smart_ptr<qmx::I_Field> a = table->CreateField(qmx::String("a"), 8, 0, nullptr);
    const smart_ptr<qmx::I_Field> b = table->CreateField(qmx::String("b"), 8, 0, nullptr);
    const smart_ptr<qmx::I_Field> x = table->CreateField(qmx::String("v"), 8, qmx::kFldNullable, nullptr);
    for (int64_t i = 0; i < records; ++i)
    {
        table->SetBlank(kPlain);
        a->get_Value(kPlain)->put_Long(static_cast<int32_t>((i * 7919) % groups));
        b->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 2));
        x->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
        table->AddRecord();
    }
    return database;
}

void RunSelect(benchmark::State& state, const smart_ptr<qmx::zsql::I_SqlDatabase>& database, const char* text)
{
    const qmx::String query(text);
    for (auto _ : state)
    {
        const smart_ptr<qmx::zsql::I_Cursor> cursor =
            database->SqlSelect(query, qmx::zsql::kCursorLocation_Server, qmx::zsql::kLockType_None,
                                qmx::zsql::kCursorDirection_Forward, nullptr);
        benchmark::DoNotOptimize(cursor->get_RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// range(0): records; range(1): groups; range(2): 1 for WITH ROLLUP.
void BM_GroupByIntoAggregateTable(benchmark::State& state)
{
    BindEngine();
    RunSelect(state, GroupedTable(state.range(0), state.range(1)),
              state.range(2) != 0 ? "SELECT a, b, SUM(v), COUNT(*) FROM t GROUP BY a, b WITH ROLLUP"
                                  : "SELECT a, b, SUM(v), COUNT(*) FROM t GROUP BY a, b");
}
BENCHMARK(BM_GroupByIntoAggregateTable)
    ->ArgNames({"records", "groups", "rollup"})
    ->Args({10000, 100, 0})
    ->Args({10000, 1000, 0})
    ->Args({1000000, 1000, 0})
    ->Args({10000, 100, 1});

// SUM and AVG of one field, which share one walk of the records; range(1): groups
// (0: none, the whole table).
void BM_SumAndAverageOfAField(benchmark::State& state)
{
    BindEngine();
    RunSelect(state, GroupedTable(state.range(0), std::max<int64_t>(state.range(1), 1)),
              state.range(1) != 0 ? "SELECT a, SUM(v), AVG(v) FROM t GROUP BY a" : "SELECT SUM(v), AVG(v) FROM t");
}
BENCHMARK(BM_SumAndAverageOfAField)
    ->ArgNames({"records", "groups"})
    ->Args({10000, 0})
    ->Args({10000, 100})
    ->Args({1000000, 0});

// A RAM database with t(g, d) of `records` records: g = i % 100 (Long), d = i / 4
// (Double).
smart_ptr<qmx::zsql::I_SqlDatabase> FilteredTable(int64_t records)
{
    const smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const smart_ptr<qmx::I_Table> table =
        database->get_BaseDatabase()->CreateTable(qmx::String("t"), qmx::kTblPermanent, qmx::kStorage_Default, 1);
    const smart_ptr<qmx::I_Field> g = table->CreateField(qmx::String("g"), 8, 0, nullptr);
    const smart_ptr<qmx::I_Field> d = table->CreateField(qmx::String("d"), 13, 0, nullptr);
    for (int64_t i = 0; i < records; ++i)
    {
        table->SetBlank(kPlain);
        g->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 100));
        d->get_Value(kPlain)->put_Double(static_cast<double>(i) * 0.25);
        table->AddRecord();
    }
    return database;
}

// Aggregates over the records a WHERE of one comparison chose: range(1) 0 for the
// whole-table aggregates where g < 10, 1 for GROUP BY g where d > 1000.
void BM_AggregatesWhere(benchmark::State& state)
{
    BindEngine();
    RunSelect(state, FilteredTable(state.range(0)),
              state.range(1) == 0 ? "SELECT COUNT(*), MIN(d), MAX(d) FROM t WHERE g < 10"
                                  : "SELECT g, COUNT(*), SUM(d) FROM t WHERE d > 1000 GROUP BY g ORDER BY g");
}
BENCHMARK(BM_AggregatesWhere)->ArgNames({"records", "grouped"})->Args({200000, 0})->Args({200000, 1});

} // namespace
