/*
 * Loads the same set-up into the engine, SQLite and optionally the engine behind a server, asks
 * each the same query and turns the answers into a verdict. Load must come before Ask, because the
 * queries run on whatever databases the last Load left. Judge compares the engine with SQLite
 * first, and the server's answers are then held against the engine's exact ones. Run feeds
 * generated cases through this, and replays, minimizes and records those that differ.
 */
#include "tests/sqldiff/DiffRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sqldiff/QueryGenerator.h"

namespace zk_sqldiff
{
namespace
{

// Refusals the dialect allows for queries the generator writes: a feature it
// does not have (a join mixed with a FROM list, a GROUP BY of several elements
// with a link among them), an ON condition whose conjuncts it cannot split, a
// join written in WHERE over two links between the tables or with its condition
// twice.
const std::set<uint32_t> kAllowedRefusals = {0xA000, 0x55000, 0x81515, 0x21505};

std::string Hex(uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", code);
    return text;
}

Outcome Judge(const DiffCase& c, Outcome o)
{
    // An expected refusal is judged first: SQLite was not asked, so its answer is empty and must
    // not be compared.
    if (c.refusal != 0)
    {
        if (o.zsql.refused && o.zsql.code == c.refusal)
            o.verdict = Verdict::kSkipped;
        else
        {
            o.verdict = Verdict::kDiffers;
            o.why = "the engine must refuse with " + Hex(c.refusal);
        }
        return o;
    }
    // This comes before SQLite's own refusal, so a query that the dialect may refuse is skipped
    // whatever SQLite said.
    if (o.zsql.refused && o.zsql.code != 0 && kAllowedRefusals.count(o.zsql.code))
    {
        o.verdict = Verdict::kSkipped;
        return o;
    }
    if (o.sqlite.refused)
    {
        o.verdict = Verdict::kBroken;
        o.why = "SQLite refused the query: " + o.sqlite.message;
        return o;
    }
    if (o.zsql.refused)
    {
        o.verdict = Verdict::kDiffers;
        o.why = "the engine refused the query";
        return o;
    }
    o.verdict = SameRows(o.zsql, o.sqlite, c.ordered, o.why) ? Verdict::kSame : Verdict::kDiffers;
    return o;
}

void Annotate(DiffCase& c, const Outcome& o)
{
    std::istringstream zsql(FormatAnswer(o.zsql));
    std::istringstream sqlite(FormatAnswer(o.sqlite));
    std::string line;
    c.notes.push_back(std::string(VerdictName(o.verdict)) + ": " + o.why);
    c.notes.push_back("the engine answered:");
    while (std::getline(zsql, line))
        c.notes.push_back("  " + line);
    // SQLite's rows would mislead where it was not asked or where the difference lies between the
    // engine and the server.
    if (c.refusal == 0 && !o.remoteDiffers)
    {
        c.notes.push_back("SQLite answered:");
        while (std::getline(sqlite, line))
            c.notes.push_back("  " + line);
    }
    if (o.remoteDiffers)
    {
        std::istringstream exact(WriteExact(o.zsql.exact));
        std::istringstream remote(WriteExact(o.remote));
        c.notes.push_back("the engine's cursor showed:");
        while (std::getline(exact, line))
            c.notes.push_back("  " + line);
        c.notes.push_back("through the server:");
        while (std::getline(remote, line))
            c.notes.push_back("  " + line);
    }
}

// A statement that changes records a table already holds (rows are first put in
// with INSERT ... VALUES, whose contents the end of the set-up shows).
bool IsChange(const std::string& sql)
{
    return sql.compare(0, 7, "UPDATE ") == 0 || sql.compare(0, 7, "DELETE ") == 0 ||
           (sql.compare(0, 7, "INSERT ") == 0 && sql.find(" VALUES (") == std::string::npos);
}

void RemoteDiffers(Outcome& o, const std::string& what, const std::string& why)
{
    // The old verdict is read before it is overwritten, so a difference with SQLite stays in the
    // text, followed by "; " and the one through the server.
    o.why = (o.verdict == Verdict::kDiffers ? o.why + "; " : std::string()) + what + " through the server: " + why;
    o.verdict = Verdict::kDiffers;
    o.remoteDiffers = true;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

const char* VerdictName(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::kSame:
        return "same";
    case Verdict::kSkipped:
        return "skipped";
    case Verdict::kDiffers:
        return "differs";
    case Verdict::kBroken:
        break;
    }
    return "broken";
}

DiffRunner::DiffRunner(const std::string& scratch, bool remote)
    : mZsql(scratch), mRemote(remote ? std::make_unique<RemoteSide>(scratch + "/served") : nullptr)
{
}

bool DiffRunner::SameContents(Outcome& o)
{
    for (const std::string& table : mRemote->get_Tables())
    {
        const std::string query = "SELECT * FROM " + table;
        // The table's contents replace the last statement's answers in the outcome, so that
        // Annotate shows the contents that differ. Their order is not compared.
        o.zsql = mZsql.Select(query);
        o.remote = mRemote->Select(query);
        std::string why;
        if (!SameExact(o.zsql.exact, o.remote, false, why))
        {
            RemoteDiffers(o, query, why);
            return false;
        }
    }
    return true;
}

Outcome DiffRunner::Load(const std::vector<DiffCase::Statement>& setup)
{
    Outcome o;
    mZsql.Reset();
    if (mRemote)
        mRemote->Reset();
    for (const DiffCase::Statement& s : setup)
    {
        if (s.zsql.empty())
            continue;
        if ((o.zsql = mZsql.Execute(s.zsql)).refused)
        {
            o.verdict = Verdict::kBroken;
            o.why = "the engine refused the set-up: " + s.zsql;
            return o;
        }
        if (!mRemote)
            continue;
        o.remote = mRemote->Execute(s.zsql);
        std::string why;
        if (!SameExact(o.zsql.exact, o.remote, true, why))
        {
            RemoteDiffers(o, s.zsql, why);
            return o;
        }
        // Contents are checked right after a change, so the difference is pinned to that statement
        // and not found only at the end of the set-up.
        if (IsChange(s.zsql) && !SameContents(o))
            return o;
    }
    if (mRemote && !SameContents(o))
        return o;
    std::vector<int32_t> attributes;
    // SQLite is set up last because it takes its locale and collation attributes from the engine's
    // column pt.nm, which exists only once the engine has run its set-up.
    const std::string locale = mZsql.ColumnLocale("pt", "nm", attributes);
    mSqlite.Reset(locale, attributes);
    for (const DiffCase::Statement& s : setup)
        if (!s.sqlite.empty() && (o.sqlite = mSqlite.Execute(s.sqlite)).refused)
        {
            o.verdict = Verdict::kBroken;
            o.why = "SQLite refused the set-up: " + s.sqlite + ": " + o.sqlite.message;
            return o;
        }
    // A new outcome, so that no answer of a set-up statement is left in it.
    return Outcome();
}

Outcome DiffRunner::Ask(const DiffCase& c)
{
    for (const std::string& q : c.before)
    {
        // SQLite does not run the earlier queries; they are there only for what they may leave
        // behind in the engine.
        mZsql.Select(q);
        if (mRemote)
            mRemote->Select(q);
    }
    Outcome o;
    o.zsql = mZsql.Select(c.zsqlQuery);
    if (c.refusal == 0)
        o.sqlite = mSqlite.Select(c.sqliteQuery);
    o = Judge(c, o);
    if (!mRemote)
        return o;
    std::string why;
    o.remote = mRemote->Select(c.zsqlQuery);
    if (!SameExact(o.zsql.exact, o.remote, c.ordered, why))
    {
        RemoteDiffers(o, "the query", why);
        return o;
    }
    // Replaces the first remote answer, which has matched by now, so the outcome holds the one
    // that was compared last.
    o.remote = mRemote->SelectOnServer(c.zsqlQuery);
    if (!SameExact(o.zsql.exact, o.remote, c.ordered, why))
        RemoteDiffers(o, "the query on a server-side cursor", why);
    return o;
}

Outcome DiffRunner::Replay(const DiffCase& c)
{
    const Outcome loaded = Load(c.setup);
    return loaded.verdict == Verdict::kBroken ? loaded : Ask(c);
}

DiffCase DiffRunner::Minimize(DiffCase c)
{
    // The same kind of difference: one through the server must not turn into one
    // with SQLite that a smaller set-up makes (the generator's rules hold for its
    // own set-ups only).
    const bool remote = Replay(c).remoteDiffers;
    const auto still = [this, remote](const DiffCase& trial)
    {
        const Outcome o = Replay(trial);
        return o.verdict == Verdict::kDiffers && o.remoteDiffers == remote;
    };
    // From the last query to the first, so that removing one does not move those still to be
    // tried.
    for (size_t i = c.before.size(); i-- > 0;)
    {
        DiffCase trial = c;
        trial.before.erase(trial.before.begin() + long(i));
        if (still(trial))
            c = trial;
    }
    // Every statement but the tables' own: rows, indexes and changes. A set-up of
    // many rows loses them in runs first, halving the run while none can go, so
    // that a case of a thousand rows does not replay a thousand times.
    const auto removable = [](const DiffCase::Statement& s)
    { return s.zsql.compare(0, 13, "CREATE TABLE ") != 0 && s.sqlite.compare(0, 13, "CREATE TABLE ") != 0; };
    // A set-up of 40 statements is tried in runs of 10, 5, 2 and 1. The run starts at 1 or more
    // and the loop ends at 1; with a run of 0 `begin` would equal `end` and the walk would never
    // move.
    for (size_t run = std::max<size_t>(1, c.setup.size() / 4);; run /= 2)
    {
        for (size_t end = c.setup.size(); end > 0;)
        {
            const size_t begin = end > run ? end - run : 0;
            // A run that holds a CREATE TABLE is left whole; the shorter runs reach the statements
            // around it.
            if (std::all_of(c.setup.begin() + long(begin), c.setup.begin() + long(end), removable))
            {
                DiffCase trial = c;
                trial.setup.erase(trial.setup.begin() + long(begin), trial.setup.begin() + long(end));
                if (still(trial))
                    c = trial;
            }
            // Walking down keeps the positions below `begin` valid whether or not the run was
            // removed.
            end = begin;
        }
        if (run == 1)
            break;
    }
    return c;
}

RunReport Run(const RunOptions& options)
{
    RunReport report;
    DiffRunner runner(options.scratch, options.remote);
    QueryGenerator generator(options.seed, options.without, options.childRows);
    const auto start = std::chrono::steady_clock::now();
    const auto more = [&]
    {
        // The time is looked at between queries, so one that has started, with its minimizing, may
        // run past the limit.
        if (options.seconds > 0)
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < options.seconds;
        return report.queries < options.queries;
    };
    std::set<std::string> features;
    for (uint32_t database = 1; more(); ++database)
    {
        const std::vector<DiffCase::Statement> setup = generator.NewDatabase();
        const Outcome loaded = runner.Load(setup);
        std::vector<std::string> before;
        for (uint32_t q = 0; q < options.queriesPerDatabase && more(); ++q)
        {
            DiffCase c = generator.NewQuery(features);
            c.setup = setup;
            ++report.queries;
            for (const std::string& f : features)
                ++report.featureQueries[f];
            // A broken set-up costs one query of the count and gives one failure, and the run goes
            // on with the next database.
            if (loaded.verdict == Verdict::kBroken)
            {
                ++report.counts[Verdict::kBroken];
                c.notes.push_back("broken: " + loaded.why);
                report.failures.push_back(c);
                break;
            }
            if (!options.pending.empty())
            {
                // A copy, so that the earlier queries stay out of the case that is judged and
                // reported; the file gets them because a crash may depend on them.
                DiffCase pending = c;
                pending.before = before;
                pending.notes.push_back("seed " + std::to_string(options.seed) + ", database " +
                                        std::to_string(database) + ": the query the run ended in");
                WriteFile(options.pending, FormatCase(pending));
            }
            // A set-up that differed through the server fails the database's first query.
            Outcome o = loaded.verdict == Verdict::kDiffers ? loaded : runner.Ask(c);
            before.push_back(c.zsqlQuery);
            ++report.counts[o.verdict];
            if (o.verdict == Verdict::kSkipped)
                ++report.skippedRefusals[o.zsql.code];
            if (o.verdict == Verdict::kSame || o.verdict == Verdict::kSkipped)
                continue;
            // Alone, or else after what ran before it on the same database.
            if (o.verdict == Verdict::kDiffers && runner.Replay(c).verdict != Verdict::kDiffers)
            {
                // The last entry of `before` is this query itself, so it is left off.
                c.before.assign(before.begin(), before.end() - 1);
                // If the difference does not come back this way either, the earlier queries are
                // dropped as no help.
                if (runner.Replay(c).verdict != Verdict::kDiffers)
                    c.before.clear();
            }
            if (o.verdict == Verdict::kDiffers)
            {
                c = runner.Minimize(c);
                const Outcome again = runner.Replay(c);
                // The notes show the minimized case's answers when it still differs, else those
                // first seen.
                if (again.verdict == Verdict::kDiffers)
                    o = again;
            }
            std::string used;
            for (const std::string& f : features)
                used += (used.empty() ? "" : ", ") + f;
            c.notes.push_back("seed " + std::to_string(options.seed) + ", database " + std::to_string(database) +
                              ", query " + std::to_string(q + 1) + (used.empty() ? "" : "; uses " + used));
            Annotate(c, o);
            report.failures.push_back(c);
            if (!options.regressions.empty())
            {
                std::filesystem::create_directories(options.regressions);
                char name[96];
                // Gives names such as /seed7-db3-q12.case, which a second run with the same seed
                // overwrites.
                std::snprintf(name, sizeof name, "/seed%llu-db%u-q%u.case",
                              static_cast<unsigned long long>(options.seed), database, q + 1);
                WriteFile(options.regressions + name, FormatCase(c));
            }
            // Later answers of this database could come from what the failure left behind.
            if (loaded.verdict == Verdict::kDiffers)
                break;
            // Replaying and minimizing left cut-down databases loaded. The next query needs the
            // full set-up again, and with fresh databases the list of earlier queries starts empty
            // too.
            runner.Load(setup);
            before.clear();
        }
    }
    // Reached only when the run ended normally, so a file still there names the query that ended
    // the process.
    if (!options.pending.empty())
        std::filesystem::remove(options.pending);
    return report;
}

} // namespace zk_sqldiff
