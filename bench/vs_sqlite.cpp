// This engine beside SQLite, in one process on the same data: every work runs
// several times on both sides, the sides taking turns, and the table shows the
// minimum and median time of each side and the ratio of the medians (engine /
// SQLite, lower is better); the index works that LMDB also runs add its times and
// the ratio engine / LMDB, and the aggregate works DuckDB's times on one thread and
// the ratio engine / DuckDB. The same table goes to build/bench/vs_sqlite.csv in the
// source tree.
//
//   vs_sqlite [--rows N] [--runs R] [FILTER]
//
// FILTER keeps the works whose name contains it ("disk", "lookups", "index" ...).
// The library load (a host that links the libraries and returns at once, against
// one of SQLite) is measured unless a filter leaves it out ("library" keeps it).
// The databases of the cold starts at three sizes are kept in "vs_sqlite_data" in
// the build folder, as a load of 5,000,000 rows takes a while.
// The footprints (file sizes and peak memory, each side in a process of its own)
// are measured unless a filter leaves them out ("footprint" keeps only them).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "bench/vs_sqlite.h"
#include "engine/startup/ZelkovaInit.h"

namespace vs
{

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string TextOf(uint32_t key)
{
    const uint64_t bits = Mix(key);
    std::string text(16, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + ((bits >> (4 * i)) & 15));
    return text;
}

TempFolder::TempFolder(bool make)
{
    char pattern[] = "/tmp/vs_sqlite_XXXXXX";
    if (make && mkdtemp(pattern))
        mPath = pattern;
}

TempFolder::TempFolder(const std::string& path) : mPath(path), mKept(true)
{
    for (size_t slash = mPath.find('/', 1); slash != std::string::npos; slash = mPath.find('/', slash + 1))
        mkdir(mPath.substr(0, slash).c_str(), 0755);
    mkdir(mPath.c_str(), 0755);
}

TempFolder::~TempFolder()
{
    if (mPath.empty() || mKept)
        return;
    Empty();
    rmdir(mPath.c_str());
}

namespace
{

template <class Visit> void ForEachFile(const std::string& folder, Visit visit)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir))
    {
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            visit(path, info);
    }
    closedir(dir);
}

} // namespace

uint64_t TempFolder::get_FileBytes() const
{
    uint64_t bytes = 0;
    ForEachFile(mPath, [&bytes](const std::string&, const struct stat& info) { bytes += uint64_t(info.st_size); });
    return bytes;
}

void TempFolder::Empty() const
{
    ForEachFile(mPath, [](const std::string& path, const struct stat&) { std::remove(path.c_str()); });
}

