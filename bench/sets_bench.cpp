// Record-id sets carry every search result: the costs of combining bit sets,
// building and sorting array sets, and walking both.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"

namespace
{

using qmx::ArraySet;
using qmx::BitSet;
using qmx::smart_ptr;

// A bit set of `maxValue` ids holding about one id in `every`.
smart_ptr<BitSet> RandomBits(uint32_t maxValue, uint32_t every, uint32_t seed)
{
    std::mt19937 random(seed);
    smart_ptr<BitSet> set(new BitSet(maxValue));
    // The remainder plus 1 maps a draw to 1 .. maxValue, so 0 is not stored. Draws may repeat and
    // a repeated id adds no member: with `every` at 2, maxValue / 2 draws fill about 39% of the
    // ids, not 50%.
    for (uint32_t i = 0; i < maxValue / every; ++i)
        set->Append(random() % maxValue + 1);
    return set;
}

// Ids come unsorted from the full 32-bit range and may hold duplicates or 0, so a caller that
// needs order must sort. The fixed seed gives the same ids on each call.
std::vector<uint32_t> RandomIds(size_t count)
{
    std::mt19937 random(7);
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids)
        id = random();
    return ids;
}

void BM_BitSetUnion(benchmark::State& state)
{
    const uint32_t maxValue = static_cast<uint32_t>(state.range(0));
    const uint32_t every = static_cast<uint32_t>(state.range(1));
    smart_ptr<BitSet> a = RandomBits(maxValue, every, 1), b = RandomBits(maxValue, every, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(qmx::Union(*a, *b));
    // Doubled because both operands are read; the two sets are made for the same maxValue.
    state.SetBytesProcessed(int64_t(state.iterations()) * a->get_BytesInArray() * 2);
}
// The first argument is the id range, the second the sparseness: 2^20 with 10000 makes only 104
// draws per set.
BENCHMARK(BM_BitSetUnion)->Args({1 << 20, 2})->Args({1 << 20, 10000})->Args({1 << 24, 2});

void BM_BitSetIntersection(benchmark::State& state)
{
    const uint32_t maxValue = static_cast<uint32_t>(state.range(0));
    smart_ptr<BitSet> a = RandomBits(maxValue, 2, 3), b = RandomBits(maxValue, 2, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(qmx::Intersection(*a, *b));
    state.SetBytesProcessed(int64_t(state.iterations()) * a->get_BytesInArray() * 2);
}
BENCHMARK(BM_BitSetIntersection)->Arg(1 << 20)->Arg(1 << 24);

void BM_BitSetIntersectionInPlace(benchmark::State& state)
{
    const uint32_t maxValue = static_cast<uint32_t>(state.range(0));
    smart_ptr<BitSet> a = RandomBits(maxValue, 2, 5), b = RandomBits(maxValue, 2, 6);
    for (auto _ : state)
    {
        // The result stays in `a`, so after the first pass `a` already is the intersection and
        // later passes find nothing more to clear. ClobberMemory keeps the compiler from dropping
        // the writes.
        a->Intersection(*b);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * a->get_BytesInArray() * 2);
}
BENCHMARK(BM_BitSetIntersectionInPlace)->Arg(1 << 20);

void BM_BitSetCount(benchmark::State& state)
{
    smart_ptr<BitSet> a = RandomBits(static_cast<uint32_t>(state.range(0)), 2, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->get_Count());
    state.SetBytesProcessed(int64_t(state.iterations()) * a->get_BytesInArray());
}
BENCHMARK(BM_BitSetCount)->Arg(1 << 20);

void BM_BitSetIterate(benchmark::State& state)
{
    smart_ptr<BitSet> a = RandomBits(1 << 20, static_cast<uint32_t>(state.range(0)), 8);
    smart_ptr<qmx::SetIterator> it = a->get_Iterator();
    // Declared outside the loop, so it adds up over all passes and is reported as it stands,
    // without multiplying by the iterations.
    uint64_t members = 0;
    for (auto _ : state)
    {
        // FirstItem restarts the shared iterator on each pass. An id of 0 means the end, which
        // fits RandomBits, whose ids start at 1.
        for (uint32_t id = it->FirstItem(); id; id = it->NextItem())
            ++members;
    }
    benchmark::DoNotOptimize(members);
    state.SetItemsProcessed(int64_t(members));
}
BENCHMARK(BM_BitSetIterate)->Arg(2)->Arg(1000);

void BM_ArraySetAppend(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
    {
        // A new set per pass, made with size 0, so the time covers its growth and its release as
        // well as the appends.
        smart_ptr<ArraySet> set(new ArraySet(0));
        for (uint32_t id = 1; id <= count; ++id)
            set->Append(id);
        benchmark::DoNotOptimize(set->get_Begin());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_ArraySetAppend)->Arg(1 << 20);

void BM_ArraySetSort(benchmark::State& state)
{
    const std::vector<uint32_t> ids = RandomIds(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        // Sort works in place, so each pass needs a fresh unsorted copy; otherwise later passes
        // would sort sorted data. The copying is kept out of the time.
        state.PauseTiming();
        smart_ptr<ArraySet> set(new ArraySet(0));
        set->AppendItems(ids.data(), static_cast<uint32_t>(ids.size()));
        state.ResumeTiming();
        set->Sort();
        benchmark::DoNotOptimize(set->get_Begin());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ArraySetSort)->Arg(300)->Arg(1 << 16)->Arg(1 << 20);

void BM_ArraySetIntersection(benchmark::State& state)
{
    const std::vector<uint32_t> ids = RandomIds(static_cast<size_t>(state.range(0)));
    smart_ptr<ArraySet> a(new ArraySet(0)), b(new ArraySet(0));
    a->AppendItems(ids.data(), static_cast<uint32_t>(ids.size()));
    // `b` gets the first half of the ids in `a`, so each of its ids is also in `a` and the result
    // is not empty. Both are sorted before the loop, as the merge needs ordered input.
    b->AppendItems(ids.data(), static_cast<uint32_t>(ids.size() / 2));
    a->Sort();
    b->Sort();
    for (auto _ : state)
        benchmark::DoNotOptimize(a->Intersection(b)); // the merge pass alone
    // Counts the ids of both inputs, n + n / 2: for 2^20 that is 1,048,576 + 524,288 = 1,572,864
    // per pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 3 / 2);
}
BENCHMARK(BM_ArraySetIntersection)->Arg(1 << 20);

void BM_ArraySetIterate(benchmark::State& state)
{
    const std::vector<uint32_t> ids = RandomIds(1 << 20);
    smart_ptr<ArraySet> set(new ArraySet(0));
    set->AppendItems(ids.data(), static_cast<uint32_t>(ids.size()));
    smart_ptr<qmx::SetIterator> it = set->get_Iterator();
    uint64_t sum = 0;
    for (auto _ : state)
    {
        // The walk ends on the returned bool and not on an id of 0, since RandomIds can produce 0
        // as a member.
        for (bool ok = it->First(); ok; ok = it->Next())
            sum += **it;
    }
    // The sum only keeps the reads from being optimised away; its value is not reported, and
    // unsigned wrap-around over many passes does no harm.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_ArraySetIterate);

} // namespace
