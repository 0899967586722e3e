// The name maps of databases and records: a lookup lower-cases, hashes, searches
// the sorted hashes and compares one name ignoring case.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/text/String.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/HashMap.h"

namespace
{

// Makes Field_0, Field_1 and so on, with the room reserved up front so that the strings are not
// moved while the vector grows.
std::vector<qmx::String> Names(int64_t count)
{
    std::vector<qmx::String> names;
    names.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        names.emplace_back(("Field_" + std::to_string(i)).c_str());
    return names;
}

void BM_HashMapFind(benchmark::State& state)
{
    InitBackpointers();
    std::vector<qmx::String> names = Names(state.range(0));
    qmx::HashMap map;
    // The map is given the address of each vector element, so the vector must not grow or shrink
    // while the map is in use.
    for (qmx::String& name : names)
        map.Add(name, &name);
    // Differs from a stored name only in case: with 10 names it is FIELD_5, which finds Field_5.
    const qmx::String probe(("FIELD_" + std::to_string(state.range(0) / 2)).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(map.Find(probe));
}
BENCHMARK(BM_HashMapFind)->Arg(10)->Arg(1000);

void BM_SuperFastHash(benchmark::State& state)
{
    const std::string bytes(size_t(state.range(0)), 'n');
    for (auto _ : state)
        benchmark::DoNotOptimize(qmx::SuperFastHash(bytes.data(), int32_t(bytes.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SuperFastHash)->Arg(16)->Arg(256);

} // namespace
