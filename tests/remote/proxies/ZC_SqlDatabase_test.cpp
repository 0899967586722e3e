/*
 * Drives the client proxy of a SQL database against a scripted server. A test queues the server's
 * answers first, calls the proxy, and then compares the recorded requests, the returned object and
 * the proxy's own state. The proxy keeps two things between calls that the tests watch closely:
 * its list of cursors and its date and time format. Replies are consumed by the calls that follow,
 * so they have to be queued before the call and in the order of the requests. The last tests cover
 * closing and destroying the proxy while cursors outlive it.
 */
#include "remote/proxies/ZC_SqlDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/QueryResult.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/proxies/ZC_Cursor.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/SqlAnswers.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::ReplyWriter;
using test::ServerRequest;
using test::StubSession;
using zsql::ZC_SqlDatabase;

// Remote id for tests that have to recognise the database again in a request or in the stub
// registry.
constexpr uint32_t kDatabaseID = 0x55;
// Command of the last call in the error test, which uses it to see that SqlExecute was really sent
// before it raised.
constexpr uint32_t kSqlExecute = 0x2F539B1A;

// A cursor that notes when it is told that its database is gone.
class TellingCursor : public zsql::ZC_Cursor_Client
{
public:
    // The list is held by reference, so it must outlive the cursor. The tests declare the list
    // before the cursors, and locals are destroyed in reverse order.
    TellingCursor(I_Database* database, std::vector<const TellingCursor*>& told)
        : ZC_Cursor_Client(0, nullptr, database), mTold(told)
    {
    }
    // The cursor notes itself before forwarding, so the list shows the order of the notifications.
    // The base call has to stay: the tests expect get_Database() to be empty afterwards.
    void OnDatabaseDestroy() override
    {
        mTold.push_back(this);
        ZC_Cursor_Client::OnDatabaseDestroy();
    }

private:
    std::vector<const TellingCursor*>& mTold;
};

class SqlDatabaseProxyTest : public ::testing::Test
{
protected:
    void SetUp() override { internal::RegisterStandardValues(); }
    // The supported protocol version is a global that sessions of different versions share.
    // Without this, a 3.5.2 session would change the format that later tests speak.
    void TearDown() override { gHighestProtocolServerSupport = mVersionBefore; }

    // Only the location varies between the tests: 1 is used with answers that carry the whole
    // result, 2 with answers that name a cursor on the server.
    smart_ptr<zsql::I_Cursor> Select(ZC_SqlDatabase& database, int32_t location)
    {
        return database.SqlSelect(String("SELECT 1"), test::Location(location), test::Lock(1), test::Direction(1),
                                  nullptr);
    }

    // Initialised when the fixture is built, before a test body can open a session, so it holds
    // the version from before the test.
    uint16_t mVersionBefore = gHighestProtocolServerSupport;
    test::StubTestServices mServices;
    test::Watchdog mWatchdog{"SqlDatabaseProxyTest"};
};

TEST_F(SqlDatabaseProxyTest, SqlSelectSendsItsFiveArgumentsToTheSqlPart)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    // Counted after attaching, so that requests made while attaching do not enter the comparison.
    const size_t before = session.CallRequests().size();
    // A lone false says that the statement gave no cursor: the caller gets an empty pointer and
    // nothing joins the cursor list.
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());

    EXPECT_FALSE(Select(*database, 1));

    const std::vector<ServerRequest> sent = session.CallRequests();
    ASSERT_EQ(before + 1, sent.size());
    const ServerRequest& select = sent.back();
    EXPECT_EQ(0x6C668FAFu, select.command);
    EXPECT_EQ(0x300, select.version);
    EXPECT_EQ(kDatabaseID, select.remoteID);
    EXPECT_EQ(5, select.count);
    // ReplyWriter only builds the expected bytes here: the text, three 16-bit enumerations, and a
    // 32-bit zero for the null fifth argument.
    EXPECT_EQ(ReplyWriter().Text8("SELECT 1").I16(1).I16(1).I16(1).U32(0).get_Bytes(), select.parameters);
    EXPECT_EQ(0u, database->get_CursorCount());
}

