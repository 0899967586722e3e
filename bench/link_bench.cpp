// One-to-one binary links answer every question about a record with one cell read:
// the costs of linking and unlinking a pair, following a record to its partner, and
// collecting every linked record of a side, over columns in memory. An ObjectPtr
// field answers from its own column and index: re-pointing a child, following a
// child to its parent and finding a parent's children.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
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

// An ObjectPtr field of a RAM database: Children of `records` records, child c
// pointing at parent (c mod parents) + 1, Parents of records / 8 records.
struct PointerTables
{
    explicit PointerTables(uint32_t records) : parents(records / 8)
    {
        (void)gBound;
        database = new qmx::Database(qmx::kStorage_RAM);
        database->FinishConstruction();
        // A RAM database keeps nothing at its location, but needs one to be created.
        database->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("link_bench")));
        database->Create();
        parentTable = database->CreateTableEx(qmx::String("Parents"), qmx::kTblDefault, qmx::kStorage_Default, 1);
        childTable = database->CreateTableEx(qmx::String("Children"), qmx::kTblDefault, qmx::kStorage_Default, 1);
        const smart_ptr<qmx::I_Field> id = parentTable->CreateField(qmx::String("id"), 8, 0, nullptr);
        for (uint32_t p = 1; p <= parents; ++p)
        {
            id->get_Value(kChange)->put_Long(static_cast<int32_t>(p));
            parentTable->AddRecord();
        }
        const smart_ptr<qmx::PropertyContainer> properties(new qmx::PropertyContainer());
        properties->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_Target(smart_ptr<qmx::I_Table>(parentTable.get()))));
        pointer = childTable->CreateField(qmx::String("parent"), 30, 0, properties);
        for (uint32_t c = 1; c <= records; ++c)
        {
            pointer->get_Value(kChange)->put_ULong(c % parents + 1);
            childTable->AddRecord();
        }
        link = smart_ptr<qmx::I_Link2>(pointer);
    }

    static constexpr qmx::EValueAccess kChange = qmx::kValueAccess_ForChange;
    uint32_t parents;
    smart_ptr<qmx::Database> database;
    smart_ptr<qmx::I_TableEx> parentTable;
    smart_ptr<qmx::I_TableEx> childTable;
    smart_ptr<qmx::I_Field> pointer;
    smart_ptr<qmx::I_Link2> link;
};

void BM_ObjectPtrRepoint(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    PointerTables tables(records);
    uint32_t child = 1;
    for (auto _ : state)
    {
        // Each step moves the pointer (and its index pair) to the next parent.
        tables.link->LinkRecords((child + 1) % tables.parents + 1, child);
        tables.link->LinkRecords(child % tables.parents + 1, child);
        child = child == records ? 1 : child + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_ObjectPtrRepoint)->Arg(1 << 10)->Arg(1 << 15);

void BM_ObjectPtrFollowToParent(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    PointerTables tables(records);
    uint32_t child = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFromManyTo1(child));
        child = child == records ? 1 : child + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ObjectPtrFollowToParent)->Arg(1 << 10)->Arg(1 << 15);

void BM_ObjectPtrFindChildren(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    PointerTables tables(records);
    uint32_t parent = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFrom1ToMany(parent));
        parent = parent == tables.parents ? 1 : parent + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
BENCHMARK(BM_ObjectPtrFindChildren)->Arg(1 << 10)->Arg(1 << 15);

} // namespace
