/*
 * Holds the table that maps names to harnesses and the steps around a run: one-time engine set-up,
 * seed writing and the abort on a finding. In the replay build, Registration objects fill the
 * table during static initialization. The libFuzzer start-up calls InitializeEngine before
 * WriteSeeds, which does not bind the engine itself.
 */
#include "tests/fuzz/FuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/diagnostics/WarningLog.h"

namespace qmx
{
namespace fuzz
{

std::map<std::string, Harness>& Harnesses()
{
    // Built on the first call, so registrations in other sources can use it whatever their
    // initialization order.
    static std::map<std::string, Harness> harnesses;
    return harnesses;
}

Registration::Registration(const char* name, HarnessFunction run, SeedMaker seeds)
{
    // A name registered twice keeps only the later entry.
    Harnesses()[name] = Harness{run, seeds};
}

void InitializeEngine()
{
    static const bool initialized = [] {
        InitBackpointers();
        internal::RegisterStandardValues();
        // Warnings are still counted; no log file is written.
        gWarningsMode = 0;
        return true;
    }();
    (void)initialized;
}

void WriteSeeds(SeedMaker seeds)
{
    const char* folder = std::getenv("ZK_FUZZ_SEEDS");
    if (!folder || !seeds)
        return;
    // Filled completely before the first file is opened, so a maker that throws leaves no partial
    // set.
    std::vector<Bytes> made;
    try
    {
        made = seeds();
    }
    catch (const xException& error)
    {
        std::fprintf(stderr, "fuzz: the seed maker failed with error 0x%X: %s\n", unsigned(error.get_ErrorCode()),
                     error.get_ErrorString().getBufferA(nullptr));
        std::abort();
    }
    for (size_t i = 0; i < made.size(); ++i)
    {
        std::ofstream out(std::string(folder) + "/seed-" + std::to_string(i), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(made[i].data()), static_cast<std::streamsize>(made[i].size()));
    }
}

void Finding(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

} // namespace fuzz
} // namespace qmx
