/*
 * Drives the cursor proxies against a stub server whose answers are scripted. A test queues reply
 * packets, calls the proxy, and then compares the requests that the server recorded. A client
 * cursor works from the rows that came with the select answer, while a server cursor goes back to
 * its remote object and releases it on destruction. Replies must be queued before the call that
 * reads them and in the order of the calls, including one for the release of a server cursor. The
 * last test builds its own sessions, because damaged page answers end the connection.
 */
#include "remote/proxies/ZC_Cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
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
namespace
{

using test::Bytes;
using test::ReplyWriter;
using test::ServerRequest;
using test::StubSession;
using zsql::I_Cursor;

// The command number expected in the request that put_Position sends.
constexpr uint32_t kPutPosition = 0x81D1A4B5;

class CursorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        internal::RegisterStandardValues();
        mDatabase = test::AttachedSqlDatabase(mSession);
    }

    // The select waits for its reply, so the answer is queued first. Columns and rows come from
    // that answer and not from the SQL text, and the answer's form must fit the location: a client
    // result for 1, a server cursor's id for 2.
    smart_ptr<I_Cursor> Select(int32_t location, Bytes answer)
    {
        mSession.server->QueueReply(std::move(answer));
        return mDatabase->SqlSelect(String("SELECT name FROM t"), test::Location(location), test::Lock(1),
                                    test::Direction(1), nullptr);
    }
    // The cursor has a single column, so each inner list of rows holds one number.
    smart_ptr<I_Cursor> ClientCursor(const test::Rows& rows)
    {
        return Select(1, test::ClientCursorAnswer({"name"}, rows));
    }
    // Tests take this number before a step and compare it afterwards to prove how many requests
    // the step caused.
    size_t Sent() const { return mSession.server->get_Requests().size(); }
    static uint32_t Value(const I_Cursor& cursor)
    {
        return cursor.get_Field(uint16_t(1))->get_Value()->get_ULong();
    }

    // Members are destroyed in reverse order, so the database proxy goes before the session it
    // uses, and the session before the services.
    test::StubTestServices mServices;
    StubSession mSession;
    smart_ptr<zsql::ZC_SqlDatabase> mDatabase;
    test::Watchdog mWatchdog{"CursorProxyTest"};
};

TEST_F(CursorProxyTest, AClientCursorRefusesEveryChangeBeforeAnythingIsSent)
{
    smart_ptr<I_Cursor> cursor = ClientCursor({{1}, {2}});
    ASSERT_TRUE(cursor);
    // The lambdas capture the cursor by reference and run later, one at a time, so that a single
    // loop can check the same refusal for six methods.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"AddRecord", [&] { cursor->AddRecord(); }},
        {"UpdateRecord", [&] { cursor->UpdateRecord(0); }},
        {"DeleteRecord", [&] { cursor->DeleteRecord(0); }},
        {"DeleteAllRecords", [&] { cursor->DeleteAllRecords(nullptr); }},
        {"UpdateAllRecords", [&] { cursor->UpdateAllRecords(nullptr); }},
        {"DropRecord", [&] { cursor->DropRecord(); }},
    };
    const size_t before = Sent();
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        try
        {
            change.second();
            ADD_FAILURE() << "no exception";
        }
        catch (const zsql::xCursorError& error)
        {
            EXPECT_EQ(0x56500u, error.get_ErrorCode());
            EXPECT_EQ(String(""), error.get_Param(1));
        }
    }
    // A refused change must leave no trace: both rows are still there, and the server has seen no
    // further request.
    EXPECT_EQ(2u, cursor->get_RecordCount());
    EXPECT_EQ(before, Sent());
}

