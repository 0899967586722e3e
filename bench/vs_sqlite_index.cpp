// The indexes beside SQLite's B-tree: an index of the engine in an embedded file of
// a disk volume (the last work: of a RAM volume) behind the main page cache, and
// SQLite keeping each index as a table WITHOUT ROWID, one B-tree of (value, RecID),
// in one transaction with prepared statements, journal_mode=OFF, synchronous=OFF
// and a cache of the same size. Inserts are timed up to the flush (the commit);
// look-ups and scans on a built index.
//
// The string index orders its texts by the collation of its base value (the
// process's default text settings, as a column of a new database has them): in the
// fair pair SQLite's key column is declared with the same ICU collator; the pair
// before compared the texts byte by byte (BINARY) and runs beside it.
//
// The unique-key inserts and point look-ups also run on LMDB (when the build found
// it), the B+tree most embedded stores are measured against: one database of 4-byte
// integer keys (MDB_INTEGERKEY) to 4-byte RecIDs in a file of the same folder,
// loaded in one write transaction without syncs (MDB_NOSYNC, as SQLite runs
// synchronous=OFF), looked up by mdb_get in one read transaction.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>
#ifdef ZK_WITH_LMDB
#include <lmdb.h>
#endif

#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/sets/Range.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "bench/vs_sqlite.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/VolumeOnFile.h"

namespace vs
{
namespace
{

using qmx::I_Index;
using qmx::I_Value;
using qmx::smart_ptr;

constexpr uint32_t kAll = 0xFFFFFFFF;
// The engine's side of this size is the 128u << 20 that main passes to ZelkovaInit, and NewTable
// gives the same size to SQLite. The two have to change together, with the "128 MiB" in the
// pairing text, or the caches are no longer equal.
constexpr uint32_t kCacheBytes = 128u << 20;
// Has to match the 16 letters that TextOf makes, as it is the length given to the engine's string
// values.
constexpr int32_t kStringChars = 16;
// The inserts divide the key by this, so keys 0 to 99 all carry value 0 and keys 100 to 199 value
// 1. The name of the non-unique work repeats the number.
constexpr uint32_t kRecIDsPerValue = 100;
// Ten scans of a tenth of the keys read about as many entries in total as there are keys.
constexpr uint32_t kScans = 10;

// The key sequences that the works share. Both sides read the same arrays, so what they find can
// be compared and they meet the keys in the same order.
struct Keys
{
    std::vector<int32_t> ascending;
    std::vector<int32_t> shuffled;
    std::vector<int32_t> probes; // random stored keys
    std::vector<int32_t> scanStarts;
};

// The seed is fixed, so a repeated run with the same count works on the same keys. The shuffle,
// the probes and the scan starts draw from one generator in that order; a draw added or moved
// changes the sequences after it.
Keys MakeKeys(uint32_t count)
{
    Keys keys;
    keys.ascending.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        keys.ascending[i] = static_cast<int32_t>(i);
    keys.shuffled = keys.ascending;
    std::mt19937 random(42);
    std::shuffle(keys.shuffled.begin(), keys.shuffled.end(), random);
    // Drawn with replacement, so a key may come up twice and another not at all. The remainder
    // keeps each probe below count, hence among the stored keys.
    keys.probes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        keys.probes[i] = static_cast<int32_t>(random() % count);
    // The modulus keeps a whole scan inside the keys. With count = 1,000,000 a start is at most
    // 900,000 and a scan is 100,000 wide, so its last key is at most 999,999; with count = 1005
    // the latest start is 905 and the last key 1004.
    for (uint32_t i = 0; i < kScans; ++i)
        keys.scanStarts.push_back(static_cast<int32_t>(random() % (count - count / 10 + 1)));
    return keys;
}

// ---------------------------------------------------------------- the engine

class EngineSide
{
public:
    // In memory no folder is made and mFolder holds an empty path.
    explicit EngineSide(bool onDisk) : mOnDisk(onDisk), mFolder(onDisk) {}
    // The body runs before the members are destroyed, so the volume is closed before mFolder
    // deletes its files.
    ~EngineSide() { Drop(); }

