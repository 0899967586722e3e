/*
 * Calls a remote SQL database proxy against a stub server and checks both the bytes sent and what
 * each call makes of the answer. A test opens a StubSession, queues a reply, calls session.proxy
 * and compares the packets that CallRequests returns. The failure tests set SqlExecute, which
 * throws, against get_CursorCount, which gives 0, and then call again to see whether the
 * connection is still in step. Replies are used up in the order queued, so each must be queued
 * before the call that reads it. The last error code and the proxy factories outlive a test, so
 * the fixture resets them.
 */
#include "remote/stubs/ZC_Gen_SqlDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/object/Array.h"
#include "base/values/I_Value.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/AllocationProbe.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::ServerAnswer;
using test::StubSession;
using test::Text8;

using zsql::ValueList;
using zsql::ValueLists;

// Three absent values: count 3 and three "not present" bytes.
smart_ptr<ValueList> ThreeAbsentValues()
{
    smart_ptr<ValueList> values(new ValueList(3, true));
    for (int i = 0; i < 3; ++i)
        values->AddItem(nullptr);
    return values;
}

class SqlDatabaseStubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are installed here because every test opens its StubSession in its own
        // body, which runs after SetUp.
        test::InstallTestServices();
        gLastClientError = 0;
    }
    // BaseDatabaseResolvesTheAnsweredId installs a factory lambda that captures its local
    // variables by reference. Without this reset the lambda would outlive them, and a later test
    // that reached the factory would write through dangling references.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    test::Watchdog mWatchdog{"SqlDatabaseStubTest"};
};

TEST_F(SqlDatabaseStubTest, SqlExecuteSendsTheExactRequestAndAnswersTheCount)
{
    StubSession session;
    // The call does not return until it has read its answer, so the reply has to be waiting
    // beforehand.
    session.server->QueueReply(ReplyWriter().U32(5).Packet());

    EXPECT_EQ(5u, session.proxy->SqlExecute(String("DELETE FROM t"), smart_ptr<ValueList>()));

    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].enveloped);
    // The fields are start marker, total length, version, remote ID, command, a zero u16,
    // parameter count, parameter length, parameters and end marker. The text takes 4 + 1 + 13
    // bytes and the null value list 4, which gives 22 (0x16). With 26 bytes before the parameters
    // and 4 for the end marker the total is 52 (0x34).
    EXPECT_EQ(Hex("F2F2F2F2 00000034 0300 00000007 2F539B1A 0000 0002 00000016"
                  "0000000D 01 44454C4554452046524F4D2074 00000000 F4F4F4F4"),
              requests[0].raw);
}

// One call and the parts of the request it must produce. The count is the number of parameters in
// the header, not the number of bytes: two for either SqlExecute overload and five for SqlQuery.
struct ParameterCase
{
    const char* name;
    std::function<void(zsql::ZC_Gen_SqlDatabase&)> call;
    uint32_t command;
    uint16_t count;
    Bytes parameters;
};