TEST_F(CursorProxyTest, AClientCursorAnswersLocallyWithoutAServerObject)
{
    // Record 1 is (7, 70) and record 2 is (8, 80).
    smart_ptr<I_Cursor> cursor = Select(1, test::ClientCursorAnswer({"id", "name"}, {{7, 70}, {8, 80}}));
    ASSERT_TRUE(cursor);
    const size_t before = Sent();

    EXPECT_EQ(2u, cursor->get_FieldCount());
    smart_ptr<I_Field> name = cursor->get_Field(String("NAME"));
    ASSERT_TRUE(name);
    EXPECT_EQ(String("name"), name->get_Name());
    // Field positions run from 1 to 2 here. Those just outside, 0 and 3, give null instead of an
    // error.
    EXPECT_FALSE(cursor->get_Field(uint16_t(0)));
    EXPECT_FALSE(cursor->get_Field(uint16_t(3)));
    EXPECT_EQ(70u, name->get_Value()->get_ULong());
    EXPECT_TRUE(cursor->put_RecID(2));
    // The field object was fetched before the move and follows the cursor: it read 70 on record 1
    // and reads 80 now.
    EXPECT_EQ(80u, name->get_Value()->get_ULong());
    EXPECT_EQ(2u, cursor->get_RecID());

    // What would address a server cursor of id 0 is answered here.
    EXPECT_TRUE(cursor->get_IsReadOnly());
    EXPECT_FALSE(cursor->CanInsert());
    EXPECT_FALSE(cursor->get_Table());
    cursor->put_Table(nullptr);
    EXPECT_EQ(0, cursor->Prepare(String("SELECT 1")));
    EXPECT_EQ(0, cursor->Execute());
    cursor->put_OwnsTable(nullptr);
    cursor->put_OwnsCursor(nullptr);
    EXPECT_EQ(String(""), cursor->get_Name());
    EXPECT_TRUE(cursor->get_IsTemporary());
    EXPECT_EQ(before, Sent());

    // 2001 for the client cursor only; 303 for both.
    EXPECT_EQ(static_cast<I_Table*>(cursor.get()), cursor->QueryInterface(IID_I_Table));
    EXPECT_EQ(cursor.get(), cursor->QueryInterface(IID_I_Cursor));
    smart_ptr<I_Cursor> server = Select(2, test::ServerCursorAnswer(0x77));
    ASSERT_TRUE(server);
    EXPECT_EQ(nullptr, server->QueryInterface(IID_I_Table));
    EXPECT_EQ(server.get(), server->QueryInterface(IID_I_Cursor));
    // Answers the release that the server cursor sends when it goes out of scope at the end of the
    // test.
    mSession.server->QueueReply(ReplyWriter().Packet());
}

TEST_F(CursorProxyTest, AnEmptyClientResultHasItsFieldsAndNoRecords)
{
    smart_ptr<I_Cursor> cursor = ClientCursor({});
    ASSERT_TRUE(cursor);
    EXPECT_EQ(1u, cursor->get_FieldCount());
    EXPECT_EQ(0u, cursor->get_RecordCount());
    EXPECT_FALSE(cursor->FirstRecord());
    // The two selections differ on an empty result: selecting all gives null, while selecting none
    // gives a set that exists and counts 0.
    EXPECT_FALSE(cursor->SelectAllRecords());
    smart_ptr<BitSet> none = cursor->SelectNoneRecords();
    ASSERT_TRUE(none);
    EXPECT_EQ(0u, none->get_Count());
    // With no record to stand on, the cursor is before the first and after the last at once.
    EXPECT_TRUE(cursor->get_BOF());
    EXPECT_TRUE(cursor->get_EOF());

    smart_ptr<I_Cursor> three = ClientCursor({{1}, {2}, {3}});
    smart_ptr<BitSet> all = three->SelectAllRecords();
    ASSERT_TRUE(all);
    EXPECT_EQ(3u, all->get_Count());
}

