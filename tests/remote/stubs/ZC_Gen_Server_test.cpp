// The server stub and the two information stubs of server administration.
#include "remote/stubs/ZC_Gen_Server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors/UserEntry.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ZC_Gen_ClientInfo.h"
#include "remote/stubs/ZC_Gen_DatabaseInfo.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;
using test::Text8;

// Turns an abstract stub into a class that can be created by adding the IUnknown-style members and
// an interface table. One template serves the three stubs because the table lists nothing beyond
// I_Connectable.
template <class Stub> class FinalProxy : public Stub
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Each instantiation has a static table of its own, so the offset computed on the first
        // call is never shared between different stub classes.
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
};

using ServerProxy = FinalProxy<ZC_Gen_Server>;
using ClientInfoProxy = FinalProxy<ZC_Gen_ClientInfo>;
using DatabaseInfoProxy = FinalProxy<ZC_Gen_DatabaseInfo>;

// A proxy on the session's connection; the server proxy's remote id is the
// connection's id.
template <class Proxy> smart_ptr<Proxy> MakeProxy(StubSession& session)
{
    // The connection is set after the id. Information proxies get the same id as the server proxy,
    // which is enough here because their tests compare commands and not ids.
    smart_ptr<Proxy> proxy(new Proxy);
    proxy->put_RemoteID(session.connection->get_ID());
    proxy->put_Connection(session.connection.get());
    return proxy;
}

// Sent as a two-byte value, so Restart with this kind starts its parameters with 0003.
const auto kShutdownKind = static_cast<EShutdownType>(3);

class ServerStubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The error code is global and would otherwise carry over from an earlier test.
        gLastClientError = 0;
    }

    test::Watchdog mWatchdog{"ServerStubTest"};
};

// One server method with two calls: a successful one whose request is compared in full, and one
// that meets an error reply.
struct ServerCase
{
    const char* name;
    // Calls the method and checks its result for the answer `reply`.
    std::function<void(ZC_Gen_Server&)> call;
    uint32_t command;
    // Number of parameters, not of bytes: Restart sends 2 in 6 bytes.
    uint16_t count;
    Bytes parameters;
    ReplyWriter reply;
    // Whether an error reply is thrown; the others give their default.
    bool throws;
    // Calls the method after an error reply.
    std::function<void(ZC_Gen_Server&)> callOnError;
};