TEST_F(SqlDatabaseStubTest, RequestParametersTravelInTheirForms)
{
    // The outer list holds two inner lists of three values each. On the wire this is the outer
    // count 2, followed by each inner list with its own count of 3.
    smart_ptr<ValueLists> twoOfThree(new ValueLists(2, true));
    twoOfThree->AddItem(ThreeAbsentValues());
    twoOfThree->AddItem(ThreeAbsentValues());
    // A null inner list keeps its place in the batch and travels as a bare zero count, so the
    // outer count stays 2.
    smart_ptr<ValueLists> innerNull(new ValueLists(2, true));
    innerNull->AddItem(ThreeAbsentValues());
    innerNull->AddItem(nullptr);
    const Bytes threeAbsent = Hex("00000003 00 00 00");

    // An empty text and a null list are both a lone zero u32; the empty text lacks the 01 byte
    // that follows the length of "DELETE FROM t" in the test above. The two SqlExecute overloads
    // differ by command, so a null batch still goes out as the batch command. The settings of
    // SqlQuery are 16 bits wide and signed, which is why a direction of -1 appears as FFFF.
    const ParameterCase cases[] = {
        {"empty text, null values", [](auto& db) { db.SqlExecute(String(""), smart_ptr<ValueList>()); }, 0x2F539B1A, 2,
         Hex("00000000 00000000")},
        {"values", [](auto& db) { db.SqlExecute(String("x"), ThreeAbsentValues()); }, 0x2F539B1A, 2,
         test::Join({Text8("x"), Hex("00000003 00 00 00")})},
        {"batch of two arrays of three", [&](auto& db) { db.SqlExecute(String("x"), twoOfThree); }, 0x98671062, 2,
         test::Join({Text8("x"), Hex("00000002"), threeAbsent, threeAbsent})},
        {"batch with a null inner array", [&](auto& db) { db.SqlExecute(String("x"), innerNull); }, 0x98671062, 2,
         test::Join({Text8("x"), Hex("00000002"), threeAbsent, Hex("00000000")})},
        {"null batch", [](auto& db) { db.SqlExecute(String("x"), smart_ptr<ValueLists>()); }, 0x98671062, 2,
         test::Join({Text8("x"), Hex("00000000")})},
        {"query settings as i16",
         [](auto& db)
         {
             db.SqlQuery(String("SELECT 1"), zsql::kCursorLocation_Server, zsql::kLockType_Exclusive,
                         static_cast<zsql::ECursorDirection>(-1), ThreeAbsentValues());
         },
         0xD1DDC296, 5, test::Join({Text8("SELECT 1"), Hex("0002 0003 FFFF 00000003 00 00 00")})},
    };
    for (const ParameterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        // A zero answer suits every row: SqlExecute takes it as a count of 0 and SqlQuery as the
        // ID 0, which gives null.
        session.server->QueueReply(ReplyWriter().U32(0).Packet());
        c.call(*session.proxy);
        const auto requests = session.CallRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(0x300, requests[0].version);
        EXPECT_EQ(7u, requests[0].remoteID);
        EXPECT_EQ(c.command, requests[0].command);
        EXPECT_EQ(c.count, requests[0].count);
        EXPECT_EQ(c.parameters, requests[0].parameters);
    }
}

// An error answer with the code and text that the client must report for it. In the last row only
// the code is passed to ErrorReply, yet a text is still expected.
struct ErrorCase
{
    const char* name;
    Bytes reply;
    uint32_t code;
    const char* text;
};

TEST_F(SqlDatabaseStubTest, ErrorRepliesThrowFromThrowingAndAreRecordedByNoThrowMethods)
{
    // The middle row passes 70 as the reply's own code and expects the same outcome as the first,
    // so an error answer is not recognised by 69 alone.
    const ErrorCase cases[] = {
        {"69 with code and text", test::ErrorReply(0x82504, "nodb"), 0x82504, "nodb"},
        {"another code than 69", test::ErrorReply(0x82504, "nodb", 70), 0x82504, "nodb"},
        {"0x2C000 alone", test::ErrorReply(0x2C000), 0x2C000, "Invalid character set."},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        // The same error is queued twice, once for the throwing call and once for the call that
        // swallows it.
        session.server->QueueReply(c.reply);
        session.server->QueueReply(c.reply);
        try
        {
            session.proxy->SqlExecute(String("x"), smart_ptr<ValueList>());
            ADD_FAILURE() << "no exception";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(String(c.text), error.get_ErrorString());
        }
        // Cleared so that the code checked below can only have been recorded by get_CursorCount,
        // not left over from SqlExecute.
        gLastClientError = 0;
        EXPECT_EQ(0u, session.proxy->get_CursorCount());
        EXPECT_EQ(c.code, GetLastClientError());
        // The no-throw method loses nothing but the exception: the code is kept as the last client
        // error and the text on the connection.
        EXPECT_EQ(String(c.text), session.connection->get_ErrorDescription());
        // An error answer was read whole: the connection stays in step.
        session.server->QueueReply(ReplyWriter().U32(4).Packet());
        EXPECT_EQ(4u, session.proxy->get_CursorCount());
    }
}

// A faulty answer, the code that SqlExecute throws for it, and whether the next call can still use
// the connection.
struct FaultCase
{
    const char* name;
    ServerAnswer reply;
    uint32_t code;
    // Whether the connection stays usable: the answer was read whole.
    bool inStep;
};

// What a later call on the closed connection throws: the stream's own error when
// the stream failed, else the closed connection's.
uint32_t LaterError(const FaultCase& fault)
{
    return fault.code == kErrStreamEof || fault.code == kErrStreamPartialData ? fault.code : kErrConnectionError;
}

