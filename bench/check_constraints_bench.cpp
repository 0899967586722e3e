// The check and foreign-key tests on their hot path: every added record is tested by
// the table's constraints before it is written. A check costs one evaluation of its
// condition over the pending values. RAM tables of no database, so the check is
// appended without a test of existing records.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/constraints/Constraint_Check.h"
#include "engine/schema/tables/Table.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

// A table with one Long field "f", under "f > -1" when `checked`.
smart_ptr<qmx::Table> NewTable(bool checked, smart_ptr<qmx::I_FieldEx>& f)
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    smart_ptr<qmx::Table> table(
        new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
    table->get_Storage()->Create();
    f = table->CreateFieldEx(qmx::String("f"), 8, 0, nullptr);
    f->get_Storage()->Create();
    if (checked)
    {
        const smart_ptr<qmx::I_ENode> leaf(qmx::ENode_Field::Factory(nullptr, f, qmx::kTriggerRef_None));
        const smart_ptr<qmx::I_ENode> condition(qmx::ENode_Pred_CmpOp::New_Pred_CmpOp(
            leaf, smart_ptr<qmx::I_ENode>(new qmx::ENode_Int(-1)), qmx::kPred_Greater));
        table->AppendConstraint(smart_ptr<qmx::I_Constraint>(
            new qmx::Constraint_Check(qmx::String("CK_f"), qmx::kConstraintLevel_Table, f.get(), condition, true)));
    }
    return table;
}

void BM_AddRecord(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        smart_ptr<qmx::I_FieldEx> f;
        const smart_ptr<qmx::Table> table = NewTable(state.range(1) != 0, f);
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            f->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            table->AddRecord();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Second argument: 0 without the check, 1 under it.
BENCHMARK(BM_AddRecord)->Args({10000, 0})->Args({10000, 1});

} // namespace
