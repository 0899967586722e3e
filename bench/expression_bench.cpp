// Per-record evaluation of operator nodes and bound parameters, as a scan over many
// records reads them: none of these may allocate per record.
#include <string>

#include <benchmark/benchmark.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/ENode_Const_Bind.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Strings and the text routines are the engine's, as after loading the library, and
// the value classes are registered, as at engine start.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

void BM_ShiftLeft(benchmark::State& state)
{
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_ShiftLeft, Int(3), Int(5)));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_ShiftLeft);

void BM_Neg(benchmark::State& state)
{
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_Neg, Int(42)));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_Neg);

// The buffer form of '||' over two 16-character texts into one caller's buffer.
void BM_Concat_Buffer(benchmark::State& state)
{
    const std::string half(16, 'x');
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_Concat, smart_ptr<I_ENode>(new qmx::ENode_Str(half.c_str(), false)),
                                            smart_ptr<I_ENode>(new qmx::ENode_Str(half.c_str(), false))));
    qmx::UChar buffer[64];
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->str_val(++recId, buffer, 64));
}
BENCHMARK(BM_Concat_Buffer);

// A prepared parameter re-reads the array entry per record; the same object costs
// no type work.
void BM_BoundParameter(benchmark::State& state)
{
    smart_ptr<qmx::Environment::ValueList> values(new qmx::Environment::ValueList(10, true));
    smart_ptr<qmx::I_Value> value(qmx::internal::CreateValue(qmx::kTypeLong, 1));
    value->put_Long(7);
    values->AddItem(value);
    qmx::Environment environment(nullptr, values);
    smart_ptr<I_ENode> node(qmx::zsql::make_node_binding(1));
    node->Preprocess(&environment);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_BoundParameter);

} // namespace
