// One prepared statement whose answer is one row, as a host runs it again and again:
// `SELECT s, d FROM t WHERE k = ?` with a new bound key each time, read to its end,
// over RAM tables of growing size. The cost of one statement should not grow with
// the table: the plan pool, the kept result table, the index search and the cursor
// over one record are all it may pay for. On disk the same tables lie in files of a
// folder under /tmp, all of their pages in the page cache.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "bench/engine_start.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/sql/frontend/SqlDatabase.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

constexpr qmx::EValueAccess kPlain = qmx::kValueAccess_Completion;

// A folder of its own under /tmp, removed with what it holds.
class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/point_lookup_bench_XXXXXX";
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

// t(k unique indexed Long, s indexed 16-character text, d Double) of `rows` rows, in
// RAM or, with `folder`, on disk there and flushed.
smart_ptr<zsql::I_SqlDatabase> NewLoadedDatabase(int64_t rows, const Folder* folder = nullptr)
{
    bench::StartEngine();
    const smart_ptr<zsql::I_SqlDatabase> database =
        zsql::CreateSqlDatabase(folder ? qmx::kStorage_Disk : qmx::kStorage_RAM);
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    // A RAM database is made as one on disk is, with a name and nothing written.
    const std::string path = folder ? folder->Database() : std::string("bench.zdb");
    base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
    base->Create();
    const smart_ptr<qmx::I_Table> table = base->CreateTable(String("t"), qmx::kTblPermanent, qmx::kStorage_Default, 1);
    const smart_ptr<qmx::I_Field> k = table->CreateField(String("k"), 8, qmx::kFldUnique | qmx::kFldIndexed, nullptr);
    const smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
    length->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(16)));
    const smart_ptr<qmx::I_Field> s = table->CreateField(String("s"), 19, qmx::kFldIndexed, length);
    const smart_ptr<qmx::I_Field> d = table->CreateField(String("d"), 13, 0, nullptr);
    std::mt19937 random(3);
    for (int64_t i = 0; i < rows; ++i)
    {
        table->SetBlank(kPlain);
        k->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
        std::string text(16, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 16);
        s->get_Value(kPlain)->put_String(String(text.c_str()));
        d->get_Value(kPlain)->put_Double(static_cast<double>(i) * 0.25);
        table->AddRecord();
    }
    base->Flush();
    return database;
}

// The table of `rows` rows in RAM or on disk, loaded once for every run of a
// benchmark at that size (the framework calls a benchmark several times), and
// dropped when another is asked for.
struct LoadedTable
{
    LoadedTable(int64_t rows_, bool onDisk_)
        : rows(rows_), onDisk(onDisk_), folder(onDisk_ ? new Folder : nullptr),
          database(NewLoadedDatabase(rows_, folder.get()))
    {
    }
    ~LoadedTable()
    {
        if (onDisk)
            database->get_BaseDatabase()->Close();
    }
    int64_t rows;
    bool onDisk;
    std::unique_ptr<Folder> folder;
    smart_ptr<zsql::I_SqlDatabase> database;
};

// Not a static object: the table goes at exit before the engine's own statics that
// its load made.
LoadedTable* gLoaded = nullptr;

void DropLoadedTable()
{
    delete gLoaded;
    gLoaded = nullptr;
}

const smart_ptr<zsql::I_SqlDatabase>& LoadedDatabase(int64_t rows, bool onDisk)
{
    if (!gLoaded || gLoaded->rows != rows || gLoaded->onDisk != onDisk)
    {
        DropLoadedTable();
        gLoaded = new LoadedTable(rows, onDisk);
        std::atexit(DropLoadedTable);
    }
    return gLoaded->database;
}

// range(0): rows of the table; range(1): 1 on disk, 0 in RAM.
void BM_PreparedPointLookup(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase>& database = LoadedDatabase(state.range(0), state.range(1) != 0);
    const String query("SELECT s, d FROM t WHERE k = ?");
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    std::mt19937 random(11);
    std::vector<int32_t> keys(4096);
    for (int32_t& key : keys)
        key = static_cast<int32_t>(random() % static_cast<uint32_t>(state.range(0)));
    size_t next = 0;
    for (auto _ : state)
    {
        values->get_ItemAt(1)->put_Long(keys[next++ % keys.size()]);
        const smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(
            query, zsql::kCursorLocation_Server, zsql::kLockType_None, zsql::kCursorDirection_Forward, values);
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            benchmark::DoNotOptimize(cursor->get_Field(1)->get_Value()->get_String(-1));
            benchmark::DoNotOptimize(cursor->get_Field(2)->get_Value()->get_Double());
        }
    }
}
BENCHMARK(BM_PreparedPointLookup)->ArgNames({"rows", "disk"})->ArgsProduct({{10000, 100000, 1000000}, {0, 1}});

// The floor below any statement: `SELECT 1` without bound values, read to its end.
void BM_SelectOne(benchmark::State& state)
{
    const smart_ptr<zsql::I_SqlDatabase> database = NewLoadedDatabase(0);
    const String query("SELECT 1");
    for (auto _ : state)
    {
        const smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(
            query, zsql::kCursorLocation_Server, zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            benchmark::DoNotOptimize(cursor->get_Field(1)->get_Value()->get_Long());
    }
}
BENCHMARK(BM_SelectOne);

} // namespace
