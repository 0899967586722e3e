// PRINT run from SQL text: one line "Print : <text>" in the warnings log per
// statement, "NULL" for a value without text, nothing written but the warning
// counted while warnings are off, no cursor, and errors of the expression failing
// the statement.
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"

#include "base/errors/xException.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

class PrintStatementTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.ok());
        SqlRunTest::SetUp();
        mSavedMode = gWarningsMode;
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("print.db")));
        mDatabase->Create();
    }
    void TearDown() override
    {
        gWarningsMode = mSavedMode;
        mDatabase->Close();
        SqlRunTest::TearDown();
    }

    uint32_t Execute(const char* text) { return mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    static int64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }
    // The warnings log of the process when this test's folder holds it; the log is
    // opened once per process, in the folder that is current at the first warning.
    std::string Log() const
    {
        const std::string name = mFolder.FindFile("Warnings_");
        return name.empty() ? std::string() : test::ReadUtf16TextFile(mFolder.get_Path() + "/" + name);
    }

    test::ScratchFolder mFolder{"zk_print_"};
    int32_t mSavedMode = 1;
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(PrintStatementTest, EachPrintWritesOneLineInStatementOrder)
{
    gWarningsMode = 1;
    const int64_t before = Warnings();
    EXPECT_EQ(0u, Execute("PRINT 'hello'; PRINT 1 + 2; PRINT NULLIF(1, 1); PRINT 'a' || 'b'"));
    EXPECT_EQ(before + 4, Warnings());
    const std::string log = Log();
    if (log.empty())
        GTEST_SKIP() << "the warnings log was opened by an earlier test of this process";
    EXPECT_NE(std::string::npos, log.find("Print : hello\nPrint : 3\nPrint : NULL\nPrint : ab\n")) << log;
}

TEST_F(PrintStatementTest, WithWarningsOffPrintOnlyCountsAndStillSucceeds)
{
    gWarningsMode = 0;
    const int64_t before = Warnings();
    EXPECT_EQ(0u, Execute("PRINT 'quiet'"));
    EXPECT_EQ(before + 1, Warnings());
    EXPECT_EQ(std::string::npos, Log().find("quiet"));
}

TEST_F(PrintStatementTest, PrintLeavesNoCursorAndFailsWithItsExpression)
{
    gWarningsMode = 0;
    EXPECT_FALSE(mDatabase->SqlSelect(String("PRINT 'x'"), kLocation, kLock, kDirection, nullptr));
    const int64_t before = Warnings();
    EXPECT_THROW(Execute("PRINT nosuch"), xException);
    EXPECT_EQ(before, Warnings());
}

} // namespace
} // namespace qmx
