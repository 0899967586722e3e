// The server administration proxy: its identity, its own requests over the test
// server's user and database table, the password forms and Shutdown/Restart.
#include "remote/proxies/ZC_Server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors/EngineErrors.h"
#include "base/errors/UserEntry.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "tests/remote/support/AdminSession.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/TestCertificates.h"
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
using test::Md5Hex;
using test::ReplyWriter;
using test::ServerAdministration;
using test::ServerRequest;

// Each user request has two commands, one for the UTF-16 overload and one for the String overload.
// The command follows the overload, even where the texts end up in the same form.
constexpr uint32_t kAddUser16 = 0xC1BC438D;
constexpr uint32_t kAddUser = 0x51D95FF8;
constexpr uint32_t kChangeUserPassword16 = 0x787F9B0C;
constexpr uint32_t kChangeUserPassword = 0xEA1702AA;

// The digest as it stands in a request: the 32 hexadecimal characters of the MD5 sum, with no
// length in front and no terminator.
Bytes DigestOf(const std::string& password)
{
    const std::string hex = Md5Hex(password);
    return Bytes(hex.begin(), hex.end());
}

// Reads the digest from the server's own table, so a test sees what the server stored and not just
// what the client sent.
std::string DigestOfUser(const AdminSession& session, const std::string& name)
{
    for (const test::ServerUser& user : session.server->get_Administration().users)
        if (user.name == name)
            return user.digest;
    // An unknown user gives the empty text, which equals no digest, so comparing it with an
    // expected digest fails.
    return {};
}

class ServerProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The code is global; clearing it keeps one test's error from satisfying another.
        gLastClientError = 0;
    }

    test::Watchdog mWatchdog{"ServerProxyTest"};
};

// The administration has no remote object of its own. Its requests are addressed to the
// connection's id, and so the registry has no entry for it.
TEST_F(ServerProxyTest, IsMadeOnTheConnectionsOwnIdAndStaysOutOfTheRegistry)
{
    // The inner handler checks the error code and throws again, so that the outer macro can check
    // the type.
    EXPECT_THROW(
        {
            try
            {
                CreateServer(nullptr);
            }
            catch (const xFeatureError& error)
            {
                EXPECT_EQ(error.get_ErrorCode(), 0xA503u);
                throw;
            }
        },
        xFeatureError);

    AdminSession session;
    // The proxy opened the connection it was given.
    ASSERT_NE(session.connection->get_ID(), 0u);
    EXPECT_EQ(session.proxy->get_RemoteID(), session.connection->get_ID());
    EXPECT_EQ(GetClientStubRegistry(*session.connection)->Find(session.connection->get_ID()), nullptr);
    // 1905 is answered with the I_Server part; the casts matter because each interface part can
    // have its own address.
    EXPECT_EQ(session.proxy->QueryInterface(1905), static_cast<I_Server*>(session.proxy.get()));
    EXPECT_EQ(session.proxy->QueryInterface(IID_I_Connectable), static_cast<I_Connectable*>(session.proxy.get()));

    smart_ptr<I_Server> created(CreateServer(session.connection.get()));
    EXPECT_EQ(static_cast<ZC_Server*>(created.get())->get_RemoteID(), session.connection->get_ID());
}