TEST_F(SqlDatabaseStubTest, TransportFaultsThrowOrGiveTheDefaultAndNeverLeaveTheStreamOutOfStep)
{
    Bytes badEnd = ReplyWriter().U32(5).Packet();
    // Only the last byte changes, so the end marker reads F4F4F4F5 and everything before it is a
    // valid reply.
    badEnd.back() = 0xF5;
    // What decides inStep is the framing, not the content. A 79 reply without its u32 is a
    // complete packet, so the next answer starts where the client expects it. In the other rows
    // the end of the packet is missing or cannot be relied on. A packet without parameters takes
    // 26 + 4 = 30 bytes, so a total of 0x1D (29) is impossible.
    const FaultCase cases[] = {
        {"closed before the reply", ServerAnswer{{}, 0}, kErrStreamEof, false},
        {"closed in the middle of the reply", ServerAnswer{ReplyWriter().U32(5).Packet(), 20}, kErrStreamPartialData,
         false},
        {"79 without its u32", ServerAnswer{ReplyWriter().Packet()}, kErrBrokenPacket, true},
        {"header version 0x353", ServerAnswer{ReplyWriter().U32(5).Packet(79, 0x353)}, kErrInconsistentPacketVersion,
         false},
        {"bad end marker", ServerAnswer{badEnd}, kErrBrokenPacket, false},
        {"bad start marker", ServerAnswer{Hex("F3F3F3F3 00000022 0300")}, kErrBrokenPacket, false},
        {"total length below 30", ServerAnswer{Hex("F2F2F2F2 0000001D 0300 00000000 0000004F 0000 0000 00000000")},
         kErrBrokenPacket, false},
        // Bytes that are no zlib stream: the compressor's error.
        {"broken envelope", ServerAnswer{Hex("F5F5F5F5 00000018 00000022 00000004 01020304 F6F6F6F6")}, 0x86000, false},
    };
    for (const FaultCase& c : cases)
    {
        // Each fault runs once through a throwing and once through a no-throw method, on a new
        // session each time because most of the faults end the connection.
        for (const bool throwing : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (throwing ? ", SqlExecute" : ", get_CursorCount"));
            StubSession session;
            session.server->QueueReply(c.reply);
            if (throwing)
            {
                try
                {
                    session.proxy->SqlExecute(String("x"), smart_ptr<ValueList>());
                    ADD_FAILURE() << "no exception";
                }
                catch (const xException& error)
                {
                    EXPECT_EQ(c.code, error.get_ErrorCode());
                }
            }
            else
            {
                // The no-throw method gives the same default of 0 for every fault, so its result
                // alone does not tell a failure from a true count of 0.
                EXPECT_EQ(0u, session.proxy->get_CursorCount());
            }
            // A valid answer is made available in both situations. If the connection is in step
            // the next call must return 6; if not, the failure below cannot be put down to a
            // missing reply.
            session.server->QueueReply(ReplyWriter().U32(6).Packet());
            if (c.inStep)
            {
                EXPECT_EQ(6u, session.proxy->get_CursorCount());
                continue;
            }
            // Taken after the faulty call, whose own request may or may not have been recorded.
            // Only the difference matters: later calls must fail without sending anything.
            const size_t sent = session.CallRequests().size();
            try
            {
                session.proxy->SqlExecute(String("x"), smart_ptr<ValueList>());
                ADD_FAILURE() << "a call after the fault succeeded";
            }
            catch (const xException& error)
            {
                EXPECT_EQ(LaterError(c), error.get_ErrorCode());
            }
            EXPECT_EQ(0u, session.proxy->get_CursorCount());
            EXPECT_EQ(sent, session.CallRequests().size());
        }
    }
}

// Memory that an answer cannot have fails the call with the engine's error, never
// the standard library's, and closes the connection as any failed transfer does.
TEST_F(SqlDatabaseStubTest, AnAnswerThatCannotHaveItsMemoryIsTheEnginesOutOfMemoryError)
{
    // The plain packet holds 4 MiB of zeros after its u32, four times the 1 MiB ceiling set below.
    // It is built here, before any probe exists, because building it needs that memory too.
    const Bytes large = test::Envelope(ReplyWriter().U32(5).Raw(Bytes(4u << 20, 0x00)).Packet());
    for (const bool throwing : {true, false})
    {
        SCOPED_TRACE(throwing ? "SqlExecute" : "get_CursorCount");
        StubSession session;
        session.server->QueueReply(large);
        // Declared after the session and the queued reply, so that neither is set up under the
        // ceiling; it is also destroyed before the session at the end of each round.
        test::AllocationProbe probe;
        probe.put_Ceiling(1u << 20);
        try
        {
            if (throwing)
            {
                session.proxy->SqlExecute(String("x"), smart_ptr<ValueList>());
                ADD_FAILURE() << "no exception";
            }
            else
            {
                EXPECT_EQ(0u, session.proxy->get_CursorCount());
            }
        }
        catch (const xInsufficientError& error)
        {
            // The code is part of the contract, since callers tell engine errors apart by code. A
            // std::bad_alloc that got through would land in the handler below and fail the test.
            EXPECT_EQ(0x53502u, error.get_ErrorCode());
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << "a standard exception left the call: " << error.what();
        }
        // A connection ID of 0 shows that the connection was given up, in the no-throw case as
        // well, where no exception reports it.
        EXPECT_EQ(0u, session.connection->get_ID());
    }
}