TEST_F(SqlDatabaseProxyTest, CursorAnswersBecomeClientOrRegisteredServerCursors)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
    ClientStubRegistry* registry = GetClientStubRegistry(*session.connection);

    // Location 1: the whole result inline, never registered.
    const size_t registered = registry->size();
    session.server->QueueReply(test::ClientCursorAnswer({"a"}, {{1}, {2}}));
    smart_ptr<zsql::I_Cursor> client = Select(*database, 1);
    ASSERT_TRUE(client);
    EXPECT_EQ(2u, client->get_RecordCount());
    EXPECT_EQ(registered, registry->size());
    // Positions in the cursor list count from 1.
    EXPECT_EQ(client.get(), database->get_Cursor(1));

    // Location 2: one structure request, then registered under its id.
    const int structures = session.server->get_StructureRequests();
    session.server->QueueReply(test::ServerCursorAnswer(0x77));
    smart_ptr<zsql::I_Cursor> server = Select(*database, 2);
    ASSERT_TRUE(server);
    EXPECT_EQ(structures + 1, session.server->get_StructureRequests());
    EXPECT_NE(nullptr, registry->Find(0x77));
    EXPECT_EQ(2u, database->get_CursorCount());

    // The same id again: the same proxy, not listed twice, not fetched again.
    session.server->QueueReply(test::ServerCursorAnswer(0x77));
    // The temporary result is released at the end of this statement, but `server` still holds the
    // same proxy, so the list stays at two.
    EXPECT_EQ(server.get(), Select(*database, 2).get());
    EXPECT_EQ(2u, database->get_CursorCount());
    EXPECT_EQ(structures + 1, session.server->get_StructureRequests());

    // Id 0 names no cursor.
    session.server->QueueReply(test::ServerCursorAnswer(0));
    EXPECT_FALSE(Select(*database, 2));
    EXPECT_EQ(2u, database->get_CursorCount());

    // An empty reply is made ready before the server cursor is let go. The count then falls from 2
    // to 1, so the list itself does not keep a cursor alive.
    session.server->QueueReply(ReplyWriter().Packet());
    server = nullptr;
    EXPECT_EQ(1u, database->get_CursorCount());
}

TEST_F(SqlDatabaseProxyTest, SqlQueryReadsEachAnswerKindAndTheFormatByVersion)
{
    struct Case
    {
        const char* version;
        int32_t kind;
        // The bytes of the value alone. They are empty for the kinds that carry none.
        Bytes answer;
        // Version expected in the request. It also decides whether the answer ends with a format
        // flag.
        uint16_t requestVersion;
    };
    const Bytes bool_ = ReplyWriter().Bool(true).get_Bytes();
    const Bytes ulong = ReplyWriter().U32(41).get_Bytes();
    const Bytes text = ReplyWriter().Text8("done").get_Bytes();
    const std::vector<Case> cases = {
        {"3.0", 2, bool_, 0x300}, {"3.0", 3, ulong, 0x300},  {"3.0", 4, text, 0x300},
        {"3.0", 0, {}, 0x300},    {"3.5.2", 5, {}, 0x352},   {"3.5.2", 3, ulong, 0x352},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " kind " + std::to_string(c.kind));
        StubSession session(c.version);
        smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
        ReplyWriter answer;
        // An answer starts with the 32-bit kind and 16-bit flags, and the value follows. The flags
        // are 3 throughout, so that a misread offset shows in get_Flags().
        answer.I32(c.kind).U16(3).Raw(c.answer);
        // From 0x352 on a flag after the value tells whether a format follows. False leaves the
        // result with the database's own format.
        if (c.requestVersion >= 0x352)
            answer.Bool(false);
        session.server->QueueReply(answer.Packet(79, c.requestVersion));

        smart_ptr<zsql::QueryResult> result = database->SqlQuery(
            String("SET x"), test::Location(1), test::Lock(1), test::Direction(1), nullptr);
        EXPECT_EQ(c.requestVersion, session.CallRequests().back().version);
        EXPECT_EQ(0xD1DDC296u, session.CallRequests().back().command);
        ASSERT_TRUE(result);
        EXPECT_EQ(3u, static_cast<uint32_t>(result->get_Flags()));
        // Kinds 2 to 4 are reported as they came, while 0 and 5 both end as type 0 with no value.
        const uint32_t expectedType = c.kind >= 2 && c.kind <= 4 ? uint32_t(c.kind) : 0u;
        EXPECT_EQ(expectedType, result->get_Type());
        EXPECT_EQ(c.kind == 2, result->get_AsBoolean());
        // An accessor that does not fit the kind gives a neutral value instead of failing: a text
        // answer reads 0 here, and a number answer has a null string.
        EXPECT_EQ(c.kind == 3 ? 41u : 0u, result->get_AsULong());
        EXPECT_EQ(c.kind == 4, result->get_AsString() != nullptr);
        if (c.kind == 4)
        {
            EXPECT_EQ(String("done"), *result->get_AsString());
        }
        EXPECT_EQ(database->get_DTFormat()->DateSep, result->get_DTFormat().DateSep);
    }
}

