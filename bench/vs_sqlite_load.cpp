// The library load: the processor time of a process that links the libraries and
// returns at once, beside a host of SQLite that does the same. Every process of a
// host pays it before its first statement, and so does every test process.
#include <sys/resource.h>
#include <sys/wait.h>

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/vs_sqlite.h"

extern char** environ;

namespace vs
{
namespace
{

// Processes run in each round of a host.
const int kLoadsPerRound = 50;

double ChildrenCpuMs()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return 1e3 * double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-3 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The user and system time of one run of the program, in ms: the mean of a round of
// runs; NaN when a run cannot start or fails.
double CpuMsPerRun(const char* program)
{
    const double before = ChildrenCpuMs();
    for (int i = 0; i < kLoadsPerRound; ++i)
    {
        char* const arguments[] = {const_cast<char*>(program), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0)
            return NAN;
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return NAN;
    }
    return (ChildrenCpuMs() - before) / kLoadsPerRound;
}

double Median(std::vector<double> values)
{
    for (double value : values)
        if (std::isnan(value))
            return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

std::vector<Figure> MeasureLibraryLoads(const Options& options)
{
    const char* const hosts[] = {ZK_LOAD_HOST_ENGINE, ZK_LOAD_HOST_CLIENT, ZK_LOAD_HOST_SQLITE};
    std::vector<double> times[3];
    // The hosts take turns, so that a change in the machine's load falls on all.
    for (uint32_t round = 0; round < options.runs; ++round)
        for (int host = 0; host < 3; ++host)
            times[host].push_back(CpuMsPerRun(hosts[host]));
    const double sqlite = Median(times[2]);
    const std::string pairing =
        "a host that links the libraries and returns at once, run as a process of its own 50 times a round, "
        "the three hosts taking turns; its user and system time per process, the median of the rounds: the "
        "engine's links libzcore and libzbase, the client's libzremote and libzbase, SQLite's libsqlite3.";
    return {{"load: CPU of a host of libzcore that returns at once (library load)", "ms", Median(times[0]), sqlite,
             NAN, pairing},
            {"load: CPU of a host of libzremote that returns at once (library load)", "ms", Median(times[1]), sqlite,
             NAN, pairing}};
}

} // namespace vs
