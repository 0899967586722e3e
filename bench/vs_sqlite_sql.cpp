// The SQL works: one table t(k, s, d, dt, g) of the given number of rows, k the
// unique integer key (indexed), s a 16-letter text (indexed), d a double, dt a date
// and g = k % 100, on disk (files in a temporary folder) and in memory. The aggregate
// works whose groups come at random read a table u(k, g, h, d) of as many rows in
// databases of their own, so that the works on t measure what they did before.
//
// This engine runs SQL through its SQL database object with bound values (each
// text is planned once and its plan reused) and, for the second insert, through the
// table and field interfaces. SQLite runs the statements with bound values prepared
// once, loads in one transaction with journal_mode=OFF and synchronous=OFF, keeps k
// as its INTEGER PRIMARY KEY, dt as a day number, and has case_sensitive_like on so
// that LIKE 'ab%' can use the index on s, as this engine's LIKE is case-sensitive.
// Both sides have a page cache of 128 MiB. A side that fails a work shows the error
// in place of its time.
//
// Each work runs on two SQLite databases. The fair pair, which the goals are
// measured on, does what the engine does: s ordered by the engine's collation (an
// ICU collator of the locale and attributes of the engine's column, registered as
// a SQLite collation), on disk the file locked once for the connection's life
// (locking_mode=EXCLUSIVE, as an open database of this engine owns its files), and
// a text without bound values prepared, stepped and finalized in every run (the
// engine takes such a text whole each time). The pair before, kept beside it, is
// SQLite as this table had it: s BINARY, the default locking that takes and drops
// the file lock around every statement, and each text prepared once. The notes of
// the table say which pair each work has.
//
// The loads that flush every 10,000 rows measure what crash safety costs: this
// engine with its rollback journal (the default) against SQLite in its
// rollback-journal mode with synchronous=FULL, one transaction per 10,000 rows; and
// both without (the engine's journal turned off, SQLite with journal_mode=OFF and
// synchronous=OFF). The syncs figures count each side's fsync calls per flush, the
// time it waits in them, and the bytes it writes per flush to its journal and to its
// database files: what a load with the journal takes beyond that wait is what the
// journal costs the processor.
//
// The scaling works run the same 100,000 prepared point look-ups on disk tables of
// 10,000, 100,000 and 1,000,000 rows, and `SELECT 1` as often over an empty
// database, showing the time of one statement: a statement whose answer is one row
// should cost the same whatever the size of the table.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceIds.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueDate.h"
#include "base/values/ValueFactory.h"
#include "bench/vs_sqlite.h"
#include "engine/database/DbStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/storage/journal/DiskIo.h"

namespace vs
{

Row RowOf(int32_t k)
{
    return {k, TextOf(uint32_t(k)), k * 0.25, kFirstDayOfRows + k % 3650, k % kGroupsOfRows};
}

RandomGroupsRow RandomGroupsRowOf(int32_t k)
{
    // Bits of their own, not those of TextOf.
    const uint64_t bits = Mix(uint64_t(k) | (uint64_t(1) << 40));
    return {k, int32_t(bits % kGroupsOfRows), int32_t((bits >> 32) % kSecondGroupsOfRows),
            double((bits >> 16) & 1023) / 4};
}

uint64_t Utf8Digest(const unsigned char* text)
{
    uint64_t sum = 0;
    for (; text && *text; ++text)
        sum = sum * 31 + *text;
    return sum;
}

namespace
{

using qmx::smart_ptr;
using qmx::String;
using qmx::zsql::I_Cursor;
using qmx::zsql::ValueList;

constexpr int kCacheKiB = 128 * 1024;
constexpr uint32_t kScans = 10;
constexpr auto kLocation = qmx::zsql::kCursorLocation_Server;
constexpr auto kLock = qmx::zsql::kLockType_None;
constexpr auto kDirection = qmx::zsql::kCursorDirection_Forward;
constexpr uint32_t kRowsPerFlush = 10000;


// Proleptic Gregorian date of a day number counted from 0001-01-01 as day 1.
void DateOf(int32_t day, int32_t& year, uint16_t& month, uint16_t& dayOfMonth)
{
    // Days since 0000-03-01 by the civil-from-days method.
    int64_t z = int64_t(day) + 305;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    dayOfMonth = uint16_t(doy - (153 * mp + 2) / 5 + 1);
    month = uint16_t(mp < 10 ? mp + 3 : mp - 9);
    year = int32_t(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

struct Probes
{
    std::vector<int32_t> lookups;     // random stored keys
    std::vector<int32_t> scanStarts1; // first keys of the 1 % scans
    std::vector<int32_t> scanStarts10;
};

Probes MakeProbes(uint32_t rows)
{
    Probes probes;
    std::mt19937 random(7);
    probes.lookups.resize(rows);
    for (int32_t& key : probes.lookups)
        key = int32_t(random() % rows);
    for (uint32_t i = 0; i < kScans; ++i)
    {
        probes.scanStarts1.push_back(int32_t(random() % (rows - rows / 100 + 1)));
        probes.scanStarts10.push_back(int32_t(random() % (rows - rows / 10 + 1)));
    }
    return probes;
}


// ---------------------------------------------------------------- the engine

smart_ptr<qmx::I_Value> LongValue(int32_t n)
{
    smart_ptr<qmx::I_Value> value(qmx::CreateValueLong());
    value->put_Long(n);
    return value;
}

class EngineDb
{
public:
    // `journaled`: the disk database keeps its rollback journal.
    explicit EngineDb(bool onDisk, bool journaled = true) : mOnDisk(onDisk), mJournaled(journaled), mFolder(onDisk)
    {
    }
    // A journaled disk database in the kept folder `folder`.
    explicit EngineDb(const std::string& folder) : mOnDisk(true), mJournaled(true), mFolder(folder) {}
    ~EngineDb() { Close(); }

    void Create()
    {
        Close();
        mFolder.Empty();
        Make();
        mBase->Create();
        mTable = mBase->CreateTable(String("t"), qmx::kTblDefault, qmx::kStorage_Default, 1);
        mTable->CreateField(String("k"), 8, qmx::kFldUnique | qmx::kFldIndexed, nullptr);
        const smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
        length->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(16)));
        mTable->CreateField(String("s"), 19, qmx::kFldIndexed, length);
        mTable->CreateField(String("d"), 13, 0, nullptr);
        mTable->CreateField(String("dt"), 16, 0, nullptr);
        mTable->CreateField(String("g"), 8, 0, nullptr);
    }

    // Adds the empty table u to the created database.
    void CreateRandomGroups()
    {
        const smart_ptr<qmx::I_Table> table =
            mBase->CreateTable(String("u"), qmx::kTblDefault, qmx::kStorage_Default, 1);
        table->CreateField(String("k"), 8, qmx::kFldUnique | qmx::kFldIndexed, nullptr);
        table->CreateField(String("g"), 8, 0, nullptr);
        table->CreateField(String("h"), 8, 0, nullptr);
        table->CreateField(String("d"), 13, 0, nullptr);
    }

    // Opens the files a closed database left.
    void Reopen()
    {
        Close();
        Make();
        mBase->Open();
        mTable = mBase->get_Table(String("t"));
    }

    void Close()
    {
        mTable = nullptr;
        if (mBase && mBase->get_IsOpen())
            mBase->Close();
        mBase = nullptr;
        mSql = nullptr;
    }

    void Flush() { mBase->Flush(); }
    qmx::zsql::I_SqlDatabase& Sql() { return *mSql; }
    const smart_ptr<qmx::I_Table>& Table() const { return mTable; }
    uint64_t get_FileBytes() const { return mFolder.get_FileBytes(); }

private:
    void Make()
    {
        qmx::DbStorage::put_Journaling(mJournaled);
        mSql = qmx::zsql::CreateSqlDatabase(mOnDisk ? qmx::kStorage_Disk : qmx::kStorage_RAM);
        qmx::DbStorage::put_Journaling(true);
        mBase = mSql->get_BaseDatabase();
        const std::string path = mOnDisk ? mFolder + "/bench.zdb" : std::string("bench.zdb");
        mBase->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
    }

    bool mOnDisk;
    bool mJournaled;
    TempFolder mFolder;
    smart_ptr<qmx::zsql::I_SqlDatabase> mSql;
    smart_ptr<qmx::I_Database> mBase;
    smart_ptr<qmx::I_Table> mTable;
};

smart_ptr<I_Cursor> EngineSelect(EngineDb& db, const String& text, const smart_ptr<ValueList>& values)
{
    return db.Sql().SqlSelect(text, kLocation, kLock, kDirection, values);
}

// The bound values of one INSERT, set row by row.
class EngineRowValues
{
public:
    EngineRowValues() : mValues(new ValueList(5, true))
    {
        int32_t chars = 16;
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueString(false, &chars)));
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDouble()));
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDate()));
        mValues->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    }

    const smart_ptr<ValueList>& Set(const Row& row)
    {
        Put(row, [this](uint32_t i) { return mValues->get_ItemAt(i).get(); });
        return mValues;
    }

    // Puts the row into the five values that `at` answers for positions 1 to 5.
    template <class At> static void Put(const Row& row, At at)
    {
        at(1)->put_Long(row.k);
        const std::u16string text(row.s.begin(), row.s.end());
        at(2)->put_String(text.data(), text.data() + text.size());
        at(3)->put_Double(row.d);
        int32_t year;
        uint16_t month;
        uint16_t day;
        DateOf(row.day, year, month, day);
        static_cast<qmx::I_ValueDate*>(at(4)->QueryInterface(qmx::IID_I_ValueDate))->put_Date(year, month, day);
        at(5)->put_Long(row.g);
    }

