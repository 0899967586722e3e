// Sorting by text through SQL over a RAM table of 20,000 records of 16 random
// letters: ORDER BY the indexed column (ranks come from its index; once more with
// every value read as the host's String), ORDER BY the same
// texts in a column without an index, ORDER BY a calculated text (a result column
// sorted anew by every statement) and DISTINCT over the calculated text. Each
// statement's rows are read to the end.
//
// Then ORDER BY the indexed column of the table the SQLite comparison sorts (16
// letters of 16 kinds, in no order of the keys), on disk and in memory at 200,000 and
// 1,000,000 records loaded through the table interfaces: the records come in index
// order, far from the order of the column's slots.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "bench/engine_start.h"
#include "engine/database/EngineBinding.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr int32_t kRecords = 20000;
const smart_ptr<zsql::ValueList> kNoValues;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

const smart_ptr<zsql::I_SqlDatabase>& TheDatabase()
{
    static const smart_ptr<zsql::I_SqlDatabase> database = []
    {
        smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(qmx::kStorage_RAM);
        const smart_ptr<qmx::I_Database> base = made->get_BaseDatabase();
        base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("text_sort.zdb")));
        base->Create();
        made->SqlExecute(String("CREATE TABLE t(k LONG, s VARCHAR(16) INDEXED, u VARCHAR(16))"), kNoValues);
        std::mt19937 random(101);
        std::uniform_int_distribution<int> letter('a', 'z');
        for (int32_t k = 1; k <= kRecords; ++k)
        {
            std::string text(16, ' ');
            for (char& c : text)
                c = char(letter(random));
            const std::string insert = "INSERT INTO t VALUES (" + std::to_string(k) + ", '" + text + "', '" + text + "')";
            made->SqlExecute(String(insert.c_str()), kNoValues);
        }
        return made;
    }();
    return database;
}

void RunQuery(benchmark::State& state, const char* sql)
{
    const smart_ptr<zsql::I_SqlDatabase>& database = TheDatabase();
    const String text(sql);
    for (auto _ : state)
    {
        const smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(text, kLocation, kLock, kDirection, kNoValues);
        uint32_t rows = 0;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            rows += cursor->get_Field(1)->get_Value()->get_ByteLength() != 0;
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_OrderByIndexedText(benchmark::State& state)
{
    RunQuery(state, "SELECT s FROM t ORDER BY s");
}
BENCHMARK(BM_OrderByIndexedText)->Unit(benchmark::kMillisecond);

// The same rows read as a host reads them: each value's text made and dropped
// (the cursor's field, its value, a String of its characters).
void BM_OrderByIndexedTextAsHostStrings(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase>& database = TheDatabase();
    const String text("SELECT s FROM t ORDER BY s");
    for (auto _ : state)
    {
        const smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(text, kLocation, kLock, kDirection, kNoValues);
        uint64_t units = 0;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            units += uint64_t(cursor->get_Field(1)->get_Value()->get_String(-1).length());
        benchmark::DoNotOptimize(units);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OrderByIndexedTextAsHostStrings)->Unit(benchmark::kMillisecond);

void BM_OrderByTextWithoutIndex(benchmark::State& state)
{
    RunQuery(state, "SELECT u FROM t ORDER BY u");
}
BENCHMARK(BM_OrderByTextWithoutIndex)->Unit(benchmark::kMillisecond);

void BM_OrderByCalculatedText(benchmark::State& state)
{
    RunQuery(state, "SELECT u || 'x' AS e FROM t ORDER BY e DESC");
}
BENCHMARK(BM_OrderByCalculatedText)->Unit(benchmark::kMillisecond);

void BM_DistinctCalculatedText(benchmark::State& state)
{
    RunQuery(state, "SELECT DISTINCT u || 'x' FROM t");
}
BENCHMARK(BM_DistinctCalculatedText)->Unit(benchmark::kMillisecond);

// ---- the SQLite comparison's table at its sizes

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

// A folder of its own under /tmp, removed with what it holds.
class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/text_sort_bench_XXXXXX";
        mPath = mkdtemp(name) ? name : "";
    }
    ~Folder()
    {
        if (!mPath.empty())
            std::filesystem::remove_all(mPath);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string Database() const { return mPath + "/bench.zdb"; }

private:
    std::string mPath;
};

// The text of record k: 16 letters 'a' to 'p' of a mix of k's bits.
std::string MixedText(uint64_t k)
{
    uint64_t x = k + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string text(16, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + ((x >> (4 * i)) & 15));
    return text;
}

// t(k unique indexed Long, s indexed 16-character text) of `rows` records, kept open
// for every benchmark of its place and size.
class SortedTable
{
public:
    SortedTable(bool onDisk, int64_t rows)
        : mDatabase(zsql::CreateSqlDatabase(onDisk ? qmx::kStorage_Disk : qmx::kStorage_RAM))
    {
        const smart_ptr<qmx::I_Database> base = mDatabase->get_BaseDatabase();
        const std::string path = onDisk ? mFolder.Database() : std::string("text_sort_rows.zdb");
        base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
        base->Create();
        const smart_ptr<qmx::I_Table> table =
            base->CreateTable(String("t"), qmx::kTblDefault, qmx::kStorage_Default, 1);
        const smart_ptr<qmx::I_Field> k =
            table->CreateField(String("k"), 8, qmx::kFldUnique | qmx::kFldIndexed, nullptr);
        const smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
        length->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(16)));
        const smart_ptr<qmx::I_Field> s = table->CreateField(String("s"), 19, qmx::kFldIndexed, length);
        for (int64_t i = 0; i < rows; ++i)
        {
            table->SetBlank(kPlain);
            k->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            s->get_Value(kPlain)->put_String(String(MixedText(uint64_t(i)).c_str()));
            table->AddRecord();
        }
        base->Flush();
    }
    ~SortedTable() { mDatabase->get_BaseDatabase()->Close(); }
    SortedTable(const SortedTable&) = delete;
    SortedTable& operator=(const SortedTable&) = delete;

    const smart_ptr<zsql::I_SqlDatabase>& Database() const { return mDatabase; }

private:
    Folder mFolder;
    smart_ptr<zsql::I_SqlDatabase> mDatabase;
};

