// The frame of the fuzz harnesses. Each harness source defines one function that
// takes a whole input and registers it under its name with ZK_FUZZ_HARNESS:
//
//   ZK_FUZZ_HARNESS(scanner, ScanTokens, nullptr)
//
// Built with ZK_FUZZ_LIBFUZZER (one program per harness, linked with libFuzzer) the
// macro defines libFuzzer's entry points; otherwise it enters the function into the
// table that the replay test reads (every harness in one program). The optional
// seed maker returns valid inputs made with the project's own code; libFuzzer's
// start-up writes them into the folder that ZK_FUZZ_SEEDS names, so that mutation
// starts from sound files.
//
// A harness returns normally for every input the code rejects with a
// qmx::xException (the expected outcome of bad input); crashes, sanitizer reports,
// other exceptions, hangs and huge allocations are its findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qmx
{
namespace fuzz
{

using Bytes = std::vector<uint8_t>;
using HarnessFunction = void (*)(const uint8_t* data, size_t size);
using SeedMaker = std::vector<Bytes> (*)();

struct Harness
{
    HarnessFunction run = nullptr;
    SeedMaker seeds = nullptr;
};

// The registered harnesses by name (the replay build).
std::map<std::string, Harness>& Harnesses();

struct Registration
{
    Registration(const char* name, HarnessFunction run, SeedMaker seeds);
};

// Binds libzbase to the engine (string factory, text routines, converters, the
// system localizable), registers the standard values and silences the warning
// log. Every call after the first does nothing.
void InitializeEngine();

// Writes each seed as "seed-N" into the folder that the environment variable
// ZK_FUZZ_SEEDS names (nothing when it is unset or the maker is null). A maker that
// throws a qmx::xException is a fault of the harness: its code and message go to
// standard error and the process aborts.
void WriteSeeds(SeedMaker seeds);

// A fault that no sanitizer sees (a loop that does not advance, a broken
// invariant): the message goes to standard error and the process aborts, which
// libFuzzer reports as a crash.
[[noreturn]] void Finding(const char* what);

} // namespace fuzz
} // namespace qmx

#ifdef ZK_FUZZ_LIBFUZZER
#define ZK_FUZZ_HARNESS(name, function, seeds)                                                                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                               \
    {                                                                                                                \
        ::qmx::fuzz::InitializeEngine();                                                                             \
        ::qmx::fuzz::WriteSeeds(seeds);                                                                              \
        return 0;                                                                                                    \
    }                                                                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                          \
    {                                                                                                                \
        function(data, size);                                                                                        \
        return 0;                                                                                                    \
    }
#else
#define ZK_FUZZ_HARNESS(name, function, seeds)                                                                       \
    namespace                                                                                                        \
    {                                                                                                                \
    const ::qmx::fuzz::Registration kRegistered_##name(#name, function, seeds);                                      \
    }
#endif
