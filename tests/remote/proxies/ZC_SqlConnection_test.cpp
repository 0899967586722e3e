// The SQL connection proxy over the scripted test server: its construction and
// release, the connection's forwarding, the select and query answers decoded by a
// named SQL database proxy or by the proxy's own forms, and the active database.
#include "remote/proxies/ZC_SqlConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/SqlAnswers.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Bytes;
using test::ReplyWriter;
using test::ServerRequest;
using test::StubSession;

// Ids scripted by these tests: the first goes into the header of the construction answer, and the
// next is the one under which a database proxy is attached. They must differ, because both are
// looked up by id in the same session.
constexpr uint32_t kProxyID = 0x31;
constexpr uint32_t kDatabaseID = 0x55;
// Not scripted here: this has to equal the id a StubSession's connection has, since creation
// requests are compared with it.
constexpr uint32_t kConnectionID = 0x0A0B0C0D;

// A date/time format unlike the default one, and its wire form.
DTFormat OddFormat()
{
    // Later expectations repeat these values as literals (u';', u'.', kYMD and 30), so a change
    // here must be made there too.
    DTFormat format;
    format.DateSep = u';';
    format.TimeSep = u'.';
    format.DateFormat = kYMD;
    format.CenturyBound = 30;
    return format;
}

class SqlConnectionProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last client error is a process-wide value. Clearing it before the test body means a
        // later check of it cannot be met by an error left over from an earlier test.
        internal::RegisterStandardValues();
        gLastClientError = 0;
    }
    // The highest supported protocol version is global, and sessions here are opened with
    // different versions. Restoring it keeps one test's version from reaching the next.
    void TearDown() override { gHighestProtocolServerSupport = mVersionBefore; }

    // A proxy on the session's connection whose construction the server answers
    // with `id` in the header.
    static smart_ptr<ZC_SqlConnection> MakeProxy(StubSession& session, uint32_t id = kProxyID)
    {
        // The reply must be queued before the create call, because construction itself performs
        // the exchange. The body is empty, as the new id travels in the header, and the header
        // says 0x300 even in sessions opened as "3.5.2".
        session.server->QueueReply(ReplyWriter().Packet(79, 0x300, id));
        return smart_ptr<ZC_SqlConnection>(
            static_cast<ZC_SqlConnection*>(CreateSqlConnection(session.connection.get())));
    }

    static smart_ptr<I_Cursor> Select(I_SqlConnection& sql, int32_t location)
    {
        // On the wire this becomes the text, three 16-bit numbers and a 32-bit zero for the null
        // last argument. With location 1 that is Text8("SELECT a"), 1, 1, 1, 0.
        return sql.SqlSelect(String("SELECT a"), test::Location(location), test::Lock(1), test::Direction(1),
                             nullptr);
    }

    static smart_ptr<QueryResult> Query(I_SqlConnection& sql, int32_t location = 1)
    {
        // The location is just what is asked for. What kind of result comes back is decided by the
        // kind number in the scripted answer.
        return sql.SqlQuery(String("SET x"), test::Location(location), test::Lock(1), test::Direction(1), nullptr);
    }

    // Members are initialised in the order they are declared, so this copy is taken before
    // mServices is constructed and before a test body opens a session. Keep it first.
    uint16_t mVersionBefore = gHighestProtocolServerSupport;
    test::StubTestServices mServices;
    test::Watchdog mWatchdog{"SqlConnectionProxyTest"};
};

