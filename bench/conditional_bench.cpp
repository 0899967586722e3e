// Per-record evaluation of the conditional nodes and of CAST, as a scan over many
// records reads them.
#include <benchmark/benchmark.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/expr/functions/ENode_Func_Cast.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Initialised before main starts any benchmark. The comma operator runs the two calls from left to
// right, and the final true is what gets stored.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

// Four WHEN conditions, the last one true.
void BM_SearchedCase(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func_SearchedCase> node(new qmx::ENode_Func_SearchedCase());
    for (int i = 0; i < 4; ++i)
    {
        // The conditions are 0, 0, 0, 1, so three fail before the fourth selects its THEN value,
        // 3. Each integer is wrapped in a predicate node because a searched CASE takes conditions,
        // not values.
        node->AddWhen(smart_ptr<qmx::ENode_Pred>(new qmx::ENode_Pred_Expr(Int(i == 3 ? 1 : 0))));
        node->AddThen(Int(i));
    }
    // Not reached while the fourth condition holds; -1 differs from the THEN values 0 to 3, so a
    // wrong branch would show in the result.
    node->put_Else(Int(-1));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_SearchedCase);

// An integer operand against four WHEN values, the last one equal.
void BM_SimpleCase(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func_SimpleCase> node(new qmx::ENode_Func_SimpleCase());
    // 3 is compared with 0, 1, 2 and then 3, which gives 30. One WHEN always matches, so no ELSE
    // is set.
    node->put_Switch(Int(3));
    for (int i = 0; i < 4; ++i)
    {
        node->AddWhen(Int(i));
        node->AddThen(Int(i * 10));
    }
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_SimpleCase);

void BM_Coalesce(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func::ArgArray> args(new qmx::ENode_Func::ArgArray(3, true));
    // The leading null makes the node pass over one argument before it returns 7; the 8 after it
    // does not affect the result.
    args->AddItem(smart_ptr<I_ENode>(new qmx::ENode_Null()));
    args->AddItem(Int(7));
    args->AddItem(Int(8));
    const smart_ptr<I_ENode> node(new qmx::ENode_Func_Coalesce(args));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_Coalesce);

// CAST('12' AS INTEGER): one conversion through the value classes per record.
void BM_CastTextToInteger(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_TypeDef> target(new qmx::ENode_TypeDef());
    // The target type must be in place before Preprocess and the first evaluation, as it decides
    // what '12' is converted to.
    target->mType = static_cast<int32_t>(qmx::kTypeLong);
    const smart_ptr<I_ENode> node(
        new qmx::ENode_Func_Cast(smart_ptr<I_ENode>(new qmx::ENode_Str("12", false)), target));
    qmx::Environment environment(nullptr);
    // Preprocessed once, outside the loop, so the timing covers only the conversion of '12' to 12.
    // The environment gets a null pointer because a cast of a constant refers to no table.
    node->Preprocess(&environment);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_CastTextToInteger);

} // namespace
