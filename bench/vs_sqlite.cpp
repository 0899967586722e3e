// The indexes beside SQLite's B-tree, in one process on the same keys: each work is
// run five times on both, and the median times and their ratio (engine / SQLite,
// lower is better) are printed as a table.
//
//   vs_sqlite [--keys N] [--runs R] [--only TEXT]
//
// The engine's indexes lie in embedded files of a disk volume in a temporary folder
// (the last work: of a RAM volume) behind a 128 MiB page cache. SQLite keeps each
// index as a table WITHOUT ROWID, one B-tree of (value, RecID), in one transaction
// with prepared statements, journal_mode=OFF, synchronous=OFF and the same cache
// size; the RAM work uses an in-memory database. Inserts are timed up to the flush
// (the commit); look-ups and scans on a built index.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/storage/Cache.h"
#include "engine/storage/I_Volume.h"
#include "engine/storage/VolumeOnFile.h"

namespace
{

using qmx::I_Index;
using qmx::I_Value;
using qmx::smart_ptr;

constexpr uint32_t kAll = 0xFFFFFFFF;
constexpr uint32_t kCacheBytes = 128u << 20;
constexpr int32_t kStringChars = 16;
constexpr uint32_t kRecIDsPerValue = 100;
constexpr uint32_t kScans = 10;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A bijection of 64-bit numbers, so that distinct keys give distinct texts.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// 16 letters, four bits each.
std::string TextOf(uint32_t key)
{
    const uint64_t bits = Mix(key);
    std::string text(kStringChars, 'a');
    for (int32_t i = 0; i < kStringChars; ++i)
        text[size_t(i)] = static_cast<char>('a' + ((bits >> (4 * i)) & 15));
    return text;
}

struct Keys
{
    std::vector<int32_t> ascending;
    std::vector<int32_t> shuffled;
    std::vector<int32_t> probes; // random stored keys
    std::vector<int32_t> scanStarts;
};

Keys MakeKeys(uint32_t count)
{
    Keys keys;
    keys.ascending.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        keys.ascending[i] = static_cast<int32_t>(i);
    keys.shuffled = keys.ascending;
    std::mt19937 random(42);
    std::shuffle(keys.shuffled.begin(), keys.shuffled.end(), random);
    keys.probes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        keys.probes[i] = static_cast<int32_t>(random() % count);
    for (uint32_t i = 0; i < kScans; ++i)
        keys.scanStarts.push_back(static_cast<int32_t>(random() % (count - count / 10 + 1)));
    return keys;
}

// A new temporary folder, or none; removed when empty at the end.
class TempFolder
{
public:
    explicit TempFolder(bool make)
    {
        char pattern[] = "/tmp/vs_sqlite_XXXXXX";
        if (make && mkdtemp(pattern))
            mPath = pattern;
    }
    ~TempFolder()
    {
        if (!mPath.empty())
            rmdir(mPath.c_str());
    }
    std::string operator+(const char* name) const { return mPath + name; }

private:
    std::string mPath;
};

// ---------------------------------------------------------------- the engine

class EngineSide
{
public:
    explicit EngineSide(bool onDisk) : mOnDisk(onDisk), mFolder(onDisk) {}
    ~EngineSide() { Drop(); }

    smart_ptr<I_Index> NewIndex(uint32_t kind)
    {
        Drop();
        if (mOnDisk)
        {
            std::remove(VolumePath().c_str());
            mVolume = qmx::Create_VolumeOnFile(1);
            mVolume->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(VolumePath().c_str())));
        }
        else
        {
            mVolume = qmx::Create_VolumeOnRAM(1);
        }
        mVolume->Create();
        const smart_ptr<qmx::I_File> file = mVolume->MakeEmbeddedFile(uint64_t(4) << 32 | 1);
        mIndex = qmx::CreateIndex(kind, BaseValue(kind), file, qmx::String("bench"), nullptr, nullptr);
        mIndex->Create();
        return mIndex;
    }

    static smart_ptr<I_Value> BaseValue(uint32_t kind)
    {
        if (kind == qmx::kIndexKind_String || kind == qmx::kIndexKind_UniqueString)
        {
            int32_t chars = kStringChars;
            return smart_ptr<I_Value>(qmx::CreateValueString(false, &chars));
        }
        return smart_ptr<I_Value>(qmx::CreateValueLong());
    }

    static void Put(I_Value& value, uint32_t kind, int32_t key)
    {
        if (kind == qmx::kIndexKind_String || kind == qmx::kIndexKind_UniqueString)
        {
            const std::string text = TextOf(static_cast<uint32_t>(key));
            const std::u16string wide(text.begin(), text.end());
            value.put_String(wide.data(), wide.data() + wide.size());
        }
        else
        {
            value.put_Long(key);
        }
    }

