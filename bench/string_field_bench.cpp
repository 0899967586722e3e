// The String field's record read and write, with and without a storage converter
// (the conversion into the storage encoding, cut after whole characters, is on the
// path of every write of a converted field), and one evaluation of a calculated
// field's compiled SQL method per record. The fields' files are RAM files of the
// field test fixture's table.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/schema/fields/ZString.h"
#include "tests/support/FieldTestTable.h"

namespace
{

using qmx::PropertyContainer;
using qmx::smart_ptr;
using qmx::String;
using qmx::ZString;
using qmx::test::FieldTestTable;

constexpr uint32_t kString = 19;
constexpr uint32_t kLong = 8;
constexpr uint32_t kRecords = 1024;

// Strings, converters and values are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

struct TextColumn
{
    explicit TextColumn(const char* encoding) : table(new FieldTestTable()), field(new ZString(String("s"), 40))
    {
        field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kString, qmx::kFldNullable, nullptr);
        if (encoding)
            field->put_StorageEncoding(encoding);
        table->put_RecordCount(kRecords);
        dynamic_cast<qmx::FldStorage&>(*field->get_Storage()).Create();
        field->get_Value()->put_String(String(u"gr\u00fc\u00dfe aus K\u00f6ln und dar\u00fcber"));
    }

    smart_ptr<FieldTestTable> table;
    smart_ptr<ZString> field;
};

void Write(benchmark::State& state, const char* encoding)
{
    TextColumn column(encoding);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        column.field->WriteValue(recId % kRecords + 1);
        ++recId;
    }
    state.SetItemsProcessed(state.iterations());
}

void Read(benchmark::State& state, const char* encoding)
{
    TextColumn column(encoding);
    for (uint32_t r = 1; r <= kRecords; ++r)
        column.field->WriteValue(r);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        column.field->ReadValue(recId % kRecords + 1);
        benchmark::DoNotOptimize(column.field->get_Value()->get_ByteLength());
        ++recId;
    }
    state.SetItemsProcessed(state.iterations());
}

void EvaluateMethod(benchmark::State& state)
{
    const smart_ptr<FieldTestTable> table(new FieldTestTable());
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MethodSql(u"(TRUE + TRUE) * (TRUE + TRUE + TRUE)")));
    const smart_ptr<qmx::ZField_Numeric_imp> field(new qmx::ZField_Numeric_imp(String("m")));
    field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kLong, 0, properties);
    table->put_RecordCount(kRecords);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        field->ReadValue(recId % kRecords + 1);
        benchmark::DoNotOptimize(field->get_Value()->get_Long());
        ++recId;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Write, Utf16, static_cast<const char*>(nullptr));
BENCHMARK_CAPTURE(Write, Utf8, "UTF-8");
BENCHMARK_CAPTURE(Write, Latin1, "ISO-8859-1");
BENCHMARK_CAPTURE(Read, Utf16, static_cast<const char*>(nullptr));
BENCHMARK_CAPTURE(Read, Utf8, "UTF-8");
BENCHMARK(EvaluateMethod);

} // namespace
