// The per-record work of a scan: AND and OR over comparisons, evaluated once per
// record, and a scan node walking a selection. None of them allocates per record.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/sets/BitSet.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/Plan.h"
#include "engine/search/plan/Planer.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

const bool gBound = (InitBackpointers(), true);

smart_ptr<I_ENode> Less(int64_t left, int64_t right)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Pred_Less_Int(new qmx::ENode_Int(left), new qmx::ENode_Int(right)));
}

// Three comparisons of constants, true or false as asked.
template <class Connective>
smart_ptr<I_ENode> Over(bool first, bool second, bool third)
{
    smart_ptr<Connective> node(new Connective());
    node->AddChild(Less(first ? 0 : 1, 1));
    node->AddChild(Less(second ? 0 : 1, 1));
    node->AddChild(Less(third ? 0 : 1, 1));
    return smart_ptr<I_ENode>(node.get());
}

void Evaluate(benchmark::State& state, const smart_ptr<I_ENode>& node)
{
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}

// Every child is read: all true for AND, all false for OR.
void BM_And_AllTrue(benchmark::State& state)
{
    Evaluate(state, Over<qmx::ENode_Pred_And>(true, true, true));
}
BENCHMARK(BM_And_AllTrue);

void BM_Or_AllFalse(benchmark::State& state)
{
    Evaluate(state, Over<qmx::ENode_Pred_Or>(false, false, false));
}
BENCHMARK(BM_Or_AllFalse);

// The first child decides.
void BM_And_FirstFalse(benchmark::State& state)
{
    Evaluate(state, Over<qmx::ENode_Pred_And>(false, true, true));
}
BENCHMARK(BM_And_FirstFalse);

// A scan of every record of a selection of n records; the plan's table is not
// touched in ordinary mode with a selection.
void BM_Scan_Selection(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    smart_ptr<qmx::BitSet> selection(new qmx::BitSet(count));
    selection->SetBits(1, count);
    smart_ptr<qmx::Plan> plan(new qmx::Plan(nullptr));
    smart_ptr<qmx::PNode_Scan> scan(new qmx::PNode_Scan(plan, Over<qmx::ENode_Pred_And>(true, true, true), false));
    for (auto _ : state)
        benchmark::DoNotOptimize(scan->ScanAlgorithm(selection, nullptr));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Scan_Selection)->Arg(1 << 10)->Arg(1 << 16);

// Planning an AND of n comparisons of a column with a constant: one scan node
// each. A result table plans its condition again on every refresh.
void BM_Plan_And(benchmark::State& state)
{
    const int64_t count = state.range(0);
    smart_ptr<qmx::ENode_Pred_And> conjunction(new qmx::ENode_Pred_And());
    for (int64_t i = 0; i < count; ++i)
        conjunction->AddChild(smart_ptr<I_ENode>(new qmx::ENode_Pred_Less_Int(
            new qmx::ENode_Field(nullptr, nullptr, qmx::kTriggerRef_None), new qmx::ENode_Int(i))));
    const smart_ptr<I_ENode> where(conjunction.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(qmx::Planer(nullptr, where).Build());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Plan_And)->Arg(3)->Arg(64);

} // namespace
