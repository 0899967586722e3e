// Random databases through every dump and back (DumpRoundTrip.h), for a time or a
// count of databases:
//   zk_dumpdiff [--seconds N | --databases N] [--seed S] [--records R]
// --records gives the tables up to R records each (a few unless given).
// Prints each database whose load differs, with the first facts that differ and
// the dump kept in the scratch folder, then the figures of the run. Exits 1 when
// any database differed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/sqldiff/DumpRoundTrip.h"
#include "tests/sqldiff/Engines.h"

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: zk_dumpdiff [--seconds N | --databases N] [--seed S] [--records R]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = 0;
    uint32_t databases = 0;
    uint64_t seed = 1;
    int records = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            seconds = std::atof(argv[++i]);
        else if (arg == "--databases" && hasValue)
            databases = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--records" && hasValue)
            records = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if (seconds <= 0 && databases == 0)
        databases = 50;

    const std::string scratch = zk_sqldiff::NewScratchFolder();
    zk_sqldiff::StartEngineOnce(ZK_COMPONENTS_DIR);
    zk_sqldiff::RoundTripReport report;
    {
        zk_sqldiff::DumpRoundTrip run(scratch, seed, records);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (databases ? report.databases < databases : std::chrono::steady_clock::now() < end)
        {
            const size_t before = report.failures.size();
            run.RunOne(report);
            for (size_t f = before; f < report.failures.size(); ++f)
                std::printf("%s\n", report.failures[f].c_str());
        }
    }
    std::printf("dumpdiff: seed %llu, %u databases, %u dumps (%u XML refused for U+FFFE or U+FFFF), %llu values "
                "each: %zu differ\n",
                static_cast<unsigned long long>(seed), report.databases, report.dumps, report.refusals,
                static_cast<unsigned long long>(report.values), report.failures.size());
    // The dumps that differed stay for a look.
    if (report.failures.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    else
        std::printf("dumpdiff: the dumps are kept in %s\n", scratch.c_str());
    return report.failures.empty() ? 0 : 1;
}
