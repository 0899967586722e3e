// Long tokens: a string literal and a quoted name of growing length through the
// scanner alone, and a SELECT of a long literal through the whole SQL front end.
// Each reports its complexity in the length; a linear scan shows O(N).
#include <sstream>
#include <string>

#include <antlr/Token.hpp>
#include <benchmark/benchmark.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/grammar/LexTokenStream.h"

namespace
{

using qmx::smart_ptr;
namespace zsql = qmx::zsql;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

void ScanOneToken(benchmark::State& state, char open, char close)
{
    const std::string text = open + std::string(static_cast<size_t>(state.range(0)), 'a') + close;
    for (auto _ : state)
    {
        std::istringstream input(text);
        zsql::LexTokenStream tokens(input);
        const antlr::RefToken token = tokens.nextToken();
        benchmark::DoNotOptimize(token->getText().size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ScanLongStringLiteral(benchmark::State& state)
{
    ScanOneToken(state, '\'', '\'');
}
BENCHMARK(BM_ScanLongStringLiteral)->RangeMultiplier(4)->Range(1 << 14, 1 << 24)->Complexity();

void BM_ScanLongQuotedName(benchmark::State& state)
{
    ScanOneToken(state, '"', '"');
}
BENCHMARK(BM_ScanLongQuotedName)->RangeMultiplier(4)->Range(1 << 14, 1 << 24)->Complexity();

void BM_SelectLongLiteral(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const std::string text = "SELECT '" + std::string(static_cast<size_t>(state.range(0)), 'a') + "'";
    const qmx::String query(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(database->SqlSelect(query, zsql::kCursorLocation_Server,
                                                     zsql::kLockType_None,
                                                     zsql::kCursorDirection_Forward, nullptr));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectLongLiteral)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
