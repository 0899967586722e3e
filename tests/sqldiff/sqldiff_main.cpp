// The long differential run: random databases and queries through the engine and
// SQLite for a time or a count, each failing case written as a file to keep.
//   zk_sqldiff [--remote] [--seconds N | --queries N] [--seed S] [--rows R] [--regressions DIR]
//              [--pending FILE] [--without FEATURE,...]   (a run to chase a fault)
// --rows gives the children's table up to R rows (9 unless given), whose pages and
// index levels a few rows never reach.
//   zk_sqldiff [--remote] --replay FILE...                (cases run alone)
// With --remote every statement also runs through the client library on the
// engine-backed test server, which the run starts and stops, and each answer
// must be the engine's own exactly.
// Exits 1 when any case failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/errors/xException.h"
#include "examples/host/HostSql.h"
#include "tests/sqldiff/DiffRunner.h"
#include "tests/sqldiff/QueryGenerator.h"

namespace
{

using namespace zk_sqldiff;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Usage()
{
    std::string features;
    for (const char* const* list : {kFeatures, kNewerForms})
        for (const char* const* f = list; *f; ++f)
            features += std::string(features.empty() ? "" : ", ") + *f;
    std::fprintf(stderr,
                 "usage: zk_sqldiff [--remote] [--seconds N | --queries N] [--seed S] [--rows R] [--regressions DIR]\n"
                 "                  [--pending FILE] [--without FEATURE,...]\n"
                 "       zk_sqldiff [--remote] --replay FILE...\n"
                 "features: %s\n",
                 features.c_str());
    return 2;
}

// An exception that ends the run (one no case caught, or one a destructor threw) is
// named with the engine's code and message before the abort keeps the core.
[[noreturn]] void SayWhatEndedTheRun()
{
    if (const std::exception_ptr ended = std::current_exception())
    {
        try
        {
            std::rethrow_exception(ended);
        }
        catch (const qmx::xException& e)
        {
            std::fprintf(stderr, "sqldiff: ended by error 0x%x: %s\n", unsigned(e.get_ErrorCode()),
                         zk_host::Utf8(e.get_ErrorString()).c_str());
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "sqldiff: ended by %s\n", e.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "sqldiff: ended by an unknown exception\n");
        }
    }
    std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever was printed survives a crash of the engine.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::set_terminate(SayWhatEndedTheRun);
    RunOptions options;
    std::vector<std::string> replays;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--remote")
            options.remote = true;
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--queries" && hasValue)
            options.queries = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--rows" && hasValue)
            options.childRows = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--regressions" && hasValue)
            options.regressions = argv[++i];
        else if (arg == "--pending" && hasValue)
            options.pending = argv[++i];
        else if (arg == "--without" && hasValue)
        {
            std::stringstream list(argv[++i]);
            for (std::string f; std::getline(list, f, ',');)
                options.without.insert(f);
        }
        else if (arg == "--replay")
            replays.assign(argv + i + 1, argv + argc), i = argc;
        else
            return Usage();
    }
    const std::string scratch = NewScratchFolder();
    options.scratch = scratch;
    StartEngineOnce(ZK_COMPONENTS_DIR);

    int status = 0;
    if (!replays.empty())
    {
        DiffRunner runner(scratch, options.remote);
        for (const std::string& path : replays)
        {
            const DiffCase c = ParseCase(ReadAll(path));
            const Outcome o = runner.Replay(c);
            std::printf("%s: %s%s%s\n", path.c_str(), VerdictName(o.verdict), o.why.empty() ? "" : ": ", o.why.c_str());
            if (o.verdict == Verdict::kDiffers || o.verdict == Verdict::kBroken)
            {
                std::printf("the engine:\n%sSQLite:\n%s", FormatAnswer(o.zsql).c_str(), FormatAnswer(o.sqlite).c_str());
                if (o.remoteDiffers)
                    std::printf("the engine's cursor showed:\n%sthrough the server:\n%s",
                                WriteExact(o.zsql.exact).c_str(), WriteExact(o.remote).c_str());
                status = 1;
            }
        }
    }
    else
    {
        const RunReport report = Run(options);
        for (const DiffCase& c : report.failures)
            std::printf("%s\n", FormatCase(c).c_str());
        std::string features;
        for (const auto& f : report.featureQueries)
            features += (features.empty() ? "" : ", ") + f.first + " " + std::to_string(f.second);
        std::printf("sqldiff: queries by feature: %s\n", features.c_str());
        std::string refusals;
        for (const auto& r : report.skippedRefusals)
        {
            char item[32];
            std::snprintf(item, sizeof item, "%s0x%x %u", refusals.empty() ? "" : ", ", r.first, r.second);
            refusals += item;
        }
        std::printf("sqldiff: skipped by refusal: %s\n", refusals.c_str());
        std::printf("sqldiff: seed %llu, %u queries: %u same, %u skipped, %u differ, %u broken\n",
                    static_cast<unsigned long long>(options.seed), report.queries,
                    report.counts.count(Verdict::kSame) ? report.counts.at(Verdict::kSame) : 0,
                    report.counts.count(Verdict::kSkipped) ? report.counts.at(Verdict::kSkipped) : 0,
                    report.counts.count(Verdict::kDiffers) ? report.counts.at(Verdict::kDiffers) : 0,
                    report.counts.count(Verdict::kBroken) ? report.counts.at(Verdict::kBroken) : 0);
        status = report.failures.empty() ? 0 : 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
