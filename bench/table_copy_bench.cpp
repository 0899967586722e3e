// The record copy of CREATE TABLE ... AS and of a database clone: each record of a
// RAM source of three Long fields (one indexed) goes through Clone_Current_Record_ into
// a fresh target made by CloneFields, with index upkeep off during the copy.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/I_Property.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/startup/CloneTable.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;
constexpr qmx::EValueAccess kBlank = qmx::kValueAccess_ForChange;

// A RAM table of no database, so its fields' files are made here.
smart_ptr<qmx::Table> NewTable(const char* name, int32_t id)
{
    smart_ptr<qmx::Table> table(new qmx::Table(nullptr, qmx::String(name), id, qmx::kTblPermanent,
                                               qmx::kStorage_RAM, 1));
    table->get_Storage()->Create();
    return table;
}

void MakeFieldFiles(qmx::Table& table)
{
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        table.get_FieldEx(i)->get_Storage()->Create();
}

smart_ptr<qmx::Table> NewSource(int64_t records)
{
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
    const smart_ptr<qmx::Table> source = NewTable("source", 1);
    for (const char* name : {"a", "b", "c"})
        source->CreateFieldEx(qmx::String(name), 8, 0, nullptr);
    MakeFieldFiles(*source);
    source->get_FieldEx(2)->get_Storage()->MakeIndexed();
    for (int64_t i = 0; i < records; ++i)
    {
        for (uint16_t f = 1; f <= 3; ++f)
            source->get_FieldEx(f)->get_Value(kPlain)->put_Long(static_cast<int32_t>(i * f % 1009));
        source->AddRecord();
    }
    return source;
}

void BM_CopyRecords(benchmark::State& state)
{
    const smart_ptr<qmx::Table> source = NewSource(state.range(0));
    const smart_ptr<qmx::I_TableEx> from(source.get());
    for (auto _ : state)
    {
        state.PauseTiming();
        const smart_ptr<qmx::Table> target = NewTable("target", 2);
        const smart_ptr<qmx::I_TableEx> to(target.get());
        qmx::CloneFields(from, to);
        MakeFieldFiles(*target);
        state.ResumeTiming();

        target->put_IndexChanges(false);
        const smart_ptr<qmx::FieldExArray> fields = qmx::PrepareTargetFieldsArray_(from, to);
        for (bool more = source->FirstRecord(); more; more = source->NextRecord())
        {
            target->SetBlank(kBlank);
            qmx::Clone_Current_Record_(from, *fields);
            target->AddRecord();
        }
        target->put_IndexChanges(true);
        benchmark::DoNotOptimize(target->get_RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyRecords)->Arg(1000)->Arg(10000);

} // namespace