    // Gives an empty index on a new volume and closes the one the side held before. The side keeps
    // its own reference and closes the index in Drop, so a caller may use the result only until
    // the next NewIndex or the end of the side.
    smart_ptr<I_Index> NewIndex(uint32_t kind)
    {
        Drop();
        if (mOnDisk)
        {
            // A file left by an earlier call on this side would otherwise be there when the volume
            // is created.
            std::remove(VolumePath().c_str());
            mVolume = qmx::Create_VolumeOnFile(1);
            // The location is set before Create below, which needs to know where the file goes.
            mVolume->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(VolumePath().c_str())));
        }
        else
        {
            mVolume = qmx::Create_VolumeOnRAM(1);
        }
        mVolume->Create();
        const smart_ptr<qmx::I_File> file = mVolume->MakeEmbeddedFile(uint64_t(4) << 32 | 1);
        // The base value has to be of the same kind as the values that Put fills later, so both
        // are chosen from the same `kind`.
        mIndex = qmx::CreateIndex(kind, BaseValue(kind), file, qmx::String("bench"), nullptr, nullptr);
        mIndex->Create();
        return mIndex;
    }

    // Returns a new value on each call, so a scan can hold its two ends at once, while the inserts
    // and look-ups refill a single one.
    static smart_ptr<I_Value> BaseValue(uint32_t kind)
    {
        if (kind == qmx::kIndexKind_String || kind == qmx::kIndexKind_UniqueString)
        {
            int32_t chars = kStringChars;
            return smart_ptr<I_Value>(qmx::CreateValueString(false, &chars));
        }
        return smart_ptr<I_Value>(qmx::CreateValueLong());
    }

    // Overwrites what the value held. `kind` has to be the one the value was made with, as it
    // decides between the text and the integer setter.
    static void Put(I_Value& value, uint32_t kind, int32_t key)
    {
        if (kind == qmx::kIndexKind_String || kind == qmx::kIndexKind_UniqueString)
        {
            const std::string text = TextOf(static_cast<uint32_t>(key));
            // Widening char by char is a correct conversion here because TextOf gives ASCII
            // letters only, one UTF-16 unit each.
            const std::u16string wide(text.begin(), text.end());
            value.put_String(wide.data(), wide.data() + wide.size());
        }
        else
        {
            value.put_Long(key);
        }
    }

private:
    // For a disk side only: without a folder the path would be "/volume.db" in the root.
    std::string VolumePath() const { return mFolder + "/volume.db"; }

    // The index goes before the volume that holds its file. Both pointers are null afterwards, so
    // a second call, or one before the first NewIndex, does nothing.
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
    // Declared before the volume and the index, so it is destroyed after them.
    TempFolder mFolder;
    smart_ptr<qmx::I_Volume> mVolume;
    smart_ptr<I_Index> mIndex;
};

// ---------------------------------------------------------------- SQLite