private:
    std::string VolumePath() const { return mFolder + "/volume.db"; }

    void Drop()
    {
        if (mIndex)
            mIndex->Close();
        mIndex = nullptr;
        if (mVolume)
            mVolume->Close();
        mVolume = nullptr;
    }

    bool mOnDisk;
    TempFolder mFolder;
    smart_ptr<qmx::I_Volume> mVolume;
    smart_ptr<I_Index> mIndex;
};

// ---------------------------------------------------------------- SQLite

void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

class SqliteSide
{
public:
    explicit SqliteSide(bool onDisk) : mOnDisk(onDisk), mFolder(onDisk) {}
    ~SqliteSide() { Drop(); }

    // A new database with table t(k, id) keyed by `key`; a transaction is open.
    sqlite3* NewTable(bool text, const char* key)
    {
        Drop();
        const std::string path = mOnDisk ? mFolder + "/sqlite.db" : std::string(":memory:");
        if (mOnDisk)
            std::remove(path.c_str());
        Check(sqlite3_open(path.c_str(), &mDb), mDb, "open");
        Exec("PRAGMA journal_mode=OFF");
        Exec("PRAGMA synchronous=OFF");
        Exec(("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
        Exec((std::string("CREATE TABLE t(k ") + (text ? "TEXT" : "INTEGER") + " NOT NULL, id INTEGER NOT NULL, " +
              key + ") WITHOUT ROWID")
                 .c_str());
        Exec("BEGIN");
        return mDb;
    }

    void Exec(const char* sql) { Check(sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr), mDb, sql); }

    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(mDb, sql, -1, &statement, nullptr), mDb, sql);
        return statement;
    }

    static void Bind(sqlite3_stmt* statement, int at, bool text, int32_t key)
    {
        if (text)
        {
            const std::string value = TextOf(static_cast<uint32_t>(key));
            sqlite3_bind_text(statement, at, value.data(), int(value.size()), SQLITE_TRANSIENT);
        }
        else
        {
            sqlite3_bind_int(statement, at, key);
        }
    }

private:
    void Drop()
    {
        if (mDb)
            sqlite3_close(mDb);
        mDb = nullptr;
        if (mOnDisk)
            std::remove((mFolder + "/sqlite.db").c_str());
    }

    bool mOnDisk;
    TempFolder mFolder;
    sqlite3* mDb = nullptr;
};

// ---------------------------------------------------------------- the works

struct Shape
{
    uint32_t kind;
    bool text;
    const char* sqliteKey;
    uint32_t perValue; // RecIDs per value
    bool onDisk;
};

const Shape kUniqueLong{qmx::kIndexKind_Unique, false, "PRIMARY KEY(k)", 1, true};
const Shape kNotUniqueLong{qmx::kIndexKind_NotUnique, false, "PRIMARY KEY(k, id)", kRecIDsPerValue, true};
const Shape kString{qmx::kIndexKind_String, true, "PRIMARY KEY(k, id)", 1, true};
const Shape kUniqueLongRAM{qmx::kIndexKind_Unique, false, "PRIMARY KEY(k)", 1, false};

// Pair i holds key order[i] / perValue and RecID i + 1; the seconds up to the flush.
double EngineInsert(EngineSide& side, const Shape& shape, const std::vector<int32_t>& order,
                    smart_ptr<I_Index>* made = nullptr)
{
    const smart_ptr<I_Index> index = side.NewIndex(shape.kind);
    const smart_ptr<I_Value> value = EngineSide::BaseValue(shape.kind);
    const double start = Now();
    uint32_t recID = 1;
    for (int32_t key : order)
    {
        EngineSide::Put(*value, shape.kind, key / int32_t(shape.perValue));
        index->AddPair(value, recID++);
    }
    index->Flush();
    if (made)
        *made = index;
    return Now() - start;
}