TEST_F(SqlConnectionProxyTest, ConstructionAsksTheConnectionForAnObjectAndTakesTheAnswersHeaderID)
{
    StubSession session;
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);

    // Creation is a parameterless command 13 sent to the connection's own id, as the proxy has no
    // id until the answer arrives.
    const std::vector<ServerRequest> sent = session.CallRequests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(13u, sent[0].command);
    EXPECT_EQ(0x300, sent[0].version);
    EXPECT_EQ(kConnectionID, sent[0].remoteID);
    EXPECT_EQ(0, sent[0].count);
    EXPECT_EQ(kProxyID, proxy->get_RemoteID());
    // The registry hands out I_Connectable pointers, so the proxy is cast to that base first. With
    // several bases, the address of the base part may differ from that of the object.
    EXPECT_EQ(static_cast<I_Connectable*>(proxy.get()),
              GetClientStubRegistry(*session.connection)->Find(kProxyID));
    // I_Unknown and I_Connectable must give the same pointer, so that identity comparisons work.
    // I_SqlConnection is refused although the proxy implements its methods.
    EXPECT_EQ(static_cast<I_Connectable*>(proxy.get()), proxy->QueryInterface(IID_I_Connectable));
    EXPECT_EQ(proxy->QueryInterface(IID_I_Connectable), proxy->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(nullptr, proxy->QueryInterface(IID_I_SqlConnection));

    // Every request of the proxy goes to that id.
    session.server->QueueReply(ReplyWriter().U32(4).Packet());
    EXPECT_EQ(4u, proxy->SqlExecute(String("DELETE FROM t"), nullptr));
    const ServerRequest execute = session.CallRequests().back();
    EXPECT_EQ(0xE2625E29u, execute.command);
    EXPECT_EQ(kProxyID, execute.remoteID);
    // The null second argument is still sent, as a 32-bit zero after the statement text.
    EXPECT_EQ(ReplyWriter().Text8("DELETE FROM t").U32(0).get_Bytes(), execute.parameters);
}

TEST_F(SqlConnectionProxyTest, ARefusedConstructionRaisesTheServersError)
{
    StubSession session;
    // An error reply stands in place of the construction answer, so the constructor's own exchange
    // is the one that fails.
    session.server->QueueReply(test::ErrorReply(0x51234, "no more objects"));
    try
    {
        CreateSqlConnection(session.connection.get());
        ADD_FAILURE() << "no exception";
    }
    catch (const xDBError& error)
    {
        EXPECT_EQ(0x51234u, error.get_ErrorCode());
    }
    // The server's code has to arrive both in the exception and in the last client error. The
    // registry must stay empty, since an entry would point to an object whose construction failed.
    EXPECT_EQ(0x51234u, GetLastClientError());
    EXPECT_TRUE(GetClientStubRegistry(*session.connection)->empty());
}

TEST_F(SqlConnectionProxyTest, DestructionReleasesOnlyOnALiveConnectionAndAlwaysLeavesTheRegistry)
{
    StubSession session;
    // Taken while the connection is open and used again after Close, so the registry object has to
    // outlive the closing.
    ClientStubRegistry* registry = GetClientStubRegistry(*session.connection);
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    // Counts all traffic so far. The requests caused by the destruction are then found at index
    // before and before + 1.
    const size_t before = session.server->get_Requests().size();
    session.server->QueueReply(ReplyWriter().Packet());

    // Drops the last reference, which runs the destructor here. It sends a ping (3) to see whether
    // the connection lives, and then the release (12) addressed to the proxy's id.
    proxy = nullptr;

    const std::vector<ServerRequest> all = session.server->get_Requests();
    ASSERT_EQ(before + 2, all.size());
    EXPECT_EQ(3u, all[before].command);
    EXPECT_EQ(12u, all[before + 1].command);
    EXPECT_EQ(kProxyID, all[before + 1].remoteID);
    EXPECT_EQ(nullptr, registry->Find(kProxyID));

    // Closed: no ping, no release; the entry (put back by hand, as Close empties
    // the registry) still goes.
    proxy = MakeProxy(session);
    // The count below is taken after this call, so anything Close itself sends does not blur the
    // check that destruction sends nothing.
    session.connection->Close(false);
    registry->Register(proxy.get());
    const size_t closed = session.server->get_Requests().size();
    // The destructor has to cope with a closed connection without throwing, and must still take
    // its entry out, or the registry would keep a dangling pointer.
    EXPECT_NO_THROW(proxy = nullptr);
    EXPECT_EQ(closed, session.server->get_Requests().size());
    EXPECT_EQ(nullptr, registry->Find(kProxyID));
}