TEST_F(SqlDatabaseProxyTest, AFormatInA352AnswerBecomesTheDatabases)
{
    StubSession session("3.5.2");
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
    DTFormat format;
    format.DateSep = u';';
    format.TimeSep = u'.';
    format.DateFormat = kYMD;
    format.CenturyBound = 30;
    ReplyWriter answer;
    // Kind 3, flags 0, value 1, then true: this time a format follows.
    answer.I32(3).U16(0).U32(1).Bool(true);
    answer.Format(format);
    session.server->QueueReply(answer.Packet(79, 0x352));

    smart_ptr<zsql::QueryResult> result =
        database->SqlQuery(String("SELECT 1"), test::Location(1), test::Lock(1), test::Direction(1), nullptr);
    // The received format has to reach both the result and the database.
    EXPECT_EQ(u';', result->get_DTFormat().DateSep);
    EXPECT_EQ(u';', database->get_DTFormat()->DateSep);
    EXPECT_EQ(u'.', database->get_DTFormat()->TimeSep);
    EXPECT_EQ(kYMD, database->get_DTFormat()->DateFormat);
    EXPECT_EQ(30, database->get_DTFormat()->CenturyBound);

    // A later answer without a format takes the database's new one.
    session.server->QueueReply(ReplyWriter().I32(0).U16(0).Bool(false).Packet(79, 0x352));
    result = database->SqlQuery(String("SELECT 1"), test::Location(1), test::Lock(1), test::Direction(1), nullptr);
    EXPECT_EQ(u';', result->get_DTFormat().DateSep);
}

TEST_F(SqlDatabaseProxyTest, ErrorAnswersRaiseTheServersErrorAndChangeNothing)
{
    StubSession session("3.5.2");
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
    session.server->QueueReply(test::ClientCursorAnswer({"a"}, {{1}}));
    // Held for the whole test. If it were dropped, the cursor would leave the list and the
    // expected count of 1 would mean nothing.
    smart_ptr<zsql::I_Cursor> kept = Select(*database, 1);
    // A copy, since get_DTFormat() points at the live format and comparing that with itself would
    // prove nothing.
    const DTFormat formatBefore = *database->get_DTFormat();

    test::ExpectEachRaisesTheServersError(
        session,
        {
            {"SqlSelect", [&] { Select(*database, 1); }},
            {"SqlQuery",
             [&] { database->SqlQuery(String("Q"), test::Location(1), test::Lock(1), test::Direction(1), nullptr); }},
            {"SqlExecute", [&] { database->SqlExecute(String("X"), smart_ptr<zsql::ValueList>()); }},
        },
        [&]
        {
            // A failed call must neither add a cursor nor drop the one listed before.
            EXPECT_EQ(1u, database->get_CursorCount());
            EXPECT_EQ(formatBefore.DateSep, database->get_DTFormat()->DateSep);
        });
    EXPECT_EQ(kSqlExecute, session.CallRequests().back().command);
}