private:
    smart_ptr<ValueList> mValues;
};

// Flushes after every `rowsPerFlush` rows (0: none) and after the last.
void EngineLoadSql(EngineDb& db, uint32_t rows, uint32_t rowsPerFlush = 0)
{
    const String text("INSERT INTO t (k, s, d, dt, g) VALUES (?, ?, ?, ?, ?)");
    EngineRowValues values;
    for (uint32_t k = 0; k < rows; ++k)
    {
        db.Sql().SqlExecute(text, values.Set(RowOf(int32_t(k))));
        if (rowsPerFlush != 0 && (k + 1) % rowsPerFlush == 0)
            db.Flush();
    }
    db.Flush();
}

void EngineLoadRandomGroups(EngineDb& db, uint32_t rows)
{
    const String text("INSERT INTO u (k, g, h, d) VALUES (?, ?, ?, ?)");
    const smart_ptr<ValueList> values(new ValueList(4, true));
    for (int i = 0; i < 3; ++i)
        values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueLong()));
    values->AddItem(smart_ptr<qmx::I_Value>(qmx::CreateValueDouble()));
    for (uint32_t k = 0; k < rows; ++k)
    {
        const RandomGroupsRow row = RandomGroupsRowOf(int32_t(k));
        values->get_ItemAt(1)->put_Long(row.k);
        values->get_ItemAt(2)->put_Long(row.g);
        values->get_ItemAt(3)->put_Long(row.h);
        values->get_ItemAt(4)->put_Double(row.d);
        db.Sql().SqlExecute(text, values);
    }
    db.Flush();
}

// Counts the engine's syncs of volume files, journal and folder and the seconds it
// waits in them, and the bytes it writes to the journal and to the volume files.
class CountingDiskIo : public qmx::DiskIo
{
public:
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        (IsJournal(descriptor) ? mJournalBytes : mVolumeBytes) += count;
        DiskIo::Write(descriptor, buffer, count, position);
    }
    void Sync(int descriptor) override
    {
        const double start = Now();
        DiskIo::Sync(descriptor);
        Counted(start);
    }
    void SyncFolder(const std::string& folder) override
    {
        const double start = Now();
        DiskIo::SyncFolder(folder);
        Counted(start);
    }
    uint64_t get_Syncs() const { return mSyncs; }
    double get_SyncSeconds() const { return mSyncSeconds; }
    uint64_t get_JournalBytes() const { return mJournalBytes; }
    uint64_t get_VolumeBytes() const { return mVolumeBytes; }

private:
    static bool IsJournal(int descriptor)
    {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
        const ssize_t length = readlink(link.c_str(), path, sizeof path);
        const std::string suffix = "-journal";
        return length >= ssize_t(suffix.size()) &&
               std::string(path + length - suffix.size(), suffix.size()) == suffix;
    }

    void Counted(double start)
    {
        ++mSyncs;
        mSyncSeconds += Now() - start;
    }

    uint64_t mSyncs = 0;
    double mSyncSeconds = 0;
    uint64_t mJournalBytes = 0;
    uint64_t mVolumeBytes = 0;
};

__attribute__((noinline)) void EngineLoadRecords(EngineDb& db, uint32_t rows)
{
    const smart_ptr<qmx::I_Table>& table = db.Table();
    std::vector<smart_ptr<qmx::I_Field>> fields;
    for (uint16_t i = 1; i <= 5; ++i)
        fields.push_back(table->get_Field(i));
    const auto access = qmx::kValueAccess_Completion;
    for (uint32_t k = 0; k < rows; ++k)
    {
        table->SetBlank(access);
        EngineRowValues::Put(RowOf(int32_t(k)), [&](uint32_t i) { return fields[i - 1]->get_Value(access).get(); });
        table->AddRecord();
    }
    db.Flush();
}

// Runs the engine's side of a work; an error of the engine gives NaN seconds and
// the error code as what was found, so the table shows the failure.
template <class Body> Timed EngineTimed(Body body)
{
    Timed timed;
    try
    {
        timed = body();
    }
    catch (const qmx::xException& error)
    {
        std::fprintf(stderr, "engine: error 0x%X\n", error.get_ErrorCode());
        timed.seconds = NAN;
        timed.found = error.get_ErrorCode();
    }
    return timed;
}

// Reads every row of the cursor into the digest with `read`.
template <class Read> void EngineReadAll(const smart_ptr<I_Cursor>& cursor, Digest& digest, Read read)
{
    if (!cursor)
        return;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
    {
        digest.AddRow();
        read(*cursor);
    }
}

