// The SQL database, SQL connection and cursor proxies against the engine-backed test
// server: the statements run on a real engine, and both kinds of cursor walk its
// result.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/remote/support/SqlAnswers.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/remote/support/WireRelay.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The fixture installs the process-wide services and factories; server, connection and database
// are built inside each test, since one test needs a relay and a short time-out between them.
class SqlProxiesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        InstallClientProxyFactories();
    }
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    test::Watchdog mWatchdog{"SqlProxiesEndToEndTest", 90};
};

// Builds the values for a statement with two placeholders. The order of the list is the order of
// the question marks, so id comes first and qty second.
smart_ptr<zsql::ValueList> Bound(int32_t id, int32_t qty)
{
    smart_ptr<zsql::ValueList> values(new zsql::ValueList(2, true));
    for (int32_t number : {id, qty})
    {
        smart_ptr<I_Value> value(CreateValueLong(false));
        value->put_Long(number);
        values->AddItem(value);
    }
    return values;
}

// Every row from the first record on, with the plain moves.
std::vector<std::vector<int32_t>> Walk(zsql::I_Cursor& cursor)
{
    // The result must have at least two columns that can be read as long values; neither the field
    // nor its value is checked for null. An empty result gives an empty list. The cursor is left
    // at its end, with no move back to the start.
    std::vector<std::vector<int32_t>> rows;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
        rows.push_back({cursor.get_Field(uint16_t(1))->get_Value()->get_Long(),
                        cursor.get_Field(uint16_t(2))->get_Value()->get_Long()});
    return rows;
}

// Follows rows from bound INSERT statements through an UPDATE to both kinds of cursor, and checks
// the affected-row counts on the way.
TEST_F(SqlProxiesEndToEndTest, RowsInsertedWithBoundValuesComeBackThroughBothCursors)
{
    test::EngineServerProcess server;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    smart_ptr<zsql::I_SqlDatabase> database(zsql::CreateSqlDatabase(connection.get()));
    ASSERT_TRUE(database);

    EXPECT_EQ(0u, database->SqlExecute(String("CREATE TABLE stock (id INTEGER, qty INTEGER)"), smart_ptr<zsql::ValueList>()));
    for (int32_t id : {1, 2, 3})
        EXPECT_EQ(1u, database->SqlExecute(String("INSERT INTO stock (id, qty) VALUES (?, ?)"), Bound(id, id * 10)));
    // Ids 2 and 3 satisfy the condition, hence a count of 2. Their quantities go from 20 to 21 and
    // from 30 to 31, while row 1 keeps 10.
    EXPECT_EQ(2u, database->SqlExecute(String("UPDATE stock SET qty = qty + 1 WHERE id > 1"), smart_ptr<zsql::ValueList>()));

    const std::vector<std::vector<int32_t>> expected = {{1, 10}, {2, 21}, {3, 31}};
    const String select("SELECT id, qty FROM stock ORDER BY id");
    // Location 1 asks for a client cursor and 2 for a server cursor. Both have to give the same
    // rows for the same statement.
    for (int32_t location : {1, 2})
    {
        SCOPED_TRACE(location);
        smart_ptr<zsql::I_Cursor> cursor =
            database->SqlSelect(select, test::Location(location), test::Lock(1), test::Direction(1), nullptr);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(3u, cursor->get_RecordCount());
        EXPECT_EQ(2u, cursor->get_FieldCount());
        EXPECT_EQ(expected, Walk(*cursor));
        // The count is 1 on the second pass too, because the first pass's cursor left the
        // database's count when its smart pointer went out of scope.
        EXPECT_EQ(1u, database->get_CursorCount());
    }
    EXPECT_EQ(0u, database->get_CursorCount());

    smart_ptr<zsql::QueryResult> count = database->SqlQuery(String("SELECT COUNT(*) FROM stock"), test::Location(1),
                                                            test::Lock(1), test::Direction(1), nullptr);
    ASSERT_TRUE(count);
    ASSERT_TRUE(count->get_AsCursor());
    // No move comes before the read: the cursor already stands on the single row of the result.
    EXPECT_EQ(3, count->get_AsCursor()->get_Field(uint16_t(1))->get_Value()->get_Long());
}