TEST_F(SqlConnectionProxyTest, TheConnectionMakesItsProxyOnFirstUseAndAgainAfterClose)
{
    StubSession session;
    zsql::I_SqlConnection* sql = session.connection.get();
    // Replies are used up in the order they are queued: the first Select needs one for creating
    // the proxy and one for the query itself. The second starts with database id 0 and a false
    // flag, meaning no cursor.
    session.server->QueueReply(ReplyWriter().Packet(79, 0x300, kProxyID));
    session.server->QueueReply(ReplyWriter().U32(0).Bool(false).Packet());
    EXPECT_FALSE(Select(*sql, 1));
    session.server->QueueReply(ReplyWriter().U32(2).Packet());
    EXPECT_EQ(2u, sql->SqlExecute(String("X"), nullptr));

    std::vector<ServerRequest> sent = session.CallRequests();
    // Three requests for two calls: create, select, execute. A fourth would mean that the second
    // call had made another proxy instead of reusing the first.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(13u, sent[0].command);
    EXPECT_EQ(kConnectionID, sent[0].remoteID);
    EXPECT_EQ(0xE33A5128u, sent[1].command);
    EXPECT_EQ(kProxyID, sent[1].remoteID);
    EXPECT_EQ(ReplyWriter().Text8("SELECT a").I16(1).I16(1).I16(1).U32(0).get_Bytes(), sent[1].parameters);
    EXPECT_EQ(0xE2625E29u, sent[2].command);
    EXPECT_EQ(kProxyID, sent[2].remoteID);

    // Close lets the proxy go, which releases its server object before the close
    // command (which has no answer to wait for; the server has it once the next
    // Open is served).
    session.server->QueueReply(ReplyWriter().Packet());
    // The expected order is ping, release of the proxy, then close (2). The release has to come
    // first because it needs the connection still open.
    session.connection->Close(true);
    session.connection->Open();
    sent = session.CallRequests();
    // A lower bound rather than an exact count, because reopening may add requests of its own
    // after the six that are checked.
    ASSERT_LE(6u, sent.size());
    EXPECT_EQ(3u, sent[3].command);
    EXPECT_EQ(12u, sent[4].command);
    EXPECT_EQ(kProxyID, sent[4].remoteID);
    EXPECT_EQ(2u, sent[5].command);

    // Base index for the requests after reopening, whatever number of them Open produced.
    const size_t reopened = session.CallRequests().size();
    // A different id, 0x32 instead of 0x31, shows that the later request goes to the new proxy and
    // not to a remembered old one.
    session.server->QueueReply(ReplyWriter().Packet(79, 0x300, kProxyID + 1));
    session.server->QueueReply(ReplyWriter().U32(0).Packet());
    EXPECT_FALSE(sql->get_ActiveDatabase());
    sent = session.CallRequests();
    ASSERT_EQ(reopened + 2, sent.size());
    EXPECT_EQ(13u, sent[reopened].command);
    EXPECT_EQ(0x2D6AF7B5u, sent[reopened + 1].command);
    EXPECT_EQ(kProxyID + 1, sent[reopened + 1].remoteID);
    // The connection and its new proxy hold each other until Close.
    session.server->QueueReply(ReplyWriter().Packet());
    session.connection->Close(true);
}

TEST_F(SqlConnectionProxyTest, AFailedExchangeClosesTheConnectionUnderTheWorkingProxy)
{
    StubSession session;
    zsql::I_SqlConnection* sql = session.connection.get();
    session.server->QueueReply(ReplyWriter().Packet(79, 0x300, kProxyID));
    // The answer breaks off: the exchange fails and closes the connection, which
    // lets go of the proxy whose call is still running.
    const Bytes answer = ReplyWriter().U32(7).Packet();
    // The second member limits how many bytes are sent, here half of the packet, so the client
    // waits for a rest that does not come.
    session.server->QueueReply(test::ServerAnswer{answer, answer.size() / 2});
    // The call goes through the connection's interface, so the proxy is held by the connection
    // alone. It must survive until its running method has unwound, even though the closing
    // connection gives up that reference.
    EXPECT_THROW(sql->SqlExecute(String("X"), nullptr), xException);
    // An id of 0 is how a closed connection shows itself.
    EXPECT_EQ(0u, session.connection->get_ID());
}

