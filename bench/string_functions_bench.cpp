// Per-record evaluation of the text and length functions, as a scan that reads
// them into one caller-owned buffer per record does.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_Locate.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_TextBuild.h"
#include "engine/expr/functions/ENode_Func_Trim.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Static initialization runs this before main, so the engine is bound and the values are
// registered before a benchmark body makes its first node.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

// A text of about a typical column's length.
smart_ptr<I_ENode> Text()
{
    // The text has 49 units: 43 of the sentence and three blanks at each end, which give the trim
    // something to remove.
    return smart_ptr<I_ENode>(new qmx::ENode_Str("   The quick brown fox jumps over the lazy dog   ", false));
}

smart_ptr<I_ENode> Str(const char* text)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Str(text, false));
}

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

// The buffer form into room for 128 units, once per iteration.
void EvaluateText(benchmark::State& state, I_ENode& node)
{
    // Made once outside the loop, so its allocation is not timed. The longest result here is the
    // concatenation, 49 + 49 = 98 units, which fits into the 128.
    std::vector<qmx::UChar> buffer(128);
    node.Preprocess(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(node.str_val(0, buffer.data(), static_cast<int32_t>(buffer.size())));
}

void BM_Upper(benchmark::State& state)
{
    qmx::ENode_Func_Upper node(Text());
    EvaluateText(state, node);
}
BENCHMARK(BM_Upper);

void BM_Trim(benchmark::State& state)
{
    qmx::ENode_Func_Trim node(Text(), Str("T"));
    EvaluateText(state, node);
}
BENCHMARK(BM_Trim);

void BM_SubStr(benchmark::State& state)
{
    qmx::ENode_Func_SubStr node(Text(), Int(8), Int(20));
    EvaluateText(state, node);
}
BENCHMARK(BM_SubStr);

void BM_Replace(benchmark::State& state)
{
    // "o" occurs four times in the text, and its replacement is as long, so the result keeps 49
    // units.
    qmx::ENode_Func_Replace node(Text(), Str("o"), Str("0"));
    EvaluateText(state, node);
}
BENCHMARK(BM_Replace);

void BM_Concat(benchmark::State& state)
{
    qmx::ENode_Func_Concat node(Text(), Text());
    EvaluateText(state, node);
}
BENCHMARK(BM_Concat);

void BM_Length(benchmark::State& state)
{
    // The result is a number, so the loop reads it through long_val and needs no text buffer.
    qmx::ENode_Func_Length node(Text());
    for (auto _ : state)
        benchmark::DoNotOptimize(node.long_val(0));
}
BENCHMARK(BM_Length);

void BM_Locate(benchmark::State& state)
{
    // "lazy" occurs once, after 38 of the 49 units, so a search from the front passes most of the
    // text before it matches.
    qmx::ENode_Func_Locate node(Str("lazy"), Text());
    node.Preprocess(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(node.long_val(0));
}
BENCHMARK(BM_Locate);

} // namespace
