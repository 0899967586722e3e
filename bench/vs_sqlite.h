// The works that vs_sqlite runs on this engine and on SQLite, and what they share:
// the clock, temporary folders, the keys and texts of the rows, and the list of
// works each family adds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vs
{

double Now();

// A bijection of 64-bit numbers, so that distinct keys give distinct texts.
uint64_t Mix(uint64_t x);
// 16 letters from 'a' to 'p', four bits of Mix(key) each.
std::string TextOf(uint32_t key);

// A new temporary folder, or none; emptied and removed at the end.
class TempFolder
{
public:
    explicit TempFolder(bool make);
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
};

struct Options
{
    uint32_t rows = 1000000;
    uint32_t runs = 3;
};

// One timed run of one side: the seconds of the timed part, and what it found (a
// count or a checksum) so that the two sides can be compared.
struct Timed
{
    double seconds = 0;
    uint64_t found = 0;
};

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
};

// A figure beside the times: the two sides' values of one measure.
struct Figure
{
    std::string name;
    std::string unit;
    double engine;
    double sqlite;
};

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

} // namespace vs