TEST_F(SqlConnectionProxyTest, SelectAnswersAreDecodedByTheNamedDatabaseOrAsTheConnectionsOwn)
{
    // The field rest holds the answer's bytes after the database id. The last two fields are the
    // expected cursor count of the database and the expected number of additional structure
    // requests.
    struct Case
    {
        const char* name;
        uint32_t database;
        int32_t location;
        Bytes rest;
        bool cursor;
        uint32_t listed;
        int structureRequests;
    };
    const Bytes withoutCursor = ReplyWriter().Bool(false).get_Bytes();
    // Two one-column records, hence the record count of 2 expected below. The leading true says
    // that a cursor follows.
    const Bytes ownResult = ReplyWriter().Bool(true).Raw(test::ClientResult({"a"}, {{1}, {2}})).get_Bytes();
    // With database id 0 the answer is decoded as a client cursor whatever location was asked, so
    // the first two rows share the same bytes and the same outcome. With 0x55 the location
    // decides: 1 reads records, 2 reads a cursor id.
    const std::vector<Case> cases = {
        {"own, a server cursor asked for", 0, 2, ownResult, true, 0, 0},
        {"own, a client cursor asked for", 0, 1, ownResult, true, 0, 0},
        {"own, no cursor", 0, 2, withoutCursor, false, 0, 0},
        {"the database's, client cursor", kDatabaseID, 1, ownResult, true, 1, 0},
        // The database reads by the location asked: a server cursor's id.
        {"the database's, server cursor", kDatabaseID, 2, ReplyWriter().Bool(true).U32(0x77).get_Bytes(), true, 1,
         1},
        {"the database's, no cursor", kDatabaseID, 1, withoutCursor, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        // Attached in the id 0 cases as well, so that they can show that the database's cursor
        // list stays untouched.
        smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
        smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
        // Read after the setup, so that structure requests made while attaching the database are
        // not charged to the Select.
        const int structures = session.server->get_StructureRequests();
        session.server->QueueReply(ReplyWriter().U32(c.database).Raw(c.rest).Packet());

        smart_ptr<I_Cursor> cursor = Select(*proxy, c.location);

        EXPECT_EQ(c.cursor, static_cast<bool>(cursor));
        EXPECT_EQ(c.listed, database->get_CursorCount());
        EXPECT_EQ(structures + c.structureRequests, session.server->get_StructureRequests());
        // The cases without a cursor end here, as the checks below dereference it.
        if (!cursor)
            continue;
        // Leaves out the server cursor case (location 2, database 0x55), whose answer carries an
        // id and no records to count.
        if (c.location == 1 || c.database == 0)
        {
            EXPECT_EQ(2u, cursor->get_RecordCount());
        }
        // An own cursor belongs to no database, while the database's cursor must be the very
        // object listed there. Positions in that list start at 1.
        if (c.database == 0)
            EXPECT_FALSE(cursor->get_Database());
        else
            EXPECT_EQ(cursor.get(), database->get_Cursor(1));
    }
}

TEST_F(SqlConnectionProxyTest, AnAnswerNamingNoSqlDatabaseOfThisClientIsRefusedUnread)
{
    StubSession session("3.5.2");
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    // Registered under an id that answers will name. It is a valid registry entry of the wrong
    // kind and counts its refreshes, which would reveal that it had been used.
    test::ConnectableSpy other(0x66);
    session.Register(other);
    // The session's stub proxy answers I_SqlDatabase but is no SQL database proxy.
    session.proxy->put_RemoteID(0x67);
    session.Register(*session.proxy);
    // Well-formed on purpose: the refusal must come from the database id and not from damaged data
    // behind it.
    const Bytes rest = ReplyWriter().Bool(true).Raw(test::ClientResult({"a"}, {{1}})).get_Bytes();

    const std::vector<std::pair<const char*, uint32_t>> ids = {
        {"not registered", 0x65}, {"a proxy of another kind", 0x66}, {"a stub of the SQL database", 0x67}};
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SqlSelect", [&] { Select(*proxy, 1); }},
        {"SqlQuery", [&] { Query(*proxy); }},
    };
    for (const auto& id : ids)
        for (const auto& call : calls)
        {
            SCOPED_TRACE(std::string(id.first) + ", " + call.first);
            // One answer serves both calls. The kind and flags after the id fit a query but not a
            // select, which does not matter because the call is refused at the id, before those
            // bytes are decoded.
            session.server->QueueReply(ReplyWriter().U32(id.second).I32(1).U16(0).Raw(rest).Packet(79, 0x352));
            try
            {
                call.second();
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                // An unusable database id is treated like a malformed packet, with the same code
                // for all three ids and both calls.
                EXPECT_EQ(kErrBrokenPacket, error.get_ErrorCode());
            }
            EXPECT_EQ(0, other.refreshes);
            // The answer was taken whole: the next exchange reads its own answer.
            session.server->QueueReply(ReplyWriter().U32(9).Packet());
            // Unread bytes of the refused answer would be taken for the start of this one, and the
            // result would not be 9.
            EXPECT_EQ(9u, proxy->SqlExecute(String("X"), nullptr));
        }
    // Unlike an answer that breaks off, a refused one leaves the connection open.
    EXPECT_NE(0u, session.connection->get_ID());
}

