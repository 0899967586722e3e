// A disk database opened again after its Close, as a host starts up, up to the answer
// of one look-up by its indexed key, at 200,000, 1,000,000 and 5,000,000 rows. The
// open should read no more than the first statement needs, whatever the size of the
// table, and write nothing: a session that only reads makes no journal and syncs
// nothing. The Close, which ends every round, is not timed.
//
// The databases are built once and kept beside the program (in "open_bench_data",
// next to its folder), as a load of 5,000,000 rows takes a while; a folder without
// its "complete" mark is built again.
//
//   open_bench [benchmark flags]   the timed rounds
//   open_bench --once ROWS         one round of open and look-up of the kept database
//                                  of ROWS rows after one round to warm up, as the
//                                  timed rounds are: the run to count with strace
//                                  (the calls after the line "measured round" on
//                                  stderr) or callgrind (--toggle-collect of
//                                  OpenAndLookUpOnce)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The folder that keeps the database of `rows` rows: "open_bench_data/<rows>" beside
// the program's own folder.
std::string KeptFolder(int64_t rows)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, size_t(length)) : std::string("./bin/open_bench");
    // The program's file, then its folder.
    for (int up = 0; up < 2; ++up)
    {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    }
    folder += "/open_bench_data";
    mkdir(folder.c_str(), 0755);
    folder += "/" + std::to_string(rows);
    mkdir(folder.c_str(), 0755);
    return folder;
}

smart_ptr<zsql::I_SqlDatabase> DatabaseAt(const std::string& path)
{
    const smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(qmx::kStorage_Disk);
    database->get_BaseDatabase()->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
    return database;
}

// t(k unique indexed Long, s indexed 16-character text, d Double, g Long) of `rows`
// rows, closed.
void MakeDatabase(const std::string& path, int64_t rows)
{
    const smart_ptr<zsql::I_SqlDatabase> database = DatabaseAt(path);
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    base->Create();
    const smart_ptr<qmx::I_Table> table = base->CreateTable(String("t"), qmx::kTblDefault, qmx::kStorage_Default, 1);
    const smart_ptr<qmx::I_Field> k = table->CreateField(String("k"), 8, qmx::kFldUnique | qmx::kFldIndexed, nullptr);
    const smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
    length->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(16)));
    const smart_ptr<qmx::I_Field> s = table->CreateField(String("s"), 19, qmx::kFldIndexed, length);
    const smart_ptr<qmx::I_Field> d = table->CreateField(String("d"), 13, 0, nullptr);
    const smart_ptr<qmx::I_Field> g = table->CreateField(String("g"), 8, 0, nullptr);
    for (int64_t i = 0; i < rows; ++i)
    {
        table->SetBlank(kPlain);
        k->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
        std::string text(16, 'a');
        for (size_t c = 0; c < text.size(); ++c)
            text[c] = static_cast<char>('a' + (i * 7 + c * 3) % 16);
        s->get_Value(kPlain)->put_String(String(text.c_str()));
        d->get_Value(kPlain)->put_Double(double(i) * 0.25);
        g->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 100));
        table->AddRecord();
        if ((i + 1) % 500000 == 0)
            base->Flush();
    }
    base->Flush();
    base->Close();
}

// The path of the kept database of `rows` rows, built first when it is not complete.
std::string KeptDatabase(int64_t rows)
{
    const std::string folder = KeptFolder(rows);
    const std::string mark = folder + "/complete";
    const std::string path = folder + "/bench.zdb";
    if (access(mark.c_str(), F_OK) != 0)
    {
        for (const char* extension : {".zdb", ".dat", ".blb", ".ind"})
            std::remove((folder + "/bench" + extension).c_str());
        MakeDatabase(path, rows);
        if (FILE* file = std::fopen(mark.c_str(), "w"))
            std::fclose(file);
    }
    return path;
}

class Query
{
public:
    explicit Query(int64_t rows) : mText("SELECT s FROM t WHERE k = ?"), mValues(new zsql::ValueList(1, true))
    {
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
        mValues->get_ItemAt(1)->put_Long(static_cast<int32_t>(rows / 2));
    }

    // Opens the database at `path` and answers the look-up; the database stays open.
    __attribute__((noinline)) smart_ptr<zsql::I_SqlDatabase> OpenAndLookUpOnce(const std::string& path) const
    {
        return OpenAndLookUp(path);
    }

    smart_ptr<zsql::I_SqlDatabase> OpenAndLookUp(const std::string& path) const
    {
        smart_ptr<zsql::I_SqlDatabase> database = DatabaseAt(path);
        database->get_BaseDatabase()->Open();
        const smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(
            mText, zsql::kCursorLocation_Server, zsql::kLockType_None, zsql::kCursorDirection_Forward, mValues);
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            benchmark::DoNotOptimize(cursor->get_Field(1)->get_Value()->get_String(-1));
        return database;
    }

private:
    String mText;
    smart_ptr<zsql::ValueList> mValues;
};

// range(0): rows of the table.
void BM_OpenAndLookUp(benchmark::State& state)
{
    bench::StartEngine();
    const std::string path = KeptDatabase(state.range(0));
    const Query query(state.range(0));
    for (auto _ : state)
    {
        smart_ptr<zsql::I_SqlDatabase> database = query.OpenAndLookUpOnce(path);
        state.PauseTiming();
        database->get_BaseDatabase()->Close();
        database = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndLookUp)
    ->ArgNames({"rows"})
    ->Arg(200000)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
    {
        const int64_t rows = std::strtoll(argv[2], nullptr, 10);
        bench::StartEngine();
        const std::string path = KeptDatabase(rows);
        const Query query(rows);
        query.OpenAndLookUp(path)->get_BaseDatabase()->Close();
        std::fputs("measured round\n", stderr);
        query.OpenAndLookUpOnce(path)->get_BaseDatabase()->Close();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
