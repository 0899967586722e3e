#include "engine/diagnostics/WarningLog.h"

#include "engine/diagnostics/Statistics.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

#include <cctype>
#include <string>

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

} // namespace
} // namespace qmx
