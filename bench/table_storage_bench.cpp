// The delete map of a disk table on its hot paths: appending records (allocation
// without holes and the header write), refilling holes (the free-bit search), moving
// to a record and walking all records in order.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"

namespace
{

using qmx::smart_ptr;

// A RAM table of no database with its delete map created.
smart_ptr<qmx::Table> NewTable()
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    smart_ptr<qmx::Table> table(
        new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
    table->get_Storage()->Create();
    return table;
}

void Append(qmx::I_TableStorage& storage, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        storage.OnAddRecord(storage.AllocateFreeRecord());
}

void BM_AppendRecords(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const smart_ptr<qmx::Table> table = NewTable();
        state.ResumeTiming();
        Append(*table->get_Storage(), state.range(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendRecords)->Arg(1000)->Arg(100000);

// Every 10th record deleted, then as many records added: each takes the lowest hole.
void BM_RefillHoles(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        const smart_ptr<qmx::Table> table = NewTable();
        qmx::I_TableStorage& storage = *table->get_Storage();
        Append(storage, count);
        for (int64_t id = 5; id < count; id += 10)
            storage.OnDeleteRecord(static_cast<uint32_t>(id));
        state.ResumeTiming();
        Append(storage, count / 10);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / 10));
}
BENCHMARK(BM_RefillHoles)->Arg(10000);

void BM_GoTo(benchmark::State& state)
{
    const smart_ptr<qmx::Table> table = NewTable();
    qmx::I_TableStorage& storage = *table->get_Storage();
    Append(storage, state.range(0));
    std::mt19937 random(42);
    std::vector<uint32_t> ids(4096);
    for (uint32_t& id : ids)
        id = 1 + static_cast<uint32_t>(random() % static_cast<uint32_t>(state.range(0)));
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(storage.GoTo(ids[next]));
        next = (next + 1) % ids.size();
    }
}
BENCHMARK(BM_GoTo)->Arg(100000);

void BM_WalkAllRecords(benchmark::State& state)
{
    const smart_ptr<qmx::Table> table = NewTable();
    qmx::I_TableStorage& storage = *table->get_Storage();
    Append(storage, state.range(0));
    for (int64_t id = 3; id < state.range(0); id += 3)
        storage.OnDeleteRecord(static_cast<uint32_t>(id));
    for (auto _ : state)
    {
        uint32_t visited = 0;
        for (uint32_t id = storage.First(); id != 0; id = storage.Next())
            ++visited;
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkAllRecords)->Arg(100000);

} // namespace
