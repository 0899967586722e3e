// The schema catalogue on its hot paths: a property read (a search of the object's
// items by parent, their kinds, then the property's text) and a property rewrite,
// among the items of a RAM database with many objects, as a database's opening and
// its schema changes meet them. The second argument of the read is 1 for a read
// during a schema read, when the items found under an object answer again.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/Schema_OnSysTables.h"

namespace
{

using qmx::smart_ptr;

// A schema object with an item and no children.
class Item : public qmx::I_SchemaStorable_Impl
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Item(qmx::I_SchemaStorable* parent) : I_SchemaStorable_Impl(parent, qmx::kSysItem_View) {}
    const qmx::INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const qmx::INTERFACE_ITEM table[] = {
            {qmx::IID_I_SchemaStorable, qmx::OffsetOf<qmx::I_SchemaStorable>(this)}, {0, 0}};
        return table;
    }
    smart_ptr<qmx::I_SchemaStorable> CreateElementInstance(qmx::SysItemKind, uint32_t) override { return nullptr; }
};

struct Bench
{
    smart_ptr<qmx::Database> database;
    qmx::Schema_OnSysTables* schema = nullptr;
    smart_ptr<Item> items[64];
};

constexpr qmx::SysItemKind kName = qmx::kSysItem_ViewName;

// A RAM database with `objects` items, each with its name and two more properties.
Bench NewBench(int64_t objects)
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    Bench bench;
    bench.database = new qmx::Database(qmx::kStorage_RAM);
    bench.database->FinishConstruction();
    // A RAM database keeps nothing at its location, but needs one to be created.
    bench.database->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("catalogue_bench")));
    bench.database->Create();
    bench.schema = dynamic_cast<qmx::Schema_OnSysTables*>(bench.database->get_Schema().get());
    for (int64_t i = 0; i < objects; ++i)
    {
        const smart_ptr<Item> item(new Item(static_cast<qmx::I_SchemaStorable*>(bench.database.get())));
        item->WriteToSchema(false);
        const smart_ptr<qmx::I_SchemaStorable> self(item.get());
        bench.schema->SetProperty(self, kName, qmx::String("view_").addInt(static_cast<int32_t>(i)));
        bench.schema->SetProperty(self, qmx::kSysItem_TriggerID, static_cast<int32_t>(i));
        bench.schema->SetProperty(self, qmx::kSysItem_TriggerName, qmx::String("text"));
        if (i < 64)
            bench.items[i] = item;
    }
    return bench;
}

void BM_GetProperty(benchmark::State& state)
{
    Bench bench = NewBench(state.range(0));
    const bool reading = state.range(1) != 0;
    if (reading)
        bench.schema->BeginSchemaRead();
    uint32_t next = 0;
    for (auto _ : state)
    {
        const smart_ptr<qmx::I_SchemaStorable> self(bench.items[next++ % 64].get());
        benchmark::DoNotOptimize(bench.schema->GetProperty(self, kName, nullptr));
    }
    if (reading)
        bench.schema->EndSchemaRead();
    state.SetItemsProcessed(state.iterations());
    bench.database->Close();
}
BENCHMARK(BM_GetProperty)->Args({64, 0})->Args({2000, 0})->Args({64, 1})->Args({2000, 1});

void BM_SetProperty(benchmark::State& state)
{
    Bench bench = NewBench(state.range(0));
    uint32_t next = 0;
    for (auto _ : state)
    {
        const smart_ptr<qmx::I_SchemaStorable> self(bench.items[next % 64].get());
        bench.schema->SetProperty(self, qmx::kSysItem_TriggerID, static_cast<int32_t>(next++));
    }
    state.SetItemsProcessed(state.iterations());
    bench.database->Close();
}
BENCHMARK(BM_SetProperty)->Arg(64)->Arg(2000);

} // namespace
