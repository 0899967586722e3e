// The key checks on their hot path: every added record is tested by the table's
// keys before it is written. A one-field primary key costs one search of its
// field's unique index; a key over two fields plans and runs one query per record.
// RAM tables of no database, so the keys are appended (their fields' flags set)
// without a scan of existing records.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/constraints/Constraint_Keys.h"
#include "engine/schema/tables/Table.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

smart_ptr<qmx::Table> NewTable()
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    smart_ptr<qmx::Table> table(
        new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
    table->get_Storage()->Create();
    return table;
}

smart_ptr<qmx::I_FieldEx> NewField(qmx::Table& table, const char* name)
{
    const smart_ptr<qmx::I_FieldEx> field = table.CreateFieldEx(qmx::String(name), 8, 0, nullptr);
    field->get_Storage()->Create();
    return field;
}

void BM_AddRecordUnderOneFieldKey(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const smart_ptr<qmx::Table> table = NewTable();
        const smart_ptr<qmx::I_FieldEx> id = NewField(*table, "id");
        const smart_ptr<qmx::PropertyContainer> properties(new qmx::PropertyContainer());
        properties->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_PrimaryKey(smart_ptr<qmx::I_Field>(id.get()))));
        table->CreateConstraint(u"PK_id", qmx::kConstraint_PrimaryKey, false, properties);
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            id->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            table->AddRecord();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRecordUnderOneFieldKey)->Arg(1000)->Arg(10000);

void BM_AddRecordUnderTwoFieldKey(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const smart_ptr<qmx::Table> table = NewTable();
        const smart_ptr<qmx::I_FieldEx> a = NewField(*table, "a");
        const smart_ptr<qmx::I_FieldEx> b = NewField(*table, "b");
        const smart_ptr<qmx::FieldArray> fields(new qmx::FieldArray(2, true));
        fields->AddItem(smart_ptr<qmx::I_Field>(a.get()));
        fields->AddItem(smart_ptr<qmx::I_Field>(b.get()));
        table->AppendConstraint(smart_ptr<qmx::I_Constraint>(
            new qmx::Constraint_PrimaryKey_N(qmx::String("PK_ab"), qmx::kConstraintLevel_Table, fields, true)));
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            a->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 31));
            b->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            table->AddRecord();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRecordUnderTwoFieldKey)->Arg(100)->Arg(1000);

} // namespace