namespace
{

struct Summary
{
    double min;
    double median;
    // False for a side that the work does not have.
    bool ran = true;
};

// NaN for both when a run failed.
Summary Summarise(std::vector<double> times)
{
    for (double time : times)
        if (std::isnan(time))
            return {NAN, NAN};
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// The run's time in ms, or with `statements` the time of one statement in µs.
std::string Milliseconds(Summary summary, uint32_t statements)
{
    if (std::isnan(summary.median))
        return "fails";
    char text[64];
    if (statements != 0)
        std::snprintf(text, sizeof text, "%.2f / %.2f µs a statement", summary.min * 1e6 / statements,
                      summary.median * 1e6 / statements);
    else
    {
        // Three significant figures below 10 ms: a work of a few hundred µs shown as
        // "0.2" hides the ratio beside it.
        const int decimals = summary.median < 1e-3 ? 3 : summary.median < 1e-2 ? 2 : 1;
        std::snprintf(text, sizeof text, "%.*f / %.*f", decimals, summary.min * 1e3, decimals, summary.median * 1e3);
    }
    return text;
}

std::string Ratio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

// The CSV form of a text: quoted, its quotes doubled.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The table in Markdown on stdout, and as CSV. Every row names the footnote that
// says what its SQLite sides do; the footnotes follow the table.
class Report
{
public:
    explicit Report(const char* csvPath) : mCsv(std::fopen(csvPath, "w"))
    {
        std::printf("Ratio: engine / SQLite, medians, lower is better. \"fair\": SQLite set up to do the same work "
                    "as the engine (the pair the goals are measured on); \"before\": SQLite as the table paired "
                    "the work before, where that differs (\"=\": the same). The note [n] of each row says what "
                    "both do. The SQL works' SQLite sides have a page cache of 128 MiB, case_sensitive_like=ON, k "
                    "as the INTEGER PRIMARY KEY and an index on s; locking_mode=EXCLUSIVE locks the file once for "
                    "the connection's life, as an open database of the engine owns its files, where the default "
                    "locking takes and drops the lock around every statement outside a transaction.\n\n");
        std::printf("| work | note | engine ms (min / median) | SQLite fair ms (min / median) | ratio | SQLite before "
                    "ms (min / median) | ratio before | LMDB ms (min / median) | ratio to LMDB | DuckDB ms (min / median) | "
                    "ratio to DuckDB |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|\n");
        if (mCsv)
            std::fprintf(mCsv, "work,note,engine_min_ms,engine_median_ms,sqlite_min_ms,sqlite_median_ms,ratio,"
                               "sqlite_before_min_ms,sqlite_before_median_ms,ratio_before,lmdb_min_ms,"
                               "lmdb_median_ms,lmdb_ratio,duckdb_min_ms,duckdb_median_ms,duckdb_ratio,pairing\n");
    }
    ~Report()
    {
        PrintNotes();
        if (mCsv)
            std::fclose(mCsv);
    }

    // `before`, `lmdb` and `duckdb` are not `ran` for a work that has no such side.
    void Add(const std::string& name, const std::string& pairing, Summary engine, Summary sqlite, Summary before,
             Summary lmdb, Summary duckdb, uint32_t statements)
    {
        const uint32_t note = NoteOf(pairing);
        std::printf("| %s | [%u] | %s | %s | %.2f | %s | %s | %s |\n", name.c_str(), note,
                    Milliseconds(engine, statements).c_str(), Milliseconds(sqlite, statements).c_str(),
                    engine.median / sqlite.median, Beside(engine, before, statements, "=").c_str(),
                    Beside(engine, lmdb, statements, "").c_str(), Beside(engine, duckdb, statements, "").c_str());
        std::fflush(stdout);
        if (mCsv)
            std::fprintf(mCsv, "%s,%u,%.3f,%.3f,%.3f,%.3f,%.3f,%s,%s,%s,%s\n", Quoted(name).c_str(), note,
                         engine.min * 1e3, engine.median * 1e3, sqlite.min * 1e3, sqlite.median * 1e3,
                         engine.median / sqlite.median, CsvBeside(engine, before).c_str(),
                         CsvBeside(engine, lmdb).c_str(), CsvBeside(engine, duckdb).c_str(), Quoted(pairing).c_str());
    }

    void Add(const Figure& figure)
    {
        const uint32_t note = NoteOf(figure.pairing);
        const bool before = !std::isnan(figure.sqliteBefore);
        char beside[96] = "= | ";
        if (before)
            std::snprintf(beside, sizeof beside, "%.1f %s | %.2f", figure.sqliteBefore, figure.unit.c_str(),
                          figure.engine / figure.sqliteBefore);
        std::printf("| %s | [%u] | %.1f %s | %.1f %s | %.2f | %s |  |  |  |  |\n", figure.name.c_str(), note,
                    figure.engine, figure.unit.c_str(), figure.sqlite, figure.unit.c_str(),
                    figure.engine / figure.sqlite, beside);
        if (mCsv)
        {
            std::fprintf(mCsv, "%s,%u,%.3f,%.3f,%.3f,%.3f,%.3f,", Quoted(figure.name + " (" + figure.unit + ")").c_str(),
                         note, figure.engine, figure.engine, figure.sqlite, figure.sqlite,
                         figure.engine / figure.sqlite);
            if (before)
                std::fprintf(mCsv, "%.3f,%.3f,%.3f,", figure.sqliteBefore, figure.sqliteBefore,
                             figure.engine / figure.sqliteBefore);
            else
                std::fprintf(mCsv, ",,,");
            std::fprintf(mCsv, ",,,,,,%s\n", Quoted(figure.pairing).c_str());
        }
    }

private:
    // The note's number, counted from 1 in the order the pairings first come.
    uint32_t NoteOf(const std::string& pairing)
    {
        for (size_t i = 0; i < mNotes.size(); ++i)
            if (mNotes[i] == pairing)
                return uint32_t(i + 1);
        mNotes.push_back(pairing);
        return uint32_t(mNotes.size());
    }

    void PrintNotes() const
    {
        std::printf("\n");
        for (size_t i = 0; i < mNotes.size(); ++i)
            std::printf("[%zu] %s\n", i + 1, mNotes[i].c_str());
        std::fflush(stdout);
    }

    // The time of a further side and the engine's ratio to it; `absent` and nothing
    // for a side that the work does not have.
    static std::string Beside(Summary engine, Summary side, uint32_t statements, const char* absent)
    {
        if (!side.ran)
            return std::string(absent) + " | ";
        return Milliseconds(side, statements) + " | " + Ratio(engine.median / side.median);
    }

    static std::string CsvBeside(Summary engine, Summary side)
    {
        if (!side.ran)
            return ",,";
        char text[96];
        std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", side.min * 1e3, side.median * 1e3,
                      engine.median / side.median);
        return text;
    }

    FILE* mCsv;
    std::vector<std::string> mNotes;
};

bool Matches(const std::string& name, const char* filter)
{
    return !filter || name.find(filter) != std::string::npos;
}

// False, with a line on stderr, when the other side found something else.
bool Agrees(const Work& work, const Timed& engine, const Timed& other, const char* side)
{
    if (!work.compare || engine.found == other.found)
        return true;
    std::fprintf(stderr, "%s: the engine found %llu, %s %llu\n", work.name.c_str(),
                 static_cast<unsigned long long>(engine.found), side, static_cast<unsigned long long>(other.found));
    return false;
}

// One side's times over the runs, and whether it found what the engine found.
class Side
{
public:
    Side(const char* name, std::function<Timed()> run) : mName(name), mRun(std::move(run)) {}