TEST_F(CursorProxyTest, OdbcMovesKeepTheirOwnBeforeAndAfterStates)
{
    smart_ptr<I_Cursor> cursor = ClientCursor({{10}, {20}, {30}});
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(cursor->get_BOF());
    EXPECT_FALSE(cursor->get_EOF());

    struct Step
    {
        const char* move;
        bool result;
        uint32_t value;
        bool bof;
        bool eof;
    };
    // The cursor starts before row 1, so the first next gives 10. A fourth next fails, keeps
    // showing 30 and sets EOF, and a repeat changes nothing. The prev that follows returns to 30,
    // not 20, because the end is a position of its own. The beginning works the same way: prev
    // fails at 10, and next gives 10 again.
    const std::vector<Step> steps = {
        {"next", true, 10, false, false}, {"next", true, 20, false, false}, {"next", true, 30, false, false},
        {"next", false, 30, false, true}, {"next", false, 30, false, true}, {"prev", true, 30, false, false},
        {"prev", true, 20, false, false}, {"prev", true, 10, false, false}, {"prev", false, 10, true, false},
        {"prev", false, 10, true, false}, {"next", true, 10, false, false}, {"last", true, 30, false, false},
        {"first", true, 10, false, false},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(std::to_string(i) + " " + step.move);
        const std::string move = step.move;
        // A move that is none of the three tested names falls through to FirstRecord_ODBC.
        const bool result = move == "next"   ? cursor->NextRecord_ODBC()
                            : move == "prev" ? cursor->PrevRecord_ODBC()
                            : move == "last" ? cursor->LastRecord_ODBC()
                                             : cursor->FirstRecord_ODBC();
        EXPECT_EQ(step.result, result);
        EXPECT_EQ(step.value, Value(*cursor));
        EXPECT_EQ(step.bof, cursor->get_BOF());
        EXPECT_EQ(step.eof, cursor->get_EOF());
    }

    // The plain moves leave both flags as the ODBC moves set them.
    smart_ptr<I_Cursor> fresh = ClientCursor({{10}, {20}, {30}});
    EXPECT_TRUE(fresh->NextRecord());
    EXPECT_TRUE(fresh->LastRecord());
    EXPECT_TRUE(fresh->get_BOF());
    EXPECT_FALSE(fresh->get_EOF());
}

TEST_F(CursorProxyTest, ResultCountsThatTheAnswerCannotHoldAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes result;
    };
    // A valid result with one field and no rows. Its first 6 bytes are the field count (2) and the
    // row count (4), so the bytes from offset 6 on are the field's description, which the second
    // case reuses behind a false row count.
    const Bytes fields = test::ClientResult({"name"}, {});
    // The counts arrive ahead of the data and must not be believed unchecked. The second case
    // claims 1,073,741,824 rows with no row bytes behind them. In the third, rows without fields
    // would take up no bytes, so comparing with the bytes left is not enough to refuse it.
    const std::vector<Case> cases = {
        {"65535 fields announced", ReplyWriter().U16(0xFFFF).U32(0).get_Bytes()},
        {"a row count beyond the bytes", ReplyWriter().U16(1).U32(0x40000000).Raw(Bytes(fields.begin() + 6,
                                                                                        fields.end())).get_Bytes()},
        {"rows of no field", ReplyWriter().U16(0).U32(0xFFFFFFFF).get_Bytes()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            Select(1, ReplyWriter().Bool(true).Raw(c.result).Packet());
            ADD_FAILURE() << "no exception";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(0x82515u, error.get_ErrorCode());
        }
        // The failed select must not leave a half-built cursor in the database's count.
        EXPECT_EQ(0u, mDatabase->get_CursorCount());
    }
}