// Each case causes two requests, first the successful call and then the failing one. Most methods
// throw on an error reply; the two count getters, get_DatabaseCount and get_UserCount, return 0
// instead.
TEST_F(ServerStubTest, EveryRemoteMethodSendsItsRequestAndFollowsItsErrorConvention)
{
    using S = ZC_Gen_Server;
    // UChar texts and String texts travel differently. u"ab" becomes 00000002 00 6100 6200: a
    // count of characters with the high byte first, flag 00, then 16-bit units with the low byte
    // first. String("d") becomes 00000001 01 64, flag 01 and one byte per character. Null and
    // empty texts are both a bare zero count. The numbers are chosen at the edges: -2 must stay
    // negative, 0xFFFE and 0x80000001 must stay unsigned, and a shutdown kind of -1 goes out as
    // FFFF. The spaces in " b " must arrive untrimmed.
    const ServerCase cases[] = {
        {"get_Version",
         [](S& s) { EXPECT_EQ(String("3.9"), s.get_Version()); },
         0xA7A66153,
         0,
         {},
         ReplyWriter().Text8("3.9"),
         true,
         [](S& s) { s.get_Version(); }},
        {"get_Variable(null UChar*)",
         [](S& s) { EXPECT_EQ(String("v"), s.get_Variable(static_cast<UChar*>(nullptr))); }, 0x16A75557, 1,
         Hex("00000000"), ReplyWriter().Text8("v"), true, [](S& s) { s.get_Variable(static_cast<UChar*>(nullptr)); }},
        {"get_Variable(UChar*)", [](S& s) { EXPECT_EQ(String(""), s.get_Variable(u"ab")); }, 0x16A75557, 1,
         Hex("00000002 00 6100 6200"), ReplyWriter().Text8(""), true, [](S& s) { s.get_Variable(u"ab"); }},
        {"get_Variable(String)", [](S& s) { EXPECT_EQ(String("1"), s.get_Variable(String("ab"))); }, 0xD2F69EDA, 1,
         Text8("ab"), ReplyWriter().Text8("1"), true, [](S& s) { s.get_Variable(String("ab")); }},
        {"put_Variable(UChar*)", [](S& s) { EXPECT_EQ(-2, s.put_Variable(u"ab", nullptr)); }, 0xBA693C24, 2,
         Hex("00000002 00 6100 6200 00000000"), ReplyWriter().I32(-2), true, [](S& s) { s.put_Variable(u"ab", u"c"); }},
        {"put_Variable(String)", [](S& s) { EXPECT_EQ(7, s.put_Variable(String("a"), String(" b "))); }, 0xB2AE86D4, 2,
         test::Join({Text8("a"), Text8(" b ")}), ReplyWriter().I32(7), true,
         [](S& s) { s.put_Variable(String("a"), String("b")); }},
        {"RegisterDatabase(UChar*)", [](S& s) { s.RegisterDatabase(u"d", u"/p"); }, 0x8F0BD4C2, 2,
         Hex("00000001 00 6400 00000002 00 2F00 7000"), ReplyWriter(), true,
         [](S& s) { s.RegisterDatabase(u"d", nullptr); }},
        {"RegisterDatabase(String)", [](S& s) { s.RegisterDatabase(String("d"), String("")); }, 0xE7348DEE, 2,
         Hex("00000001 01 64 00000000"), ReplyWriter(), true,
         [](S& s) { s.RegisterDatabase(String("d"), String("p")); }},
        {"UnregisterDatabase(UChar*)", [](S& s) { EXPECT_TRUE(s.UnregisterDatabase(u"d")); }, 0x7390B019, 1,
         Hex("00000001 00 6400"), ReplyWriter().Bool(true), true, [](S& s) { s.UnregisterDatabase(u"d"); }},
        {"UnregisterDatabase(String)", [](S& s) { EXPECT_FALSE(s.UnregisterDatabase(String("d"))); }, 0x0D6FF79A, 1,
         Text8("d"), ReplyWriter().Bool(false), true, [](S& s) { s.UnregisterDatabase(String("d")); }},
        {"get_DatabaseCount",
         [](S& s) { EXPECT_EQ(0xFFFE, s.get_DatabaseCount()); },
         0x8083F904,
         0,
         {},
         ReplyWriter().U16(0xFFFE),
         false,
         [](S& s) { EXPECT_EQ(0, s.get_DatabaseCount()); }},
        {"RemoveUser(UChar*)", [](S& s) { s.RemoveUser(u"u"); }, 0xDD09E4AC, 1, Hex("00000001 00 7500"), ReplyWriter(),
         true, [](S& s) { s.RemoveUser(u"u"); }},
        {"RemoveUser(String)", [](S& s) { s.RemoveUser(String("u")); }, 0xEAD2A9BD, 1, Text8("u"), ReplyWriter(), true,
         [](S& s) { s.RemoveUser(String("u")); }},
        {"get_UserCount",
         [](S& s) { EXPECT_EQ(0x80000001u, s.get_UserCount()); },
         0xE7705B11,
         0,
         {},
         ReplyWriter().U32(0x80000001),
         false,
         [](S& s) { EXPECT_EQ(0u, s.get_UserCount()); }},
        {"CancelConnection", [](S& s) { s.CancelConnection(0x101); }, 0x05ADEC9B, 1, Hex("00000101"), ReplyWriter(),
         true, [](S& s) { s.CancelConnection(0); }},
        {"Restart", [](S& s) { s.Restart(kShutdownKind, 0xFFFFFFFF); }, 0x73E9BE07, 2, Hex("0003 FFFFFFFF"),
         ReplyWriter(), true, [](S& s) { s.Restart(kShutdownKind, 0); }},
        {"Shutdown", [](S& s) { EXPECT_TRUE(s.Shutdown(static_cast<EShutdownType>(-1), 60)); }, 0x342C265F, 2,
         Hex("FFFF 0000003C"), ReplyWriter().Bool(true), true, [](S& s) { s.Shutdown(kShutdownKind, 0); }},
        {"Refresh", [](S& s) { s.Refresh(); }, 0x4764D5EB, 0, {}, ReplyWriter(), true, [](S& s) { s.Refresh(); }},
    };
    // Shared by the cases, so a method that left part of a reply unread would upset the case after
    // it.
    StubSession session;
    smart_ptr<ServerProxy> server = MakeProxy<ServerProxy>(session);
    for (const ServerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken before either call, so the successful request is found at this index and the
        // failing one right after it.
        const size_t before = session.CallRequests().size();
        session.server->QueueReply(c.reply.Packet());
        c.call(*server);
        session.server->QueueReply(test::ErrorReply(0x2E000, "not allowed"));
        // Cleared after the successful call and before the failing one, so the code checked below
        // can only come from the error reply.
        gLastClientError = 0;
        if (c.throws)
        {
            try
            {
                c.callOnError(*server);
                // Reached only if the method returned in spite of the error reply.
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(0x2E000u, error.get_ErrorCode());
                EXPECT_EQ(String("not allowed"), error.get_ErrorString());
            }
        }
        else
        {
            EXPECT_NO_THROW(c.callOnError(*server));
        }
        // Holds for both conventions. For the count getters this is how a caller tells a failure
        // from a true count of 0.
        EXPECT_EQ(0x2E000u, GetLastClientError());
        const auto requests = session.CallRequests();
        // Stops the test here if a request is missing, because both indexes are used below.
        ASSERT_EQ(before + 2, requests.size());
        const test::ServerRequest& request = requests[before];
        EXPECT_EQ(0x300, request.version);
        EXPECT_EQ(session.connection->get_ID(), request.remoteID);
        EXPECT_EQ(c.command, request.command);
        // For the failing call only the command is compared, since its arguments may differ from
        // those of the row: CancelConnection sends 0x101 first and 0 afterwards.
        EXPECT_EQ(c.command, requests[before + 1].command);
        EXPECT_EQ(c.count, request.count);
        EXPECT_EQ(c.parameters, request.parameters);
    }
}