    // Nothing for a side that the work does not have.
    void Run() { mLast = mRun ? mRun() : Timed(); }
    bool Agrees(const Work& work, const Timed& engine) const { return !mRun || vs::Agrees(work, engine, mLast, mName); }
    void Record() { mTimes.push_back(mLast.seconds); }
    Summary get_Summary() const { return mRun ? Summarise(mTimes) : Summary{NAN, NAN, false}; }

private:
    const char* mName;
    std::function<Timed()> mRun;
    Timed mLast;
    std::vector<double> mTimes;
};

// Runs the work on every side, the engine first in every other run and last in the
// others; false when the sides found different things.
bool RunWork(const Work& work, uint32_t runs, Report& report)
{
    std::vector<double> engineTimes;
    Side sqlite("SQLite", work.sqlite);
    Side before("SQLite as before", work.sqliteBefore);
    Side lmdb("LMDB", work.lmdb);
    Side duckdb("DuckDB", work.duckdb);
    bool agreed = true;
    for (uint32_t run = 0; run < runs; ++run)
    {
        Timed engine;
        if (run % 2 == 0)
            engine = work.engine();
        for (Side* side : {&sqlite, &before, &lmdb, &duckdb})
            side->Run();
        if (run % 2 != 0)
            engine = work.engine();
        engineTimes.push_back(engine.seconds);
        for (Side* side : {&sqlite, &before, &lmdb, &duckdb})
        {
            side->Record();
            agreed = side->Agrees(work, engine) && agreed;
        }
    }
    report.Add(work.name, work.pairing, Summarise(engineTimes), sqlite.get_Summary(), before.get_Summary(),
               lmdb.get_Summary(), duckdb.get_Summary(), work.statements);
    return agreed;
}

// "vs_sqlite_data" in the build folder, the one above the program's own.
std::string KeptFolder()
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, size_t(length)) : std::string("./bin/vs_sqlite");
    for (int up = 0; up < 2; ++up)
    {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    }
    return folder + "/vs_sqlite_data";
}

} // namespace
} // namespace vs

int main(int argc, char** argv)
{
    vs::Options options;
    const char* filter = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            options.rows = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else
            filter = argv[i];
    }
    if (options.rows < 1000 || options.runs == 0)
    {
        std::fprintf(stderr, "usage: vs_sqlite [--rows N (at least 1000)] [--runs R] [FILTER]\n");
        return 2;
    }
    options.keptFolder = vs::KeptFolder();
    qmx::Zelkova_SetZComponents(ZK_SOURCE_DIR "/components");
    qmx::ZelkovaInit(128u << 20);
    mkdir(ZK_SOURCE_DIR "/build", 0755);
    mkdir(ZK_SOURCE_DIR "/build/bench", 0755);

    const char* duckdbVersion = vs::DuckDbVersion();
    std::printf("%u rows, %u runs a side, SQLite %s, DuckDB %s (one thread)\n\n", options.rows, options.runs,
                sqlite3_libversion(), duckdbVersion ? duckdbVersion : "not found");
    bool agreed = true;
    {
        vs::Report report(ZK_SOURCE_DIR "/build/bench/vs_sqlite.csv");
        if (vs::Matches("library load", filter))
            for (const vs::Figure& figure : vs::MeasureLibraryLoads(options))
                report.Add(figure);
        // First, while this process holds no database: a forked child starts with the
        // parent's resident pages.
        if (vs::Matches("footprint", filter))
            for (const vs::Figure& figure : vs::MeasureSqlFootprints(options))
                report.Add(figure);
        if (vs::Matches("syncs", filter))
            for (const vs::Figure& figure : vs::MeasureFlushSyncs(options))
                report.Add(figure);
        std::vector<vs::Work> works;
        vs::AddIndexWorks(options, works);
        vs::AddSqlWorks(options, works);
        for (const vs::Work& work : works)
            if (vs::Matches(work.name, filter))
                agreed = vs::RunWork(work, options.runs, report) && agreed;
    }
    qmx::ZelkovaShutDown();
    return agreed ? 0 : 1;
}
