// A disk database opened again after its Close, as a host starts up, up to the answer
// of one look-up by its indexed key. The open should read no more than the first
// statement needs and write nothing: a session that only reads makes no journal and
// syncs nothing. The Close, which ends every round, is not timed.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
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

// A folder of its own under /tmp, removed with what it holds.
class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/open_bench_XXXXXX";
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

smart_ptr<zsql::I_SqlDatabase> DatabaseAt(const std::string& path)
{
    const smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(qmx::kStorage_Disk);
    database->get_BaseDatabase()->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
    return database;
}

// t(k unique indexed Long, s indexed 16-character text) of `rows` rows, closed.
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
    for (int64_t i = 0; i < rows; ++i)
    {
        table->SetBlank(kPlain);
        k->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
        std::string text(16, 'a');
        for (size_t c = 0; c < text.size(); ++c)
            text[c] = static_cast<char>('a' + (i * 7 + c * 3) % 16);
        s->get_Value(kPlain)->put_String(String(text.c_str()));
        table->AddRecord();
    }
    base->Flush();
    base->Close();
}

// range(0): rows of the table.
void BM_OpenAndLookUp(benchmark::State& state)
{
    bench::StartEngine();
    const Folder folder;
    MakeDatabase(folder.Database(), state.range(0));
    const String query("SELECT s FROM t WHERE k = ?");
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    values->get_ItemAt(1)->put_Long(static_cast<int32_t>(state.range(0) / 2));
    smart_ptr<zsql::I_SqlDatabase> database;
    for (auto _ : state)
    {
        database = DatabaseAt(folder.Database());
        database->get_BaseDatabase()->Open();
        {
            const smart_ptr<zsql::I_Cursor> cursor =
                database->SqlSelect(query, zsql::kCursorLocation_Server, zsql::kLockType_None,
                                    zsql::kCursorDirection_Forward, values);
            for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
                benchmark::DoNotOptimize(cursor->get_Field(1)->get_Value()->get_String(-1));
        }
        state.PauseTiming();
        database->get_BaseDatabase()->Close();
        database = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndLookUp)->ArgNames({"rows"})->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