// get_Version returns a reference to one text shared by the proxies. A caller that holds the
// reference sees it change when another proxy asks again, and must copy the text to keep a
// version.
TEST_F(ServerStubTest, TheVersionIsOneStringOfTheProcessThatOnlyAnAnswerChanges)
{
    StubSession session;
    smart_ptr<ServerProxy> first = MakeProxy<ServerProxy>(session);
    smart_ptr<ServerProxy> second = MakeProxy<ServerProxy>(session);
    session.server->QueueReply(ReplyWriter().Text8("3.5.2").Packet());
    session.server->QueueReply(ReplyWriter().Text8("4.0").Packet());
    session.server->QueueReply(test::ErrorReply(0x82504, "busy"));
    // A damaged answer: a count without its text.
    session.server->QueueReply(ReplyWriter().U32(3).Packet());

    // Bound as a reference on purpose; a copy would hide the changes checked below.
    const String& kept = first->get_Version();
    EXPECT_EQ(String("3.5.2"), kept);
    EXPECT_EQ(&kept, &second->get_Version());
    // Changed by the call on the second proxy in the line above, with no new call on the first.
    EXPECT_EQ(String("4.0"), kept);
    EXPECT_THROW(first->get_Version(), xConnectionError);
    EXPECT_EQ(String("4.0"), kept);
    EXPECT_THROW(second->get_Version(), xConnectionError);
    // Neither the error reply nor the damaged answer may empty or partly overwrite the shared
    // text.
    EXPECT_EQ(String("4.0"), kept);
}

