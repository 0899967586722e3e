// The typed fields' hot paths: a Boolean field's search, which loads the bit column as
// a record set in one read (with and without null bits to take out), and its existence
// test over the whole column; a VarChar field's record write and read through its
// VarChar file. The fields' files are RAM files of the field test fixture's table.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/ZBoolean.h"
#include "engine/schema/fields/ZVarChar.h"
#include "tests/support/FieldTestTable.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
using qmx::test::FieldTestTable;

constexpr uint32_t kBoolean = 2;
constexpr uint32_t kVarChar = 20;
constexpr uint32_t kRecords = 100000;
constexpr qmx::ESearch kSearch = qmx::kSearch_Indexed;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

struct BooleanColumn
{
    explicit BooleanColumn(uint16_t flags) : table(new FieldTestTable()), field(new qmx::ZBoolean(String("b")))
    {
        field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kBoolean, flags, nullptr);
        dynamic_cast<qmx::FldStorage&>(*field->get_Storage()).Create();
        table->put_RecordCount(kRecords);
        for (uint32_t r = 1; r <= kRecords; ++r)
        {
            field->get_Value()->put_IsNull(false);
            field->get_Value()->put_Boolean(r % 3 == 0);
            field->WriteValue(r);
        }
        truth = field->get_Value()->Clone(true);
        truth->put_Boolean(false);
    }

    smart_ptr<FieldTestTable> table;
    smart_ptr<qmx::ZBoolean> field;
    smart_ptr<qmx::I_Value> truth;
};

void BooleanFindValue(benchmark::State& state)
{
    BooleanColumn column(static_cast<uint16_t>(state.range(0)));
    for (auto _ : state)
    {
        const smart_ptr<qmx::BitSet> found =
            column.field->FindValue(smart_ptr<const qmx::I_Value>(column.truth.get()), nullptr, kSearch);
        benchmark::DoNotOptimize(found->get_Count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BooleanValueExists(benchmark::State& state)
{
    BooleanColumn column(0);
    // True is found only in the last record: the whole column is read.
    const smart_ptr<qmx::I_Value> truth = column.truth->Clone(true);
    truth->put_Boolean(true);
    for (uint32_t r = 1; r < kRecords; ++r)
    {
        column.field->get_Value()->put_Boolean(false);
        column.field->WriteValue(r);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(column.field->ValueExists_AllRecords(*truth));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

struct VarCharColumn
{
    VarCharColumn() : table(new FieldTestTable()), field(new qmx::ZVarChar(String("v")))
    {
        field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kVarChar, qmx::kFldNullable, nullptr);
        dynamic_cast<qmx::FldStorage&>(*field->get_Storage()).Create();
        table->put_RecordCount(kRecords / 10);
        field->get_Value()->put_String(String(u"a text of twenty-odd characters"));
    }

    smart_ptr<FieldTestTable> table;
    smart_ptr<qmx::ZVarChar> field;
};

void VarCharWrite(benchmark::State& state)
{
    VarCharColumn column;
    uint32_t recId = 0;
    for (auto _ : state)
        column.field->WriteValue(recId++ % (kRecords / 10) + 1);
    state.SetItemsProcessed(state.iterations());
}

void VarCharRead(benchmark::State& state)
{
    VarCharColumn column;
    for (uint32_t r = 1; r <= kRecords / 10; ++r)
        column.field->WriteValue(r);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        column.field->ReadValue(recId++ % (kRecords / 10) + 1);
        benchmark::DoNotOptimize(column.field->get_Value()->get_ByteLength());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BooleanFindValue)->Arg(0)->Arg(qmx::kFldNullable);
BENCHMARK(BooleanValueExists);
BENCHMARK(VarCharWrite);
BENCHMARK(VarCharRead);

} // namespace
