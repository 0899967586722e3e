// The local connection: its interface table, the active database that its SQL
// requests run against, and the answers of a connection that is never open.
#include "engine/sql/frontend/LocalConnection.h"

#include "base/errors/QueryResult.h"
#include "base/io/Compressor.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"

namespace qmx
{
namespace
{

using LocalConnectionTest = test::SqlRunTest;

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

TEST_F(LocalConnectionTest, WithoutAnActiveDatabaseRequestsAnswerNothing)
{
    const smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
    // Every call gives the same connection object, so an active database left behind by another
    // test would show here and fail the next expectation.
    EXPECT_EQ(connection, zsql::GetLocalConnection());
    EXPECT_FALSE(connection->get_ActiveDatabase());
    // Without a database to run against, the two requests with a result answer a null pointer and
    // SqlExecute answers 0; none of them throws.
    EXPECT_FALSE(connection->SqlSelect(String("COMMIT"), kLocation, kLock, kDirection, nullptr));
    EXPECT_FALSE(connection->SqlQuery(String("COMMIT"), kLocation, kLock, kDirection, nullptr));
    EXPECT_EQ(0u, connection->SqlExecute(String("COMMIT"), nullptr));
}

TEST_F(LocalConnectionTest, RequestsRunAgainstTheDatabaseOfTheLastBatch)
{
    const smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
    const int64_t executes = test::Counter(*mDatabase, Db_Statistics::kExecute);
    // This batch goes to the database itself and not through the connection, yet it is what makes
    // the database the connection's active one.
    mDatabase->SqlExecute(String(""), smart_ptr<zsql::ValueList>());
    // The cast picks the interface base that the connection hands out, so that both sides compare
    // the address of the same base.
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(mDatabase.get()), connection->get_ActiveDatabase().get());

    EXPECT_EQ(0u, connection->SqlExecute(String("COMMIT; ROLLBACK"), nullptr));
    // The counter goes by statement and not by call: COMMIT and ROLLBACK came in one text and add
    // one each.
    EXPECT_EQ(executes + 2, test::Counter(*mDatabase, Db_Statistics::kExecute));
    const smart_ptr<zsql::QueryResult> result =
        connection->SqlQuery(String("COMMIT"), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(result);
    // A statement without rows still gives a result object here, one that holds a number, where
    // the same request without an active database gave null.
    EXPECT_EQ(zsql::QueryResult::kULong, result->get_Type());

    // Only the active database's going clears it.
    const smart_ptr<zsql::I_SqlConnectionEx> engineSide(connection);
    // The notice is sent by hand while the database is still alive. The connection compares the
    // pointer with its active database, so null changes nothing and only the matching pointer
    // clears it.
    engineSide->OnDatabaseDestroy(nullptr);
    EXPECT_TRUE(connection->get_ActiveDatabase());
    engineSide->OnDatabaseDestroy(static_cast<zsql::I_SqlDatabase*>(mDatabase.get()));
    EXPECT_FALSE(connection->get_ActiveDatabase());
}

TEST_F(LocalConnectionTest, TheNetworkSideAnswersAsAConnectionNeverOpened)
{
    // A separate object on the stack, not the shared one. Only raw pointers are taken from it,
    // since a smart_ptr would count references on an object that must not be deleted.
    zsql::LocalConnection connection;
    for (uint32_t id : {IID_I_Connection, IID_I_SqlConnection, IID_I_SqlConnectionEx, IID_I_ForeignPlugin})
        EXPECT_NE(nullptr, connection.QueryInterface(id)) << id;
    EXPECT_EQ(0u, connection.Open());
    EXPECT_FALSE(connection.get_IsConnected());
    EXPECT_FALSE(connection.get_IsSingleByte());
    EXPECT_TRUE(connection.get_HostName().isEmpty());
    EXPECT_TRUE(connection.get_UserName().isEmpty());
    EXPECT_TRUE(connection.get_ErrorDescription().isEmpty());
    EXPECT_EQ(0u, connection.get_Port());
    EXPECT_EQ(0u, connection.get_ID());
    EXPECT_FALSE(connection.get_IStream());
    EXPECT_FALSE(connection.get_Compressor());
    EXPECT_EQ(nullptr, connection.get_ClientStubRegistry());
    // The answer is 1 whichever variable is asked for.
    for (int32_t variable : {0, 1, 7})
        EXPECT_EQ(1, connection.get_StateVariable(static_cast<EStateVariable>(variable)));
}

} // namespace
} // namespace qmx