TEST_F(SqlConnectionProxyTest, OwnQueryAnswersGiveEachKindAndTheirFlags)
{
    // The field kind is the number in the answer, value is its encoded payload, and requestVersion
    // is the protocol version expected in the request for the given server version.
    struct Case
    {
        const char* version;
        int32_t kind;
        Bytes value;
        uint16_t requestVersion;
    };
    const Bytes ulong = ReplyWriter().U32(41).get_Bytes();
    // Kind 9 carries no payload and stands for a number the client does not know. Cursors, kind 1,
    // have a test of their own.
    const std::vector<Case> cases = {
        {"3.0", 3, ulong, 0x300},
        {"3.0", 2, ReplyWriter().Bool(true).get_Bytes(), 0x300},
        {"3.0", 4, ReplyWriter().Text8("done").get_Bytes(), 0x300},
        {"3.0", 9, {}, 0x300},
        {"3.5.2", 3, ulong, 0x352},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " kind " + std::to_string(c.kind));
        StubSession session(c.version);
        smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
        ReplyWriter answer;
        // The order on the wire is database id, kind, flags, value. Here the id is 0 and the flags
        // are 3.
        answer.U32(0).I32(c.kind).U16(3).Raw(c.value);
        // From 0x352 on, a flag follows the value and tells whether a date/time format comes next.
        // False ends the answer there, and an answer to an older request must not contain the
        // flag.
        if (c.requestVersion >= 0x352)
            answer.Bool(false);
        session.server->QueueReply(answer.Packet(79, c.requestVersion));

        smart_ptr<QueryResult> result = Query(*proxy);

        // The query has to be the last request: without a format there is no reason to ask for the
        // active database.
        const ServerRequest sent = session.CallRequests().back();
        EXPECT_EQ(0x492EBD35u, sent.command);
        EXPECT_EQ(c.requestVersion, sent.version);
        EXPECT_EQ(kProxyID, sent.remoteID);
        ASSERT_TRUE(result);
        EXPECT_EQ(3u, static_cast<uint32_t>(result->get_Flags()));
        // Kinds up to 4 are reported as they are and an unknown one as 0, so 9 gives type 0.
        EXPECT_EQ(c.kind <= 4 ? uint32_t(c.kind) : 0u, result->get_Type());
        // The getters of other kinds yield 0 or false instead of failing. For kind 4, for example,
        // get_AsULong gives 0 and get_AsBoolean gives false.
        EXPECT_EQ(c.kind == 3 ? 41u : 0u, result->get_AsULong());
        EXPECT_EQ(c.kind == 2, result->get_AsBoolean());
        if (c.kind == 4)
        {
            ASSERT_NE(nullptr, result->get_AsString());
            EXPECT_EQ(String("done"), *result->get_AsString());
        }
    }
}