// The length and the units are taken once, as SQLite's side walks its text: the
// host's loop is not the statement's cost.
uint64_t TextDigest(const String& text)
{
    const qmx::UChar* units = text.c_str();
    const int32_t length = text.length();
    uint64_t sum = 0;
    for (int32_t i = 0; i < length; ++i)
        sum = sum * 31 + units[i];
    return sum;
}

// ---------------------------------------------------------------- SQLite

void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The fsync calls of the SQLite databases that count them, the seconds spent in them,
// and the bytes they write to their rollback journals and to their database files: a
// VFS over the default one whose files count their xSync and xWrite calls.
uint64_t gSqliteSyncs = 0;
double gSqliteSyncSeconds = 0;
uint64_t gSqliteJournalBytes = 0;
uint64_t gSqliteDatabaseBytes = 0;

struct CountingFile
{
    sqlite3_file base;
    sqlite3_file* real;
    bool journal;
};

sqlite3_file* RealOf(sqlite3_file* file)
{
    return reinterpret_cast<CountingFile*>(file)->real;
}

int CountingClose(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}

const sqlite3_io_methods kCountingMethods = {
    1,
    CountingClose,
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return RealOf(f)->pMethods->xRead(RealOf(f), b, n, o); },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
    {
        (reinterpret_cast<CountingFile*>(f)->journal ? gSqliteJournalBytes : gSqliteDatabaseBytes) += uint64_t(n);
        return RealOf(f)->pMethods->xWrite(RealOf(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return RealOf(f)->pMethods->xTruncate(RealOf(f), size); },
    [](sqlite3_file* f, int flags)
    {
        ++gSqliteSyncs;
        const double start = Now();
        const int rc = RealOf(f)->pMethods->xSync(RealOf(f), flags);
        gSqliteSyncSeconds += Now() - start;
        return rc;
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xLock(RealOf(f), lock); },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xUnlock(RealOf(f), lock); },
    [](sqlite3_file* f, int* out) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg); },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); },
    // Version 1 methods: no shared memory, no memory mapping.
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The name of the counting VFS, registered on first use.
const char* CountingVfs()
{
    static sqlite3_vfs vfs = []
    {
        sqlite3_vfs made = *sqlite3_vfs_find(nullptr);
        made.iVersion = 1;
        made.szOsFile = sizeof(CountingFile);
        made.pAppData = sqlite3_vfs_find(nullptr);
        made.zName = "vs_counting";
        made.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* outFlags)
        {
            sqlite3_vfs* base = static_cast<sqlite3_vfs*>(self->pAppData);
            sqlite3_file* real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
            if (!real)
                return SQLITE_NOMEM;
            const int rc = base->xOpen(base, name, real, flags, outFlags);
            auto* counting = reinterpret_cast<CountingFile*>(file);
            counting->real = real;
            counting->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
            if (rc != SQLITE_OK)
            {
                sqlite3_free(real);
                file->pMethods = nullptr;
                return rc;
            }
            file->pMethods = &kCountingMethods;
            return rc;
        };
        return made;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

// What a SQLite database of the SQL works does beyond its journal. The fair pair's
// orders s by the engine's collation and, on disk, locks its file once for the
// connection's life (locking_mode=EXCLUSIVE), as an open database of this engine
// owns its files; the pair the table had before compared s byte by byte (BINARY)
// and locked the file around every statement outside a transaction.
struct SqliteSetup
{
    const TextCollation* collation = nullptr; // none: BINARY
    bool exclusive = false;
};

// The collation of the engine's column s, read from a table made as the works make
// it.
const TextCollation& EngineColumnCollation();

SqliteSetup FairSetup(bool onDisk)
{
    return {&EngineColumnCollation(), onDisk};
}

class SqliteDb
{
public:
    // `journaled`: the default rollback journal and synchronous=FULL, with its syncs
    // counted in gSqliteSyncs; else neither journal nor syncs.
    SqliteDb(bool onDisk, bool journaled, const SqliteSetup& setup)
        : mOnDisk(onDisk), mJournaled(journaled), mSetup(setup), mFolder(onDisk)
    {
    }
    // A disk database without journal in the kept folder `folder`.
    SqliteDb(const std::string& folder, const SqliteSetup& setup)
        : mOnDisk(true), mJournaled(false), mSetup(setup), mFolder(folder)
    {
    }
    ~SqliteDb() { Close(); }

    void Create()
    {
        Close();
        mFolder.Empty();
        Open();
        Exec((std::string("CREATE TABLE t(k INTEGER PRIMARY KEY, s TEXT NOT NULL") +
              (mSetup.collation ? std::string(" COLLATE ") + kTextCollationName : std::string()) +
              ", d REAL NOT NULL, dt INTEGER NOT NULL, g INTEGER NOT NULL)")
                 .c_str());
        Exec("CREATE INDEX t_s ON t(s)");
    }

    void Open()
    {
        Close();
        const std::string path = mOnDisk ? mFolder + "/bench.sqlite" : std::string(":memory:");
        Check(sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              mJournaled && mOnDisk ? CountingVfs() : nullptr),
              mDb, "open");
        if (mSetup.collation)
            RegisterTextCollation(mDb, *mSetup.collation);
        if (mSetup.exclusive)
            Exec("PRAGMA locking_mode=EXCLUSIVE");
        Exec(mJournaled ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=OFF");
        Exec(mJournaled ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        Exec(("PRAGMA cache_size=-" + std::to_string(kCacheKiB)).c_str());
        Exec("PRAGMA case_sensitive_like=ON");
    }

    void Close()
    {
        for (auto& statement : mStatements)
            sqlite3_finalize(statement.second);
        mStatements.clear();
        if (mDb)
            sqlite3_close(mDb);
        mDb = nullptr;
    }

    void Exec(const char* sql) { Check(sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr), mDb, sql); }

    // The statement prepared once for the text, reset.
    sqlite3_stmt* Statement(const char* sql)
    {
        for (auto& statement : mStatements)
            if (statement.first == sql)
                return statement.second;
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(mDb, sql, -1, &statement, nullptr), mDb, sql);
        mStatements.emplace_back(sql, statement);
        return statement;
    }

    sqlite3* get_Connection() const { return mDb; }
    uint64_t get_FileBytes() const { return mFolder.get_FileBytes(); }

private:
    bool mOnDisk;
    bool mJournaled;
    SqliteSetup mSetup;
    TempFolder mFolder;
    sqlite3* mDb = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> mStatements;
};

