// The comparisons in the innermost loop of record scans: one long_val per record
// for each typed class. _Int, _Double and _Str must not allocate; _Text makes and
// frees two Strings per record.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Strings and the text routines are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), true);

smart_ptr<I_ENode> Text(size_t length, char16_t last)
{
    std::u16string text(length, u'n');
    text.back() = last;
    return smart_ptr<I_ENode>(
        new qmx::ENode_Str(reinterpret_cast<const qmx::UChar*>(text.data()), static_cast<int32_t>(text.size())));
}

template <class Comparison>
void Evaluate(benchmark::State& state, const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    smart_ptr<I_ENode> node(new Comparison(left, right));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}

void BM_Less_Int(benchmark::State& state)
{
    Evaluate<qmx::ENode_Pred_Less_Int>(state, new qmx::ENode_Int(-1), new qmx::ENode_Int(7));
}
BENCHMARK(BM_Less_Int);

void BM_Equal_Double(benchmark::State& state)
{
    Evaluate<qmx::ENode_Pred_Equal_Double>(state, new qmx::ENode_Double(0.5), new qmx::ENode_Double(0.25));
}
BENCHMARK(BM_Equal_Double);

void BM_Less_Str(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    Evaluate<qmx::ENode_Pred_Less_Str>(state, Text(length, u'a'), Text(length, u'b'));
}
BENCHMARK(BM_Less_Str)->Arg(8)->Arg(64);

void BM_Less_Text(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    Evaluate<qmx::ENode_Pred_Less_Text>(state, Text(length, u'a'), Text(length, u'b'));
}
BENCHMARK(BM_Less_Text)->Arg(8)->Arg(64);

} // namespace
