// The unique index on its hot paths: inserting pairs in ascending and in random
// order (page search, entry shifts and halving splits) and looking values up by
// ValueExists and by the array-set search of a point look-up; a table's load of
// a unique key (the check, then the add) beside a collated text index that takes
// texts in random order.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/io/File_RAM.h"
#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/Index_Unique.h"
#include "engine/startup/ZelkovaInit.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/VolumeOnFile.h"

namespace
{

using qmx::I_Index;
using qmx::I_Value;
using qmx::smart_ptr;

// Strings and values need the engine's routines bound into the base library,
// whichever benchmark a filter runs first.
void BindEngine()
{
    static const bool bound = (InitBackpointers(), true);
    (void)bound;
}

smart_ptr<I_Value> MakeLong()
{
    BindEngine();
    return smart_ptr<I_Value>(qmx::CreateValueLong());
}

smart_ptr<I_Index> NewIndex()
{
    BindEngine();
    const qmx::String name("bench index");
    smart_ptr<I_Index> index =
        qmx::CreateIndex_Unique(MakeLong(), smart_ptr<qmx::I_File>(new qmx::File_RAM), name);
    index->Create();
    return index;
}

std::vector<int32_t> Keys(int64_t count, bool shuffled)
{
    std::vector<int32_t> keys(static_cast<size_t>(count));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<int32_t>(i) * 2;
    if (shuffled)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void AddPairs(benchmark::State& state, bool shuffled)
{
    const std::vector<int32_t> keys = Keys(state.range(0), shuffled);
    smart_ptr<I_Value> value = MakeLong();
    for (auto _ : state)
    {
        smart_ptr<I_Index> index = NewIndex();
        uint32_t recId = 1;
        for (int32_t key : keys)
        {
            value->put_Long(key);
            index->AddPair(value, recId++);
        }
        benchmark::DoNotOptimize(index.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UniqueIndexAddAscending(benchmark::State& state)
{
    AddPairs(state, false);
}
BENCHMARK(BM_UniqueIndexAddAscending)->Arg(10000)->Arg(100000);

void BM_UniqueIndexAddRandom(benchmark::State& state)
{
    AddPairs(state, true);
}
BENCHMARK(BM_UniqueIndexAddRandom)->Arg(10000)->Arg(100000);

// An index of the keys 0, 2, ... in ascending order, each looked up once, so that
// the timed searches find every page known as a run of look-ups does.
smart_ptr<I_Index> LoadedIndex(int64_t count)
{
    smart_ptr<I_Index> index = NewIndex();
    smart_ptr<I_Value> value = MakeLong();
    const std::vector<int32_t> keys = Keys(count, false);
    uint32_t recId = 1;
    for (int32_t key : keys)
    {
        value->put_Long(key);
        index->AddPair(value, recId++);
    }
    for (int32_t key : keys)
    {
        value->put_Long(key);
        benchmark::DoNotOptimize(index->FindAsArraySet(smart_ptr<const I_Value>(value.get()), 1));
    }
    return index;
}

// Half the probes hit a stored (even) key, half miss between two keys.
void BM_UniqueIndexValueExists(benchmark::State& state)
{
    smart_ptr<I_Index> index = LoadedIndex(state.range(0));
    smart_ptr<I_Value> value = MakeLong();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> probe(0, static_cast<int32_t>(2 * state.range(0)));
    for (auto _ : state)
    {
        value->put_Long(probe(random));
        uint32_t count = 0;
        benchmark::DoNotOptimize(index->ValueExists(value, &count));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniqueIndexValueExists)->Arg(100000);

// The search of a point look-up by the key: the page search over the table of the
// known pages' first and last keys, then the page's entries, for stored keys in
// random order; at 1,000,000 keys the page search spans some 4,000 pages.
void BM_UniqueIndexFindRandom(benchmark::State& state)
{
    smart_ptr<I_Index> index = LoadedIndex(state.range(0));
    smart_ptr<I_Value> value = MakeLong();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> probe(0, static_cast<int32_t>(state.range(0) - 1));
    for (auto _ : state)
    {
        value->put_Long(2 * probe(random));
        benchmark::DoNotOptimize(index->FindAsArraySet(smart_ptr<const I_Value>(value.get()), 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniqueIndexFindRandom)->Arg(200000)->Arg(1000000);

// The non-unique index with `range(1)` RecIDs per value: few RecIDs per value
// exercise entry inserts and splits of several entries, many the runs of big pages.
void BM_NotUniqueIndexAddRandom(benchmark::State& state)
{
    const int64_t perValue = state.range(1);
    std::vector<int32_t> keys = Keys(state.range(0) / perValue, true);
    smart_ptr<I_Value> value = MakeLong();
    for (auto _ : state)
    {
        BindEngine();
        smart_ptr<I_Index> index = qmx::CreateIndex_NotUnique(
            MakeLong(), smart_ptr<qmx::I_File>(new qmx::File_RAM), qmx::String("bench index"), nullptr);
        index->Create();
        uint32_t recId = 1;
        for (int64_t round = 0; round < perValue; ++round)
        {
            for (int32_t key : keys)
            {
                value->put_Long(key);
                index->AddPair(value, recId++);
            }
        }
        benchmark::DoNotOptimize(index.get());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / perValue) * perValue);
}
BENCHMARK(BM_NotUniqueIndexAddRandom)->Args({100000, 4})->Args({100000, 5000});

// 16 letters a..p drawn from the bits of the key, as the SQL load of bench vs_sqlite
// makes them.
void PutText(I_Value& value, uint32_t key)
{
    uint64_t bits = key + 0x9E3779B97F4A7C15ull;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
    bits ^= bits >> 31;
    char16_t text[16];
    for (int i = 0; i < 16; ++i)
        text[i] = static_cast<char16_t>(u'a' + ((bits >> (4 * i)) & 15));
    value.put_String(text, text + 16);
}

// Each row as a table adds it: its key checked on the unique index (ValueExists) and
// added there, then its text added to the text index, both indexes in one volume on
// a file with the page cache of a started engine. Every add writes the page that the
// next search of its index starts on.
void BM_KeyCheckAndTextIndexAdd(benchmark::State& state)
{
    static const bool started = (qmx::ZelkovaInit(128u << 20), true);
    (void)started;
    const char* const path = "index_bench.volume";
    const int64_t rows = state.range(0);
    int32_t chars = 16;
    smart_ptr<I_Value> key = MakeLong();
    smart_ptr<I_Value> text(qmx::CreateValueString(false, &chars));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::remove(path);
        smart_ptr<qmx::I_Volume> volume;
        volume = qmx::Create_VolumeOnFile(1);
        volume->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path)));
        volume->Create();
        smart_ptr<I_Index> keys = qmx::CreateIndex(qmx::kIndexKind_Unique, MakeLong(),
                                                   volume->MakeEmbeddedFile(uint64_t(4) << 32 | 1),
                                                   qmx::String("k"), nullptr, nullptr);
        smart_ptr<I_Index> texts = qmx::CreateIndex(qmx::kIndexKind_String, text->Clone(false),
                                                    volume->MakeEmbeddedFile(uint64_t(4) << 32 | 2),
                                                    qmx::String("s"), nullptr, nullptr);
        keys->Create();
        texts->Create();
        state.ResumeTiming();
        for (int64_t row = 0; row < rows; ++row)
        {
            key->put_Long(static_cast<int32_t>(row));
            uint32_t count = 0;
            if (keys->ValueExists(key, &count))
                state.SkipWithError("a new key was found");
            const uint32_t recId = static_cast<uint32_t>(row) + 1;
            keys->AddPair(key, recId);
            PutText(*text, static_cast<uint32_t>(row));
            texts->AddPair(text, recId);
        }
        benchmark::DoNotOptimize(texts.get());
        state.PauseTiming();
        keys = nullptr;
        texts = nullptr;
        volume->Close();
        state.ResumeTiming();
    }
    std::remove(path);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_KeyCheckAndTextIndexAdd)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