// One transaction per `rowsPerCommit` rows (0: one for all).
void SqliteLoad(SqliteDb& db, uint32_t rows, uint32_t rowsPerCommit = 0)
{
    sqlite3_stmt* insert = db.Statement("INSERT INTO t(k, s, d, dt, g) VALUES(?, ?, ?, ?, ?)");
    db.Exec("BEGIN");
    for (uint32_t k = 0; k < rows; ++k)
    {
        const Row row = RowOf(int32_t(k));
        sqlite3_bind_int(insert, 1, row.k);
        sqlite3_bind_text(insert, 2, row.s.data(), int(row.s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, row.d);
        sqlite3_bind_int(insert, 4, row.day);
        sqlite3_bind_int(insert, 5, row.g);
        Check(sqlite3_step(insert), nullptr, "insert");
        sqlite3_reset(insert);
        if (rowsPerCommit != 0 && (k + 1) % rowsPerCommit == 0)
        {
            db.Exec("COMMIT");
            db.Exec("BEGIN");
        }
    }
    db.Exec("COMMIT");
}

void SqliteLoadRandomGroups(SqliteDb& db, uint32_t rows)
{
    db.Exec("CREATE TABLE u(k INTEGER PRIMARY KEY, g INTEGER NOT NULL, h INTEGER NOT NULL, d REAL NOT NULL)");
    sqlite3_stmt* insert = db.Statement("INSERT INTO u(k, g, h, d) VALUES(?, ?, ?, ?)");
    db.Exec("BEGIN");
    for (uint32_t k = 0; k < rows; ++k)
    {
        const RandomGroupsRow row = RandomGroupsRowOf(int32_t(k));
        sqlite3_bind_int(insert, 1, row.k);
        sqlite3_bind_int(insert, 2, row.g);
        sqlite3_bind_int(insert, 3, row.h);
        sqlite3_bind_double(insert, 4, row.d);
        Check(sqlite3_step(insert), nullptr, "insert");
        sqlite3_reset(insert);
    }
    db.Exec("COMMIT");
}

// Steps the bound statement through its rows, each read with `read`, and resets it.
template <class Read> void SqliteReadAll(sqlite3_stmt* statement, Digest& digest, Read read)
{
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        digest.AddRow();
        read(statement);
    }
    sqlite3_reset(statement);
}


// ---------------------------------------------------------------- the works

// The engine's and both SQLite databases (the fair pair's and the one before) for
// the read works of one storage and table, each loaded on first use. The databases
// of u hold t too, empty.
class Loaded
{
public:
    Loaded(bool onDisk, uint32_t rows, SqlTable table)
        : mRows(rows), mTable(table), mEngine(onDisk), mSqlite(onDisk, false, FairSetup(onDisk)),
          mSqliteBefore(onDisk, false, {})
    {
    }

    EngineDb& Engine()
    {
        if (!mEngineLoaded)
        {
            mEngine.Create();
            if (mTable == SqlTable::kPattern)
                EngineLoadSql(mEngine, mRows);
            else
            {
                mEngine.CreateRandomGroups();
                EngineLoadRandomGroups(mEngine, mRows);
            }
            mEngineLoaded = true;
        }
        return mEngine;
    }
    SqliteDb& Sqlite() { return Load(mSqlite, mSqliteLoaded); }
    SqliteDb& SqliteBefore() { return Load(mSqliteBefore, mSqliteBeforeLoaded); }

private:
    SqliteDb& Load(SqliteDb& db, bool& loaded)
    {
        if (!loaded)
        {
            db.Create();
            if (mTable == SqlTable::kPattern)
                SqliteLoad(db, mRows);
            else
                SqliteLoadRandomGroups(db, mRows);
            loaded = true;
        }
        return db;
    }

    uint32_t mRows;
    SqlTable mTable;
    EngineDb mEngine;
    SqliteDb mSqlite;
    SqliteDb mSqliteBefore;
    bool mEngineLoaded = false;
    bool mSqliteLoaded = false;
    bool mSqliteBeforeLoaded = false;
};

__attribute__((noinline)) Timed EngineLookups(EngineDb& db, const std::vector<int32_t>& keys)
{
    const String text("SELECT s, d FROM t WHERE k = ?");
    const smart_ptr<ValueList> values(new ValueList(1, true));
    values->AddItem(LongValue(0));
    Digest digest;
    const double start = Now();
    for (int32_t key : keys)
    {
        values->get_ItemAt(1)->put_Long(key);
        EngineReadAll(EngineSelect(db, text, values), digest, [&](I_Cursor& row) {
            digest.Add(TextDigest(row.get_Field(1)->get_Value()->get_String(-1)));
            digest.Add(uint64_t(row.get_Field(2)->get_Value()->get_Double() * 4));
        });
    }
    return {Now() - start, digest.get()};
}

Timed SqliteLookups(SqliteDb& db, const std::vector<int32_t>& keys)
{
    sqlite3_stmt* select = db.Statement("SELECT s, d FROM t WHERE k = ?");
    Digest digest;
    const double start = Now();
    for (int32_t key : keys)
    {
        sqlite3_bind_int(select, 1, key);
        SqliteReadAll(select, digest, [&](sqlite3_stmt* row) {
            digest.Add(Utf8Digest(sqlite3_column_text(row, 0)));
            digest.Add(uint64_t(sqlite3_column_double(row, 1) * 4));
        });
    }
    return {Now() - start, digest.get()};
}

__attribute__((noinline)) Timed EngineScans(EngineDb& db, const std::vector<int32_t>& starts, int32_t width)
{
    const String text("SELECT k, d FROM t WHERE k BETWEEN ? AND ? ORDER BY k");
    const smart_ptr<ValueList> values(new ValueList(2, true));
    values->AddItem(LongValue(0));
    values->AddItem(LongValue(0));
    Digest digest;
    const double start = Now();
    for (int32_t first : starts)
    {
        values->get_ItemAt(1)->put_Long(first);
        values->get_ItemAt(2)->put_Long(first + width - 1);
        EngineReadAll(EngineSelect(db, text, values), digest, [&](I_Cursor& row) {
            digest.Add(uint64_t(row.get_Field(1)->get_Value()->get_Long()));
            digest.Add(uint64_t(row.get_Field(2)->get_Value()->get_Double() * 4));
        });
    }
    return {Now() - start, digest.get()};
}

Timed SqliteScans(SqliteDb& db, const std::vector<int32_t>& starts, int32_t width)
{
    sqlite3_stmt* select = db.Statement("SELECT k, d FROM t WHERE k BETWEEN ? AND ? ORDER BY k");
    Digest digest;
    const double start = Now();
    for (int32_t first : starts)
    {
        sqlite3_bind_int(select, 1, first);
        sqlite3_bind_int(select, 2, first + width - 1);
        SqliteReadAll(select, digest, [&](sqlite3_stmt* row) {
            digest.Add(uint64_t(sqlite3_column_int64(row, 0)));
            digest.Add(uint64_t(sqlite3_column_double(row, 1) * 4));
        });
    }
    return {Now() - start, digest.get()};
}

// One query without bound values, every column of every row read into the digest
// (doubles times 4, which keeps the quarters these rows hold, texts by their units).
__attribute__((noinline)) Timed EngineQuery(EngineDb& db, const char* sql)
{
    const String text(sql);
    Digest digest;
    const double start = Now();
    EngineReadAll(EngineSelect(db, text, nullptr), digest, [&](I_Cursor& row) {
        for (uint16_t i = 1; i <= row.get_FieldCount(); ++i)
        {
            const smart_ptr<qmx::I_Value> value = row.get_Field(i)->get_Value();
            const uint32_t type = row.get_Field(i)->get_Type();
            if (type == 19 || type == 20)
                digest.Add(TextDigest(value->get_String(-1)));
            else if (type == 12 || type == 13)
                digest.Add(uint64_t(std::llround(value->get_Double() * 4)));
            else
                digest.Add(uint64_t(value->get_LLong()));
        }
    });
    return {Now() - start, digest.get()};
}