const SortedTable& TableOf(bool onDisk, int64_t rows)
{
    // One table at a time, so that the cache holds the one measured.
    static std::pair<bool, int64_t> made;
    static std::unique_ptr<SortedTable> table;
    if (!table || made != std::make_pair(onDisk, rows))
    {
        table.reset();
        bench::StartEngine();
        table.reset(new SortedTable(onDisk, rows));
        made = {onDisk, rows};
    }
    return *table;
}

// The statement run once, every row's text read as a host string: the units read.
// Out of line, so that a profile can take this alone (callgrind --toggle-collect).
__attribute__((noinline)) uint64_t ReadTexts(zsql::I_SqlDatabase& database, const char* sql)
{
    const String text(sql);
    const smart_ptr<zsql::I_Cursor> cursor = database.SqlSelect(text, kLocation, kLock, kDirection, kNoValues);
    uint64_t units = 0;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        units += uint64_t(cursor->get_Field(1)->get_Value()->get_String(-1).length());
    return units;
}

// range(0): records of the table.
void TextsOf(benchmark::State& state, bool onDisk, const char* sql)
{
    const smart_ptr<zsql::I_SqlDatabase>& database = TableOf(onDisk, state.range(0)).Database();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTexts(*database, sql));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const char* const kByIndex = "SELECT s FROM t ORDER BY s";
// The same rows in record order: the walk's cost where the column is read slot
// after slot.
const char* const kInRecordOrder = "SELECT s FROM t";

void BM_OrderByIndexedTextOnDisk(benchmark::State& state)
{
    TextsOf(state, true, kByIndex);
}
BENCHMARK(BM_OrderByIndexedTextOnDisk)->ArgNames({"rows"})->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TextInRecordOrderOnDisk(benchmark::State& state)
{
    TextsOf(state, true, kInRecordOrder);
}
BENCHMARK(BM_TextInRecordOrderOnDisk)->ArgNames({"rows"})->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OrderByIndexedTextInMemory(benchmark::State& state)
{
    TextsOf(state, false, kByIndex);
}
BENCHMARK(BM_OrderByIndexedTextInMemory)
    ->ArgNames({"rows"})
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_TextInRecordOrderInMemory(benchmark::State& state)
{
    TextsOf(state, false, kInRecordOrder);
}
BENCHMARK(BM_TextInRecordOrderInMemory)
    ->ArgNames({"rows"})
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace
