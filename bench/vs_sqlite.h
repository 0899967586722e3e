// The works that vs_sqlite runs on this engine and on SQLite, and what they share:
// the clock, temporary folders, the keys and texts of the rows, the collation of
// the engine's text columns as SQLite's collation, and the list of works each
// family adds.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace qmx
{
class I_Localizable;
}

namespace vs
{

double Now();

// A bijection of 64-bit numbers, so that distinct keys give distinct texts.
uint64_t Mix(uint64_t x);
// 16 letters from 'a' to 'p', four bits of Mix(key) each.
std::string TextOf(uint32_t key);

// The SQL works' table t(k, s, d, dt, g): row k has the text TextOf(k), d = k / 4, a
// day number dt counted from 0001-01-01 as day 1, and g = k % 100.
constexpr int32_t kGroupsOfRows = 100;
constexpr int32_t kFirstDayOfRows = 730000; // a day number some two thousand years on
struct Row
{
    int32_t k;
    std::string s;
    double d;
    int32_t day;
    int32_t g;
};
Row RowOf(int32_t k);

// The aggregate works' second table u(k, g, h, d), of as many rows: k the unique
// integer key, g over 0 .. 99 and h over 0 .. 9 at random (a fixed function of k, the
// same on every side), and d a random multiple of 1/4 in [0, 256), so that every sum
// of d is exact in any order of its terms and d > 128 holds on about half the rows.
constexpr int32_t kSecondGroupsOfRows = 10;
struct RandomGroupsRow
{
    int32_t k;
    int32_t g;
    int32_t h;
    double d;
};
RandomGroupsRow RandomGroupsRowOf(int32_t k);

// The table a SQL work reads: t, or u.
enum class SqlTable
{
    kPattern,
    kRandomGroups
};

// Folds what a query read into one number that every side must agree on: each row,
// and each of its values (a double as llround(x * 4), a text as its digest).
struct Digest
{
    uint64_t value = 0;
    uint64_t rows = 0;
    void Add(uint64_t part) { value = value * 1000003u + part; }
    void AddRow() { ++rows; }
    uint64_t get() const { return value ^ (rows << 40); }
};
// The digest of a UTF-8 text, unit by unit; 0 for none.
uint64_t Utf8Digest(const unsigned char* text);

// A new temporary folder, or none, emptied and removed at the end; or a kept one.
class TempFolder
{
public:
    explicit TempFolder(bool make);
    // The folder at `path`, made when it is not there, whose files stay at the end.
    explicit TempFolder(const std::string& path);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator+(const char* name) const { return mPath + name; }
    const std::string& get_Path() const { return mPath; }
    // The bytes of the regular files in the folder.
    uint64_t get_FileBytes() const;
    // Removes every file in the folder.
    void Empty() const;

private:
    std::string mPath;
    bool mKept = false;
};

struct Options
{
    uint32_t rows = 1000000;
    uint32_t runs = 3;
    // Where databases that take long to load are kept between runs of the bench.
    std::string keptFolder;
};

// One timed run of one side: the seconds of the timed part, and what it found (a
// count or a checksum) so that the two sides can be compared.
struct Timed
{
    double seconds = 0;
    uint64_t found = 0;
};

// Each work pairs the engine with SQLite set up to do the same work (the fair pair,
// which the goals are measured on); where the table paired it before with SQLite
// doing less or other work, that SQLite runs beside it (`sqliteBefore`).
// `pairing` says what both SQLite sides do; the table gives it as a footnote.
struct Work
{
    std::string name;
    std::function<Timed()> engine;
    std::function<Timed()> sqlite;
    // False where the two sides need not find the same (inserts).
    bool compare = true;
    // The statements one run executes, when the table is to show the time of one
    // statement (µs) instead of the run's (ms); 0 for the run's.
    uint32_t statements = 0;
    // A third side on some index works: LMDB's B+tree doing the same (none: empty).
    std::function<Timed()> lmdb = nullptr;
    // SQLite as the table paired the work before (none: the pair was fair already).
    std::function<Timed()> sqliteBefore = nullptr;
    std::string pairing = {};
    // A further side on the aggregate works: DuckDB on one thread (none: empty).
    std::function<Timed()> duckdb = nullptr;
};

// A figure beside the times: the two sides' values of one measure.
struct Figure
{
    std::string name;
    std::string unit;
    double engine;
    double sqlite;
    // SQLite as the table paired the figure before; NaN where that is the same.
    double sqliteBefore = NAN;
    std::string pairing = {};
};

// The collation of an engine's text column: its locale and the values of its
// collator's attributes (ICU's numbers, by ICU's attribute numbers).
struct TextCollation
{
    std::string locale;
    std::vector<int32_t> attributes;
};

// The collation that the settings' collator applies.
TextCollation CollationOf(const qmx::I_Localizable& settings);
// "locale en_US_POSIX, strength 2 (ICU's tertiary)".
std::string Describe(const TextCollation& collation);
// The SQLite collation of that name compares as the engine's column does: an ICU
// collator of the same locale and attributes, ucol_strcollUTF8 over SQLite's UTF-8
// text (the same comparison as ucol_strcoll over the engine's UTF-16, without a
// conversion that the engine does not make). Exits when SQLite or ICU refuses.
extern const char* const kTextCollationName;
void RegisterTextCollation(sqlite3* db, const TextCollation& collation);

// DuckDB's side of a SQL work: the text on a DuckDB database of the same table and
// rows on disk or in memory, one thread, loaded on first use; empty when the library
// is not there. The version of the library, or null.
std::function<Timed()> DuckDbQuery(bool onDisk, uint32_t rows, SqlTable table, const char* sql);
const char* DuckDbVersion();

// The works on single indexes, below the SQL layer.
void AddIndexWorks(const Options& options, std::vector<Work>& works);
// The SQL works, on disk and in memory.
void AddSqlWorks(const Options& options, std::vector<Work>& works);
// Each side loads the rows of the SQL works in a process of its own, on disk and in
// memory: the size of its files and its peak resident memory.
std::vector<Figure> MeasureSqlFootprints(const Options& options);
// Each side's fsync calls per flush in a load that flushes every 10,000 rows, with
// its journal.
std::vector<Figure> MeasureFlushSyncs(const Options& options);
// The processor time of a process that links the engine's libraries (or the client
// library's) and returns at once, beside a host of SQLite; options.runs rounds.
std::vector<Figure> MeasureLibraryLoads(const Options& options);

} // namespace vs