// The count of a batch INSERT of its own rows is at most the runs (the values of
// each list) times the rows of one run; beyond that it is a damaged answer, read
// whole, so the connection stays in step. Other statements have no bound.
TEST_F(SqlDatabaseStubTest, ABatchInsertCountBeyondTheRowsSentIsADamagedAnswer)
{
    // Two lists of three values: one list for each placeholder and one value from each list for
    // every run, hence three runs.
    smart_ptr<ValueLists> threeRuns(new ValueLists(2, true));
    threeRuns->AddItem(ThreeAbsentValues());
    threeRuns->AddItem(ThreeAbsentValues());
    // With three runs, one row in VALUES allows a count up to 3, so 4 is damaged. Two rows allow 2
    // * 3 = 6, so 7 is damaged. DEFAULT VALUES counts as one row, and a count of 0 is accepted.
    // The lower-case rows show that the keyword is matched in either case. UPDATE and INSERT ...
    // SELECT may touch any number of rows, so 1000 passes.
    const struct
    {
        const char* statement;
        uint32_t answered;
        bool damaged;
    } cases[] = {
        {"INSERT INTO t (a, b) VALUES (?, ?)", 3, false},
        {"INSERT INTO t (a, b) VALUES (?, ?)", 0, false},
        {"INSERT INTO t (a, b) VALUES (?, ?)", 4, true},
        {"INSERT INTO t (a, b) VALUES (?, ?)", 0xFFFFFFFF, true},
        {"insert into t values (?, 1), (?, 2)", 6, false},
        {"insert into t values (?, 1), (?, 2)", 7, true},
        {"INSERT INTO t DEFAULT VALUES", 4, true},
        {"UPDATE t SET a = ? WHERE b = ?", 1000, false},
        {"INSERT INTO t (a, b) SELECT a, b FROM u WHERE a > ? AND b > ?", 1000, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.statement) + " answered " + std::to_string(c.answered));
        StubSession session;
        session.server->QueueReply(ReplyWriter().U32(c.answered).Packet());
        try
        {
            EXPECT_EQ(c.answered, session.proxy->SqlExecute(String(c.statement), threeRuns));
            // Reached only when SqlExecute returned, so a damaged count that was accepted fails
            // here; a good count that was refused fails in the handler.
            EXPECT_FALSE(c.damaged) << "the count was taken";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_TRUE(c.damaged);
            EXPECT_EQ(kErrBrokenPacket, error.get_ErrorCode());
        }
        // Asked after good and damaged counts alike, because refusing the count must not cost the
        // connection.
        session.server->QueueReply(ReplyWriter().U32(6).Packet());
        EXPECT_EQ(6u, session.proxy->get_CursorCount());
    }
    // Without values the batch runs nothing.
    StubSession session;
    // A null batch has zero runs, so the bound is 0 * 1 = 0 and even an answer of 1 is too many.
    session.server->QueueReply(ReplyWriter().U32(1).Packet());
    EXPECT_THROW(session.proxy->SqlExecute(String("INSERT INTO t VALUES (1)"), smart_ptr<ValueLists>()),
                 xConnectionError);
}

