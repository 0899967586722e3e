// Text field values through their whole path: writing a record makes a new chain in
// the segment file from the text (freeing the record's old one), reading a record
// fills the text from its chain. Texts of one segment and of many, raw UTF-16 and
// compressed. The field's files are RAM files of the field test fixture's table.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZText.h"
#include "tests/support/FieldTestTable.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
using qmx::ZText;
using qmx::test::FieldTestTable;

constexpr uint32_t kText = 24;
constexpr uint32_t kRecords = 256;
constexpr auto kKeepPrevious = qmx::kValueAccess_ForChange;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

struct Column
{
    Column(uint16_t flags, uint32_t length) : table(new FieldTestTable())
    {
        const smart_ptr<qmx::PropertyContainer> properties(new qmx::PropertyContainer());
        properties->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_SegmentSize(512)));
        field = smart_ptr<ZText>(dynamic_cast<ZText*>(qmx::MakeNewField(String("x"), kText)));
        field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kText, flags, properties);
        field->get_Storage()->Create();
        table->put_RecordCount(kRecords);
        text = String(std::u16string(length, u'\u20AC').c_str());
        for (uint32_t recId = 1; recId <= kRecords; ++recId)
            Write(recId);
    }

    void Write(uint32_t recId)
    {
        table->get_Record()->put_RecID(recId);
        field->get_Value(kKeepPrevious)->put_String(text);
        field->WriteValue(recId);
        field->put_IsDirty(false);
    }

    smart_ptr<FieldTestTable> table;
    smart_ptr<ZText> field;
    String text;
};

void WriteText(benchmark::State& state, uint16_t flags)
{
    Column column(flags, static_cast<uint32_t>(state.range(0)));
    uint32_t recId = 0;
    for (auto _ : state)
        column.Write(recId++ % kRecords + 1);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void ReadText(benchmark::State& state, uint16_t flags)
{
    Column column(flags, static_cast<uint32_t>(state.range(0)));
    uint32_t recId = 0;
    for (auto _ : state)
    {
        const uint32_t at = recId++ % kRecords + 1;
        column.table->get_Record()->put_RecID(at);
        column.field->ReadValue(at);
        benchmark::DoNotOptimize(column.field->get_Value()->begin());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK_CAPTURE(WriteText, Raw, uint16_t(0))->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(WriteText, Compressed, uint16_t(qmx::kFldCompressed))->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(ReadText, Raw, uint16_t(0))->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(ReadText, Compressed, uint16_t(qmx::kFldCompressed))->Arg(100)->Arg(10000);

} // namespace
