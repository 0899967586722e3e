/*
 * Checks the cursor stub against a scripted server: answers are queued, methods called on a cursor
 * proxy, and the results compared along with the requests the session logged. Two table-driven
 * tests cover the request bytes and the error convention of the methods. The others look at
 * results and arguments that need more than one number: the id set, the table proxies with their
 * structure refresh, and objects passed as ids. Answers are used in the order they were queued, so
 * the order of calls in each test matters.
 */
#include "remote/stubs/ZC_Gen_Cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/sets/ArraySet.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeCursor.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::CursorProxy;
using test::Hex;
using test::MakeProxy;
using test::ReplyWriter;
using test::StubSession;
using test::TableProxy;

// The order of the members matters: the cursor's initialiser uses mSession, which must therefore
// be declared before it, and the services come first so that they are destroyed last.
class CursorStubTest : public ::testing::Test
{
protected:
    test::StubTestServices mServices;
    StubSession mSession;
    smart_ptr<CursorProxy> mCursor = MakeProxy<CursorProxy>(mSession);
    test::Watchdog mWatchdog{"CursorStubTest"};
};

// Each row gives a name, the call, the command expected, the parameter bytes expected and the
// answer to return. get_Error has command 0 and no bytes because it sends nothing.
TEST_F(CursorStubTest, EachMethodSendsItsCommandAndParameters)
{
    // The ids 0x11 and 0x12 differ so that the parameter bytes show which object was passed.
    const smart_ptr<TableProxy> table = MakeProxy<TableProxy>(mSession, 0x11);
    const smart_ptr<CursorProxy> other = MakeProxy<CursorProxy>(mSession, 0x12);
    CursorProxy& c = *mCursor;
    const Bytes none;
    // The canned answer for a Boolean result: one byte, true.
    const Bytes yes = Hex("01");
    // The canned answer for a 32-bit result. For get_Table it is id 0, which gives null and so
    // needs neither a table factory nor a structure request.
    const Bytes u32 = Hex("00000000");
    test::CheckTranscript(
        mSession,
        {
            {"get_IsReadOnly", [&] { c.get_IsReadOnly(); }, 0xD37A5247, none, yes},
            {"CanInsert", [&] { c.CanInsert(); }, 0x81662155, none, yes},
            {"CanUpdate", [&] { c.CanUpdate(); }, 0xAFA041B7, none, yes},
            {"CanDelete", [&] { c.CanDelete(); }, 0x29E64FBA, none, yes},
            {"get_Error", [&] { c.get_Error(); }, 0, none, none},
            {"get_Table", [&] { c.get_Table(); }, 0x6E82A968, none, u32},
            {"put_Table", [&] { c.put_Table(table.get()); }, 0x2019DC70, Hex("00000011"), none},
            {"FirstRecord_ODBC", [&] { c.FirstRecord_ODBC(); }, 0xE84B3B99, none, yes},
            {"LastRecord_ODBC", [&] { c.LastRecord_ODBC(); }, 0xD3C4792F, none, yes},
            {"NextRecord_ODBC", [&] { c.NextRecord_ODBC(); }, 0x45E009C4, none, yes},
            {"PrevRecord_ODBC", [&] { c.PrevRecord_ODBC(); }, 0x1461C567, none, yes},
            {"Prepare", [&] { c.Prepare(String("")); }, 0x71010293, Hex("00000000"), u32},
            {"Execute", [&] { c.Execute(); }, 0x34AE164E, none, u32},
            {"get_Position", [&] { c.get_Position(); }, 0x649A8028, none, u32},
            {"put_Position", [&] { c.put_Position(3); }, 0x81D1A4B5, Hex("00000003"), yes},
            {"put_OwnsTable", [&] { c.put_OwnsTable(table.get()); }, 0x063F0905, Hex("00000011"), none},
            {"put_OwnsCursor", [&] { c.put_OwnsCursor(other.get()); }, 0xD0A5FC99, Hex("00000012"), none},
            {"DropRecord", [&] { c.DropRecord(); }, 0xEE6CFEB9, none, none},
            {"ReduceSelection", [&] { c.ReduceSelection(5, 9); }, 0x41E59869, Hex("00000005 00000009"), none},
            {"ToArraySet", [&] { c.ToArraySet(); }, 0x3030C09C, none, Hex("00")},
        });
}

// Each row gives a name, whether the method throws, and a call that returns true if the default
// came back. Methods without a result use the comma operator to yield true after returning.
// get_Error has no row, since it makes no call that could be answered with an error.
TEST_F(CursorStubTest, ErrorAnswersFollowEachMethodsConvention)
{
    CursorProxy& c = *mCursor;
    const smart_ptr<TableProxy> table = MakeProxy<TableProxy>(mSession, 0x11);
    test::CheckErrorConventions(mSession,
                                {
                                    {"get_IsReadOnly", false, [&] { return !c.get_IsReadOnly(); }},
                                    {"CanInsert", false, [&] { return !c.CanInsert(); }},
                                    {"CanUpdate", false, [&] { return !c.CanUpdate(); }},
                                    {"CanDelete", false, [&] { return !c.CanDelete(); }},
                                    {"get_Position", false, [&] { return c.get_Position() == 0; }},
                                    {"get_Table", false, [&] { return c.get_Table() == nullptr; }},
                                    {"put_Table", false, [&] { return c.put_Table(table.get()), true; }},
                                    {"put_OwnsTable", false, [&] { return c.put_OwnsTable(table.get()), true; }},
                                    {"put_OwnsCursor", false, [&] { return c.put_OwnsCursor(mCursor.get()), true; }},
                                    {"Prepare", true, [&] { return c.Prepare(String("x")) == 0; }},
                                    {"Execute", true, [&] { return c.Execute() == 0; }},
                                    {"put_Position", true, [&] { return !c.put_Position(1); }},
                                    {"DropRecord", true, [&] { return c.DropRecord(), true; }},
                                    {"ReduceSelection", true, [&] { return c.ReduceSelection(1, 2), true; }},
                                    {"ToArraySet", true, [&] { return c.ToArraySet() == nullptr; }},
                                });
}

