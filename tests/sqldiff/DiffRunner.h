// Runs differential cases on both engines and judges the answers, and the run of
// many random cases that the test suite and scripts/sqldiff make.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/sqldiff/Answer.h"
#include "tests/sqldiff/DiffCase.h"
#include "tests/sqldiff/Engines.h"
#include "tests/sqldiff/RemoteSide.h"

namespace zk_sqldiff
{

enum class Verdict
{
    kSame,
    // The engine refused the query as the dialect allows (or as the case expects).
    kSkipped,
    // A wrong answer, an unspecified refusal, or an answer where a refusal is due.
    kDiffers,
    // SQLite refused the query or a set-up statement failed: the generator's fault.
    kBroken
};

struct Outcome
{
    Verdict verdict = Verdict::kSame;
    std::string why;
    Answer zsql;
    Answer sqlite;
    // The engine through the client library and the server, when that side runs.
    ExactAnswer remote;
    // The difference is between the engine here and through the server.
    bool remoteDiffers = false;
};

const char* VerdictName(Verdict verdict);

class DiffRunner
{
public:
    // Databases of the engine are made in the scratch folder, which must exist.
    // With `remote` every statement also runs through the client library on a
    // server of the same engine, and each answer must be the engine's own exactly.
    explicit DiffRunner(const std::string& scratch, bool remote = false);

    // Fresh databases on every side with the set-up run; kBroken when it failed,
    // kDiffers when a statement, or the contents of a table after a change, came
    // back otherwise through the server.
    Outcome Load(const std::vector<DiffCase::Statement>& setup);
    // The case's query (after its `before` queries) on the loaded databases.
    Outcome Ask(const DiffCase& c);
    // Load, then Ask: the case alone.
    Outcome Replay(const DiffCase& c);
    // The case with every row and earlier query removed that the fault does not
    // need (it still differs without them, on the same sides).
    DiffCase Minimize(DiffCase c);

private:
    // Every table of the set-up read here and through the server; false, with the
    // outcome set, when they differ.
    bool SameContents(Outcome& o);

    ZsqlSide mZsql;
    SqliteSide mSqlite;
    std::unique_ptr<RemoteSide> mRemote;
};

struct RunOptions
{
    uint64_t seed = 1;
    uint32_t queries = 2000;
    // Nonzero: run for this long instead, whatever `queries` says.
    double seconds = 0;
    uint32_t queriesPerDatabase = 20;
    // The most rows of a database's children's table (QueryGenerator's).
    int childRows = 9;
    std::set<std::string> without;
    // Where each failing case is written (none when empty).
    std::string regressions;
    // Each query is written here before it runs and removed after, so that the
    // case that ended the process is left behind.
    std::string pending;
    std::string scratch;
    // Through the client library too (DiffRunner's `remote`).
    bool remote = false;
};

struct RunReport
{
    std::map<Verdict, uint32_t> counts;
    uint32_t queries = 0;
    // How many queries used each feature (of the query or of its database).
    std::map<std::string, uint32_t> featureQueries;
    // The skipped queries by the code the engine refused them with.
    std::map<uint32_t, uint32_t> skippedRefusals;
    // Each failing case, minimized, with what differed in its notes.
    std::vector<DiffCase> failures;
};

RunReport Run(const RunOptions& options);

} // namespace zk_sqldiff