// How SQLite gets the statement of a text without bound values.
enum class Preparing
{
    kEachTime, // prepared, stepped and finalized each time, as sqlite3_exec runs a text
    kOnce      // prepared once, outside the time, and stepped again
};

// A statement of the text by `preparing`; Done ends its use.
class SqliteText
{
public:
    SqliteText(SqliteDb& db, const char* sql, Preparing preparing) : mPreparing(preparing)
    {
        if (preparing == Preparing::kOnce)
            mStatement = db.Statement(sql);
        else
            Check(sqlite3_prepare_v2(db.get_Connection(), sql, -1, &mStatement, nullptr), db.get_Connection(), sql);
    }
    sqlite3_stmt* get() const { return mStatement; }
    void Done()
    {
        if (mPreparing == Preparing::kEachTime)
            sqlite3_finalize(mStatement);
        mStatement = nullptr;
    }

private:
    Preparing mPreparing;
    sqlite3_stmt* mStatement = nullptr;
};

// A statement prepared once is prepared before the time starts.
Timed SqliteQuery(SqliteDb& db, const char* sql, Preparing preparing)
{
    if (preparing == Preparing::kOnce)
        db.Statement(sql);
    Digest digest;
    const double start = Now();
    SqliteText select(db, sql, preparing);
    SqliteReadAll(select.get(), digest, [&](sqlite3_stmt* row) {
        for (int i = 0; i < sqlite3_column_count(row); ++i)
        {
            switch (sqlite3_column_type(row, i))
            {
            case SQLITE_TEXT:
                digest.Add(Utf8Digest(sqlite3_column_text(row, i)));
                break;
            case SQLITE_FLOAT:
                digest.Add(uint64_t(std::llround(sqlite3_column_double(row, i) * 4)));
                break;
            default:
                digest.Add(uint64_t(sqlite3_column_int64(row, i)));
                break;
            }
        }
    });
    select.Done();
    return {Now() - start, digest.get()};
}

// Closes the loaded database and times opening it again up to the answer of one
// look-up.
__attribute__((noinline)) Timed EngineColdStart(EngineDb& db, int32_t key)
{
    db.Close();
    const double start = Now();
    db.Reopen();
    const smart_ptr<ValueList> values(new ValueList(1, true));
    values->AddItem(LongValue(key));
    Digest digest;
    EngineReadAll(EngineSelect(db, String("SELECT s FROM t WHERE k = ?"), values), digest,
                  [&](I_Cursor& row) { digest.Add(TextDigest(row.get_Field(1)->get_Value()->get_String(-1))); });
    return {Now() - start, digest.get()};
}

Timed SqliteColdStart(SqliteDb& db, int32_t key)
{
    db.Close();
    const double start = Now();
    db.Open();
    sqlite3_stmt* select = db.Statement("SELECT s FROM t WHERE k = ?");
    sqlite3_bind_int(select, 1, key);
    Digest digest;
    SqliteReadAll(select, digest, [&](sqlite3_stmt* row) { digest.Add(Utf8Digest(sqlite3_column_text(row, 0))); });
    return {Now() - start, digest.get()};
}

// The floor of one statement: `SELECT 1`, read, `times` times.
Timed EngineSelectOne(EngineDb& db, uint32_t times)
{
    const String text("SELECT 1");
    Digest digest;
    const double start = Now();
    for (uint32_t i = 0; i < times; ++i)
        EngineReadAll(EngineSelect(db, text, nullptr), digest,
                      [&](I_Cursor& row) { digest.Add(uint64_t(row.get_Field(1)->get_Value()->get_Long())); });
    return {Now() - start, digest.get()};
}

Timed SqliteSelectOne(SqliteDb& db, uint32_t times, Preparing preparing)
{
    const char* const text = "SELECT 1";
    if (preparing == Preparing::kOnce)
        db.Statement(text);
    Digest digest;
    const double start = Now();
    for (uint32_t i = 0; i < times; ++i)
    {
        SqliteText select(db, text, preparing);
        SqliteReadAll(select.get(), digest,
                      [&](sqlite3_stmt* row) { digest.Add(uint64_t(sqlite3_column_int64(row, 0))); });
        select.Done();
    }
    return {Now() - start, digest.get()};
}

