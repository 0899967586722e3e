// The two-table join over a one-to-one binary link: an inner join walks the link's
// two index iterators once in key order, an outer join looks every driving record's
// partner up through the link. Both over columns in memory, with every other record
// linked and the right selection narrowed to half its table.
//
// The three-table join: the planned first pair, the step that widens its rows by a
// third table through a second link, and the columns put into the caller's order.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/sets/BitSet.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/Join.h"
#include "engine/search/joins/JoinPair.h"
#include "engine/search/joins/Join_Builder_2.h"
#include "tests/support/FakeDatabaseStorage.h"
#include "tests/support/LinkRuleTable.h"

namespace
{

using qmx::smart_ptr;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

// Two tables of `records` records; record r of the left table is linked with record
// records + 1 - r of the right one on every other record.
struct JoinedTables
{
    explicit JoinedTables(uint32_t records)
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
        leftSelection = left->SelectAllRecords().get();
        smart_ptr<qmx::BitSet> half = right->SelectNoneRecords();
        for (uint32_t recID = 1; recID <= records; recID += 2)
            half->Append(recID);
        half->Append(records);
        rightSelection = half.get();
    }

    ~JoinedTables() { link->Close(); }

    uint32_t Join(qmx::EJoinType type) const
    {
        const smart_ptr<qmx::TableOrAlias> leftEntry(new qmx::TableOrAlias(smart_ptr<qmx::I_TableEx>(left.get())));
        const smart_ptr<qmx::TableOrAlias> rightEntry(new qmx::TableOrAlias(smart_ptr<qmx::I_TableEx>(right.get())));
        const smart_ptr<qmx::JoinPair> pair(
            new qmx::JoinPair(smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(leftEntry, leftSelection)),
                              smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(rightEntry, rightSelection)),
                              smart_ptr<qmx::I_Link>(link.get()), type));
        const smart_ptr<qmx::Join_Builder_2> builder(new qmx::Join_Builder_2(pair));
        builder->Build(nullptr);
        return builder->get_Storage()->get_RecordCount();
    }

    smart_ptr<qmx::test::LinkTestDatabase> database;
    smart_ptr<qmx::test::FakeDatabaseStorage> storage;
    smart_ptr<qmx::test::LinkRuleTable> left;
    smart_ptr<qmx::test::LinkRuleTable> right;
    smart_ptr<qmx::Binary_Link_11> link;
    smart_ptr<qmx::Set> leftSelection;
    smart_ptr<qmx::Set> rightSelection;
};

// The tables above and a third one linked with the right table record for record.
struct ThreeTables : JoinedTables
{
    explicit ThreeTables(uint32_t records) : JoinedTables(records)
    {
        third = new qmx::test::LinkRuleTable(u"Third", 3, records, database);
        second = new qmx::Binary_Link_11(database, 2, qmx::String(u"Next"), smart_ptr<qmx::I_Table>(right),
                                         smart_ptr<qmx::I_Table>(third), 1, 1, qmx::kOnDelete_SetNull,
                                         qmx::kStorage_Default, false);
        second->Create();
        for (uint32_t recID = 1; recID <= records; ++recID)
            second->LinkRecords(recID, recID);
        thirdSelection = third->SelectAllRecords().get();
    }

    ~ThreeTables() { second->Close(); }

    uint32_t Join(qmx::EJoinType type) const
    {
        const smart_ptr<qmx::TableOrAlias> entries[] = {
            smart_ptr<qmx::TableOrAlias>(new qmx::TableOrAlias(smart_ptr<qmx::I_TableEx>(left.get()))),
            smart_ptr<qmx::TableOrAlias>(new qmx::TableOrAlias(smart_ptr<qmx::I_TableEx>(right.get()))),
            smart_ptr<qmx::TableOrAlias>(new qmx::TableOrAlias(smart_ptr<qmx::I_TableEx>(third.get())))};
        const smart_ptr<qmx::JoinPairArray> pairs(new qmx::JoinPairArray(2, false));
        pairs->AddItem(smart_ptr<qmx::JoinPair>(
            new qmx::JoinPair(smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(entries[0], leftSelection)),
                              smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(entries[1], rightSelection)),
                              smart_ptr<qmx::I_Link>(link.get()), qmx::kJoin_Inner)));
        pairs->AddItem(smart_ptr<qmx::JoinPair>(
            new qmx::JoinPair(smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(entries[1], rightSelection)),
                              smart_ptr<qmx::JoinOperand>(new qmx::JoinOperand(entries[2], thirdSelection)),
                              smart_ptr<qmx::I_Link>(second.get()), type)));
        // The right table comes first: every row is rewritten into this order.
        const smart_ptr<qmx::JoinTableArray> order(new qmx::JoinTableArray(3, false));
        for (const uint32_t i : {1, 0, 2})
            order->AddItem(entries[i]);
        const smart_ptr<qmx::Join_Builder> builder(new qmx::Join_Builder(pairs, order));
        builder->Build(nullptr);
        return builder->get_Storage()->get_RecordCount();
    }

    smart_ptr<qmx::test::LinkRuleTable> third;
    smart_ptr<qmx::Binary_Link_11> second;
    smart_ptr<qmx::Set> thirdSelection;
};

void RunThreeTableJoin(benchmark::State& state, qmx::EJoinType type)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    const ThreeTables tables(records);
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.Join(type));
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}

void BM_ThreeTableInnerJoin(benchmark::State& state)
{
    RunThreeTableJoin(state, qmx::kJoin_Inner);
}
BENCHMARK(BM_ThreeTableInnerJoin)->Arg(1 << 10)->Arg(1 << 16);

void BM_ThreeTableLeftOuterJoin(benchmark::State& state)
{
    RunThreeTableJoin(state, qmx::kJoin_LeftOuter);
}
BENCHMARK(BM_ThreeTableLeftOuterJoin)->Arg(1 << 10)->Arg(1 << 16);

void RunJoin(benchmark::State& state, qmx::EJoinType type)
{
    const uint32_t records = static_cast<uint32_t>(state.range(0));
    const JoinedTables tables(records);
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.Join(type));
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}

void BM_InnerJoinSortMerge(benchmark::State& state)
{
    RunJoin(state, qmx::kJoin_Inner);
}
BENCHMARK(BM_InnerJoinSortMerge)->Arg(1 << 10)->Arg(1 << 16);

void BM_LeftOuterJoin(benchmark::State& state)
{
    RunJoin(state, qmx::kJoin_LeftOuter);
}
BENCHMARK(BM_LeftOuterJoin)->Arg(1 << 10)->Arg(1 << 16);

} // namespace