TEST_F(SqlProxiesEndToEndTest, BoundTextsAndDoublesComeBackThroughBothCursors)
{
    test::EngineServerProcess server;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    smart_ptr<zsql::I_SqlDatabase> database(zsql::CreateSqlDatabase(connection.get()));
    ASSERT_TRUE(database);
    EXPECT_EQ(0u, database->SqlExecute(String("CREATE TABLE people (id INTEGER, name VARCHAR(20), score DOUBLE)"),
                                       smart_ptr<zsql::ValueList>()));
    // The three values go in by placeholder order: id, name, score. The types must suit the
    // columns, so each value is created by the factory for its own type.
    smart_ptr<zsql::ValueList> values(new zsql::ValueList(3, true));
    smart_ptr<I_Value> id(CreateValueLong(true));
    id->put_Long(1);
    // The 20 matches the declared width of the VARCHAR(20) column.
    smart_ptr<I_Value> name(internal::CreateValue_String(1, 20, nullptr));
    name->put_String(String("anna"));
    smart_ptr<I_Value> score(CreateValueDouble(true));
    // 2.5 has an exact binary representation, so the test can compare the returned double for
    // equality without a tolerance.
    score->put_Double(2.5);
    values->AddItem(id);
    values->AddItem(name);
    values->AddItem(score);
    EXPECT_EQ(1u, database->SqlExecute(String("INSERT INTO people (id, name, score) VALUES (?, ?, ?)"), values));
    for (int32_t location : {1, 2})
    {
        SCOPED_TRACE(location);
        smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(String("SELECT name, score FROM people"),
                                                               test::Location(location), test::Lock(1),
                                                               test::Direction(1), nullptr);
        ASSERT_TRUE(cursor);
        ASSERT_TRUE(cursor->FirstRecord());
        EXPECT_EQ(String("anna"), cursor->get_Field(uint16_t(1))->get_Value()->get_String(-1));
        EXPECT_EQ(2.5, cursor->get_Field(uint16_t(2))->get_Value()->get_Double());
    }
}

// Runs statements through the connection's own SQL interface in two states, first without and then
// with an active database, and checks which object the resulting cursor belongs to.
TEST_F(SqlProxiesEndToEndTest, SqlThroughTheConnectionFollowsItsActiveDatabase)
{
    test::EngineServerProcess server;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    zsql::I_SqlConnection& sql = *connection;
    // A null list means that the statement has no bound values.
    const smart_ptr<zsql::ValueList> none;

    EXPECT_EQ(0u, sql.SqlExecute(String("CREATE TABLE parts (id INTEGER, qty INTEGER)"), none));
    // Stores (1, 5) and (2, 10).
    for (int32_t id : {1, 2})
        EXPECT_EQ(1u, sql.SqlExecute(String("INSERT INTO parts (id, qty) VALUES (?, ?)"), Bound(id, id * 5)));
    const String select("SELECT id, qty FROM parts ORDER BY id");
    const std::vector<std::vector<int32_t>> expected = {{1, 5}, {2, 10}};

    // No active database: a server cursor asked for, a client cursor of no database
    // given.
    EXPECT_FALSE(sql.get_ActiveDatabase());
    smart_ptr<zsql::I_Cursor> own = sql.SqlSelect(select, test::Location(2), test::Lock(1), test::Direction(1), none);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->get_Database());
    EXPECT_EQ(expected, Walk(*own));

    // With an SQL database proxy active, the cursor is that database's.
    smart_ptr<zsql::I_SqlDatabase> database(zsql::CreateSqlDatabase(connection.get()));
    // The connection returns this same proxy object from get_ActiveDatabase, which the pointer
    // comparison below confirms.
    sql.put_ActiveDatabase(database);
    EXPECT_EQ(database.get(), sql.get_ActiveDatabase().get());
    smart_ptr<zsql::I_Cursor> listed =
        sql.SqlSelect(select, test::Location(2), test::Lock(1), test::Direction(1), none);
    ASSERT_TRUE(listed);
    // The statement went through the connection, yet the database proxy counts the cursor as its
    // own.
    EXPECT_EQ(1u, database->get_CursorCount());
    EXPECT_EQ(expected, Walk(*listed));
    // Dropping the last reference destroys the cursor, and this has to happen before the count can
    // be back at 0.
    listed = nullptr;
    EXPECT_EQ(0u, database->get_CursorCount());

    smart_ptr<zsql::QueryResult> count = sql.SqlQuery(String("SELECT COUNT(*) FROM parts"), test::Location(1),
                                                      test::Lock(1), test::Direction(1), none);
    ASSERT_TRUE(count);
    ASSERT_TRUE(count->get_AsCursor());
    EXPECT_EQ(2, count->get_AsCursor()->get_Field(uint16_t(1))->get_Value()->get_Long());

    // Null is a valid argument and clears the active database, so the getter returns null again.
    sql.put_ActiveDatabase(nullptr);
    EXPECT_FALSE(sql.get_ActiveDatabase());
    // The connection and the proxy it made hold each other until Close.
    connection->Close(true);
}