// 1000000 as "1,000,000".
std::string Thousands(uint32_t n)
{
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// The statements of one run of the scaling works and of `SELECT 1`.
constexpr uint32_t kScalingStatements = 100000;

// Random stored keys of a table of `rows` rows, the same count at every size.
std::vector<int32_t> ScalingKeys(uint32_t rows)
{
    std::mt19937 random(11);
    std::vector<int32_t> keys(kScalingStatements);
    for (int32_t& key : keys)
        key = int32_t(random() % rows);
    return keys;
}

// ---------------------------------------------------------------- the notes

// What the fair pair's SQLite does with s and its file.
std::string FairSettings(bool onDisk)
{
    return std::string("s COLLATE ") + kTextCollationName + " (" + Describe(EngineColumnCollation()) +
           ", as the engine's s)" + (onDisk ? ", locking_mode=EXCLUSIVE" : "");
}

std::string BeforeSettings(bool onDisk)
{
    return std::string("s BINARY") + (onDisk ? ", the default locking" : "");
}

// The note of a work: what both sides do, then what each SQLite does beyond it.
std::string Note(bool onDisk, const std::string& work, const std::string& fair = "", const std::string& before = "")
{
    return std::string(onDisk ? "Disk" : "Memory") + ": " + work + " Fair: " + (fair.empty() ? "" : fair + "; ") +
           FairSettings(onDisk) + ". Before: " + (before.empty() ? "" : before + "; ") + BeforeSettings(onDisk) + ".";
}

const char* const kBoundStatements =
    "statements with bound values: the engine runs the SQL text with bound values (it keeps the text's plan), SQLite "
    "the same statement prepared once, then bound and stepped again.";
const char* const kLoad = "Timed up to the end of the load: the engine's flush, SQLite's commit of its one "
                          "transaction, without journal (journal_mode=OFF, synchronous=OFF).";
const char* const kTextWhole = "a text without bound values, the engine taking it whole in every run.";
const char* const kPrepareEach = "SQLite prepares, steps and finalizes the text in every run, as sqlite3_exec does";
const char* const kPreparedOnce = "the statement prepared once, before the time, and stepped again";

// ---------------------------------------------------------------- the works

// The engine's and the fair pair's databases of `rows` rows in "<folder>/<rows>"
// (each side in a folder of its own there, as each empties its folder to create its
// database), loaded once and kept: a folder without its "complete" mark is loaded
// again.
class KeptLoaded
{
public:
    KeptLoaded(const std::string& folder, uint32_t rows)
        : mRows(rows), mFolder(folder + "/" + std::to_string(rows)), mEngine(mFolder + "/engine"),
          mSqlite(mFolder + "/sqlite", FairSetup(true))
    {
    }

    EngineDb& Engine()
    {
        Load();
        return mEngine;
    }
    SqliteDb& Sqlite()
    {
        Load();
        return mSqlite;
    }

private:
    void Load()
    {
        if (mLoaded)
            return;
        mLoaded = true;
        const std::string mark = mFolder + "/complete";
        if (access(mark.c_str(), F_OK) == 0)
            return;
        std::fprintf(stderr, "loading the kept databases of %u rows in %s\n", mRows, mFolder.get_Path().c_str());
        mEngine.Create();
        EngineLoadSql(mEngine, mRows);
        mEngine.Close();
        mSqlite.Create();
        SqliteLoad(mSqlite, mRows);
        mSqlite.Close();
        if (FILE* file = std::fopen(mark.c_str(), "w"))
            std::fclose(file);
    }

    uint32_t mRows;
    TempFolder mFolder;
    EngineDb mEngine;
    SqliteDb mSqlite;
    bool mLoaded = false;
};

// The cost of one statement against the size of the table: the same prepared
// point look-up on disk at 10,000, 100,000 and 1,000,000 rows, the cold start on
// disk at 200,000, 1,000,000 and 5,000,000 rows (databases kept in `keptFolder`),
// ORDER BY s over the table on disk and in memory at 200,000 and 1,000,000 rows (the
// rows come in the order of the index of s, far from the order of the column's
// slots), and `SELECT 1` over an empty database as the floor below any statement.
void AddScalingWorks(const std::string& keptFolder, std::vector<Work>& works)
{
    // The disk tables of the look-ups, loaded once for every work at their size.
    std::map<uint32_t, std::shared_ptr<Loaded>> onDisk;
    for (const uint32_t rows : {10000u, 100000u, 1000000u})
    {
        const std::shared_ptr<Loaded> loaded(new Loaded(true, rows, SqlTable::kPattern));
        onDisk[rows] = loaded;
        const std::shared_ptr<const std::vector<int32_t>> keys(new std::vector<int32_t>(ScalingKeys(rows)));
        Work work{"disk: scaling, the same prepared point look-up at " + Thousands(rows) + " rows",
                  [loaded, keys] { return EngineTimed([&] { return EngineLookups(loaded->Engine(), *keys); }); },
                  [loaded, keys] { return SqliteLookups(loaded->Sqlite(), *keys); }};
        work.sqliteBefore = [loaded, keys] { return SqliteLookups(loaded->SqliteBefore(), *keys); };
        work.statements = kScalingStatements;
        work.pairing = Note(true, kBoundStatements);
        works.push_back(work);
    }
    for (const uint32_t rows : {200000u, 1000000u, 5000000u})
    {
        const std::shared_ptr<KeptLoaded> kept(new KeptLoaded(keptFolder, rows));
        const int32_t key = int32_t(rows / 2) + 7;
        Work work{"disk: scaling, cold start at " + Thousands(rows) +
                      " rows: open the closed database, answer one look-up",
                  [kept, key] { return EngineTimed([&] { return EngineColdStart(kept->Engine(), key); }); },
                  [kept, key] { return SqliteColdStart(kept->Sqlite(), key); }};
        work.pairing = Note(true, "the cold start above on databases of 200,000, 1,000,000 and 5,000,000 rows, kept "
                                  "between runs of the bench: opening and one look-up should cost the same whatever "
                                  "the size.");
        works.push_back(work);
    }
    const char* const sort = "SELECT s FROM t ORDER BY s";
    for (const bool disk : {true, false})
        for (const uint32_t rows : {200000u, 1000000u})
        {
            std::shared_ptr<Loaded>& kept = onDisk[rows];
            const std::shared_ptr<Loaded> loaded = disk && kept ? kept : std::make_shared<Loaded>(disk, rows, SqlTable::kPattern);
            if (disk)
                kept = loaded;
            Work work{std::string(disk ? "disk" : "memory") + ": scaling, ORDER BY s over the table at " +
                          Thousands(rows) + " rows",
                      [loaded, sort] { return EngineTimed([&] { return EngineQuery(loaded->Engine(), sort); }); },
                      [loaded, sort] { return SqliteQuery(loaded->Sqlite(), sort, Preparing::kEachTime); }};
            work.sqliteBefore = [loaded, sort] { return SqliteQuery(loaded->SqliteBefore(), sort, Preparing::kOnce); };
            work.pairing = Note(disk, kTextWhole, kPrepareEach, kPreparedOnce);
            works.push_back(work);
        }
    const std::shared_ptr<Loaded> empty(new Loaded(true, 0, SqlTable::kPattern));
    Work floor{"disk: SELECT 1, the floor of one statement",
               [empty] { return EngineTimed([&] { return EngineSelectOne(empty->Engine(), kScalingStatements); }); },
               [empty] { return SqliteSelectOne(empty->Sqlite(), kScalingStatements, Preparing::kEachTime); }};
    floor.sqliteBefore = [empty] {
        return SqliteSelectOne(empty->SqliteBefore(), kScalingStatements, Preparing::kOnce);
    };
    floor.statements = kScalingStatements;
    floor.pairing = Note(true, "SELECT 1 over an empty database, read, the engine taking the text whole each time.",
                         "SQLite prepares, steps and finalizes the text each time, as sqlite3_exec does",
                         "one statement prepared once and stepped again: the pair for the engine's statements with "
                         "bound values");
    works.push_back(floor);
}

// A load timed from the empty table to its end.
template <class Database, class Load> Timed TimedLoad(Database& db, Load load)
{
    db.Create();
    const double start = Now();
    load(db);
    return Timed{Now() - start, 0};
}

} // namespace