TEST_F(SqlDatabaseStubTest, BaseDatabaseResolvesTheAnsweredId)
{
    StubSession session;
    int made = 0;
    smart_ptr<test::DatabaseSpy> made3;
    // Stands in for the factory that makes a proxy for an ID not yet known. It registers the new
    // proxy itself; without that the second answer of 3 would not find it and would make another.
    get_ProxyFactories().database = [&](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++made;
        smart_ptr<test::DatabaseSpy> proxy(new test::DatabaseSpy(id));
        proxy->put_Connection(connection);
        GetClientStubRegistry(*connection)->Register(proxy.get());
        made3 = proxy;
        return smart_ptr<I_Database>(static_cast<I_Database*>(proxy.get()));
    };
    // Registered under 0 to show that an answer of 0 means no database and is not looked up: this
    // proxy must be neither returned nor refreshed.
    smart_ptr<test::DatabaseSpy> underZero(new test::DatabaseSpy(0));
    smart_ptr<test::DatabaseSpy> registered(new test::DatabaseSpy(2));
    // A registered proxy that is no database. The answer 4 finds it, and the factory must not put
    // a second proxy under the same ID.
    smart_ptr<test::ConnectableSpy> other(new test::ConnectableSpy(4));
    session.Register(*underZero);
    session.Register(*registered);
    session.Register(*other);
    // One answer for each get_BaseDatabase call below, in order: none, registered, new, the same
    // one again, and an ID of the wrong type.
    for (uint32_t id : {0u, 2u, 3u, 3u, 4u})
        session.server->QueueReply(ReplyWriter().U32(id).Packet());

    EXPECT_EQ(nullptr, session.proxy->get_BaseDatabase());
    EXPECT_EQ(0, underZero->refreshes);

    EXPECT_EQ(static_cast<I_Database*>(registered.get()), session.proxy->get_BaseDatabase().get());
    // An ID that is already registered gives back the existing proxy, which is refreshed once each
    // time it is found.
    EXPECT_EQ(1, registered->refreshes);

    const smart_ptr<I_Database> fresh = session.proxy->get_BaseDatabase();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(static_cast<I_Database*>(made3.get()), fresh.get());
    EXPECT_EQ(fresh, session.proxy->get_BaseDatabase());
    EXPECT_EQ(1, made);
    // One refresh for two answers of 3: the first made the proxy and did not refresh it, the
    // second found it.
    EXPECT_EQ(1, made3->refreshes);

    EXPECT_EQ(nullptr, session.proxy->get_BaseDatabase());
    // The lookup refreshes the proxy before its type rules it out, so the caller gets null
    // although the refresh took place.
    EXPECT_EQ(1, other->refreshes);
    EXPECT_EQ(0, underZero->refreshes);
    EXPECT_EQ(1, made);
}

TEST_F(SqlDatabaseStubTest, SqlQueryAnswersNullAndRefreshesARegisteredProxy)
{
    StubSession session;
    smart_ptr<test::ConnectableSpy> registered(new test::ConnectableSpy(9));
    session.Register(*registered);
    // The three IDs stand for no object, an unknown object and a registered one. SqlQuery returns
    // null for all of them, and only the 9 has an effect, on the spy.
    for (uint32_t id : {0u, 8u, 9u})
    {
        SCOPED_TRACE(id);
        session.server->QueueReply(ReplyWriter().U32(id).Packet());
        EXPECT_EQ(nullptr, session.proxy->SqlQuery(String("q"), zsql::kCursorLocation_Client,
                                                   zsql::kLockType_None,
                                                   zsql::kCursorDirection_Forward, nullptr));
    }
    EXPECT_EQ(1, registered->refreshes);
    // The spy is still the only entry, so the unknown 8 did not leave a proxy behind.
    EXPECT_EQ(1u, GetClientStubRegistry(*session.connection)->size());
}

TEST_F(SqlDatabaseStubTest, PlaceholdersSendNothing)
{
    StubSession session;
    // A second kind of proxy that shares the session's connection and remote ID, so anything it
    // sent would show up in the same list of requests.
    test::SqlConnectionProxy sqlConnection;
    sqlConnection.put_RemoteID(7);
    sqlConnection.put_Connection(session.connection.get());
    smart_ptr<ValueList> values = ThreeAbsentValues();
    const auto location = zsql::kCursorLocation_Client;
    const auto lock = zsql::kLockType_None;
    const auto direction = zsql::kCursorDirection_Forward;

    EXPECT_EQ(nullptr, sqlConnection.SqlSelect(String("s"), location, lock, direction, values));
    EXPECT_EQ(0u, sqlConnection.SqlExecute(String("s"), values));
    EXPECT_EQ(nullptr, sqlConnection.SqlQuery(String("s"), location, lock, direction, values));
    sqlConnection.put_ActiveDatabase(smart_ptr<zsql::I_SqlDatabase>(session.proxy.get()));
    // The setter keeps nothing on the client either: the getter still gives null directly after a
    // database was put.
    EXPECT_EQ(nullptr, sqlConnection.get_ActiveDatabase());
    EXPECT_EQ(nullptr, session.proxy->SqlSelect(String("s"), location, lock, direction, values));
    for (uint32_t index : {0u, 1u, 99u})
        EXPECT_EQ(nullptr, session.proxy->get_Cursor(index));
    smart_ptr<test::FakeCursor> cursor(new test::FakeCursor(u"c"));
    session.proxy->RemoveCursor(*cursor);

    // The only reply of this test is queued after the placeholder calls. get_CursorCount then
    // serves as the control: it must be the first and only request, which also shows that the
    // connection was working all along.
    session.server->QueueReply(ReplyWriter().U32(2).Packet());
    EXPECT_EQ(2u, session.proxy->get_CursorCount());
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0xEC0C0033u, requests[0].command);
}