// Makes all the calls first and compares the recorded requests in one go at the end. Calls that
// find nothing are in that list as well, since the client cannot know the answer beforehand.
TEST_F(ServerProxyTest, AdministrationRequestsReadTheServersTable)
{
    AdminSession session;
    const uint32_t id = session.connection->get_ID();

    EXPECT_EQ(session.proxy->get_ConnectionCount(), 1u);

    // The typed 2 picks the overload by index and not the one by name; the request carries it in
    // four bytes.
    smart_ptr<I_DatabaseInfo> second = session.proxy->get_DatabaseInfo(uint16_t{2});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get_Name(), String("staff"));
    // The table ends at index 2. An index beyond it, like an unknown name, gives a null pointer
    // and no exception.
    EXPECT_FALSE(session.proxy->get_DatabaseInfo(uint16_t{3}));
    smart_ptr<I_DatabaseInfo> named = session.proxy->get_DatabaseInfo(String("sales"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->get_Name(), String("sales"));
    EXPECT_FALSE(session.proxy->get_DatabaseInfo(String("nowhere")));

    UserEntry entry;
    session.proxy->get_UserEntry(1, entry);
    EXPECT_EQ(entry.name, String("anna"));
    EXPECT_TRUE(entry.administrator);
    // The entry is reused on purpose: bob's data replaces anna's, and the look-up of user 3 below
    // has something to leave untouched.
    session.proxy->get_UserEntry(2, entry);
    EXPECT_EQ(entry.name, String("bob"));
    EXPECT_FALSE(entry.administrator);
    // Not found: the entry stays as it was.
    session.proxy->get_UserEntry(3, entry);
    EXPECT_EQ(entry.name, String("bob"));

    const std::vector<ServerRequest> requests = session.CallRequests();
    // One row per call above, in call order. The count has no parameters, an index goes as a
    // 32-bit number and a name as 8-bit text.
    const struct
    {
        uint32_t command;
        Bytes parameters;
    } expected[] = {
        {0x680991C5, {}},
        {0x6B21595A, ReplyWriter().U32(2).get_Bytes()},
        {0x6B21595A, ReplyWriter().U32(3).get_Bytes()},
        {0x11CF1A97, ReplyWriter().Text8("sales").get_Bytes()},
        {0x11CF1A97, ReplyWriter().Text8("nowhere").get_Bytes()},
        {0x46FCA8F4, ReplyWriter().U32(1).get_Bytes()},
        {0x46FCA8F4, ReplyWriter().U32(2).get_Bytes()},
        {0x46FCA8F4, ReplyWriter().U32(3).get_Bytes()},
    };
    // Ends the test on a wrong count, because the loop uses one index for both lists.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].command, expected[i].command);
        EXPECT_EQ(requests[i].parameters, expected[i].parameters);
        EXPECT_EQ(requests[i].remoteID, id);
        EXPECT_EQ(requests[i].version, 0x300);
    }
}

// The connection count hides an error answer and returns 0, so a caller has to ask
// GetLastClientError to tell it from a real 0. The other look-ups throw.
TEST_F(ServerProxyTest, ErrorAnswers)
{
    AdminSession session;
    // Quiet: 0, nothing raised, the server's code kept.
    session.server->QueueReply(test::ErrorReply(0x42000, "no"));
    EXPECT_EQ(session.proxy->get_ConnectionCount(), 0u);
    EXPECT_EQ(GetLastClientError(), 0x42000u);

    // Throwing: the server's code, no proxy, the entry as it was.
    const std::function<void()> throwing[] = {
        [&] { session.proxy->get_DatabaseInfo(uint16_t{1}); },
        [&] { session.proxy->get_DatabaseInfo(String("sales")); },
        [&]
        {
            UserEntry entry;
            entry.name = String("kept");
            try
            {
                session.proxy->get_UserEntry(1, entry);
            }
            catch (...)
            {
                // The entry must be checked here, while it is still in scope; the exception then
                // goes on to the handler that checks its code.
                EXPECT_EQ(entry.name, String("kept"));
                throw;
            }
        },
    };
    for (const auto& call : throwing)
    {
        // Each call uses up one reply. The code differs from the 0x42000 above, so a code left
        // over from the quiet case would be noticed.
        session.server->QueueReply(test::ErrorReply(0x42001, "refused"));
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const zsql::xSyntaxOrAccessSQLError& error)
        {
            EXPECT_EQ(error.get_ErrorCode(), 0x42001u);
        }
    }
}

// A row of the password tests: versionText is what the server reports, while version is what the
// request's header must say, and the two need not match.
struct PasswordCase
{
    const char* name;
    std::string versionText;
    std::function<void(ZC_Server&)> call;
    uint32_t command;
    uint16_t version;
    uint16_t count;
    Bytes parameters;
};