void Check(int rc, sqlite3* db, const char* what)
{
    // SQLITE_ROW and SQLITE_DONE are the normal results of sqlite3_step, so one check serves both
    // steps and plain calls. Anything else ends the program, so no time is reported for work that
    // failed.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The collation of the engine's texts that have no column: the process's defaults.
const vs::TextCollation& DefaultCollation()
{
    // Read once, on the first call. That call comes from the index works, which main sets up after
    // ZelkovaInit.
    static const vs::TextCollation collation = vs::CollationOf(*qmx::GetLocalizableSys());
    return collation;
}

// The counterpart of EngineSide: it holds one database at a time, and NewTable replaces it.
class SqliteSide
{
public:
    // `collated`: a text key column ordered by the engine's collation, else BINARY.
    SqliteSide(bool onDisk, bool collated) : mOnDisk(onDisk), mCollated(collated), mFolder(onDisk) {}
    // Closes the connection before mFolder deletes the folder's files.
    ~SqliteSide() { Drop(); }

    // A new database with table t(k, id) keyed by `key`; a transaction is open.
    sqlite3* NewTable(bool text, const char* key)
    {
        Drop();
        const std::string path = mOnDisk ? mFolder + "/sqlite.db" : std::string(":memory:");
        if (mOnDisk)
            std::remove(path.c_str());
        Check(sqlite3_open(path.c_str(), &mDb), mDb, "open");
        // An integer key ignores mCollated, which is why SqliteRun can be given true for shapes
        // without text.
        const bool collated = text && mCollated;
        // A collation belongs to one connection, so each new database registers it again, ahead of
        // the CREATE TABLE that names it.
        if (collated)
            vs::RegisterTextCollation(mDb, DefaultCollation());
        // These settings come before BEGIN because SQLite refuses to change synchronous inside a
        // transaction.
        Exec("PRAGMA journal_mode=OFF");
        Exec("PRAGMA synchronous=OFF");
        // A negative cache_size counts KiB rather than pages: 134,217,728 / 1024 gives -131072,
        // which is 128 MiB whatever the page size.
        Exec(("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
        // A WITHOUT ROWID table is stored in the B-tree of its primary key, which must be unique.
        // Where many rows share a value, `key` therefore has to include id.
        Exec((std::string("CREATE TABLE t(k ") + (text ? "TEXT" : "INTEGER") +
              (collated ? std::string(" COLLATE ") + vs::kTextCollationName : std::string()) +
              " NOT NULL, id INTEGER NOT NULL, " + key + ") WITHOUT ROWID")
                 .c_str());
        // Without an open transaction each INSERT would commit by itself.
        Exec("BEGIN");
        return mDb;
    }

    void Exec(const char* sql) { Check(sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr), mDb, sql); }

    // The caller has to finalize the statement before the side drops the database, since
    // sqlite3_close refuses a connection that still has statements.
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(mDb, sql, -1, &statement, nullptr), mDb, sql);
        return statement;
    }

    // `at` counts from 1, as SQLite's parameters do. The statement must be new or reset, because
    // SQLite rejects a bind on one that is still being stepped.
    static void Bind(sqlite3_stmt* statement, int at, bool text, int32_t key)
    {
        if (text)
        {
            const std::string value = TextOf(static_cast<uint32_t>(key));
            // SQLITE_TRANSIENT makes SQLite copy the text, which dies at the end of this block,
            // before the statement is stepped.
            sqlite3_bind_text(statement, at, value.data(), int(value.size()), SQLITE_TRANSIENT);
        }
        else
        {
            sqlite3_bind_int(statement, at, key);
        }
    }

private:
    // The transaction that SqliteInsert leaves open ends with the connection. The rows were
    // committed before it began.
    void Drop()
    {
        if (mDb)
            sqlite3_close(mDb);
        mDb = nullptr;
        if (mOnDisk)
            std::remove((mFolder + "/sqlite.db").c_str());
    }

    bool mOnDisk;
    bool mCollated;
    TempFolder mFolder;
    sqlite3* mDb = nullptr;
};

// ---------------------------------------------------------------- LMDB

#ifdef ZK_WITH_LMDB
void CheckMdb(int rc, const char* what)
{
    // For calls where MDB_SUCCESS is the one good result. Lookups tests mdb_get itself, as a
    // missing key is an answer there and not a failure.
    if (rc != MDB_SUCCESS)
    {
        std::fprintf(stderr, "lmdb: %s: %s\n", what, mdb_strerror(rc));
        std::exit(1);
    }
}

