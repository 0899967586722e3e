// The selection storage of a result table on its hot paths: installing a search's
// BitSet as the ordered selection, walking every position in order, and jumping
// to positions (the cursor's fetch by row number).
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/sets/BitSet.h"
#include "engine/schema/tables/TableStorage_Indirect.h"

namespace
{

using qmx::smart_ptr;

// Every second RecID of 1 .. 2·count.
smart_ptr<qmx::BitSet> EverySecond(uint32_t count)
{
    smart_ptr<qmx::BitSet> bits(new qmx::BitSet(2 * count));
    // Steps over the odd ids, so exactly `count` of them go in, the largest being 2·count - 1: for
    // count 3 they are 1, 3 and 5, in a set made for 6.
    for (uint32_t id = 1; id <= 2 * count; id += 2)
        bits->Append(id);
    return bits;
}

void BM_SetSelectionFromBitSet(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const smart_ptr<qmx::BitSet> bits = EverySecond(count);
    qmx::TableStorage_ArraySet storage(nullptr);
    // The same storage takes the set on each pass, so from the second pass on the time includes
    // replacing an earlier selection.
    for (auto _ : state)
        benchmark::DoNotOptimize(storage.SetSelection(bits));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SetSelectionFromBitSet)->Arg(1 << 10)->Arg(1 << 16);

void BM_WalkPositions(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    qmx::TableStorage_ArraySet storage(nullptr);
    storage.SetSelection(EverySecond(count));
    for (auto _ : state)
    {
        // The sum needs 64 bits: the first n odd numbers add up to n², and for 65,536 ids that is
        // 4,294,967,296, one more than a uint32_t holds.
        uint64_t sum = 0;
        // An id of 0 ends the walk, which works because the stored ids start at 1.
        for (uint32_t id = storage.First(); id != 0; id = storage.Next())
            sum += id;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WalkPositions)->Arg(1 << 10)->Arg(1 << 16);

void BM_GoToRandomPositions(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    qmx::TableStorage_ArraySet storage(nullptr);
    storage.SetSelection(EverySecond(count));
    // Positions are drawn before the timed loop, so the generator is not measured, and the fixed
    // seed repeats them from run to run. They count from 1 to `count`, both included.
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> position(1, count);
    std::vector<uint32_t> positions(1024);
    for (uint32_t& p : positions)
        p = position(random);
    for (auto _ : state)
        for (uint32_t p : positions)
            benchmark::DoNotOptimize(storage.GoTo(p));
    state.SetItemsProcessed(state.iterations() * positions.size());
}
BENCHMARK(BM_GoToRandomPositions)->Arg(1 << 16);

} // namespace
