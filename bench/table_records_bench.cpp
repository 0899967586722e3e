// The record changes of a table on their hot paths: adding records (guards, trigger
// slots, writes, delete map, index entries), updating one field of a record,
// deleting records, and deleting or updating many records at once, on a RAM table
// of two Long fields, one of them indexed.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/I_Property.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;
constexpr qmx::EValueAccess kForUpdate = qmx::kValueAccess_ForChange;

struct Bench
{
    smart_ptr<qmx::Table> table;
    smart_ptr<qmx::I_FieldEx> plain;
    smart_ptr<qmx::I_FieldEx> indexed;
};

smart_ptr<qmx::I_FieldEx> NewField(qmx::Table& table, const char* name)
{
    const smart_ptr<qmx::I_FieldEx> field = table.CreateFieldEx(qmx::String(name), 8, 0, nullptr);
    // The table has no database, so its fields' files are made here.
    field->get_Storage()->Create();
    return field;
}

// A RAM table of no database with its delete map and field files created.
Bench NewBench()
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    Bench bench;
    bench.table = new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1);
    bench.table->get_Storage()->Create();
    bench.plain = NewField(*bench.table, "plain");
    bench.indexed = NewField(*bench.table, "indexed");
    bench.indexed->get_Storage()->MakeIndexed();
    return bench;
}

void Add(Bench& bench, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        bench.plain->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
        bench.indexed->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 97));
        bench.table->AddRecord();
    }
}

void BM_AddRecord(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Bench bench = NewBench();
        state.ResumeTiming();
        Add(bench, state.range(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRecord)->Arg(1000)->Arg(10000);

// One indexed value changed per update, on records met in order.
void BM_UpdateRecord(benchmark::State& state)
{
    Bench bench = NewBench();
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    Add(bench, count);
    uint32_t recId = 0;
    int32_t value = 0;
    for (auto _ : state)
    {
        recId = recId % count + 1;
        bench.table->put_RecID(recId);
        bench.indexed->get_Value(kForUpdate)->put_Long(++value);
        bench.table->UpdateRecord(0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateRecord)->Arg(10000);

void BM_DeleteRecord(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Bench bench = NewBench();
        Add(bench, state.range(0));
        state.ResumeTiming();
        for (uint32_t recId = 1; recId <= state.range(0); ++recId)
            bench.table->DeleteRecord(recId);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteRecord)->Arg(1000);

// Every record at once, without triggers: one check pass, each index thrown out and
// built again once.
void BM_DeleteAllRecords(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Bench bench = NewBench();
        Add(bench, state.range(0));
        state.ResumeTiming();
        bench.table->DeleteAllRecords(smart_ptr<qmx::Set>());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteAllRecords)->Arg(1000)->Arg(10000);

// Every other record, without triggers: the records go one by one with their index
// entries, after one check pass.
void BM_DeleteAllRecords_Half(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Bench bench = NewBench();
        const uint32_t count = static_cast<uint32_t>(state.range(0));
        Add(bench, count);
        const smart_ptr<qmx::BitSet> half(new qmx::BitSet(count));
        for (uint32_t recId = 1; recId <= count; recId += 2)
            half->Append(recId);
        state.ResumeTiming();
        bench.table->DeleteAllRecords(half);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 2);
}
BENCHMARK(BM_DeleteAllRecords_Half)->Arg(1000)->Arg(10000);

// The indexed field of every record gets one new value, field by field.
void BM_UpdateAllRecords(benchmark::State& state)
{
    Bench bench = NewBench();
    Add(bench, state.range(0));
    int32_t value = 0;
    for (auto _ : state)
    {
        bench.indexed->get_Value(kForUpdate)->put_Long(++value);
        bench.table->UpdateAllRecords(smart_ptr<qmx::Set>());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateAllRecords)->Arg(1000)->Arg(10000);

} // namespace
