// Replays every file under tests/fuzz/regressions/NAME/ through harness NAME, so
// that a fault once found stays fixed.
// Built without libFuzzer; under ZK_SANITIZE=1 the sanitizers judge each run as
// they do in the fuzzer.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/FuzzHarness.h"

// An allocation above this is a finding, as -malloc_limit_mb makes it in the fuzzer.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=512:allocator_may_return_null=0";
}

namespace qmx
{
namespace fuzz
{
namespace
{

namespace fs = std::filesystem;

const fs::path kRegressions = ZK_FUZZ_REGRESSIONS;

struct Regression
{
    std::string harness;
    fs::path file;
};

std::vector<Regression> Regressions()
{
    std::vector<Regression> found;
    if (!fs::is_directory(kRegressions))
        return found;
    for (const fs::directory_entry& folder : fs::directory_iterator(kRegressions))
    {
        if (!folder.is_directory())
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
            if (file.is_regular_file())
                found.push_back({folder.path().filename().string(), file.path()});
    }
    std::sort(found.begin(), found.end(), [](const Regression& a, const Regression& b) { return a.file < b.file; });
    return found;
}

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReplayTest : public ::testing::TestWithParam<Regression>
{
protected:
    static void SetUpTestSuite() { InitializeEngine(); }
};

TEST_P(ReplayTest, RunsCleanThroughItsHarness)
{
    const auto harness = Harnesses().find(GetParam().harness);
    ASSERT_NE(harness, Harnesses().end()) << "no harness named " << GetParam().harness;
    const Bytes input = ReadAll(GetParam().file);
    harness->second.run(input.data(), input.size());
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReplayTest);
INSTANTIATE_TEST_SUITE_P(Regressions, ReplayTest, ::testing::ValuesIn(Regressions()),
                         [](const ::testing::TestParamInfo<Regression>& info) {
                             std::string name = info.param.harness + "_" + info.param.file.filename().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                                 '_');
                             return name;
                         });

// The seeds start every fuzz run: a seed maker that throws or writes out of bounds
// ends the fuzzer's start-up, and a seed must itself pass its harness.
TEST(FuzzHarnesses, EverySeedRunsCleanThroughItsHarness)
{
    InitializeEngine();
    for (const auto& [name, harness] : Harnesses())
    {
        if (!harness.seeds)
            continue;
        SCOPED_TRACE(name);
        std::vector<Bytes> seeds;
        ASSERT_NO_THROW(seeds = harness.seeds());
        EXPECT_FALSE(seeds.empty());
        for (const Bytes& seed : seeds)
            harness.run(seed.data(), seed.size());
    }
}

TEST(FuzzHarnesses, EveryRegressionFolderNamesAHarness)
{
    if (!fs::is_directory(kRegressions))
        return;
    for (const fs::directory_entry& folder : fs::directory_iterator(kRegressions))
    {
        if (folder.is_directory())
        {
            EXPECT_EQ(1u, Harnesses().count(folder.path().filename().string())) << folder.path();
        }
    }
}

} // namespace
} // namespace fuzz
} // namespace qmx