// Below 0x310 the password goes as plain text, from 0x310 on as its digest. The header never names
// more than 0x310 in these requests: a "3.5.2" server is sent 0x310 too, because the form has not
// changed since then.
TEST_F(ServerProxyTest, PasswordFormsFollowTheAgreedVersion)
{
    const Bytes name8 = ReplyWriter().Text8("bob").get_Bytes();
    const Bytes name16 = ReplyWriter().Text16(u"bob").get_Bytes();
    const Bytes digest = DigestOf("new");
    const auto join = [](std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Example from the first row: "bob" as 8-bit text followed by the 32 digest characters of
    // "new", two parameters under version 0x310. AddUser has a third parameter, the administrator
    // flag, in one byte.
    const PasswordCase cases[] = {
        {"String at 0x310", "3.1", [](ZC_Server& s) { s.ChangeUserPassword(String("bob"), String("new")); },
         kChangeUserPassword, 0x310, 2, join({name8, digest})},
        {"String at 0x352", "3.5.2", [](ZC_Server& s) { s.ChangeUserPassword(String("bob"), String("new")); },
         kChangeUserPassword, 0x310, 2, join({name8, digest})},
        {"UTF-16 at 0x352", "3.5.2", [](ZC_Server& s) { s.ChangeUserPassword(u"bob", u"new"); },
         kChangeUserPassword16, 0x310, 2, join({name16, digest})},
        {"String at 0x300", "3.0", [](ZC_Server& s) { s.ChangeUserPassword(String("bob"), String("new")); },
         kChangeUserPassword, 0x300, 2, join({name8, ReplyWriter().Text8("new").get_Bytes()})},
        // At 0x300 the UTF-16 texts go as Strings.
        {"UTF-16 at 0x300", "3.0", [](ZC_Server& s) { s.ChangeUserPassword(u"bob", u"new"); },
         kChangeUserPassword16, 0x300, 2, join({name8, ReplyWriter().Text8("new").get_Bytes()})},
        {"AddUser String at 0x352", "3.5.2", [](ZC_Server& s) { s.AddUser(String("carl"), String("new"), true); },
         kAddUser, 0x310, 3, join({ReplyWriter().Text8("carl").get_Bytes(), digest, ReplyWriter().Bool(true).get_Bytes()})},
        {"AddUser String at 0x300", "3.0", [](ZC_Server& s) { s.AddUser(String("carl"), String("new"), false); },
         kAddUser, 0x300, 3,
         ReplyWriter().Text8("carl").Text8("new").Bool(false).get_Bytes()},
    };
    for (const PasswordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new session for each row, since the version is agreed at login and the user table must
        // start without the previous row's changes.
        AdminSession session(c.versionText);
        c.call(*session.proxy);
        const std::vector<ServerRequest> requests = session.CallRequests();
        // Exactly one request: these calls go by the version agreed at login and do not ask the
        // server again, unlike AddUser with UTF-16 text.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].command, c.command);
        EXPECT_EQ(requests[0].version, c.version);
        EXPECT_EQ(requests[0].count, c.count);
        EXPECT_EQ(requests[0].parameters, c.parameters);
        EXPECT_EQ(requests[0].remoteID, session.connection->get_ID());
        // The server took the password in the form it read.
        const std::string user = c.command == kAddUser ? "carl" : "bob";
        // Plain or digested, the password must end as the same digest in the server's table, so
        // the server hashes what it receives as plain text.
        EXPECT_EQ(DigestOfUser(session, user), Md5Hex("new"));
    }
}

// This overload asks the server for its version before each call and goes by that answer, not by
// the version of the login. The two rows cross the versions so that using the wrong one would
// show.
TEST_F(ServerProxyTest, AddUserWithUtf16TextFollowsTheProbeOfEachCall)
{
    const struct
    {
        const char* loginText;
        const char* probeText;
        uint16_t version;
        // When the probe says "3.0", the password goes as UTF-16 text. ChangeUserPassword differs
        // here, as its UTF-16 overload sends 8-bit text to such a server.
        Bytes password;
    } cases[] = {
        {"3.5.2", "3.0", 0x300, ReplyWriter().Text16(u"pw").get_Bytes()},
        {"3.0", "3.5.2", 0x310, DigestOf("pw")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.probeText);
        AdminSession session(c.loginText);
        // Two users, because a single call could not show that the probe is repeated and its
        // answer not kept.
        for (const char16_t* name : {u"carl", u"dora"})
        {
            // Only the probe's answer is scripted; the AddUser request after it is handled by the
            // test server's own administration.
            session.server->QueueReply(ReplyWriter().Text8(c.probeText).Packet());
            session.proxy->AddUser(name, u"pw", false);
        }
        const std::vector<ServerRequest> requests = session.CallRequests();
        ASSERT_EQ(requests.size(), 4u);
        // The requests come in pairs, the probe at i and its AddUser at i + 1, which makes 4 for
        // two users.
        for (size_t i = 0; i < 4; i += 2)
        {
            EXPECT_EQ(requests[i].command, 0xA7A66153u);
            EXPECT_EQ(requests[i + 1].command, kAddUser16);
            EXPECT_EQ(requests[i + 1].version, c.version);
            EXPECT_EQ(requests[i + 1].count, 3);
        }
        Bytes expected = ReplyWriter().Text16(u"dora").get_Bytes();
        expected.insert(expected.end(), c.password.begin(), c.password.end());
        // The last byte is the administrator flag, false in these calls.
        expected.push_back(0);
        EXPECT_EQ(requests[3].parameters, expected);
        EXPECT_EQ(DigestOfUser(session, "dora"), Md5Hex("pw"));
    }
}

// bob is in the table from the start and nobody is not, so adding the first and changing the
// second are both refused. The refusal comes out as xConnectionError with the server's code,
// whichever overload was used.
TEST_F(ServerProxyTest, ServerRefusalsOfUserRequestsAreThrown)
{
    AdminSession session;
    const struct
    {
        std::function<void()> call;
        int32_t code;
    } cases[] = {
        {[&] { session.proxy->AddUser(String("bob"), String("x"), false); }, ServerAdministration::kUserExists},
        {[&] { session.proxy->AddUser(u"bob", u"x", false); }, ServerAdministration::kUserExists},
        {[&] { session.proxy->ChangeUserPassword(String("nobody"), String("x")); },
         ServerAdministration::kUnknownUser},
        {[&] { session.proxy->ChangeUserPassword(u"nobody", u"x"); }, ServerAdministration::kUnknownUser},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xConnectionError& error)
        {
            // The server's constants are signed and the exception's code is not, hence the cast.
            EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(c.code));
        }
    }
    // bob's first password is "old"; a refused AddUser must not have replaced it with "x".
    EXPECT_EQ(DigestOfUser(session, "bob"), Md5Hex("old"));
}