// Silences the connection in the middle of a server cursor walk. The walk has to end with one
// error after one time-out, and neither the cursor's destruction nor a later call may wait again
// or send anything.
TEST_F(SqlProxiesEndToEndTest, AStallInsideAServerCursorWalkEndsTheWalkAtTheTimeOut)
{
    constexpr uint16_t kTimeoutSeconds = 1;
    using Clock = std::chrono::steady_clock;
    test::EngineServerProcess server;
    // The client connects to the relay's port instead of the server's, which lets the test cut off
    // answers at a chosen moment and count the round trips.
    test::WireRelay relay(server.get_Port());
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, relay.get_Port(), kTimeoutSeconds, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    smart_ptr<zsql::I_SqlDatabase> database(zsql::CreateSqlDatabase(connection.get()));
    EXPECT_EQ(0u, database->SqlExecute(String("CREATE TABLE walk (id INTEGER, qty INTEGER)"), smart_ptr<zsql::ValueList>()));
    // Five rows leave three still ahead when the relay goes silent after the second, so the walk
    // cannot finish before it meets the stall.
    for (int32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(1u, database->SqlExecute(String("INSERT INTO walk (id, qty) VALUES (?, ?)"), Bound(id, id)));

    // These two live outside the try block because they are compared after the exception has
    // already destroyed the cursor.
    uint64_t tripsAtTheStall = 0;
    Clock::time_point stalled;
    try
    {
        smart_ptr<zsql::I_Cursor> cursor = database->SqlSelect(String("SELECT id, qty FROM walk ORDER BY id"),
                                                               test::Location(2), test::Lock(1), test::Direction(1),
                                                               nullptr);
        ASSERT_TRUE(cursor);
        ASSERT_TRUE(cursor->FirstRecord());
        ASSERT_TRUE(cursor->NextRecord());
        relay.Silence();
        // The count is taken after Silence and before the next move, so a higher number later on
        // can come from nothing but calls made during the stall.
        tripsAtTheStall = relay.get_RoundTrips();
        stalled = Clock::now();
        // The host's walk: the cursor goes (and with it its release) on the way out.
        while (cursor->NextRecord())
        {
        }
        ADD_FAILURE() << "the walk ended without an error";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(kErrStreamRead, error.get_ErrorCode());
    }
    // One second of time-out allows 1200 ms in all, that is, one full wait plus 200 ms. If the
    // cursor's release waited for its own time-out as well, the total would be about 2000 ms and
    // the check would fail.
    EXPECT_LT(Clock::now() - stalled, std::chrono::milliseconds(kTimeoutSeconds * 1200));
    // The fetch that met the stall went out; nothing after it.
    EXPECT_EQ(tripsAtTheStall + 1, relay.get_RoundTrips());
    // After the time-out the connection counts as lost, even though the server process is still
    // running.
    EXPECT_FALSE(connection->get_IsConnected());
    try
    {
        // The failed connection is not opened again for this call. It reports the same error code,
        // and the unchanged round-trip count below shows that the statement was never sent.
        database->SqlExecute(String("DELETE FROM walk"), smart_ptr<zsql::ValueList>());
        ADD_FAILURE() << "a call on the failed connection went through";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(kErrStreamRead, error.get_ErrorCode());
    }
    EXPECT_EQ(tripsAtTheStall + 1, relay.get_RoundTrips());
}

} // namespace
} // namespace qmx
