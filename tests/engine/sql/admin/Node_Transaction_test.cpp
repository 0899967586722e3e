// COMMIT, ROLLBACK and SET TRANSACTION run from SQL text: COMMIT flushes the
// statement's database once, when it is prepared; ROLLBACK undoes nothing; SET
// TRANSACTION changes nothing; none of them leaves a cursor.
#include <gtest/gtest.h>

#include "base/io/I_Location.h"

#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/sql/admin/Node_Transaction.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// Tells what the statements do from two things that can be observed: the database's flush counter
// and the records left in a table. Most statements run as SQL text through the database, but one
// COMMIT is parsed, prepared and executed by hand to tell preparation from execution. Counters are
// compared as differences from a value read just before, so flushes made by creating the database
// don't matter.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

class TransactionStatementTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        // The schema and the location are both in place before Create runs.
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("commit.db")));
        mDatabase->Create();
    }
    void TearDown() override
    {
        mDatabase->Close();
        SqlRunTest::TearDown();
    }

    uint32_t Execute(const char* text) { return mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    int64_t Flushes() { return test::Counter(*mDatabase, Db_Statistics::kFlush); }

    // Built with the fixture, so before SetUp, and destroyed after TearDown has closed the
    // database.
    test::ScratchFolder mFolder{"zk_commit_"};
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(TransactionStatementTest, CommitFlushesTheDatabaseOnceWhenItIsPrepared)
{
    for (const char* text : {"COMMIT", "COMMIT WORK"})
    {
        SCOPED_TRACE(text);
        const int64_t before = Flushes();
        EXPECT_EQ(0u, Execute(text));
        EXPECT_EQ(before + 1, Flushes());
    }
    // Parsed and prepared once, run twice: the flush belongs to the preparation.
    zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
    // Going through the parser gives the node itself, which lets the test call its two phases
    // separately.
    const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String("COMMIT"));
    ASSERT_TRUE(dynamic_cast<zsql::Node_Commit*>(node.get()));
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("COMMIT"), nullptr);
    const int64_t before = Flushes();
    // The one flush expected below comes from this call; the two executions that follow add none.
    node->PreprocessSql(environment);
    node->ExecuteSql(environment, nullptr);
    node->ExecuteSql(environment, nullptr);
    EXPECT_EQ(before + 1, Flushes());
    EXPECT_FALSE(environment.mCursor);
}

TEST_F(TransactionStatementTest, RollbackAndSetTransactionChangeNothing)
{
    Execute("CREATE TABLE t (a LONG)");
    // Read after CREATE TABLE, so that a flush made by that statement would not be counted.
    const int64_t flushes = Flushes();
    // Three statements in one text, run in order. The record inserted before ROLLBACK is still
    // there afterwards, so the count below is 1.
    Execute("INSERT INTO t (a) VALUES (1); ROLLBACK; SET TRANSACTION READ ONLY, ISOLATION LEVEL SERIALIZABLE");
    EXPECT_EQ(flushes, Flushes());
    EXPECT_FALSE(mDatabase->get_IsReadOnly());
    const smart_ptr<zsql::I_Cursor> rows =
        mDatabase->SqlSelect(String("SELECT a FROM t"), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(rows);
    EXPECT_EQ(1u, rows->get_RecordCount());
    // A second insert works in spite of READ ONLY and brings the table to two records.
    Execute("INSERT INTO t (a) VALUES (2)");
    // Run as a query, ROLLBACK gives a null cursor and, as the next count shows, leaves both
    // records in place.
    EXPECT_FALSE(mDatabase->SqlSelect(String("ROLLBACK"), kLocation, kLock, kDirection, nullptr));
    EXPECT_EQ(2u, mDatabase->SqlSelect(String("SELECT a FROM t"), kLocation, kLock, kDirection, nullptr)
                      ->get_RecordCount());
}

} // namespace
} // namespace qmx