// One environment in a folder of its own. Insert opens the database handle that Lookups uses, so
// it has to come first, and once per object, as the keys would already be there a second time.
class LmdbSide
{
public:
    LmdbSide() : mFolder(true)
    {
        CheckMdb(mdb_env_create(&mEnv), "env_create");
        // The map size is the upper limit of the database, here 4 GiB. A load that outgrows it
        // fails in a put or the commit and ends the program.
        CheckMdb(mdb_env_set_mapsize(mEnv, size_t(1) << 32), "set_mapsize");
        const std::string path = mFolder + "/lmdb.mdb";
        // MDB_NOSUBDIR makes the path the data file itself instead of a directory. LMDB puts its
        // lock file beside it, and TempFolder removes both.
        CheckMdb(mdb_env_open(mEnv, path.c_str(), MDB_NOSUBDIR | MDB_NOSYNC | MDB_NOTLS, 0644), "env_open");
    }
    // The environment is closed while its files are still there; mFolder deletes them afterwards.
    ~LmdbSide() { mdb_env_close(mEnv); }
    LmdbSide(const LmdbSide&) = delete;
    LmdbSide& operator=(const LmdbSide&) = delete;

    // Pair i holds key order[i] and RecID i + 1; the seconds up to the commit.
    double Insert(const std::vector<int32_t>& order)
    {
        const double start = vs::Now();
        MDB_txn* txn = nullptr;
        CheckMdb(mdb_txn_begin(mEnv, nullptr, 0, &txn), "txn_begin");
        // A null name opens the environment's main database, which needs no mdb_env_set_maxdbs.
        // After the commit the handle stays valid for later transactions.
        CheckMdb(mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &mDbi), "dbi_open");
        uint32_t recID = 1;
        for (int32_t key : order)
        {
            // MDB_INTEGERKEY compares keys as unsigned integers in native byte order, all of one
            // size. The keys here are never negative, so the cast keeps their order.
            uint32_t k = static_cast<uint32_t>(key);
            MDB_val keyVal{sizeof k, &k};
            MDB_val dataVal{sizeof recID, &recID};
            // MDB_NOOVERWRITE turns a repeated key into an error, as PRIMARY KEY(k) does on
            // SQLite's side, instead of replacing the RecID.
            CheckMdb(mdb_put(txn, mDbi, &keyVal, &dataVal, MDB_NOOVERWRITE), "put");
            ++recID;
        }
        CheckMdb(mdb_txn_commit(txn), "commit");
        return vs::Now() - start;
    }

    // Adds to `found` without clearing it, so the caller passes it in as 0.
    double Lookups(const std::vector<int32_t>& probes, uint64_t& found)
    {
        const double start = vs::Now();
        MDB_txn* txn = nullptr;
        CheckMdb(mdb_txn_begin(mEnv, nullptr, MDB_RDONLY, &txn), "txn_begin");
        for (int32_t key : probes)
        {
            uint32_t k = static_cast<uint32_t>(key);
            MDB_val keyVal{sizeof k, &k};
            MDB_val dataVal;
            if (mdb_get(txn, mDbi, &keyVal, &dataVal) == MDB_SUCCESS)
                ++found;
        }
        // A read transaction has nothing to commit, so aborting it just releases its snapshot.
        mdb_txn_abort(txn);
        return vs::Now() - start;
    }

private:
    TempFolder mFolder;
    MDB_env* mEnv = nullptr;
    MDB_dbi mDbi = 0;
};
#endif

// ---------------------------------------------------------------- the works

struct Shape
{
    // The engine picks its value type from `kind` and SQLite its column type from `text`, so the
    // two fields have to say the same.
    uint32_t kind;
    bool text;
    const char* sqliteKey;
    // The inserts alone divide by this. Look-ups and scans use the key as it is, so they suit
    // shapes with 1 here; with 100, a probe for key 5000 would look for a value that only key
    // 500,000 gives.
    uint32_t perValue; // RecIDs per value
    bool onDisk;
};

// The works keep pointers to these shapes, so they need static lifetime. AddIndexWorks also
// recognises this one by its address.
const Shape kUniqueLong{qmx::kIndexKind_Unique, false, "PRIMARY KEY(k)", 1, true};
const Shape kNotUniqueLong{qmx::kIndexKind_NotUnique, false, "PRIMARY KEY(k, id)", kRecIDsPerValue, true};
const Shape kString{qmx::kIndexKind_String, true, "PRIMARY KEY(k, id)", 1, true};
const Shape kUniqueLongRAM{qmx::kIndexKind_Unique, false, "PRIMARY KEY(k)", 1, false};