void AddSqlWorks(const Options& options, std::vector<Work>& works)
{
    const uint32_t rows = options.rows;
    const std::shared_ptr<const Probes> probes(new Probes(MakeProbes(rows)));
    for (const bool onDisk : {true, false})
    {
        const std::string place = onDisk ? "disk: " : "memory: ";
        // The databases that each insert run makes anew.
        const std::shared_ptr<EngineDb> engineNew(new EngineDb(onDisk));
        const std::shared_ptr<SqliteDb> sqliteNew(new SqliteDb(onDisk, false, FairSetup(onDisk)));
        const std::shared_ptr<SqliteDb> sqliteBeforeNew(new SqliteDb(onDisk, false, {}));
        const auto sqliteLoad = [rows](SqliteDb& db) { SqliteLoad(db, rows); };
        const auto addInsert = [&](const std::string& name, const std::string& work,
                                   std::function<void(EngineDb&)> engineLoad) {
            Work insert{place + name, [engineNew, engineLoad] {
                            return EngineTimed([&] { return TimedLoad(*engineNew, engineLoad); });
                        },
                        [sqliteNew, sqliteLoad] { return TimedLoad(*sqliteNew, sqliteLoad); }, false};
            insert.sqliteBefore = [sqliteBeforeNew, sqliteLoad] { return TimedLoad(*sqliteBeforeNew, sqliteLoad); };
            insert.pairing = Note(onDisk, work + " " + kLoad);
            works.push_back(insert);
        };
        addInsert("bulk insert, prepared INSERT with bound values", kBoundStatements,
                  [rows](EngineDb& db) { EngineLoadSql(db, rows); });
        addInsert("bulk insert, engine through its table interfaces",
                  "the engine sets each record through its table and field interfaces; SQLite runs its INSERT with "
                  "bound values, prepared once.",
                  [rows](EngineDb& db) { EngineLoadRecords(db, rows); });

        const std::shared_ptr<Loaded> pattern(new Loaded(onDisk, rows, SqlTable::kPattern));
        const std::shared_ptr<Loaded> randomGroups(new Loaded(onDisk, rows, SqlTable::kRandomGroups));
        const auto addReadOf = [&](const std::shared_ptr<Loaded>& loaded, const std::string& name,
                                   std::function<Timed(EngineDb&)> engine, std::function<Timed(SqliteDb&)> fair,
                                   std::function<Timed(SqliteDb&)> before, std::string pairing) {
            Work read{place + name, [loaded, engine] { return EngineTimed([&] { return engine(loaded->Engine()); }); },
                      [loaded, fair] { return fair(loaded->Sqlite()); }};
            read.sqliteBefore = [loaded, before] { return before(loaded->SqliteBefore()); };
            read.pairing = std::move(pairing);
            works.push_back(read);
        };
        const auto addRead = [&](const std::string& name, std::function<Timed(EngineDb&)> engine,
                                 std::function<Timed(SqliteDb&)> fair, std::function<Timed(SqliteDb&)> before,
                                 std::string pairing) {
            addReadOf(pattern, name, std::move(engine), std::move(fair), std::move(before), std::move(pairing));
        };
        const auto sqliteLookups = [probes](SqliteDb& db) { return SqliteLookups(db, probes->lookups); };
        addRead("point lookups by the key, random order",
                [probes](EngineDb& db) { return EngineLookups(db, probes->lookups); }, sqliteLookups, sqliteLookups,
                Note(onDisk, kBoundStatements));
        for (const int32_t percent : {1, 10})
        {
            const int32_t width = int32_t(rows) * percent / 100;
            const std::vector<int32_t>& starts = percent == 1 ? probes->scanStarts1 : probes->scanStarts10;
            const auto sqliteScans = [probes, &starts, width](SqliteDb& db) { return SqliteScans(db, starts, width); };
            addRead(std::to_string(kScans) + " range scans of " + std::to_string(percent) +
                        " % of the keys, in key order",
                    [probes, &starts, width](EngineDb& db) { return EngineScans(db, starts, width); }, sqliteScans,
                    sqliteScans, Note(onDisk, kBoundStatements));
        }
        const struct
        {
            const char* name;
            const char* sql;
            // The fair pair's text where it is another (null: the same).
            const char* fairSql;
            // An aggregate work, which DuckDB runs too.
            bool aggregate;
            SqlTable table = SqlTable::kPattern;
        } queries[] = {
            {"SUM and AVG of d over the table", "SELECT SUM(d), AVG(d) FROM t", nullptr, true},
            {"GROUP BY g (100 groups), no index", "SELECT g, COUNT(*), SUM(d) FROM t GROUP BY g ORDER BY g", nullptr,
             true},
            {"COUNT, MIN and MAX of d where g < 10", "SELECT COUNT(*), MIN(d), MAX(d) FROM t WHERE g < 10", nullptr,
             true},
            {"GROUP BY g where d > 1000", "SELECT g, COUNT(*), SUM(d) FROM t WHERE d > 1000 GROUP BY g ORDER BY g",
             nullptr, true},
            {"GROUP BY g at random (100 groups), no index", "SELECT g, COUNT(*), SUM(d) FROM u GROUP BY g ORDER BY g",
             nullptr, true, SqlTable::kRandomGroups},
            {"GROUP BY g and h at random (1,000 groups)",
             "SELECT g, h, COUNT(*), SUM(d) FROM u GROUP BY g, h ORDER BY g, h", nullptr, true,
             SqlTable::kRandomGroups},
            {"COUNT, MIN and MAX of d where g at random < 10", "SELECT COUNT(*), MIN(d), MAX(d) FROM u WHERE g < 10",
             nullptr, true, SqlTable::kRandomGroups},
            {"GROUP BY g at random where d > 128",
             "SELECT g, COUNT(*), SUM(d) FROM u WHERE d > 128 GROUP BY g ORDER BY g", nullptr, true,
             SqlTable::kRandomGroups},
            {"ORDER BY s over the table", "SELECT s FROM t ORDER BY s", nullptr, false},
            {"ORDER BY a calculated column over the table", "SELECT k, d * 2 + k AS e FROM t ORDER BY e DESC",
             nullptr, false},
            {"prefix search LIKE 'ab%' on the indexed s", "SELECT k FROM t WHERE s LIKE 'ab%' ORDER BY k",
             "SELECT k FROM t WHERE s >= 'ab' AND s < 'ac' AND s LIKE 'ab%' ORDER BY k", false},
        };
        for (const auto& query : queries)
        {
            const char* sql = query.sql;
            const char* fairSql = query.fairSql ? query.fairSql : sql;
            std::string fairWhat = kPrepareEach;
            std::string beforeWhat = kPreparedOnce;
            if (query.fairSql)
            {
                fairWhat += std::string("; SQLite's text is \"") + fairSql +
                            "\": SQLite uses an index for LIKE only on a BINARY column, and these are the terms its "
                            "LIKE optimisation adds there";
                beforeWhat += "; the text alone, which SQLite's LIKE optimisation runs on the index of s";
            }
            addReadOf(query.table == SqlTable::kPattern ? pattern : randomGroups, query.name,
                      [sql](EngineDb& db) { return EngineQuery(db, sql); },
                      [fairSql](SqliteDb& db) { return SqliteQuery(db, fairSql, Preparing::kEachTime); },
                      [sql](SqliteDb& db) { return SqliteQuery(db, sql, Preparing::kOnce); },
                      Note(onDisk, kTextWhole, fairWhat, beforeWhat));
            if (query.aggregate)
                works.back().duckdb = DuckDbQuery(onDisk, rows, query.table, sql);
        }
        if (onDisk)
        {
            for (const bool journaled : {true, false})
            {
                const std::shared_ptr<EngineDb> engine(new EngineDb(true, journaled));
                const std::shared_ptr<SqliteDb> sqlite(new SqliteDb(true, journaled, FairSetup(true)));
                const std::shared_ptr<SqliteDb> sqliteBefore(new SqliteDb(true, journaled, {}));
                const auto sqliteLoad = [rows](SqliteDb& db) { SqliteLoad(db, rows, kRowsPerFlush); };
                Work load{place + "load, a flush every 10,000 rows, " +
                              (journaled ? "journal (SQLite: rollback journal, synchronous=FULL)"
                                         : "no journal (SQLite: journal_mode=OFF, synchronous=OFF)"),
                          [engine, rows] {
                              return EngineTimed([&] {
                                  return TimedLoad(*engine, [rows](EngineDb& db) { EngineLoadSql(db, rows, kRowsPerFlush); });
                              });
                          },
                          [sqlite, sqliteLoad] { return TimedLoad(*sqlite, sqliteLoad); }, false};
                load.sqliteBefore = [sqliteBefore, sqliteLoad] { return TimedLoad(*sqliteBefore, sqliteLoad); };
                load.pairing = Note(
                    true,
                    std::string("prepared INSERTs with bound values, a flush (SQLite: a commit) every 10,000 rows, ") +
                        (journaled ? "the engine with its rollback journal, SQLite with its rollback journal "
                                     "(journal_mode=DELETE) and synchronous=FULL."
                                   : "without a journal: the engine's journal off, SQLite journal_mode=OFF and "
                                     "synchronous=OFF."),
                    journaled ? "in exclusive locking mode SQLite zeroes the journal's header at each commit instead "
                                "of deleting the journal"
                              : "");
                works.push_back(load);
            }
            const int32_t key = probes->lookups.front();
            addRead("cold start: open the closed database, answer one look-up",
                    [key](EngineDb& db) { return EngineColdStart(db, key); },
                    [key](SqliteDb& db) { return SqliteColdStart(db, key); },
                    [key](SqliteDb& db) { return SqliteColdStart(db, key); },
                    Note(true, "the loaded database closed; timed: opening it again and one look-up with a bound "
                               "value (SQLite's open includes its settings and, in the fair pair, registering the "
                               "collation)."));
        }
    }
    AddScalingWorks(options.keptFolder, works);
}