TEST_F(CursorProxyTest, AServerCursorAsksTheServerBeforeItMovesAndReleasesItsObject)
{
    smart_ptr<I_Cursor> cursor = Select(2, test::ServerCursorAnswer(0x77));
    ASSERT_TRUE(cursor);

    // Refused: no fetch follows.
    size_t before = Sent();
    // False is the server's refusal of the move. One reply is queued, and the check below allows
    // exactly one request.
    mSession.server->QueueReply(ReplyWriter().Bool(false).Packet());
    EXPECT_FALSE(cursor->put_Position(1));
    std::vector<ServerRequest> all = mSession.server->get_Requests();
    ASSERT_EQ(before + 1, all.size());
    EXPECT_EQ(kPutPosition, all.back().command);
    EXPECT_EQ(0x77u, all.back().remoteID);
    // The position travels as a 32-bit number and is the request's sole parameter.
    EXPECT_EQ(ReplyWriter().U32(1).get_Bytes(), all.back().parameters);

    // Destruction: exactly one release, whose answer is read.
    before = Sent();
    // Must be queued before the pointer is cleared, since the destructor sends the release and
    // reads its answer.
    mSession.server->QueueReply(ReplyWriter().Packet());
    cursor = nullptr;
    all = mSession.server->get_Requests();
    ASSERT_EQ(before + 1, all.size());
    EXPECT_EQ(12u, all.back().command);
    EXPECT_EQ(0x77u, all.back().remoteID);
    EXPECT_EQ(0, all.back().count);
    // The remote id is also gone from the connection's registry, so nothing can look up the
    // destroyed proxy by it.
    EXPECT_EQ(nullptr, GetClientStubRegistry(*mSession.connection)->Find(0x77));
    EXPECT_EQ(0u, mDatabase->get_CursorCount());

    // A client cursor sends nothing when it goes.
    smart_ptr<I_Cursor> client = ClientCursor({{1}});
    before = Sent();
    client = nullptr;
    EXPECT_EQ(before, Sent());
}

// Covers both forms of the call. Without a set, one request goes out and the count is 0. With a
// set, a second request follows, and the count is the 4 from its answer.
TEST_F(CursorProxyTest, DeleteAllRecordsLeavesTheServersCountOrNone)
{
    struct Case
    {
        bool withSet;
        uint32_t count;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 4}})
    {
        SCOPED_TRACE(c.withSet);
        smart_ptr<I_Cursor> cursor = Select(2, test::ServerCursorAnswer(c.withSet ? 0x80 : 0x81));
        ASSERT_TRUE(cursor);
        const size_t before = Sent();
        mSession.server->QueueReply(ReplyWriter().Packet());
        if (c.withSet)
            mSession.server->QueueReply(ReplyWriter().U32(c.count).Packet());
        cursor->DeleteAllRecords(c.withSet ? smart_ptr<Set>(new BitSet(4)) : nullptr);
        EXPECT_EQ(c.count, cursor->get_RecordCount());
        // The requests are read after get_RecordCount, so a request made by that call would be
        // included in the total.
        const std::vector<ServerRequest> all = mSession.server->get_Requests();
        ASSERT_EQ(before + (c.withSet ? 2 : 1), all.size());
        EXPECT_EQ(0x26A2A4F4u, all[before].command);
        if (c.withSet)
        {
            EXPECT_EQ(0x1043CC09u, all[before + 1].command);
        }
        // Answers the release sent when this pass's cursor goes out of scope.
        mSession.server->QueueReply(ReplyWriter().Packet());
    }
}

TEST_F(CursorProxyTest, AServerCursorOnAClosedConnectionGoesQuietly)
{
    smart_ptr<I_Cursor> cursor = Select(2, test::ServerCursorAnswer(0x78));
    ASSERT_TRUE(cursor);
    mSession.connection->Close(false);
    // Taken after Close, so that whatever Close sends is not held against the cursor.
    const size_t before = Sent();
    EXPECT_NO_THROW(cursor = nullptr);
    EXPECT_EQ(before, Sent());
}

