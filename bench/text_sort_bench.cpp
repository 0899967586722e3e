// Sorting by text through SQL over a RAM table of 20,000 records of 16 random
// letters: ORDER BY the indexed column (ranks come from its index; once more with
// every value read as the host's String), ORDER BY the same
// texts in a column without an index, ORDER BY a calculated text (a result column
// sorted anew by every statement) and DISTINCT over the calculated text. Each
// statement's rows are read to the end.
#include <cstdint>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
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

} // namespace