// The seconds up to the commit; a new transaction is open after it.
double SqliteInsert(SqliteSide& side, const Shape& shape, const std::vector<int32_t>& order)
{
    side.NewTable(shape.text, shape.sqliteKey);
    sqlite3_stmt* insert = side.Prepare("INSERT INTO t(k, id) VALUES(?, ?)");
    const double start = Now();
    int32_t recID = 1;
    for (int32_t key : order)
    {
        SqliteSide::Bind(insert, 1, shape.text, key / int32_t(shape.perValue));
        sqlite3_bind_int(insert, 2, recID++);
        Check(sqlite3_step(insert), nullptr, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    side.Exec("COMMIT");
    side.Exec("BEGIN");
    return Now() - start;
}

// The RecIDs of every probe, one FindAsArraySet each; the found count goes to `found`.
double EngineLookups(EngineSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    smart_ptr<I_Index> index;
    EngineInsert(side, shape, keys.shuffled, &index);
    const smart_ptr<I_Value> value = EngineSide::BaseValue(shape.kind);
    const double start = Now();
    for (int32_t key : keys.probes)
    {
        EngineSide::Put(*value, shape.kind, key);
        if (const smart_ptr<qmx::ArraySet> set = index->FindAsArraySet(smart_ptr<const I_Value>(value.get()), kAll))
            found += set->get_Count();
    }
    return Now() - start;
}

// The ids the bound statement selects into `ids`; their count. The statement is reset.
size_t ReadIDs(sqlite3_stmt* select, std::vector<int32_t>& ids)
{
    ids.clear();
    while (sqlite3_step(select) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(select, 0));
    sqlite3_reset(select);
    return ids.size();
}

double SqliteLookups(SqliteSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    SqliteInsert(side, shape, keys.shuffled);
    sqlite3_stmt* select = side.Prepare("SELECT id FROM t WHERE k = ?");
    std::vector<int32_t> ids;
    const double start = Now();
    for (int32_t key : keys.probes)
    {
        SqliteSide::Bind(select, 1, shape.text, key);
        found += ReadIDs(select, ids);
    }
    sqlite3_finalize(select);
    return Now() - start;
}

// Ten scans of a tenth of the keys each.
double EngineScans(EngineSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    smart_ptr<I_Index> index;
    EngineInsert(side, shape, keys.shuffled, &index);
    const int32_t width = int32_t(keys.ascending.size() / 10);
    const double start = Now();
    for (int32_t first : keys.scanStarts)
    {
        const smart_ptr<I_Value> left = EngineSide::BaseValue(shape.kind);
        const smart_ptr<I_Value> right = EngineSide::BaseValue(shape.kind);
        EngineSide::Put(*left, shape.kind, first);
        EngineSide::Put(*right, shape.kind, first + width - 1);
        const smart_ptr<const qmx::Range> range(new qmx::Range(true, left, right, true));
        if (const smart_ptr<qmx::ArraySet> set = index->FindAsArraySet(range, kAll))
            found += set->get_Count();
    }
    return Now() - start;
}

double SqliteScans(SqliteSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    SqliteInsert(side, shape, keys.shuffled);
    sqlite3_stmt* select = side.Prepare("SELECT id FROM t WHERE k BETWEEN ? AND ?");
    const int32_t width = int32_t(keys.ascending.size() / 10);
    std::vector<int32_t> ids;
    const double start = Now();
    for (int32_t first : keys.scanStarts)
    {
        SqliteSide::Bind(select, 1, shape.text, first);
        SqliteSide::Bind(select, 2, shape.text, first + width - 1);
        found += ReadIDs(select, ids);
    }
    sqlite3_finalize(select);
    return Now() - start;
}

enum class Step
{
    kAscendingInsert,
    kShuffledInsert,
    kLookups,
    kScans
};

struct Work
{
    const char* name;
    const Shape* shape;
    Step step;
};

const Work kWorks[] = {
    {"unique Long index: ascending insert", &kUniqueLong, Step::kAscendingInsert},
    {"unique: shuffled insert", &kUniqueLong, Step::kShuffledInsert},
    {"unique: random point lookups", &kUniqueLong, Step::kLookups},
    {"unique: range scans of 10 %", &kUniqueLong, Step::kScans},
    {"non-unique (100 RecIDs a value): shuffled insert", &kNotUniqueLong, Step::kShuffledInsert},
    {"string index (16 characters): shuffled insert", &kString, Step::kShuffledInsert},
    {"string index: point lookups", &kString, Step::kLookups},
    {"unique index on a RAM volume: lookups", &kUniqueLongRAM, Step::kLookups},
};

// One run of the work on each side: the two times, and whether both found the same.
struct RunTimes
{
    double engine;
    double sqlite;
    bool agree;
};

RunTimes RunOnce(const Work& work, const Keys& keys)
{
    EngineSide engine(work.shape->onDisk);
    SqliteSide sqlite(work.shape->onDisk);
    uint64_t engineFound = 0;
    uint64_t sqliteFound = 0;
    RunTimes times{0, 0, true};
    switch (work.step)
    {
    case Step::kAscendingInsert:
        times.engine = EngineInsert(engine, *work.shape, keys.ascending);
        times.sqlite = SqliteInsert(sqlite, *work.shape, keys.ascending);
        break;
    case Step::kShuffledInsert:
        times.engine = EngineInsert(engine, *work.shape, keys.shuffled);
        times.sqlite = SqliteInsert(sqlite, *work.shape, keys.shuffled);
        break;
    case Step::kLookups:
        times.engine = EngineLookups(engine, *work.shape, keys, engineFound);
        times.sqlite = SqliteLookups(sqlite, *work.shape, keys, sqliteFound);
        times.agree = engineFound == sqliteFound;
        break;
    case Step::kScans:
        times.engine = EngineScans(engine, *work.shape, keys, engineFound);
        times.sqlite = SqliteScans(sqlite, *work.shape, keys, sqliteFound);
        times.agree = engineFound == sqliteFound;
        break;
    }
    return times;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t count = 1000000;
    uint32_t runs = 5;
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--keys") == 0)
            count = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    if (count < 1000 || runs == 0)
    {
        std::fprintf(stderr, "usage: vs_sqlite [--keys N (at least 1000)] [--runs R] [--only TEXT]\n");
        return 2;
    }
    InitBackpointers();
    // The volume's files table and segment map have small caches of their own.
    qmx::gCache = new qmx::Cache(kCacheBytes, qmx::Cache::kPageSize, 1);
    qmx::gCache2 = new qmx::Cache(16 * qmx::Cache::kPageSize, qmx::Cache::kPageSize, 2);
    qmx::gCache3 = new qmx::Cache(32 * qmx::Cache::kPageSize, qmx::Cache::kPageSize, 3);
    const Keys keys = MakeKeys(count);
    std::printf("%u keys, median of %u runs, SQLite %s\n\n", count, runs, sqlite3_libversion());
    std::printf("| work | engine s | SQLite s | ratio |\n|---|---|---|---|\n");
    bool agreed = true;
    for (const Work& work : kWorks)
    {
        if (only && !std::strstr(work.name, only))
            continue;
        std::vector<double> engineTimes;
        std::vector<double> sqliteTimes;
        for (uint32_t run = 0; run < runs; ++run)
        {
            const RunTimes times = RunOnce(work, keys);
            engineTimes.push_back(times.engine);
            sqliteTimes.push_back(times.sqlite);
            if (!times.agree)
                std::fprintf(stderr, "%s: the engine and SQLite found different RecID counts\n", work.name);
            agreed = agreed && times.agree;
        }
        const double engine = Median(engineTimes);
        const double sqlite = Median(sqliteTimes);
        std::printf("| %s | %.4f | %.4f | %.2f |\n", work.name, engine, sqlite, engine / sqlite);
        std::fflush(stdout);
    }
    delete qmx::gCache3;
    delete qmx::gCache2;
    delete qmx::gCache;
    qmx::gCache = qmx::gCache2 = qmx::gCache3 = nullptr;
    return agreed ? 0 : 1;
}
