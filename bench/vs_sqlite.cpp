// This engine beside SQLite, in one process on the same data: every work runs
// several times on both sides, the sides taking turns, and the table shows the
// minimum and median time of each side and the ratio of the medians (engine /
// SQLite, lower is better); the index works that LMDB also runs add its times and
// the ratio engine / LMDB. The same table goes to build/bench/vs_sqlite.csv in the
// source tree.
//
//   vs_sqlite [--rows N] [--runs R] [FILTER]
//
// FILTER keeps the works whose name contains it ("disk", "lookups", "index" ...).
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
#include <string>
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

TempFolder::~TempFolder()
{
    if (mPath.empty())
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
        std::snprintf(text, sizeof text, "%.1f / %.1f", summary.min * 1e3, summary.median * 1e3);
    return text;
}

std::string Ratio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

class Report
{
public:
    explicit Report(const char* csvPath) : mCsv(std::fopen(csvPath, "w"))
    {
        std::printf("| work | engine ms (min / median) | SQLite ms (min / median) | ratio | LMDB ms (min / median) | "
                    "ratio to LMDB |\n|---|---|---|---|---|---|\n");
        if (mCsv)
            std::fprintf(mCsv, "work,engine_min_ms,engine_median_ms,sqlite_min_ms,sqlite_median_ms,ratio,lmdb_min_ms,"
                               "lmdb_median_ms,lmdb_ratio\n");
    }
    ~Report()
    {
        if (mCsv)
            std::fclose(mCsv);
    }

    // `lmdb` is NaN for a work that LMDB does not run.
    void Add(const std::string& name, Summary engine, Summary sqlite, uint32_t statements, Summary lmdb = {NAN, NAN})
    {
        const double ratio = engine.median / sqlite.median;
        const bool third = !std::isnan(lmdb.median);
        const std::string lmdbText =
            third ? Milliseconds(lmdb, statements) + " | " + Ratio(engine.median / lmdb.median) : " | ";
        std::printf("| %s | %s | %s | %.2f | %s |\n", name.c_str(), Milliseconds(engine, statements).c_str(),
                    Milliseconds(sqlite, statements).c_str(), ratio, lmdbText.c_str());
        std::fflush(stdout);
        if (mCsv)
        {
            std::fprintf(mCsv, "\"%s\",%.3f,%.3f,%.3f,%.3f,%.3f,", name.c_str(), engine.min * 1e3, engine.median * 1e3,
                         sqlite.min * 1e3, sqlite.median * 1e3, ratio);
            if (third)
                std::fprintf(mCsv, "%.3f,%.3f,%.3f\n", lmdb.min * 1e3, lmdb.median * 1e3, engine.median / lmdb.median);
            else
                std::fprintf(mCsv, ",,\n");
        }
    }

    void Add(const Figure& figure)
    {
        std::printf("| %s | %.1f %s | %.1f %s | %.2f |  |  |\n", figure.name.c_str(), figure.engine,
                    figure.unit.c_str(), figure.sqlite, figure.unit.c_str(), figure.engine / figure.sqlite);
        if (mCsv)
            std::fprintf(mCsv, "\"%s (%s)\",%.3f,%.3f,%.3f,%.3f,%.3f,,,\n", figure.name.c_str(), figure.unit.c_str(),
                         figure.engine, figure.engine, figure.sqlite, figure.sqlite, figure.engine / figure.sqlite);
    }

private:
    FILE* mCsv;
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

// Runs the work on every side, the engine first in every other run and last in the
// others; false when the sides found different things.
bool RunWork(const Work& work, uint32_t runs, Report& report)
{
    std::vector<double> engineTimes;
    std::vector<double> sqliteTimes;
    std::vector<double> lmdbTimes;
    bool agreed = true;
    for (uint32_t run = 0; run < runs; ++run)
    {
        Timed engine;
        Timed sqlite;
        Timed lmdb;
        if (run % 2 == 0)
            engine = work.engine();
        sqlite = work.sqlite();
        if (work.lmdb)
            lmdb = work.lmdb();
        if (run % 2 != 0)
            engine = work.engine();
        engineTimes.push_back(engine.seconds);
        sqliteTimes.push_back(sqlite.seconds);
        agreed = Agrees(work, engine, sqlite, "SQLite") && agreed;
        if (work.lmdb)
        {
            lmdbTimes.push_back(lmdb.seconds);
            agreed = Agrees(work, engine, lmdb, "LMDB") && agreed;
        }
    }
    report.Add(work.name, Summarise(engineTimes), Summarise(sqliteTimes), work.statements,
               work.lmdb ? Summarise(lmdbTimes) : Summary{NAN, NAN});
    return agreed;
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
    qmx::Zelkova_SetZComponents(ZK_SOURCE_DIR "/components");
    qmx::ZelkovaInit(128u << 20);
    mkdir(ZK_SOURCE_DIR "/build", 0755);
    mkdir(ZK_SOURCE_DIR "/build/bench", 0755);

    std::printf("%u rows, %u runs a side, SQLite %s\n\n", options.rows, options.runs, sqlite3_libversion());
    bool agreed = true;
    {
        vs::Report report(ZK_SOURCE_DIR "/build/bench/vs_sqlite.csv");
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
