// Binary links with a many side keep the pairs of that side in a RecID-pair index:
// the costs of linking and unlinking a pair (an index pair, and a column cell or a
// second index pair), of the partner test (one index search), and of following a
// record of the one side to its many partners, over files in memory.
#include <cstdint>
#include <type_traits>

#include <benchmark/benchmark.h>

#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/links/Binary_Link_Many.h"
#include "tests/support/FakeDatabaseStorage.h"
#include "tests/support/LinkRuleTable.h"

namespace
{

using qmx::smart_ptr;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
constexpr uint32_t kPartners = 8;

// A left table of `records` / 8 records and a right table of `records`, each left
// record l linked with the eight right records 8 (l - 1) + 1 .. 8 l; `Link` chooses
// one to many (1) or many to many (0) on the right side's other end.
template <class Link> struct ManyLinkedTables
{
    explicit ManyLinkedTables(uint32_t records)
    {
        (void)gBound;
        database = new qmx::test::LinkTestDatabase();
        storage = new qmx::test::FakeDatabaseStorage();
        storage->storageType = qmx::kStorage_RAM;
        database->put_Storage(storage);
        left = new qmx::test::LinkRuleTable(u"Left", 1, records / kPartners, database);
        right = new qmx::test::LinkRuleTable(u"Right", 2, records, database);
        const uint16_t leftType = std::is_same<Link, qmx::Binary_Link_1M>::value ? 1 : 0;
        link = new Link(database, 1, qmx::String(u"Pairs"), smart_ptr<qmx::I_Table>(left),
                        smart_ptr<qmx::I_Table>(right), leftType, 0, qmx::kOnDelete_SetNull, qmx::kStorage_Default,
                        false);
        link->Create();
        for (uint32_t recID = 1; recID <= records; ++recID)
            link->LinkRecords((recID - 1) / kPartners + 1, recID);
    }

    smart_ptr<qmx::test::LinkTestDatabase> database;
    smart_ptr<qmx::test::FakeDatabaseStorage> storage;
    smart_ptr<qmx::test::LinkRuleTable> left;
    smart_ptr<qmx::test::LinkRuleTable> right;
    smart_ptr<Link> link;
};

template <class Link> void BM_UnlinkAndLinkPair(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    ManyLinkedTables<Link> tables(records);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        const uint32_t left = (recID - 1) / kPartners + 1;
        tables.link->UnlinkRecords(left, recID);
        tables.link->LinkRecords(left, recID);
        recID = recID == records ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK_TEMPLATE(BM_UnlinkAndLinkPair, qmx::Binary_Link_1M)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK_TEMPLATE(BM_UnlinkAndLinkPair, qmx::Binary_Link_MM)->Arg(1 << 10)->Arg(1 << 16);

template <class Link> void BM_IsLinked(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    ManyLinkedTables<Link> tables(records);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        uint32_t pair[2] = {(recID - 1) / kPartners + 1, recID};
        benchmark::DoNotOptimize(tables.link->get_IsLinked(pair));
        recID = recID == records ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_IsLinked, qmx::Binary_Link_1M)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK_TEMPLATE(BM_IsLinked, qmx::Binary_Link_MM)->Arg(1 << 10)->Arg(1 << 16);

template <class Link> void BM_FindManyPartners(benchmark::State& state)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    ManyLinkedTables<Link> tables(records);
    const uint32_t lefts = records / kPartners;
    uint32_t recID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFrom1ToMany(recID));
        recID = recID == lefts ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPartners);
}
BENCHMARK_TEMPLATE(BM_FindManyPartners, qmx::Binary_Link_1M)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK_TEMPLATE(BM_FindManyPartners, qmx::Binary_Link_MM)->Arg(1 << 10)->Arg(1 << 16);

} // namespace