TEST_F(SqlDatabaseStubTest, RequestsCarryVersion300AndLongOnesTravelInTheEnvelope)
{
    StubSession session("3.5.2");
    // The server announces 3.5.2, so the 0300 checked below does not come from a server that
    // supports nothing newer.
    ASSERT_EQ(0x352, gHighestProtocolServerSupport);
    const std::string text(2000, 'a');
    session.server->QueueReply(ReplyWriter().U32(1).Packet());
    // The u32 is followed by 1100 bytes that the call does not ask for. It must still return 9, so
    // surplus bytes in a complete answer are no error.
    Bytes longAnswer = ReplyWriter().U32(9).Raw(Bytes(1100, 0x55)).Packet();
    session.server->QueueReply(test::Envelope(longAnswer));

    EXPECT_EQ(1u, session.proxy->SqlExecute(String("x"), smart_ptr<ValueList>()));
    EXPECT_EQ(9u, session.proxy->SqlExecute(String(text.c_str()), smart_ptr<ValueList>()));

    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    // The version follows the 4-byte start marker and the 4-byte total length, hence bytes 8 and
    // 9.
    EXPECT_EQ(Hex("0300"), Bytes(requests[0].raw.begin() + 8, requests[0].raw.begin() + 10));
    EXPECT_TRUE(requests[1].enveloped);
    // Although the request was enveloped, raw holds the packet from inside the envelope. The
    // parameters take 4 + 1 + 2000 + 4 = 2009 bytes (0x7D9), and with 26 + 4 bytes of framing the
    // total is 2039 (0x7F7).
    const Bytes plain = test::Join({Hex("F2F2F2F2 000007F7 0300 00000007 2F539B1A 0000 0002 000007D9 000007D0 01"),
                                    Bytes(text.begin(), text.end()), Hex("00000000 F4F4F4F4")});
    EXPECT_EQ(plain, requests[1].raw);
}

TEST_F(SqlDatabaseStubTest, AProxyWithoutAnOpenConnectionFailsBeforeAnyTraffic)
{
    StubSession session;
    // Aimed at the port of a running stub server, so if the proxy did send a call over it, the
    // request would be recorded there.
    smart_ptr<ZC_Connection> unopened(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr,
                                                        session.server->get_Port(), 5, nullptr));
    StubSession closedSession;
    const smart_ptr<ZC_Connection> closed = closedSession.connection;
    // Closed through the shared pointer, which keeps the connection object alive for the proxy
    // that is given it below.
    closed->Close(false);
    struct Case
    {
        const char* name;
        smart_ptr<ZC_Connection> connection;
    } const cases[] = {{"never set", nullptr}, {"never opened", unopened}, {"closed", closed}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<test::SqlDatabaseProxy> proxy(new test::SqlDatabaseProxy);
        proxy->put_RemoteID(7);
        // The first case leaves the connection unset altogether instead of putting a null one.
        if (c.connection)
            proxy->put_Connection(c.connection.get());
        try
        {
            proxy->SqlExecute(String("x"), smart_ptr<ValueList>());
            ADD_FAILURE() << "no exception";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(kErrConnectionError, error.get_ErrorCode());
        }
        // The no-throw method hides a missing connection just as it hides a failed transfer, by
        // returning 0.
        EXPECT_EQ(0u, proxy->get_CursorCount());
    }
    EXPECT_TRUE(session.CallRequests().empty());
    EXPECT_TRUE(closedSession.CallRequests().empty());
}

} // namespace
} // namespace qmx
