// Adding records to a RAM table whose 16-character text field is indexed, the texts
// in random order, as a host loads rows: for the text index, the page search by the
// entries' sort-key prefixes that its page tables keep, the entry inserts that grow
// those tables, and the splits.
#include <cstdint>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "bench/engine_start.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

// range(0): records added to a new table t(k Long, s indexed 16-character text).
void BM_AddRecordsWithTextIndex(benchmark::State& state)
{
    bench::StartEngine();
    const int64_t rows = state.range(0);
    for (auto _ : state)
    {
        const smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
        const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
        base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("bench.zdb")));
        base->Create();
        const smart_ptr<qmx::I_Table> table =
            base->CreateTable(String("t"), qmx::kTblPermanent, qmx::kStorage_Default, 1);
        const smart_ptr<qmx::I_Field> k = table->CreateField(String("k"), 8, 0, nullptr);
        const smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
        length->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(16)));
        const smart_ptr<qmx::I_Field> s = table->CreateField(String("s"), 19, qmx::kFldIndexed, length);
        std::mt19937 random(3);
        std::string text(16, 'a');
        for (int64_t i = 0; i < rows; ++i)
        {
            table->SetBlank(kPlain);
            k->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            for (char& c : text)
                c = static_cast<char>('a' + random() % 16);
            s->get_Value(kPlain)->put_String(String(text.c_str()));
            table->AddRecord();
        }
        benchmark::DoNotOptimize(table.get());
        base->Close();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AddRecordsWithTextIndex)->ArgNames({"rows"})->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
