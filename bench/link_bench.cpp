// One-to-one binary links answer every question about a record with one cell read:
// the costs of linking and unlinking a pair, following a record to its partner, and
// collecting every linked record of a side, over columns in memory.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "tests/support/FakeDatabaseStorage.h"
#include "tests/support/LinkRuleTable.h"

namespace
{

using qmx::smart_ptr;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

// Two tables of `records` records and a RAM link between them that pairs record r
// with record records + 1 - r on every other record.
struct LinkedTables
{
    explicit LinkedTables(uint32_t records)
    {
        (void)gBound;
        database = new qmx::test::LinkTestDatabase();
        storage = new qmx::test::FakeDatabaseStorage();
        storage->storageType = qmx::kStorage_RAM;
        database->put_Storage(storage);
        left = new qmx::test::LinkRuleTable(u"Left", 1, records, database);
        right = new qmx::test::LinkRuleTable(u"Right", 2, records, database);
        link = new qmx::Binary_Link_11(database, 1, qmx::String(u"Pairs"), smart_ptr<qmx::I_Table>(left),
                                       smart_ptr<qmx::I_Table>(right), 1, 1, qmx::kOnDelete_SetNull,
                                       qmx::kStorage_Default, false);
        link->Create();
        for (uint32_t recID = 1; recID <= records; recID += 2)
            link->LinkRecords(recID, records + 1 - recID);
    }

    smart_ptr<qmx::test::LinkTestDatabase> database;
    smart_ptr<qmx::test::FakeDatabaseStorage> storage;
    smart_ptr<qmx::test::LinkRuleTable> left;
    smart_ptr<qmx::test::LinkRuleTable> right;
    smart_ptr<qmx::Binary_Link_11> link;
};

void BM_LinkAndUnlinkPair(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    LinkedTables tables(records);
    uint32_t recID = 2;
    for (auto _ : state)
    {
        tables.link->LinkRecords(recID, records + 1 - recID);
        tables.link->UnlinkRecords(recID, records + 1 - recID);
        recID = recID + 2 > records ? 2 : recID + 2;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_LinkAndUnlinkPair)->Arg(1 << 10)->Arg(1 << 16);

void BM_FindPartner(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    LinkedTables tables(records);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFrom1ToMany(recID));
        recID = recID == records ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindPartner)->Arg(1 << 10)->Arg(1 << 16);

void BM_FindAllLinked(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    LinkedTables tables(records);
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.link->FindAllLinkedInManyTable());
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
BENCHMARK(BM_FindAllLinked)->Arg(1 << 10)->Arg(1 << 16);

} // namespace
