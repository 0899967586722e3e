// DuckDB beside the engine and SQLite on the SQL works' table, one thread, through
// DuckDB's stable C API. The library is the one scripts/bench unpacks into the build
// folder; it is opened at run time, so the bench builds and runs without it. The
// package has no header: the few functions and the one struct the bench uses are
// declared here as the C API defines them.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "bench/vs_sqlite.h"

namespace vs
{
namespace
{

using idx_t = uint64_t;
using duckdb_database = void*;
using duckdb_connection = void*;
using duckdb_appender = void*;
using duckdb_state = int; // 0: success
struct duckdb_date
{
    int32_t days; // since 1970-01-01
};
// The C API's result, by value; the bench reads it only through the functions.
struct duckdb_result
{
    idx_t columnCount;
    idx_t rowCount;
    idx_t rowsChanged;
    void* columns;
    char* errorMessage;
    void* internalData;
};

// The type numbers of duckdb_column_type that the digest tells apart.
constexpr int kDuckFloat = 10;
constexpr int kDuckDouble = 11;
constexpr int kDuckVarchar = 17;
constexpr int kDuckDecimal = 19;

// Day 1 is 0001-01-01; 1970-01-01 is day 719163.
constexpr int32_t kUnixDay = 719163;

struct DuckApi
{
    duckdb_state (*open)(const char*, duckdb_database*);
    void (*close)(duckdb_database*);
    duckdb_state (*connect)(duckdb_database, duckdb_connection*);
    void (*disconnect)(duckdb_connection*);
    duckdb_state (*query)(duckdb_connection, const char*, duckdb_result*);
    void (*destroyResult)(duckdb_result*);
    const char* (*resultError)(duckdb_result*);
    idx_t (*rowCount)(duckdb_result*);
    idx_t (*columnCount)(duckdb_result*);
    int (*columnType)(duckdb_result*, idx_t);
    bool (*valueIsNull)(duckdb_result*, idx_t, idx_t);
    int64_t (*valueInt64)(duckdb_result*, idx_t, idx_t);
    double (*valueDouble)(duckdb_result*, idx_t, idx_t);
    char* (*valueVarchar)(duckdb_result*, idx_t, idx_t);
    void (*free)(void*);
    duckdb_state (*appenderCreate)(duckdb_connection, const char*, const char*, duckdb_appender*);
    duckdb_state (*appenderDestroy)(duckdb_appender*);
    duckdb_state (*appendInt32)(duckdb_appender, int32_t);
    duckdb_state (*appendDouble)(duckdb_appender, double);
    duckdb_state (*appendVarcharLength)(duckdb_appender, const char*, idx_t);
    duckdb_state (*appendDate)(duckdb_appender, duckdb_date);
    duckdb_state (*appenderEndRow)(duckdb_appender);
    const char* version;
};

template <class Function> bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        std::fprintf(stderr, "duckdb: %s is not in the library\n", name);
    return function != nullptr;
}

// The API, or null (said once on stderr) when the library is not there.
const DuckApi* Api()
{
    static const std::unique_ptr<DuckApi> api = []() -> std::unique_ptr<DuckApi>
    {
        void* library = dlopen(ZK_DUCKDB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
        {
            std::fprintf(stderr, "duckdb: %s; the table runs without DuckDB\n", dlerror());
            return nullptr;
        }
        std::unique_ptr<DuckApi> a(new DuckApi());
        const char* (*libraryVersion)() = nullptr;
        const bool all =
            Bind(library, "duckdb_open", a->open) && Bind(library, "duckdb_close", a->close) &&
            Bind(library, "duckdb_connect", a->connect) && Bind(library, "duckdb_disconnect", a->disconnect) &&
            Bind(library, "duckdb_query", a->query) && Bind(library, "duckdb_destroy_result", a->destroyResult) &&
            Bind(library, "duckdb_result_error", a->resultError) && Bind(library, "duckdb_row_count", a->rowCount) &&
            Bind(library, "duckdb_column_count", a->columnCount) &&
            Bind(library, "duckdb_column_type", a->columnType) &&
            Bind(library, "duckdb_value_is_null", a->valueIsNull) &&
            Bind(library, "duckdb_value_int64", a->valueInt64) &&
            Bind(library, "duckdb_value_double", a->valueDouble) &&
            Bind(library, "duckdb_value_varchar", a->valueVarchar) && Bind(library, "duckdb_free", a->free) &&
            Bind(library, "duckdb_appender_create", a->appenderCreate) &&
            Bind(library, "duckdb_appender_destroy", a->appenderDestroy) &&
            Bind(library, "duckdb_append_int32", a->appendInt32) &&
            Bind(library, "duckdb_append_double", a->appendDouble) &&
            Bind(library, "duckdb_append_varchar_length", a->appendVarcharLength) &&
            Bind(library, "duckdb_append_date", a->appendDate) &&
            Bind(library, "duckdb_appender_end_row", a->appenderEndRow) &&
            Bind(library, "duckdb_library_version", libraryVersion);
        if (!all)
            return nullptr;
        a->version = libraryVersion();
        return a;
    }();
    return api.get();
}

void Fail(const char* what, const char* message)
{
    std::fprintf(stderr, "duckdb: %s: %s\n", what, message ? message : "failed");
    std::exit(1);
}

// One DuckDB database of one of the SQL works' tables, on disk (a file in a temporary
// folder) or in memory, limited to one thread, loaded on first use.
class DuckDb
{
public:
    DuckDb(bool onDisk, uint32_t rows, SqlTable table) : mOnDisk(onDisk), mRows(rows), mTable(table), mFolder(onDisk)
    {
    }
    ~DuckDb()
    {
        const DuckApi* api = Api();
        if (mConnection)
            api->disconnect(&mConnection);
        if (mDb)
            api->close(&mDb);
    }

    // Runs the text and folds its rows into the digest as the other sides do.
    Timed Query(const char* sql)
    {
        Load();
        const DuckApi& api = *Api();
        Digest digest;
        const double start = Now();
        duckdb_result result;
        if (api.query(mConnection, sql, &result) != 0)
            Fail(sql, api.resultError(&result));
        const idx_t rows = api.rowCount(&result);
        const idx_t columns = api.columnCount(&result);
        for (idx_t row = 0; row < rows; ++row)
        {
            digest.AddRow();
            for (idx_t column = 0; column < columns; ++column)
            {
                const int type = api.columnType(&result, column);
                if (type == kDuckVarchar)
                {
                    char* text = api.valueVarchar(&result, column, row);
                    digest.Add(Utf8Digest(reinterpret_cast<const unsigned char*>(text)));
                    api.free(text);
                }
                else if (type == kDuckDouble || type == kDuckFloat || type == kDuckDecimal)
                    digest.Add(uint64_t(std::llround(api.valueDouble(&result, column, row) * 4)));
                else
                    digest.Add(uint64_t(api.valueInt64(&result, column, row)));
            }
        }
        api.destroyResult(&result);
        return {Now() - start, digest.get()};
    }

private:
    void Exec(const char* sql)
    {
        const DuckApi& api = *Api();
        duckdb_result result;
        if (api.query(mConnection, sql, &result) != 0)
            Fail(sql, api.resultError(&result));
        api.destroyResult(&result);
    }

    // The rows of RowOf (RandomGroupsRowOf) through an appender, then a checkpoint on
    // disk.
    void Load()
    {
        if (mDb)
            return;
        const DuckApi& api = *Api();
        const std::string path = mFolder + "/bench.duckdb";
        if (api.open(mOnDisk ? path.c_str() : nullptr, &mDb) != 0 || api.connect(mDb, &mConnection) != 0)
            Fail("open", path.c_str());
        Exec("SET threads TO 1");
        const bool pattern = mTable == SqlTable::kPattern;
        Exec(pattern ? "CREATE TABLE t(k INTEGER PRIMARY KEY, s VARCHAR NOT NULL, d DOUBLE NOT NULL, dt DATE NOT NULL, "
                       "g INTEGER NOT NULL)"
                     : "CREATE TABLE u(k INTEGER PRIMARY KEY, g INTEGER NOT NULL, h INTEGER NOT NULL, d DOUBLE NOT NULL)");
        duckdb_appender appender = nullptr;
        if (api.appenderCreate(mConnection, nullptr, pattern ? "t" : "u", &appender) != 0)
            Fail("appender", pattern ? "t" : "u");
        for (uint32_t k = 0; k < mRows; ++k)
        {
            bool appended;
            if (pattern)
            {
                const Row row = RowOf(int32_t(k));
                appended = api.appendInt32(appender, row.k) == 0 &&
                           api.appendVarcharLength(appender, row.s.data(), row.s.size()) == 0 &&
                           api.appendDouble(appender, row.d) == 0 &&
                           api.appendDate(appender, {row.day - kUnixDay}) == 0 && api.appendInt32(appender, row.g) == 0;
            }
            else
            {
                const RandomGroupsRow row = RandomGroupsRowOf(int32_t(k));
                appended = api.appendInt32(appender, row.k) == 0 && api.appendInt32(appender, row.g) == 0 &&
                           api.appendInt32(appender, row.h) == 0 && api.appendDouble(appender, row.d) == 0;
            }
            if (!appended || api.appenderEndRow(appender) != 0)
                Fail("append", "row");
        }
        if (api.appenderDestroy(&appender) != 0)
            Fail("append", "flush");
        if (mOnDisk)
            Exec("CHECKPOINT");
    }

    bool mOnDisk;
    uint32_t mRows;
    SqlTable mTable;
    TempFolder mFolder;
    duckdb_database mDb = nullptr;
    duckdb_connection mConnection = nullptr;
};

} // namespace

const char* DuckDbVersion()
{
    const DuckApi* api = Api();
    return api ? api->version : nullptr;
}

std::function<Timed()> DuckDbQuery(bool onDisk, uint32_t rows, SqlTable table, const char* sql)
{
    if (!Api())
        return nullptr;
    // One database per storage, size and table, shared by the works.
    static std::map<std::tuple<bool, uint32_t, SqlTable>, std::shared_ptr<DuckDb>> databases;
    std::shared_ptr<DuckDb>& db = databases[{onDisk, rows, table}];
    if (!db)
        db.reset(new DuckDb(onDisk, rows, table));
    const std::shared_ptr<DuckDb> shared = db;
    const std::string text = sql;
    return [shared, text] { return shared->Query(text.c_str()); };
}

} // namespace vs
