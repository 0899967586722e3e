// The database-info and client-info proxies: their requests, the shared strings,
// and the quiet getters' failures.
#include "remote/proxies/ZC_DatabaseInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors/EngineErrors.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/AdminSession.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::AdminSession;
using test::Bytes;
using test::ReplyWriter;
using test::ServerAdministration;
using test::ServerRequest;

class InfoProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // Quiet getters report failures through this global, so a value left by an earlier test
        // could pass for a new failure.
        gLastClientError = 0;
    }

    test::Watchdog mWatchdog{"InfoProxyTest"};
};

// The shared strings start as "0" and stay so after failures: this test runs
// before any answer of this binary replaced them.
TEST_F(InfoProxyTest, SharedPathIsTheLastAnswerOfAnyDatabase)
{
    AdminSession session;
    smart_ptr<I_DatabaseInfo> sales = session.proxy->get_DatabaseInfo(String("sales"));
    smart_ptr<I_DatabaseInfo> staff = session.proxy->get_DatabaseInfo(String("staff"));
    ASSERT_TRUE(sales && staff);
    // Built directly with a name the server does not know, so that get_Path fails on it.
    const smart_ptr<I_DatabaseInfo> unknown(new ZC_DatabaseInfo(session.connection.get(),
                                                                session.connection->get_ID(), String("gone")));
    // A quiet getter does not raise. It returns the shared string as it stands, and the error code
    // has to be fetched from GetLastClientError.
    EXPECT_EQ(unknown->get_Path(), String("0"));
    EXPECT_EQ(GetLastClientError(), static_cast<uint32_t>(ServerAdministration::kUnknownDatabase));

    // This is a reference to the string that all database proxies share. It reads the sales path
    // until staff asks for its own, and then reads the staff path. A caller who needs the value
    // for longer must copy it.
    const String& first = sales->get_Path();
    EXPECT_EQ(first, String("/srv/sales.zdb"));
    staff->get_Path();
    EXPECT_EQ(first, String("/srv/staff.zdb"));
    EXPECT_EQ(&first, &staff->get_Path());
    // A failure leaves the last answer.
    unknown->get_Path();
    EXPECT_EQ(first, String("/srv/staff.zdb"));

    const std::vector<ServerRequest> requests = session.CallRequests();
    // Two lookups plus five get_Path calls, so no path is answered from memory. Index 3 is the
    // call on sales.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[3].command, 0xEBF318CFu);
    EXPECT_EQ(requests[3].parameters, ReplyWriter().Text8("sales").get_Bytes());
    EXPECT_EQ(requests[3].remoteID, session.connection->get_ID());
}

TEST_F(InfoProxyTest, ClientInfoComesFromTheAnsweredConnectionId)
{
    AdminSession session;
    smart_ptr<I_DatabaseInfo> sales = session.proxy->get_DatabaseInfo(String("sales"));
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->QueryInterface(IID_I_DatabaseInfo), static_cast<I_DatabaseInfo*>(sales.get()));

    // A connection id of 0 in the answer means there is no such client, and the proxy returns
    // null.
    session.server->QueueReply(ReplyWriter().U32(0).Packet());
    EXPECT_FALSE(sales->get_ClientInfo(1));
    session.server->QueueReply(ReplyWriter().U32(42).Packet());
    smart_ptr<I_ClientInfo> client = sales->get_ClientInfo(2);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->get_ConnectionID(), 42u);
    EXPECT_EQ(client->QueryInterface(IID_I_ClientInfo), static_cast<I_ClientInfo*>(client.get()));

    // Unanswered (69) the shared strings keep "0".
    EXPECT_EQ(client->get_Address(), String("0"));
    EXPECT_EQ(client->get_Login(), String("0"));
    session.server->QueueReply(ReplyWriter().Text8("10.0.0.5").Packet());
    // Address and login have separate shared strings, so the login answer that follows leaves this
    // reference unchanged.
    const String& address = client->get_Address();
    session.server->QueueReply(ReplyWriter().Text8("bob").Packet());
    EXPECT_EQ(client->get_Login(), String("bob"));
    EXPECT_EQ(address, String("10.0.0.5"));

    // Unlike the quiet getters, get_ClientInfo passes the server's error on as an exception of the
    // matching type.
    session.server->QueueReply(test::ErrorReply(0x42001, "refused"));
    try
    {
        sales->get_ClientInfo(3);
        ADD_FAILURE() << "no exception";
    }
    catch (const zsql::xSyntaxOrAccessSQLError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x42001u);
    }

    const std::vector<ServerRequest> requests = session.CallRequests();
    // One database lookup, three get_ClientInfo calls, and the address and login each asked for
    // twice.
    ASSERT_EQ(requests.size(), 8u);
    // The request carries the database name followed by the client's index as a 16-bit number.
    const Bytes sales2 = ReplyWriter().Text8("sales").U16(2).get_Bytes();
    EXPECT_EQ(requests[2].command, 0x5AF551E3u);
    EXPECT_EQ(requests[2].parameters, sales2);
    EXPECT_EQ(requests[2].count, 2);
    // These four requests go to this session's own connection id, and the client they ask about,
    // 42, is the parameter.
    for (size_t i = 3; i < 7; ++i)
    {
        EXPECT_EQ(requests[i].remoteID, session.connection->get_ID());
        EXPECT_EQ(requests[i].parameters, ReplyWriter().U32(42).get_Bytes());
    }
    EXPECT_EQ(requests[3].command, 0xBC2F1827u);
    EXPECT_EQ(requests[4].command, 0x1BAB95C7u);
}

TEST_F(InfoProxyTest, QuietGettersAnswerTheValueOrZero)
{
    AdminSession session;
    const smart_ptr<I_DatabaseInfo> database(
        new ZC_DatabaseInfo(session.connection.get(), session.connection->get_ID(), String("sales")));
    const smart_ptr<I_ClientInfo> client(new ZC_ClientInfo(session.connection.get(), session.connection->get_ID(), 42));
    // The results are widened to int64_t so that one table can hold both the unsigned 65535 and
    // the signed -2 unchanged.
    const struct
    {
        const char* name;
        std::function<int64_t()> call;
        uint32_t command;
        ReplyWriter reply;
        int64_t value;
    } cases[] = {
        {"database clients", [&] { return int64_t{database->get_ClientCount()}; }, 0x1491D445,
         ReplyWriter().U16(65535), 65535},
        {"database cursors", [&] { return int64_t{database->get_CursorCount()}; }, 0x30D7FBFF,
         ReplyWriter().I32(-2), -2},
        {"client cursors", [&] { return int64_t{client->get_CursorCount()}; }, 0xC51CDA74, ReplyWriter().I32(7), 7},
        {"client port", [&] { return int64_t{client->get_Port()}; }, 0x391CFD73, ReplyWriter().U16(15432), 15432},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.server->QueueReply(c.reply.Packet());
        EXPECT_EQ(c.call(), c.value);
        EXPECT_EQ(session.server->get_Commands().back(), c.command);
        // Cleared between the two calls, so that the code checked below must come from the refused
        // one.
        gLastClientError = 0;
        session.server->QueueReply(test::ErrorReply(0x42002, "no"));
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastClientError(), 0x42002u);
    }
    // A short answer is a failure too: 0 and nothing raised.
    session.server->QueueReply(ReplyWriter().U16(1).Packet());
    EXPECT_EQ(database->get_CursorCount(), 0);
}

} // namespace
} // namespace zsql
} // namespace qmx