TEST_F(SqlConnectionProxyTest, AnOwnCursorQueryAnswerIsAClientCursorWithoutDatabase)
{
    StubSession session;
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    session.server->QueueReply(
        ReplyWriter().U32(0).I32(1).U16(0).Bool(true).Raw(test::ClientResult({"a"}, {{5}, {6}, {7}})).Packet());

    // Location 2 is asked, yet the answer's records are still read as a client cursor, because
    // without a database there is nothing to hold a server cursor.
    smart_ptr<QueryResult> result = Query(*proxy, 2);

    ASSERT_TRUE(result);
    smart_ptr<I_Cursor> cursor = result->get_AsCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(3u, cursor->get_RecordCount());
    EXPECT_FALSE(cursor->get_Database());
}

TEST_F(SqlConnectionProxyTest, AFormatInAnOwnQueryAnswerFollowsTheActiveDatabase)
{
    // A fresh result supplies the default format, so the comparison below does not depend on what
    // the defaults are.
    const DTFormat initial = QueryResult().get_DTFormat();
    const DTFormat odd = OddFormat();

    // No active database: the format is not read (the answer ends after the flag),
    // and the result keeps the format it was made with.
    {
        StubSession session("3.5.2");
        smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
        // The flag promises a format that is missing from the packet. An attempt to read it would
        // run past the end of the answer.
        session.server->QueueReply(ReplyWriter().U32(0).I32(3).U16(0).U32(1).Bool(true).Packet(79, 0x352));
        // Answers the second request that the format flag triggers, the one for the active
        // database. Id 0 means there is none.
        session.server->QueueReply(ReplyWriter().U32(0).Packet());

        smart_ptr<QueryResult> result = Query(*proxy);

        EXPECT_EQ(1u, result->get_AsULong());
        EXPECT_EQ(initial.DateSep, result->get_DTFormat().DateSep);
        EXPECT_EQ(initial.DateFormat, result->get_DTFormat().DateFormat);
        const std::vector<ServerRequest> sent = session.CallRequests();
        // The order matters: the query goes out first, and the active database is asked for once
        // its answer has shown the flag.
        EXPECT_EQ(0x2D6AF7B5u, sent.back().command);
        EXPECT_EQ(0x492EBD35u, sent[sent.size() - 2].command);
    }
    // The active database is an SQL database proxy here: the format becomes the
    // result's and that database's.
    {
        StubSession session("3.5.2");
        smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
        smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
        ReplyWriter answer;
        // The query answer itself names no database (id 0). The attached one is found through the
        // second reply alone, which carries kDatabaseID.
        answer.U32(0).I32(3).U16(0).U32(1).Bool(true);
        answer.Format(odd);
        session.server->QueueReply(answer.Packet(79, 0x352));
        session.server->QueueReply(ReplyWriter().U32(kDatabaseID).Packet());

        smart_ptr<QueryResult> result = Query(*proxy);

        // The same format has to reach two places, the result and the active database, so both are
        // checked.
        EXPECT_EQ(u';', result->get_DTFormat().DateSep);
        EXPECT_EQ(kYMD, result->get_DTFormat().DateFormat);
        EXPECT_EQ(u';', database->get_DTFormat()->DateSep);
        EXPECT_EQ(u'.', database->get_DTFormat()->TimeSep);
        EXPECT_EQ(30, database->get_DTFormat()->CenturyBound);
    }
}

TEST_F(SqlConnectionProxyTest, AQueryAnswerNamingAnSqlDatabaseIsThatDatabasesToDecode)
{
    StubSession session("3.5.2");
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    ReplyWriter answer;
    // Naming the database in the first field hands over the rest: kind 1, flags 0, the cursor with
    // its single record, then the format flag and the format.
    answer.U32(kDatabaseID).I32(1).U16(0);
    answer.Bool(true).Raw(test::ClientResult({"a"}, {{1}})).Bool(true);
    answer.Format(OddFormat());
    // No second reply is scripted, so the count taken here must grow by exactly one.
    const size_t before = session.CallRequests().size();
    session.server->QueueReply(answer.Packet(79, 0x352));

    smart_ptr<QueryResult> result = Query(*proxy);

    // One request: the database's decoding asks no active database.
    EXPECT_EQ(before + 1, session.CallRequests().size());
    ASSERT_TRUE(result->get_AsCursor());
    EXPECT_EQ(1u, database->get_CursorCount());
    EXPECT_EQ(u';', database->get_DTFormat()->DateSep);
}