// Puts four kinds of damage on the first or the second page and expects the error from the call
// that received the page, not from a later one. Each combination gets a session of its own.
TEST(ServerCursorPagesTest, ADamagedPageAnswerRaisesItsErrorInTheCallThatReceivedItFirstPageIncluded)
{
    internal::RegisterStandardValues();
    test::StubTestServices services;
    test::Watchdog watchdog("ServerCursorPagesTest");
    // One visible u32 column; a page is one row.
    test::TableStructure structure;
    structure.visibleCount = 1;
    structure.recordCount = 2;
    test::FieldDescription column;
    column.remoteID = 0x300;
    column.name = "n";
    column.type = 9;
    structure.fields = {column};
    const Bytes good = ReplyWriter().Bool(true).U32(1).Bool(true).Bool(false).U32(42).Packet(10);
    Bytes claiming = good;
    // Overwrites bytes 4 to 7 with FF FF FF E2, which is the packet's total length, high byte
    // first.
    for (int i = 4; i < 8; ++i)
        claiming[i] = i < 7 ? 0xFF : 0xE2;
    Bytes random(good.size());
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 generator(140);
    for (uint8_t& byte : random)
        byte = static_cast<uint8_t>(generator());
    // Checks the test data and not the proxy: the random case relies on the first byte not being
    // 0xF2.
    ASSERT_NE(0xF2, random[0]);
    Bytes endMarker = good;
    endMarker.back() = 0xF5;
    struct Damage
    {
        const char* name;
        test::ServerAnswer answer;
        uint32_t code;
    };
    // Cutting off the last 6 bytes leaves a packet that never completes, hence the partial-data
    // code. The other three arrive whole but malformed and count as broken packets.
    const Damage damages[] = {
        {"cut short", test::ServerAnswer{good, good.size() - 6}, kErrStreamPartialData},
        {"a total length of 0xFFFFFFE2", test::ServerAnswer{claiming}, kErrBrokenPacket},
        {"random bytes", test::ServerAnswer{random}, kErrBrokenPacket},
        {"a wrong end marker", test::ServerAnswer{endMarker}, kErrBrokenPacket},
    };
    for (const Damage& damage : damages)
        for (const bool firstPage : {true, false})
        {
            SCOPED_TRACE(std::string(damage.name) + (firstPage ? " on the first page" : " on the second page"));
            StubSession session;
            session.server->put_Structure(structure);
            session.server->put_FetchAnswer(test::TestServer::FetchAnswer::Scripted);
            smart_ptr<zsql::ZC_SqlDatabase> database = test::AttachedSqlDatabase(session);
            // The queue order is the order of the exchange: the cursor's answer, then a good page
            // if the second one is to be damaged, then the damaged page.
            session.server->QueueReply(test::ServerCursorAnswer(0x90));
            if (!firstPage)
                session.server->QueueReply(good);
            session.server->QueueReply(damage.answer);
            try
            {
                // The first page arrives with the cursor, the second with the move.
                smart_ptr<I_Cursor> cursor = database->SqlSelect(String("SELECT n FROM t"), test::Location(2),
                                                                 test::Lock(1), test::Direction(1), nullptr);
                ASSERT_TRUE(cursor);
                if (firstPage)
                {
                    ADD_FAILURE() << "a cursor over a damaged first page, whose row reads "
                                  << cursor->get_Field(uint16_t(1))->get_Value()->get_ULong();
                    continue;
                }
                EXPECT_EQ(42u, cursor->get_Field(uint16_t(1))->get_Value()->get_ULong());
                // A page is one row, so this move needs the second page and meets the damage
                // there.
                cursor->NextRecord();
                ADD_FAILURE() << "no error";
            }
            catch (const xException& error)
            {
                EXPECT_EQ(damage.code, error.get_ErrorCode());
            }
            EXPECT_EQ(0u, database->get_CursorCount());
            // A damaged packet ends the whole connection, not just the cursor, which shows as an
            // id of 0.
            EXPECT_EQ(0u, session.connection->get_ID());
        }
}

} // namespace
} // namespace qmx