namespace
{

struct Footprint
{
    double fileMiB = 0;
    double peakMiB = 0;
};

// Loads the rows and answers 100,000 look-ups in a child process: its files' size
// and its peak resident memory.
template <class Load> Footprint MeasureInChild(Load load)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        const double bytes = load();
        const ssize_t written = write(pipeEnds[1], &bytes, sizeof bytes);
        _exit(written == sizeof bytes ? 0 : 1);
    }
    close(pipeEnds[1]);
    double bytes = 0;
    const ssize_t got = read(pipeEnds[0], &bytes, sizeof bytes);
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    Footprint footprint;
    footprint.fileMiB = got == sizeof bytes ? bytes / (1 << 20) : NAN;
    footprint.peakMiB = double(usage.ru_maxrss) / 1024;
    return footprint;
}

} // namespace

namespace
{

// What a journaled load that flushes every 10,000 rows costs in syncs, per flush.
struct FlushCosts
{
    double syncs;
    double syncMs;
    double journalMiB;
    double databaseMiB;
};

FlushCosts SqliteFlushCosts(uint32_t rows, double flushes, const SqliteSetup& setup)
{
    const uint64_t syncs = gSqliteSyncs;
    const double syncSeconds = gSqliteSyncSeconds;
    const uint64_t journalBytes = gSqliteJournalBytes;
    const uint64_t databaseBytes = gSqliteDatabaseBytes;
    {
        SqliteDb db(true, true, setup);
        db.Create();
        SqliteLoad(db, rows, kRowsPerFlush);
    }
    const double mib = double(1 << 20);
    return {double(gSqliteSyncs - syncs) / flushes, 1000 * (gSqliteSyncSeconds - syncSeconds) / flushes,
            double(gSqliteJournalBytes - journalBytes) / mib / flushes,
            double(gSqliteDatabaseBytes - databaseBytes) / mib / flushes};
}

const TextCollation& EngineColumnCollation()
{
    static const TextCollation collation = [] {
        EngineDb db(false);
        db.Create();
        const smart_ptr<qmx::I_Field> s = db.Table()->get_Field(String("s"));
        const auto* settings = static_cast<const qmx::I_Localizable*>(s->QueryInterface(qmx::IID_I_Localizable));
        if (!settings)
        {
            std::fprintf(stderr, "the engine's column s has no text settings\n");
            std::exit(1);
        }
        return CollationOf(*settings);
    }();
    return collation;
}

} // namespace

std::vector<Figure> MeasureFlushSyncs(const Options& options)
{
    const uint32_t rows = options.rows;
    const double flushes = double((rows + kRowsPerFlush - 1) / kRowsPerFlush);
    const double mib = double(1 << 20);
    CountingDiskIo counter;
    {
        EngineDb db(true, true);
        db.Create();
        qmx::DiskIo::Install(&counter);
        EngineLoadSql(db, rows, kRowsPerFlush);
        qmx::DiskIo::Install(nullptr);
    }
    const FlushCosts fair = SqliteFlushCosts(rows, flushes, FairSetup(true));
    const FlushCosts before = SqliteFlushCosts(rows, flushes, {});
    const std::string load = ", load with a flush every 10,000 rows and journal";
    const std::string pairing =
        Note(true,
             "prepared INSERTs with bound values, a flush (SQLite: a commit) every 10,000 rows, the engine with its "
             "rollback journal, SQLite with journal_mode=DELETE and synchronous=FULL; each side's fsync calls per "
             "flush, the time it waits in them and the bytes it writes.",
             "in exclusive locking mode SQLite zeroes the journal's header at each commit instead of deleting the "
             "journal");
    return {{"disk: fsync calls per flush" + load + " (syncs)", "calls", double(counter.get_Syncs()) / flushes,
             fair.syncs, before.syncs, pairing},
            {"disk: ms waiting in fsync calls per flush" + load, "ms", 1000 * counter.get_SyncSeconds() / flushes,
             fair.syncMs, before.syncMs, pairing},
            {"disk: MiB written to the journal per flush" + load, "MiB",
             double(counter.get_JournalBytes()) / mib / flushes, fair.journalMiB, before.journalMiB, pairing},
            {"disk: MiB written to the database files per flush" + load, "MiB",
             double(counter.get_VolumeBytes()) / mib / flushes, fair.databaseMiB, before.databaseMiB, pairing}};
}

std::vector<Figure> MeasureSqlFootprints(const Options& options)
{
    const uint32_t rows = options.rows;
    const Probes probes = MakeProbes(rows);
    std::vector<int32_t> keys(probes.lookups.begin(), probes.lookups.begin() + std::min<size_t>(100000, rows));
    // Read here, so that no child makes the engine's table to read it.
    EngineColumnCollation();
    std::vector<Figure> figures;
    for (const bool onDisk : {true, false})
    {
        const Footprint engine = MeasureInChild([&] {
            EngineDb db(onDisk);
            db.Create();
            EngineLoadSql(db, rows);
            EngineLookups(db, keys);
            return double(db.get_FileBytes());
        });
        const auto sqliteFootprint = [&](const SqliteSetup& setup) {
            return MeasureInChild([&] {
                SqliteDb db(onDisk, false, setup);
                db.Create();
                SqliteLoad(db, rows);
                SqliteLookups(db, keys);
                return double(db.get_FileBytes());
            });
        };
        const Footprint sqlite = sqliteFootprint(FairSetup(onDisk));
        const Footprint before = sqliteFootprint({});
        const std::string place = onDisk ? "disk: " : "memory: ";
        const std::string pairing =
            Note(onDisk, "each side in a process of its own loads the rows with prepared INSERTs and answers 100,000 "
                         "prepared look-ups; SQLite loads in one transaction without journal (journal_mode=OFF, "
                         "synchronous=OFF).");
        if (onDisk)
            figures.push_back(
                {place + "files after the load", "MiB", engine.fileMiB, sqlite.fileMiB, before.fileMiB, pairing});
        figures.push_back({place + "peak resident memory, load and 100,000 look-ups (footprint)", "MiB",
                           engine.peakMiB, sqlite.peakMiB, before.peakMiB, pairing});
    }
    return figures;
}

} // namespace vs