// Covers the methods that answer locally with fixed defaults. They must neither send a request nor
// write to what the caller passes in.
TEST_F(ServerStubTest, PlaceholdersSendNothingAndKeepNothing)
{
    StubSession session;
    smart_ptr<ServerProxy> server = MakeProxy<ServerProxy>(session);
    smart_ptr<ClientInfoProxy> client = MakeProxy<ClientInfoProxy>(session);
    smart_ptr<DatabaseInfoProxy> database = MakeProxy<DatabaseInfoProxy>(session);
    // Filled with values that differ from a fresh entry's name and flag, so that get_UserEntry
    // clearing or overwriting them would be noticed.
    UserEntry entry;
    entry.name = String("kept");
    entry.administrator = true;

    EXPECT_EQ(0u, server->get_ConnectionCount());
    // The explicit type selects the overload that takes an index; the next line uses the one that
    // takes a name.
    EXPECT_EQ(nullptr, server->get_DatabaseInfo(uint16_t(1)));
    EXPECT_EQ(nullptr, server->get_DatabaseInfo(String("db")));
    server->AddUser(u"u", u"secret", true);
    server->AddUser(String("u"), String("secret"), false);
    server->ChangeUserPassword(u"u", u"secret");
    server->ChangeUserPassword(String("u"), String("secret"));
    server->get_UserEntry(0, entry);
    EXPECT_EQ(String("kept"), entry.name);
    EXPECT_TRUE(entry.administrator);

    // References again, because their addresses are compared below as well as their contents.
    const String& address = client->get_Address();
    const String& login = client->get_Login();
    const String& name = database->get_Name();
    const String& path = database->get_Path();
    for (const String* text : {&address, &login, &name, &path})
        EXPECT_EQ(String("0"), *text);
    // The proxy made here is a temporary that is gone after this statement. The equal addresses
    // show that the text belongs to the method and not to an object.
    EXPECT_EQ(&address, &MakeProxy<ClientInfoProxy>(session)->get_Address());
    EXPECT_EQ(&login, &client->get_Login());
    EXPECT_EQ(&name, &MakeProxy<DatabaseInfoProxy>(session)->get_Name());
    EXPECT_EQ(&path, &database->get_Path());
    // Methods of one class must not share a text with each other, or setting one would change the
    // other.
    EXPECT_NE(&address, &login);
    EXPECT_NE(&name, &path);
    EXPECT_EQ(0, client->get_Port());
    EXPECT_EQ(0u, client->get_ConnectionID());
    EXPECT_EQ(0, client->get_CursorCount());
    EXPECT_EQ(0, database->get_ClientCount());
    EXPECT_EQ(0, database->get_CursorCount());
    EXPECT_EQ(nullptr, database->get_ClientInfo(0));

    // The one real call. Its request being alone in the record proves that the placeholders sent
    // nothing, and its answer of 2 that the connection is still in step.
    session.server->QueueReply(ReplyWriter().U32(2).Packet());
    EXPECT_EQ(2u, server->get_UserCount());
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0xE7705B11u, requests[0].command);
}

// Refresh is a real remote call in both information stubs, unlike their getters. It takes an
// answer without parameters and throws on an error reply.
TEST_F(ServerStubTest, TheInformationStubsRefreshRemotely)
{
    StubSession session;
    smart_ptr<ClientInfoProxy> client = MakeProxy<ClientInfoProxy>(session);
    smart_ptr<DatabaseInfoProxy> database = MakeProxy<DatabaseInfoProxy>(session);
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Packet());
    // The first two replies succeed and these two fail, so each stub meets one of both kinds in
    // the order of the calls below.
    session.server->QueueReply(test::ErrorReply(0x82504, "gone"));
    session.server->QueueReply(test::ErrorReply(0x82504, "gone"));

    client->Refresh();
    database->Refresh();
    EXPECT_THROW(client->Refresh(), xConnectionError);
    EXPECT_THROW(database->Refresh(), xConnectionError);

    const auto requests = session.CallRequests();
    ASSERT_EQ(4u, requests.size());
    // Each class has its own Refresh command. The pair appears twice because the failing calls
    // must also have reached the server.
    const uint32_t commands[] = {0x2D1713CD, 0xD55D60DE, 0x2D1713CD, 0xD55D60DE};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(commands[i], requests[i].command);
        EXPECT_EQ(0, requests[i].count);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