// Pair i holds key order[i] / perValue and RecID i + 1; the seconds up to the flush.
double EngineInsert(EngineSide& side, const Shape& shape, const std::vector<int32_t>& order,
                    smart_ptr<I_Index>* made = nullptr)
{
    // The volume and the index are made before the clock starts, as SqliteInsert makes its table
    // and statement.
    const smart_ptr<I_Index> index = side.NewIndex(shape.kind);
    const smart_ptr<I_Value> value = EngineSide::BaseValue(shape.kind);
    const double start = vs::Now();
    uint32_t recID = 1;
    for (int32_t key : order)
    {
        // Integer division groups the keys: with perValue = 100, key 1234 is stored under value
        // 12.
        EngineSide::Put(*value, shape.kind, key / int32_t(shape.perValue));
        index->AddPair(value, recID++);
    }
    // The flush is inside the timed part because the COMMIT is on SQLite's side.
    index->Flush();
    // Hands the filled index to look-ups and scans; the insert works leave `made` null.
    if (made)
        *made = index;
    return vs::Now() - start;
}

// The seconds up to the commit; a new transaction is open after it.
double SqliteInsert(SqliteSide& side, const Shape& shape, const std::vector<int32_t>& order)
{
    side.NewTable(shape.text, shape.sqliteKey);
    sqlite3_stmt* insert = side.Prepare("INSERT INTO t(k, id) VALUES(?, ?)");
    const double start = vs::Now();
    int32_t recID = 1;
    for (int32_t key : order)
    {
        SqliteSide::Bind(insert, 1, shape.text, key / int32_t(shape.perValue));
        sqlite3_bind_int(insert, 2, recID++);
        Check(sqlite3_step(insert), nullptr, "insert");
        // Makes the statement ready for the next pair; without it the next bind would fail.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    side.Exec("COMMIT");
    // Keeps the reads that follow in one transaction, so SQLite does not take and drop its file
    // lock for each SELECT.
    side.Exec("BEGIN");
    return vs::Now() - start;
}

// The RecIDs of every probe, one FindAsArraySet each; the found count goes to `found`.
double EngineLookups(EngineSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    smart_ptr<I_Index> index;
    // The load is set-up here and its seconds are dropped; the clock starts below, on a filled and
    // flushed index.
    EngineInsert(side, shape, keys.shuffled, &index);
    const smart_ptr<I_Value> value = EngineSide::BaseValue(shape.kind);
    const double start = vs::Now();
    for (int32_t key : keys.probes)
    {
        EngineSide::Put(*value, shape.kind, key);
        // A missing set adds nothing, so a key that was not found shows up as a count below
        // SQLite's. On a unique index with all probes stored, 1,000,000 probes give 1,000,000.
        if (const smart_ptr<qmx::ArraySet> set = index->FindAsArraySet(smart_ptr<const I_Value>(value.get()), kAll))
            found += set->get_Count();
    }
    return vs::Now() - start;
}

// The ids the bound statement selects into `ids`; their count. The statement is reset.
size_t ReadIDs(sqlite3_stmt* select, std::vector<int32_t>& ids)
{
    // The caller keeps the vector from one query to the next, so its memory is reused and the loop
    // rarely allocates.
    ids.clear();
    while (sqlite3_step(select) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(select, 0));
    sqlite3_reset(select);
    return ids.size();
}

double SqliteLookups(SqliteSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    SqliteInsert(side, shape, keys.shuffled);
    // k is the first column of either primary key, so the look-up is a descent of the table's own
    // B-tree.
    sqlite3_stmt* select = side.Prepare("SELECT id FROM t WHERE k = ?");
    std::vector<int32_t> ids;
    const double start = vs::Now();
    for (int32_t key : keys.probes)
    {
        SqliteSide::Bind(select, 1, shape.text, key);
        found += ReadIDs(select, ids);
    }
    sqlite3_finalize(select);
    return vs::Now() - start;
}

// Ten scans of a tenth of the keys each.
double EngineScans(EngineSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    smart_ptr<I_Index> index;
    EngineInsert(side, shape, keys.shuffled, &index);
    // Rounds down just as count / 10 does in MakeKeys, which the limit on the scan starts relies
    // on.
    const int32_t width = int32_t(keys.ascending.size() / 10);
    const double start = vs::Now();
    for (int32_t first : keys.scanStarts)
    {
        const smart_ptr<I_Value> left = EngineSide::BaseValue(shape.kind);
        const smart_ptr<I_Value> right = EngineSide::BaseValue(shape.kind);
        EngineSide::Put(*left, shape.kind, first);
        // The last key is part of the range: first = 5 and width = 100 give 5 to 104, which is 100
        // keys. This suits integer keys; texts from TextOf do not sort in key order, so no string
        // shape is scanned.
        EngineSide::Put(*right, shape.kind, first + width - 1);
        const smart_ptr<const qmx::Range> range(new qmx::Range(true, left, right, true));
        if (const smart_ptr<qmx::ArraySet> set = index->FindAsArraySet(range, kAll))
            found += set->get_Count();
    }
    return vs::Now() - start;
}

double SqliteScans(SqliteSide& side, const Shape& shape, const Keys& keys, uint64_t& found)
{
    SqliteInsert(side, shape, keys.shuffled);
    // BETWEEN includes both ends, matching the engine's range, so both sides count `width` rows a
    // scan.
    sqlite3_stmt* select = side.Prepare("SELECT id FROM t WHERE k BETWEEN ? AND ?");
    const int32_t width = int32_t(keys.ascending.size() / 10);
    std::vector<int32_t> ids;
    const double start = vs::Now();
    for (int32_t first : keys.scanStarts)
    {
        SqliteSide::Bind(select, 1, shape.text, first);
        SqliteSide::Bind(select, 2, shape.text, first + width - 1);
        found += ReadIDs(select, ids);
    }
    sqlite3_finalize(select);
    return vs::Now() - start;
}

// Selects what one run times. A look-up or scan loads the shuffled keys first, outside its time.
enum class Step
{
    kAscendingInsert,
    kShuffledInsert,
    kLookups,
    kScans
};

// Each run has a side of its own and so starts from an empty store. The side is torn down after
// the seconds are taken. Insert steps leave `found` at 0.
Timed EngineRun(const Shape& shape, Step step, const Keys& keys)
{
    EngineSide side(shape.onDisk);
    Timed timed;
    switch (step)
    {
    case Step::kAscendingInsert:
        timed.seconds = EngineInsert(side, shape, keys.ascending);
        break;
    case Step::kShuffledInsert:
        timed.seconds = EngineInsert(side, shape, keys.shuffled);
        break;
    case Step::kLookups:
        timed.seconds = EngineLookups(side, shape, keys, timed.found);
        break;
    case Step::kScans:
        timed.seconds = EngineScans(side, shape, keys, timed.found);
        break;
    }
    return timed;
}

#ifdef ZK_WITH_LMDB
// The unique-key inserts and look-ups only.
Timed LmdbRun(Step step, const Keys& keys)
{
    LmdbSide side;
    Timed timed;
    switch (step)
    {
    case Step::kAscendingInsert:
        timed.seconds = side.Insert(keys.ascending);
        break;
    case Step::kShuffledInsert:
        timed.seconds = side.Insert(keys.shuffled);
        break;
    case Step::kLookups:
        side.Insert(keys.shuffled);
        timed.seconds = side.Lookups(keys.probes, timed.found);
        break;
    // Here so that the switch covers the enum. AddIndexWorks gives the scans no LMDB side, so this
    // zero time is never shown.
    case Step::kScans:
        break;
    }
    return timed;
}
#endif

// `collated` chooses between the fair pair (true) and the byte-order one (false), and matters for
// text shapes alone.
Timed SqliteRun(const Shape& shape, Step step, const Keys& keys, bool collated)
{
    SqliteSide side(shape.onDisk, collated);
    Timed timed;
    switch (step)
    {
    case Step::kAscendingInsert:
        timed.seconds = SqliteInsert(side, shape, keys.ascending);
        break;
    case Step::kShuffledInsert:
        timed.seconds = SqliteInsert(side, shape, keys.shuffled);
        break;
    case Step::kLookups:
        timed.seconds = SqliteLookups(side, shape, keys, timed.found);
        break;
    case Step::kScans:
        timed.seconds = SqliteScans(side, shape, keys, timed.found);
        break;
    }
    return timed;
}

} // namespace