// The plain text of a "3.0" server and the unsalted digest of newer ones alike
// log in whoever holds them.
TEST_F(ServerProxyTest, PasswordsInEitherFormNeedTheConnectionsPermissionOverAnUnverifiedStream)
{
    for (const char* versionText : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(versionText);
        AdminSession session(versionText);
        // The login went with the permission; without it the administration's
        // password requests stay home as the login would.
        session.connection->put_PlainPasswordsAllowed(false);
        // Both overloads of both requests, since each builds its own request and must check the
        // permission before the password goes into it.
        const std::function<void()> calls[] = {
            [&] { session.proxy->AddUser(String("carl"), String("hunter2"), false); },
            [&] { session.proxy->AddUser(u"carl", u"hunter2", false); },
            [&] { session.proxy->ChangeUserPassword(String("bob"), String("hunter2")); },
            [&] { session.proxy->ChangeUserPassword(u"bob", u"hunter2"); },
        };
        for (const auto& call : calls)
        {
            try
            {
                call();
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(error.get_ErrorCode(), kErrConnectionError);
                // The message has to name the setter that lifts the refusal. find answers -1 when
                // the text does not occur.
                EXPECT_NE(error.get_Param(1).find(u"put_PlainPasswordsAllowed(true)"), -1);
                // The password must not leak into an error text that may end up in a log, so all
                // three parameters are searched for it.
                for (uint32_t i = 1; i <= 3; ++i)
                    EXPECT_EQ(error.get_Param(i).find(u"hunter2"), -1);
            }
        }
        // Only the UTF-16 AddUser's probe went out; no password did.
        const std::vector<ServerRequest> requests = session.CallRequests();
        // Of four calls just one left a request. That overload needs the probe to choose the
        // password's form, so it asks for the version before the refusal; the probe itself carries
        // no password.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].command, 0xA7A66153u);
        EXPECT_EQ(DigestOfUser(session, "bob"), Md5Hex("old"));
    }
}