// The leading byte tells whether a set follows: 00 gives null. Within the set the ids have their
// lowest byte first, so 05000000 is 5 and 09000000 is 9, whereas a plain 32-bit parameter of 5 is
// written 00000005.
TEST_F(CursorStubTest, ToArraySetReadsTheIdsOrNullForAnAbsentSet)
{
    mSession.server->QueueReply(ReplyWriter().Raw(Hex("01 01 00000008 00000008 05000000 09000000 01")).Packet());
    mSession.server->QueueReply(ReplyWriter().Raw(Hex("00")).Packet());

    const smart_ptr<ArraySet> ids = mCursor->ToArraySet();
    // Stops the test on null, because the next line dereferences the set.
    ASSERT_NE(nullptr, ids);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint32_t>{5, 9}), std::vector<uint32_t>(ids->get_Begin(), ids->get_End()));
    EXPECT_EQ(nullptr, mCursor->ToArraySet());
}

// The answers are id 0x21 twice and then 0. The first makes a proxy, the second must find that
// same proxy again, and the last means no table.
TEST_F(CursorStubTest, GetTableGivesOneProxyPerIdAndRefreshesItsStructure)
{
    // Counts the proxies the factory makes; it must stay at 1 although the id arrives twice.
    int made = 0;
    test::InstallTableFactory(&made);
    for (uint32_t id : {0x21u, 0x21u, 0u})
        mSession.server->QueueReply(ReplyWriter().U32(id).Packet());

    const smart_ptr<I_Table> first = mCursor->get_Table();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, mSession.server->get_StructureRequests());
    EXPECT_EQ(first, mCursor->get_Table());
    // The proxy was reused, but its structure was requested again, so each answer with a table id
    // costs a second request.
    EXPECT_EQ(2, mSession.server->get_StructureRequests());
    EXPECT_EQ(nullptr, mCursor->get_Table());
    // Unchanged, since id 0 leaves nothing to refresh.
    EXPECT_EQ(2, mSession.server->get_StructureRequests());
    EXPECT_EQ(1, made);
}

// A table proxy whose structure cannot be read again.
class UnrefreshableTable : public TableProxy
{
public:
    // Fails as a refused structure request would, without needing the server to answer one.
    void RecvStructure() override { throw xConnectionError(0x42513, "no structure"); }
};

// A failed refresh must not cost the caller the table: the registered proxy is returned even
// though its structure could not be read again.
TEST_F(CursorStubTest, GetTableStillAnswersARegisteredProxyWhoseRefreshFails)
{
    smart_ptr<UnrefreshableTable> registered(new UnrefreshableTable);
    // The same id as in the queued answer, so the lookup finds this proxy.
    registered->put_RemoteID(0x22);
    mSession.Register(*registered);
    mSession.server->QueueReply(ReplyWriter().U32(0x22).Packet());

    EXPECT_EQ(static_cast<I_Table*>(registered.get()), mCursor->get_Table().get());
}

TEST_F(CursorStubTest, ObjectArgumentsTravelAsIdsAndForeignOnesAreRefusedUnsent)
{
    smart_ptr<test::FakeCursor> foreign(new test::FakeCursor(u"engine"));
    // No answer is queued for these three calls. Each method is of the no-throw kind, so the
    // refusal of the foreign object stays inside it and shows only in the empty request log.
    mCursor->put_Table(foreign.get());
    mCursor->put_OwnsTable(foreign.get());
    mCursor->put_OwnsCursor(foreign.get());
    EXPECT_TRUE(mSession.CallRequests().empty());

    // An empty answer is enough, as the method has no result to read.
    mSession.server->QueueReply(ReplyWriter().Packet());
    // Null is a valid argument, unlike a foreign object: it is sent, as id 0.
    mCursor->put_OwnsCursor(nullptr);
    const auto requests = mSession.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(Hex("00000000"), requests[0].parameters);
}

// get_Error does not report the last client error. After a refused get_Position that error is set,
// yet get_Error gives 0 and the log still holds just the one request.
TEST_F(CursorStubTest, GetErrorIsZeroWithoutTrafficEvenAfterAnError)
{
    mSession.server->QueueReply(test::ErrorReply(0x42513, "refused"));
    EXPECT_EQ(0u, mCursor->get_Position());
    // Makes sure an error really was recorded; otherwise the 0 expected next would prove nothing.
    ASSERT_EQ(0x42513u, GetLastClientError());
    EXPECT_EQ(0u, mCursor->get_Error());
    EXPECT_EQ(1u, mSession.CallRequests().size());
}

} // namespace
} // namespace qmx
