#include "engine/diagnostics/WarningLog.h"

#include "engine/diagnostics/Statistics.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// Runs each test in a fresh folder, since the log lands in the current folder.
class WarningLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        ASSERT_TRUE(mFolder.ok());
        mSavedMode = gWarningsMode;
    }

    void TearDown() override { gWarningsMode = mSavedMode; }

    std::string FindLog(const char* prefix) const { return mFolder.FindFile(prefix); }

    test::ScratchFolder mFolder{"zk_warnings_"};
    int32_t mSavedMode = 1;
};

TEST_F(WarningLogTest, WithWarningsOffTheWarningIsOnlyCounted)
{
    gWarningsMode = 0;
    const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    LogWarning("Get Field", "No field with name x", true);
    EXPECT_EQ(before + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
    EXPECT_EQ("", FindLog("Warnings_"));
}

TEST_F(WarningLogTest, WarningsGoToOneLogFileOneLineEach)
{
    gWarningsMode = 1;
    const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    LogWarning("Get Table", u"No table with name X", false);
    LogWarning("Reindex of", static_cast<const char*>(nullptr), true);
    EXPECT_EQ(before + 2, gKernelStatistics.Get(Kernel_Statistics::kWarnings));

    // The log stays open for the process, so the test finds the file the first
    // warning of the process opened: this test's folder only if it was the first.
    const std::string name = FindLog("Warnings_");
    if (name.empty())
        GTEST_SKIP() << "the warnings log was opened by an earlier test of this process";
    // Like Warnings_20051231_235907.log: the local date and time it was opened at.
    ASSERT_EQ(std::string("Warnings_20051231_235907.log").size(), name.size()) << name;
    for (size_t i : {9u, 12u, 14u, 18u, 20u, 22u})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i]))) << name;
    EXPECT_EQ('_', name[17]) << name;
    EXPECT_EQ(".log", name.substr(24)) << name;
    EXPECT_EQ("Get Table : No table with name X\nReindex of\n",
              test::ReadUtf16TextFile(mFolder.get_Path() + "/" + name));
}

// "Warnings_YYYYMMDD_HHMMSS" for the local time `seconds` from now.
std::string WarningsStamp(std::time_t seconds)
{
    const std::time_t at = std::time(nullptr) + seconds;
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "Warnings_%.4d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

// Processes started in the same second in one folder meet at the log's name: a file
// lying there is left as it is, and the log takes the name with the process id, then
// with a number after it.
TEST_F(WarningLogTest, ALogNameAlreadyTakenIsLeftAloneAndTheLogTakesOneWithTheProcessId)
{
    gWarningsMode = 1;
    const std::string pid = "_" + std::to_string(getpid());
    const struct
    {
        std::vector<std::string> taken; // what follows the stamp in the names already there
        std::string expected;           // what follows it in the log's name
    } cases[] = {
        {{""}, pid},
        {{"", pid}, pid + "_2"},
        {{"", pid, pid + "_2"}, pid + "_3"},
    };
    for (const auto& c : cases)
    {
        test::ScratchFolder folder("zk_warnings_taken_");
        ASSERT_TRUE(folder.ok());
        CloseEngineLogs();
        // This second and the next two are taken, should the clock move on before the log opens.
        std::vector<std::string> stamps;
        for (std::time_t later = 0; later <= 2; ++later)
            stamps.push_back(WarningsStamp(later));
        for (const std::string& stamp : stamps)
            for (const std::string& taken : c.taken)
                folder.WriteFile((stamp + taken + ".log").c_str(), "another process's log");
        LogWarning("Get Table", u"No table with name X", true);

        std::string text;
        for (const std::string& stamp : stamps)
            text += test::ReadUtf16TextFile(folder.get_Path() + "/" + stamp + c.expected + ".log");
        EXPECT_EQ("Get Table : No table with name X\n", text) << c.expected;
        for (const std::string& stamp : stamps)
            for (const std::string& taken : c.taken)
                EXPECT_EQ("another process's log", folder.ReadFile((stamp + taken + ".log").c_str()))
                    << stamp << taken;
        CloseEngineLogs();
    }
}

} // namespace
} // namespace qmx
