// Delimited text export and import of a RAM table of Long, Double and String
// fields through the entry points: the exporter's line building and conversion,
// and the importer's reading, tokenizing and value parsing, per record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/exchange/ImportExport.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"

namespace
{

using qmx::smart_ptr;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

// A RAM table of no database with its fields' files created.
smart_ptr<qmx::Table> NewTable()
{
    // A static local is set once, at the first call, so later tables skip the registrations. The
    // exporters and importers are registered here too, before the table exists that an Export or
    // Import needs.
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(),
                               qmx::RegisterStandardExporters(), qmx::RegisterStandardImporters(), true);
    (void)bound;
    const smart_ptr<qmx::Table> table(
        new qmx::Table(nullptr, qmx::String("bench"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
    table->get_Storage()->Create();
    // The order matters: Fill reaches the fields by number, so "l" must be field 1, "d" field 2
    // and "s" field 3.
    for (const auto& [name, type] : {std::pair<const char*, uint32_t>{"l", qmx::kTypeLong},
                                     {"d", qmx::kTypeDouble},
                                     {"s", qmx::kTypeString}})
        table->CreateFieldEx(qmx::String(name), type, 0, nullptr)->get_Storage()->Create();
    return table;
}

void Fill(qmx::Table& table, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        // The numbers grow in length with the record: 0, 7919, 15838 and so on. At the largest
        // size used, i = 9999 gives 79182081, which still fits an int32_t.
        table.get_Field(1)->get_Value(kPlain)->put_Long(static_cast<int32_t>(i * 7919));
        // Eighths are exact in binary, for example i = 3 gives 0.375, so the fractions have at
        // most three decimals.
        table.get_Field(2)->get_Value(kPlain)->put_Double(static_cast<double>(i) / 8);
        // The text holds the field delimiter, double quotes and a character of three UTF-8 bytes,
        // so a line cannot simply be split at its commas and the conversion meets more than ASCII.
        table.get_Field(3)->get_Value(kPlain)->put_String(qmx::String("name, \"quoted\" \xE2\x82\xAC", -1, "UTF-8"));
        table.AddRecord();
    }
}

// Export and import take their settings from here, so the file is read with the encoding and
// delimiters it was written with.
smart_ptr<const qmx::I_PropertyContainer> Utf8Settings()
{
    const smart_ptr<qmx::PropertyContainer> properties(new qmx::PropertyContainer());
    smart_ptr<qmx::I_Property> encoding(qmx::CreateProperty(qmx::kPropertyString, qmx::String("Encoding")));
    encoding->put_String(qmx::String("UTF-8"));
    properties->Add(encoding);
    for (const char* key : {"FieldDelimiter", "RecordDelimiter"})
    {
        smart_ptr<qmx::I_Property> delimiter(qmx::CreateProperty(qmx::kPropertyString, qmx::String(key)));
        // The first letter of the key picks the value: "FieldDelimiter" gets the comma,
        // "RecordDelimiter" the carriage return and line feed.
        delimiter->put_String(qmx::String(key[0] == 'F' ? "," : "\r\n"));
        properties->Add(delimiter);
    }
    return smart_ptr<const qmx::I_PropertyContainer>(properties.get());
}

const std::string& FilePath()
{
    // The process id keeps runs at the same time from sharing a file. The path is built once, so
    // writing, reading and removing name the same file.
    static const std::string path = "/tmp/zk_text_exchange_bench_" + std::to_string(getpid()) + ".txt";
    return path;
}

smart_ptr<qmx::I_Location> FileLocation()
{
    return smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(FilePath().c_str()));
}

void BM_ExportRows(benchmark::State& state)
{
    const smart_ptr<qmx::Table> table = NewTable();
    Fill(*table, state.range(0));
    const smart_ptr<const qmx::I_PropertyContainer> settings = Utf8Settings();
    // Every iteration exports the whole table again to the same path. The returned count must
    // equal the number of records filled in.
    for (auto _ : state)
        if (qmx::Export(0, table, FileLocation(), settings) != static_cast<uint32_t>(state.range(0)))
        {
            state.SkipWithError("the export lost records");
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            break;
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The break above leaves only the loop, so the file is removed after a failed export too.
    std::remove(FilePath().c_str());
}
BENCHMARK(BM_ExportRows)->Arg(1000)->Arg(10000);

void BM_ImportRows(benchmark::State& state)
{
    const smart_ptr<const qmx::I_PropertyContainer> settings = Utf8Settings();
    {
        // The inner block drops the source table before the loop starts, as the import needs only
        // the file.
        const smart_ptr<qmx::Table> source = NewTable();
        Fill(*source, state.range(0));
        qmx::Export(0, source, FileLocation(), settings);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each import gets an empty table, so records do not pile up from one iteration to the
        // next. It is made with the clock stopped, which keeps the creation of its fields out of
        // the time.
        const smart_ptr<qmx::Table> target = NewTable();
        state.ResumeTiming();
        if (qmx::Import(0, target, FileLocation(), settings, 0) != static_cast<uint32_t>(state.range(0)))
        {
            state.SkipWithError("the import lost records");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::remove(FilePath().c_str());
}
BENCHMARK(BM_ImportRows)->Arg(1000)->Arg(10000);

} // namespace