TEST_F(SqlConnectionProxyTest, TheActiveDatabaseTravelsAsTheRemoteIDOfAnSqlDatabaseProxy)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    // Used by the get part below, where its id 0x66 names an object that is no SQL database.
    test::ConnectableSpy other(0x66);
    session.Register(other);

    // put_ActiveDatabase: what is sent.
    const std::vector<std::pair<const char*, smart_ptr<I_SqlDatabase>>> puts = {
        {"null", nullptr}, {"an SQL database proxy", smart_ptr<I_SqlDatabase>(database.get())}};
    for (const auto& put : puts)
    {
        SCOPED_TRACE(put.first);
        session.server->QueueReply(ReplyWriter().Packet());
        proxy->put_ActiveDatabase(put.second);
        const ServerRequest sent = session.CallRequests().back();
        EXPECT_EQ(0x44FF61D1u, sent.command);
        EXPECT_EQ(0x300, sent.version);
        EXPECT_EQ(kProxyID, sent.remoteID);
        // Null is sent as id 0 and the attached proxy as its own id 0x55, the same convention in
        // which answers name a database.
        EXPECT_EQ(ReplyWriter().U32(put.second ? kDatabaseID : 0).get_Bytes(), sent.parameters);
    }

    // A database of another kind has no id to send: refused before any traffic.
    const size_t before = session.server->get_Requests().size();
    try
    {
        proxy->put_ActiveDatabase(smart_ptr<I_SqlDatabase>(session.proxy.get()));
        ADD_FAILURE() << "no exception";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
    }
    EXPECT_EQ(before, session.server->get_Requests().size());

    // get_ActiveDatabase: what each answered id gives.
    const std::vector<std::pair<uint32_t, I_SqlDatabase*>> gets = {
        {0, nullptr}, {0x65, nullptr}, {0x66, nullptr}, {kDatabaseID, database.get()}};
    for (const auto& get : gets)
    {
        SCOPED_TRACE(get.first);
        session.server->QueueReply(ReplyWriter().U32(get.first).Packet());
        // Compares pointers: the caller must get the registered proxy itself, not a second one for
        // the same id.
        EXPECT_EQ(get.second, proxy->get_ActiveDatabase().get());
        const ServerRequest sent = session.CallRequests().back();
        EXPECT_EQ(0x2D6AF7B5u, sent.command);
        EXPECT_EQ(0, sent.count);
    }
}

TEST_F(SqlConnectionProxyTest, ErrorAnswersRaiseTheServersCodeAndText)
{
    StubSession session;
    smart_ptr<ZC_SqlDatabase> database = test::AttachedSqlDatabase(session, kDatabaseID);
    smart_ptr<ZC_SqlConnection> proxy = MakeProxy(session);
    // Runs the five calls against error answers. The final callable adds the condition that a
    // failed call leaves no cursor listed in the database.
    test::ExpectEachRaisesTheServersError(
        session,
        {
            {"SqlSelect", [&] { Select(*proxy, 1); }},
            {"SqlQuery", [&] { Query(*proxy); }},
            {"SqlExecute", [&] { proxy->SqlExecute(String("X"), nullptr); }},
            {"put_ActiveDatabase", [&] { proxy->put_ActiveDatabase(smart_ptr<I_SqlDatabase>(database.get())); }},
            {"get_ActiveDatabase", [&] { proxy->get_ActiveDatabase(); }},
        },
        [&] { EXPECT_EQ(0u, database->get_CursorCount()); });
}

} // namespace
} // namespace zsql
} // namespace qmx