// The counterpart of the test above: over a stream whose certificate was verified, the requests go
// out in the same two forms as before, plain text for "3.0" and the digest for "3.5.2".
TEST_F(ServerProxyTest, PasswordsInEitherFormGoOverVerifiedTlsWithoutPermission)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    // Has to come before the session connects, because the server's certificate is checked against
    // these authorities during the handshake.
    internal::AddTrustedCertificates(certificates.caFile.c_str());
    for (const auto& [versionText, requestVersion] : {std::pair<const char*, uint16_t>{"3.0", 0x300}, {"3.5.2", 0x310}})
    {
        SCOPED_TRACE(versionText);
        AdminSession session(versionText, &certificates.trusted);
        session.proxy->ChangeUserPassword(String("bob"), String("new"));
        const std::vector<ServerRequest> requests = session.CallRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].version, requestVersion);
        // The server's table is checked too, since the right version in the header alone would not
        // prove that the password arrived in a readable form.
        EXPECT_EQ(DigestOfUser(session, "bob"), Md5Hex("new"));
    }
    // The added authorities apply to the whole process, so they are taken out again for the tests
    // that follow.
    internal::ClearTrustedCertificates();
}

// A server that is going down may never answer, so both calls send their request, close the
// connection and return. No reply is queued here.
TEST_F(ServerProxyTest, ShutdownAndRestartCloseTheConnectionWithoutReadingAnAnswer)
{
    const struct
    {
        const char* name;
        std::function<void(ZC_Server&)> call;
        uint32_t command;
    } cases[] = {
        {"Shutdown", [](ZC_Server& s) { EXPECT_TRUE(s.Shutdown(static_cast<EShutdownType>(3), 60)); }, 0x342C265F},
        {"Restart", [](ZC_Server& s) { s.Restart(static_cast<EShutdownType>(3), 60); }, 0x73E9BE07},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdminSession session;
        // Kept beforehand, because closing sets the connection's id to 0 and the recorded request
        // still has to be compared with the old one.
        const uint32_t id = session.connection->get_ID();
        c.call(*session.proxy);
        EXPECT_EQ(session.connection->get_ID(), 0u);
        EXPECT_FALSE(session.connection->get_IsConnected());
        // The client waited for no answer, so its return does not prove that the server has read
        // everything. Stopping the server first lets the list below be complete.
        session.server->Stop();
        const std::vector<ServerRequest> requests = session.CallRequests();
        // The command itself comes first and a second request, command 2, follows it; the order
        // must hold, as the first one needs the connection still open.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].command, c.command);
        EXPECT_EQ(requests[0].remoteID, id);
        // The kind of shutdown goes as a 16-bit number, the 60 after it as a 32-bit one.
        EXPECT_EQ(requests[0].parameters, ReplyWriter().I16(3).U32(60).get_Bytes());
        EXPECT_EQ(requests[1].command, 2u);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
