// The searches of a field over a RAM table of 10000 records: a value search on the
// scan road (one UseFormula walk reading every record) and on the index road, a
// NOT-NULL search, DISTINCT through the sorter, and the sum of a column.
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
#include "engine/schema/fields/FieldAggregates.h"
#include "engine/schema/tables/Table.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;
// Passed for the plain field too: the calls are the same on both roads, and only the field
// searched differs.
constexpr qmx::ESearch kByIndex = qmx::kSearch_Indexed;
constexpr uint16_t kNullable = 0x0001;
constexpr int32_t kRecords = 10000;

struct Bench
{
    smart_ptr<qmx::Table> table;
    smart_ptr<qmx::I_FieldEx> plain;   // values 0 .. 96, every tenth NULL
    smart_ptr<qmx::I_FieldEx> indexed; // the same values, indexed
};

// The 8 is the same type number that Long() gives to CreateValue, so search keys and stored values
// are of one type.
smart_ptr<qmx::I_FieldEx> NewField(qmx::Table& table, const char* name)
{
    const smart_ptr<qmx::I_FieldEx> field = table.CreateFieldEx(qmx::String(name), 8, kNullable, nullptr);
    // The table has no database, so its fields' files are made here.
    field->get_Storage()->Create();
    return field;
}

// Builds the table on the first call and returns the same one afterwards. Each benchmark calls it
// before its timed loop, which keeps the load of 10000 records out of the measurements.
const Bench& TheBench()
{
    static const Bench bench = []
    {
        // These two calls come first because the strings, table and fields made below depend on
        // them.
        InitBackpointers();
        qmx::internal::RegisterStandardValues();
        Bench made;
        made.table = new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1);
        made.table->get_Storage()->Create();
        made.plain = NewField(*made.table, "plain");
        made.indexed = NewField(*made.table, "indexed");
        // Done while the table is still empty, ahead of the load.
        made.indexed->get_Storage()->MakeIndexed();
        for (int32_t i = 0; i < kRecords; ++i)
        {
            // Both fields are set before the single AddRecord, so each record holds the same
            // value, or NULL, in both columns.
            for (qmx::I_FieldEx* field : {made.plain.get(), made.indexed.get()})
            {
                // Records with i = 0, 10, 20 and so on become NULL: 1000 NULLs and 9000 values.
                if (i % 10 == 0)
                    field->put_IsNull(true, kPlain);
                else
                    field->get_Value(kPlain)->put_Long(i % 97);
            }
            made.table->AddRecord();
        }
        return made;
    }();
    return bench;
}

smart_ptr<qmx::I_Value> Long(int32_t value)
{
    smart_ptr<qmx::I_Value> result(qmx::internal::CreateValue(8, 0));
    result->put_Long(value);
    return result;
}

void BM_FindValueScan(benchmark::State& state)
{
    const Bench& bench = TheBench();
    // 103 values of i give 42 modulo 97, but ten of them, such as 430, are multiples of 10 and
    // stored as NULL, so 93 records match.
    const smart_ptr<qmx::I_Value> key = Long(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.plain->FindValue(key, nullptr, kByIndex));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FindValueScan);

// Uses the same key as the scan, so both searches have the same 93 matches. No item count is set:
// the figure is the time of one look-up.
void BM_FindValueIndex(benchmark::State& state)
{
    const Bench& bench = TheBench();
    const smart_ptr<qmx::I_Value> key = Long(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.indexed->FindValue(key, nullptr, kByIndex));
}
BENCHMARK(BM_FindValueIndex);

void BM_FindNotNulls(benchmark::State& state)
{
    const Bench& bench = TheBench();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.plain->FindNotNulls(nullptr, kByIndex));
}
BENCHMARK(BM_FindNotNulls);

// The column has 97 different values besides NULL, so the 10000 records shrink to a small result.
void BM_FindDistinct(benchmark::State& state)
{
    const Bench& bench = TheBench();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.plain->FindDistinct(nullptr, kByIndex));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FindDistinct);

// Leaving the NULLs out, the column adds up to 431604, which fits in 32 bits.
void BM_Sum(benchmark::State& state)
{
    const Bench& bench = TheBench();
    for (auto _ : state)
        benchmark::DoNotOptimize(qmx::FindValue_Sum(bench.plain, nullptr));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Sum);

} // namespace