TEST_F(SqlDatabaseProxyTest, TheCursorListKeepsItsOrderAndCloseTellsLastToFirst)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
    std::vector<const TellingCursor*> told;
    // A raw pointer that is good only while `database` lives.
    I_Database* base = database->get_BaseDatabase().get();
    std::vector<smart_ptr<TellingCursor>> cursors;
    for (int i = 0; i < 3; ++i)
    {
        cursors.emplace_back(new TellingCursor(base, told));
        EXPECT_EQ(uint32_t(i + 1), database->AddCursor(cursors.back().get()));
    }
    EXPECT_EQ(cursors[0].get(), database->get_Cursor(1));
    EXPECT_EQ(cursors[1].get(), database->get_Cursor(2));
    // With three cursors the valid positions are 1 to 3. Positions 0 and 4 give null rather than
    // an error.
    EXPECT_EQ(nullptr, database->get_Cursor(0));
    EXPECT_EQ(nullptr, database->get_Cursor(4));

    // The middle one leaves; the others keep their order.
    database->RemoveCursor(*cursors[1]);
    ASSERT_EQ(2u, database->get_CursorCount());
    EXPECT_EQ(cursors[0].get(), database->get_Cursor(1));
    EXPECT_EQ(cursors[2].get(), database->get_Cursor(2));
    // Added again, the cursor goes to the end, so the order is now 0, 2, 1.
    database->AddCursor(cursors[1].get());

    // Opened, so that Close has a database part to close after the cursors.
    session.server->QueueReply(ReplyWriter().Packet());
    database->Open();
    session.server->QueueReply(ReplyWriter().Packet());
    // Taken after Open, so the one further request is the one Close sends.
    const size_t sent = session.CallRequests().size();
    database->Close();
    ASSERT_EQ(sent + 1, session.CallRequests().size());
    EXPECT_EQ(0x583E9091u, session.CallRequests().back().command);
    ASSERT_EQ(3u, told.size());
    // The list 0, 2, 1 is walked backwards, which gives 1, 2, 0.
    EXPECT_EQ(cursors[1].get(), told[0]);
    EXPECT_EQ(cursors[2].get(), told[1]);
    EXPECT_EQ(cursors[0].get(), told[2]);
    EXPECT_EQ(0u, database->get_CursorCount());
    // The cursors live on in this vector, so each must have dropped its pointer to the database.
    for (const auto& cursor : cursors)
        EXPECT_FALSE(cursor->get_Database());

    // Closed already: nothing more is sent.
    database->Close();
    EXPECT_EQ(sent + 1, session.CallRequests().size());
}

TEST_F(SqlDatabaseProxyTest, DestructionReleasesTheServerObjectAndLetsGoOfItsCursors)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    ClientStubRegistry* registry = GetClientStubRegistry(*session.connection);
    EXPECT_NE(nullptr, registry->Find(kDatabaseID));
    std::vector<const TellingCursor*> told;
    smart_ptr<TellingCursor> outliving(new TellingCursor(database->get_BaseDatabase().get(), told));
    database->AddCursor(outliving.get());
    const size_t before = session.server->get_Requests().size();
    session.server->QueueReply(ReplyWriter().Packet());

    // Drops the last reference, so the destructor runs here and its requests can be compared at
    // once.
    database = nullptr;

    const std::vector<ServerRequest> all = session.server->get_Requests();
    ASSERT_EQ(before + 2, all.size());
    EXPECT_EQ(3u, all[before].command);
    EXPECT_EQ(12u, all[before + 1].command);
    // The release names the object by its remote id and has no parameters.
    EXPECT_EQ(kDatabaseID, all[before + 1].remoteID);
    EXPECT_EQ(0, all[before + 1].count);
    EXPECT_EQ(nullptr, registry->Find(kDatabaseID));
    // Told like Close tells: the cursor no longer points at the freed proxy.
    ASSERT_EQ(1u, told.size());
    EXPECT_FALSE(outliving->get_Database());
    outliving = nullptr;
}

TEST_F(SqlDatabaseProxyTest, OnAClosedConnectionDestructionSendsNothing)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    // From here the proxy has no server to release its object on, and its destructor must neither
    // send nor throw.
    session.connection->Close(false);
    const size_t before = session.server->get_Requests().size();
    EXPECT_NO_THROW(database = nullptr);
    EXPECT_EQ(before, session.server->get_Requests().size());
}

} // namespace
} // namespace qmx