void AddIndexWorks(const Options& options, std::vector<Work>& works)
{
    // One set of keys for all the index works. The closures share ownership, so it lives as long
    // as the last of them.
    const std::shared_ptr<const Keys> keys(new Keys(MakeKeys(options.rows)));
    const struct
    {
        const char* name;
        const Shape* shape;
        Step step;
    } list[] = {
        {"index: unique Long, ascending insert", &kUniqueLong, Step::kAscendingInsert},
        {"index: unique Long, shuffled insert", &kUniqueLong, Step::kShuffledInsert},
        {"index: unique Long, random point lookups", &kUniqueLong, Step::kLookups},
        {"index: unique Long, range scans of 10 %", &kUniqueLong, Step::kScans},
        {"index: non-unique (100 RecIDs a value), shuffled insert", &kNotUniqueLong, Step::kShuffledInsert},
        {"index: string (16 characters), shuffled insert", &kString, Step::kShuffledInsert},
        {"index: string, point lookups", &kString, Step::kLookups},
        {"index: unique Long on a RAM volume, lookups", &kUniqueLongRAM, Step::kLookups},
    };
    for (const auto& item : list)
    {
        // Copied out of the list because the closures run after this function has returned and the
        // list is gone.
        const Shape* shape = item.shape;
        const Step step = item.step;
        works.push_back({item.name, [shape, step, keys] { return EngineRun(*shape, step, *keys); },
                         [shape, step, keys] { return SqliteRun(*shape, step, *keys, true); },
                         step == Step::kLookups || step == Step::kScans});
        // Valid until the next push_back, which may move the elements, so it is used within this
        // pass of the loop only.
        Work& work = works.back();
        // Report numbers its footnotes by comparing these texts, so works that build the same
        // string share one note, and a difference of one character makes a new one.
        work.pairing = std::string(shape->onDisk ? "An index in a file of a disk volume" : "An index on a RAM volume") +
                       " of the engine, timed up to its flush, against SQLite's table WITHOUT ROWID (one B-tree of "
                       "(value, RecID)), loaded in one transaction with prepared statements, journal_mode=OFF, "
                       "synchronous=OFF and a cache of 128 MiB, then looked up with a prepared SELECT inside a "
                       "transaction.";
        if (shape->text)
        {
            work.sqliteBefore = [shape, step, keys] { return SqliteRun(*shape, step, *keys, false); };
            work.pairing += std::string(" Fair: SQLite's text key declared COLLATE ") + vs::kTextCollationName +
                            " (the engine's collation of the index: " + vs::Describe(DefaultCollation()) +
                            "). Before: the text key BINARY (byte comparison).";
        }
#ifdef ZK_WITH_LMDB
        // Compares addresses, not contents: kUniqueLongRAM has the same kind and key but gets no
        // LMDB side, as LmdbSide works on a file.
        if (shape == &kUniqueLong && step != Step::kScans)
        {
            work.lmdb = [step, keys] { return LmdbRun(step, *keys); };
            work.pairing += " LMDB: 4-byte integer keys (MDB_INTEGERKEY) to 4-byte RecIDs, loaded in one write "
                            "transaction with MDB_NOSYNC, looked up by mdb_get in one read transaction.";
        }
#endif
    }
}

} // namespace vs
