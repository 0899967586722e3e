// A field's values through its storage master, the innermost step of every record
// read and write: one positioned read or write of a fixed slot, and the null-bit
// test or update of a nullable field. The field's files are RAM files of the field
// test fixture's table.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "tests/support/StorageTestField.h"

namespace
{

using qmx::I_Value;
using qmx::smart_ptr;
using qmx::test::FieldTestTable;
using qmx::test::StorageTestField;

constexpr uint32_t kLong = 8;
constexpr uint32_t kRecords = 4096;

// Strings and values are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

struct Column
{
    explicit Column(uint16_t flags)
        : table(new FieldTestTable()),
          value(qmx::internal::CreateValue(kLong, flags)),
          field(new StorageTestField(*table, value, flags))
    {
        table->get_TestStorage().put_PhysicalRecordCount(kRecords);
        field->Storage().Create();
    }

    smart_ptr<FieldTestTable> table;
    smart_ptr<I_Value> value;
    smart_ptr<StorageTestField> field;
};

void Write(benchmark::State& state, uint16_t flags)
{
    Column column(flags);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        column.value->put_Long(static_cast<int32_t>(recId));
        benchmark::DoNotOptimize(column.field->Master()->WriteValue(recId % kRecords + 1, column.value));
        ++recId;
    }
    state.SetItemsProcessed(state.iterations());
}

void Read(benchmark::State& state, uint16_t flags)
{
    Column column(flags);
    const smart_ptr<I_Value> value = column.value->Clone(false);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(column.field->Master()->ReadValue(recId % kRecords + 1, value));
        ++recId;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Write, Long, uint16_t(0));
BENCHMARK_CAPTURE(Write, NullableLong, uint16_t(qmx::kFldNullable));
BENCHMARK_CAPTURE(Read, Long, uint16_t(0));
BENCHMARK_CAPTURE(Read, NullableLong, uint16_t(qmx::kFldNullable));

} // namespace
