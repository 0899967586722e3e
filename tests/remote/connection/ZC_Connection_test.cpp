/*
 * Drives ZC_Connection against servers on the loopback address and compares both ends: what the
 * client returns or throws, and which requests the server recorded. Open receives the server's
 * four-byte id, sends a version probe, and lets the probe's answer decide the login's version and
 * the form of the password. After that, get_IsConnected sends a ping, and closing or destroying an
 * open connection sends a closing request. Several tests also read gLastClientError and
 * gHighestProtocolServerSupport, which are shared by the whole process; the fixture resets only
 * the first of them.
 */
#include "remote/connection/ZC_Connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/SOCK_Stream.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/AllocationProbe.h"
#include "tests/remote/support/FreedSecretBlocks.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/TestServer.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::TestServer;

// Command number of the version probe that Open sends before the login. The other numbers the
// tests expect are 1 for the login, 2 for the closing request, 3 for the ping and 16 for the query
// of the highest protocol.
constexpr uint32_t kProbe = 0xA7A66153;
constexpr uint32_t kServerID = 0x0A0B0C0D;

// Builds a text parameter as the login carries it: a four-byte big-endian length, a byte 1, then
// the characters. "anna" becomes 00 00 00 04 01 61 6E 6E 61. Just the lowest length byte is filled
// in, so the text may have at most 255 bytes.
Bytes Text8(const std::string& text)
{
    // An empty text is the zero length alone, without the byte 1 that follows other lengths.
    if (text.empty())
        return {0, 0, 0, 0};
    Bytes bytes{0, 0, 0, static_cast<uint8_t>(text.size()), 1};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Whether something accepts TCP connections on 127.0.0.1 at `port`.
bool IsListening(uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Every failure counts as "not listening", a failed socket call included, because connect on
    // descriptor -1 fails as well.
    const bool listening = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return listening;
}

// A connection that sends its password only over verified TLS, as every new one.
smart_ptr<ZC_Connection> MakeStrictConnection(uint16_t port)
{
    // The 5 is the answer time-out in seconds; the test of the unanswered login passes 1 there and
    // gets "within 1 second" in its message.
    return smart_ptr<ZC_Connection>(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr, port, 5, nullptr));
}

// A connection to the loopback test server, which takes the password over plain
// TCP: the host's permission is what lets the login go.
smart_ptr<ZC_Connection> MakeConnection(uint16_t port, const char* encoding = nullptr, const char* extra = nullptr,
                                        const char* password = "secret")
{
    smart_ptr<ZC_Connection> connection(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String(password), encoding, port, 5, extra));
    // Has to come before Open, which decides whether the password may go as soon as the probe is
    // answered.
    connection->put_PlainPasswordsAllowed(true);
    return connection;
}

TestServer::Options ServerSaying(const std::string& versionText)
{
    TestServer::Options options;
    options.versionText = versionText;
    return options;
}

// Installs the test services and clears the last error before each test, since an earlier test's
// failure would otherwise still be in that global. gHighestProtocolServerSupport is not reset, so
// a test may read it only after an Open of its own.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        gLastClientError = 0;
    }
    test::Watchdog mWatchdog{"ConnectionTest"};
};

// One row of the login table: the version text the server gives, the two optional login texts, and
// the version and password form expected in return. A null encoding or extra is expected on the
// wire as an empty text.
struct LoginCase
{
    const char* probeAnswer;
    const char* encoding;
    const char* extra;
    uint16_t loginVersion;
    bool digest;
};

// Each part of the version text becomes one hex digit and a missing part becomes zero: "3.5.2"
// gives 0x352 and "3.1" gives 0x310. Of the versions tried, 3.0 gets the password as text and the
// newer ones get its MD5 digest.
TEST_F(ConnectionTest, LoginFormFollowsTheProbeAnswer)
{
    const LoginCase cases[] = {
        {"3.0", nullptr, nullptr, 0x300, false},
        {"3.5.2", nullptr, nullptr, 0x352, true},
        {"3.1", nullptr, nullptr, 0x310, true},
        {"3.0", "UTF-8", "app=demo", 0x300, false},
    };
    for (const LoginCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.probeAnswer) + (c.encoding ? " with encoding" : ""));
        TestServer server(ServerSaying(c.probeAnswer));
        smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port(), c.encoding, c.extra);
        EXPECT_EQ(connection->Open(), kServerID);
        EXPECT_EQ(connection->get_ID(), kServerID);
        server.Stop();

        // The connection is still alive here, so the closing request that its destruction sends is
        // not in the list; exactly the probe and the login are.
        const std::vector<test::ServerRequest> requests = server.get_Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].command, kProbe);
        // The probe goes out as 0x300 whatever the server turns out to be, because its version is
        // not known yet. The id is known already, as it arrives before the first request.
        EXPECT_EQ(requests[0].version, 0x300);
        EXPECT_EQ(requests[0].remoteID, kServerID);
        EXPECT_TRUE(requests[0].parameters.empty());

        const std::string digest = test::Md5Hex("secret");
        // The digest goes as its 32 hex characters alone, without the length and the byte 1 that
        // Text8 puts before the plain password.
        const Bytes password = c.digest ? Bytes(digest.begin(), digest.end()) : Text8("secret");
        EXPECT_EQ(requests[1].command, 1u);
        EXPECT_EQ(requests[1].version, c.loginVersion);
        EXPECT_EQ(requests[1].remoteID, kServerID);
        // The five parameters are the encoding, the two bytes 00 01, the user name, the password
        // and the extra text, in this order.
        EXPECT_EQ(requests[1].count, 5);
        EXPECT_EQ(requests[1].parameters, Join({Text8(c.encoding ? c.encoding : ""), {0x00, 0x01}, Text8("anna"),
                                                password, Text8(c.extra ? c.extra : "")}));
        EXPECT_EQ(server.get_AcceptedLogins(), 1);
        EXPECT_EQ(connection->get_ProtocolVersion(), c.loginVersion);
        EXPECT_EQ(gHighestProtocolServerSupport, c.loginVersion);
    }
}

// Runs once per password form, because the digest is as much a secret as the text: either one is
// enough to log in.
TEST_F(ConnectionTest, TheLoginRequestIsWipedBeforeItsBytesAreFreed)
{
    for (const char* probeAnswer : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(probeAnswer);
        TestServer server(ServerSaying(probeAnswer));
        smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
        // Starts watching after the connection is built and just before Open, so the count covers
        // what Open frees.
        test::FreedSecretBlocks freed;
        EXPECT_EQ(connection->Open(), kServerID);
        // The probe holds no secret; the login's buffer is the one block wiped.
        EXPECT_EQ(freed.get_Count(), 1u);
        EXPECT_TRUE(freed.get_AllWiped());
        server.Stop();
    }
}

// Nothing is opened, so no server is needed: the encoding given to the constructor settles the
// answer. A null encoding counts as single-byte, and UTF-16 is recognised without its hyphen and
// in lower case too.
TEST_F(ConnectionTest, SingleByteUnlessTheEncodingIsUtf16)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true}, {"UTF-8", true}, {"UTF-16", false}, {"UTF16", false}, {"utf16", false}};
    for (const auto& [encoding, singleByte] : cases)
        EXPECT_EQ(MakeConnection(5000, encoding)->get_IsSingleByte(), singleByte) << (encoding ? encoding : "null");
}

TEST_F(ConnectionTest, DefaultPortFallsBackTo15433)
{
    // A listener on the default port would take the connection, and the fallback would not get its
    // turn.
    if (IsListening(ZC_Connection::kDefaultPort))
        GTEST_SKIP() << "something listens on port 15432";
    TestServer::Options options;
    options.port = ZC_Connection::kFallbackPort;
    std::unique_ptr<TestServer> server;
    try
    {
        // Construction throws when the port cannot be had. That says nothing about the client, so
        // the test is skipped instead of failed.
        server = std::make_unique<TestServer>(options);
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "port 15433 is taken";
    }
    smart_ptr<ZC_Connection> connection = MakeConnection(ZC_Connection::kDefaultPort);
    EXPECT_EQ(connection->Open(), kServerID);
    // Open replaces the port that was asked for with the one that answered, so the getter now
    // gives 15433 instead of 15432.
    EXPECT_EQ(connection->get_Port(), ZC_Connection::kFallbackPort);
}

// Port 5000 is not the default port, so no fallback is tried and the message names one port only.
// The failure leaves the id at 0 and the port as it was given.
TEST_F(ConnectionTest, AClosedPortFailsAtOnceAndLeavesTheConnectionClosed)
{
    if (IsListening(5000))
        GTEST_SKIP() << "something listens on port 5000";
    smart_ptr<ZC_Connection> connection = MakeConnection(5000);
    try
    {
        connection->Open();
        FAIL() << "Open succeeded";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x82000u);
        EXPECT_EQ(error.get_ErrorString(), String("Cannot connect to the server at 127.0.0.1, port 5000: Connection "
                                                  "refused. Make sure the server address and port number are "
                                                  "correct."));
    }
    EXPECT_EQ(gLastClientError, 0x82000u);
    EXPECT_EQ(connection->get_ID(), 0u);
    EXPECT_EQ(connection->get_Port(), 5000);
    EXPECT_FALSE(connection->get_IsConnected());
}

// Stands in for the host name resolver and fails for every name, so the test does not depend on
// the DNS of the machine it runs on.
int UnknownHost(const char*, in_addr*)
{
    return -1;
}

// The default port is tried and then the fallback: the message names both.
TEST_F(ConnectionTest, AnUnknownHostIsNamedWithThePortsTried)
{
    // The hook is a global, so the real resolver is kept here and put back at the end for the
    // tests that follow.
    const auto resolver = internal::pResolveHostName;
    internal::pResolveHostName = UnknownHost;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("db.example.invalid"), String("anna"),
                                                          String("secret"), nullptr, ZC_Connection::kDefaultPort, 5,
                                                          nullptr));
    try
    {
        connection->Open();
        // ADD_FAILURE and not FAIL: FAIL returns from the test at once, which would skip the line
        // that restores the resolver.
        ADD_FAILURE() << "Open succeeded";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x82000u);
        EXPECT_EQ(error.get_ErrorString(),
                  String("Cannot connect to the server at db.example.invalid, port 15432 or 15433: the host name is "
                         "not known. Make sure the server address and port number are correct."));
    }
    internal::pResolveHostName = resolver;
}

// A TLS server reads the plain login as a handshake and says nothing; the wait
// ends at the answer time-out with a message that says so.
TEST_F(ConnectionTest, APlainConnectionToATlsServerSaysTheLoginWasNotAnswered)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    TestServer::Options options;
    options.identity = &certificates.trusted;
    TestServer server(options);
    // The time-out is 1 second to keep the wait short. No permission for plain passwords is
    // needed, because the password is not due until the probe has been answered, and here no
    // answer comes.
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 1, nullptr));
    try
    {
        connection->Open();
        FAIL() << "Open succeeded";
    }
    catch (const xStreamError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x6050Au);
        EXPECT_EQ(error.get_ErrorString(),
                  String(("The server at 127.0.0.1, port " + std::to_string(server.get_Port()) +
                          " did not answer the login within 1 second; a server that expects TLS does not answer a "
                          "plain connection (UseSSL on the connection).")
                             .c_str()));
    }
    EXPECT_EQ(gLastClientError, 0x6050Au);
    EXPECT_FALSE(connection->get_IsConnected());
}

TEST_F(ConnectionTest, ARefusedLoginClosesAndCarriesTheServersError)
{
    // The first row shows a code for which the client puts its own description in place of the
    // server's text; the second shows the server's text passed on unchanged.
    const struct
    {
        int32_t code;
        const char* text;
        const char* description;
    } cases[] = {
        {0x2C000, "unknown encoding KOI9", "Invalid character set."},
        {0x28001, "No such user.", "No such user."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        TestServer::Options options;
        options.loginErrorCode = c.code;
        options.loginErrorText = c.text;
        TestServer server(options);
        smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
        try
        {
            connection->Open();
            FAIL() << "Open succeeded";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(c.code));
            EXPECT_EQ(error.get_ErrorString(), String(c.description));
        }
        // The description can still be read from the connection after the exception, although the
        // refused login has set its id back to 0.
        EXPECT_EQ(connection->get_ErrorDescription(), String(c.description));
        EXPECT_EQ(gLastClientError, static_cast<uint32_t>(c.code));
        EXPECT_EQ(connection->get_ID(), 0u);
    }
}

// A server that answers the version probe with an envelope of a few dozen bytes
// that claims a plain length of 1 GiB: Open fails as for any damaged answer,
// reserving only what arrived, and leaves the connection closed.
TEST_F(ConnectionTest, AProbeAnswerThatClaimsAGibibyteFailsWithoutReservingIt)
{
    Bytes envelope = test::MakeEnvelope(test::MakePacket(79, Text8("3.5.2"), 1));
    ASSERT_LT(envelope.size(), 64u);
    // Bytes 8 to 11 hold the plain length, high byte first, so 40 00 00 00 claims 1,073,741,824
    // bytes. The rest of the envelope stays as it was made.
    envelope[8] = 0x40;
    envelope[9] = envelope[10] = envelope[11] = 0x00;
    test::LoopbackPeer peer;
    // The script follows the order Open expects: the id first, then the probe is read and
    // answered. AwaitClose as the last step makes the Join below depend on the client closing its
    // end.
    peer.Send({0x0A, 0x0B, 0x0C, 0x0D}).ReadPacket().Send(envelope).AwaitClose();
    peer.Start();
    smart_ptr<ZC_Connection> connection = MakeConnection(peer.get_Port());
    // Created after the peer and the connection, right before Open, so that the largest allocation
    // it reports belongs to the attempt itself.
    test::AllocationProbe probe;
    try
    {
        connection->Open();
        ADD_FAILURE() << "Open succeeded";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x82515u);
    }
    catch (const std::exception& error)
    {
        // Reached by something like std::bad_alloc or std::length_error from an oversized buffer.
        // Callers expect the client's own exception types, so even a clean stop by a standard one
        // counts as a failure.
        ADD_FAILURE() << "a standard exception left Open: " << error.what();
    }
    // The bound is 8 MiB, or 8,388,608 bytes: roomy enough for ordinary buffers and still 128
    // times smaller than the claimed length.
    EXPECT_LT(probe.get_Largest(), 8u << 20);
    EXPECT_EQ(connection->get_ID(), 0u);
    EXPECT_TRUE(peer.Join());
}

// The second argument chooses between throwing on an error answer and only recording it; both ways
// set gLastClientError. The connection is not opened, as the answers are handed in directly.
TEST_F(ConnectionTest, VerifyResponseRecordsOrThrowsTheErrorAnswer)
{
    smart_ptr<ZC_Connection> connection = MakeConnection(5000);
    // An error answer is command 69 with a four-byte big-endian code and a text: 00 01 23 45 is
    // read as 0x12345. Command 79 is the success answer.
    const Bytes error = test::MakePacket(69, Join({{0x00, 0x01, 0x23, 0x45}, Text8("bad request")}), 2);

    test::ReceivedPacket success(test::MakePacket(79));
    EXPECT_EQ(connection->VerifyResponse(success.get(), true, 79), 79u);
    EXPECT_EQ(gLastClientError, 0u);

    test::ReceivedPacket recorded(error);
    // The result is the command that arrived, 69, and not the expected 79, so a caller that passes
    // false has to compare it.
    EXPECT_EQ(connection->VerifyResponse(recorded.get(), false, 79), 69u);
    EXPECT_EQ(gLastClientError, 0x12345u);
    EXPECT_EQ(connection->get_ErrorDescription(), String("bad request"));
    EXPECT_EQ(connection->get_FinalMessage(), String("bad request"));

    // Cleared so that the last check proves the throwing path sets the error itself and does not
    // just find the value recorded above.
    gLastClientError = 0;
    test::ReceivedPacket thrown(error);
    try
    {
        connection->VerifyResponse(thrown.get(), true, 79);
        FAIL() << "no exception";
    }
    catch (const xConnectionError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x12345u);
        EXPECT_EQ(e.get_ErrorString(), String("bad request"));
    }
    EXPECT_EQ(gLastClientError, 0x12345u);
}

TEST_F(ConnectionTest, PingCloseAndDestruction)
{
    // Never opened: no traffic, and destroying it sends nothing.
    EXPECT_FALSE(MakeConnection(5000)->get_IsConnected());

    TestServer server(ServerSaying("3.5.2"));
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    connection->Open();
    EXPECT_TRUE(connection->get_IsConnected());
    connection->Close(true);
    EXPECT_EQ(connection->get_ID(), 0u);
    EXPECT_FALSE(connection->get_IsConnected());
    connection = nullptr;
    server.Stop();
    // The single 3 is the ping of the first get_IsConnected; the call after Close sends nothing
    // because the id is 0 by then. Close and the destruction that follows it add one closing
    // request between them, not two.
    EXPECT_EQ(server.get_Commands(), (std::vector<uint32_t>{kProbe, 1, 3, 2}));
}

// get_IsConnected is more than a getter: it asks the server, and when no answer comes it closes
// the connection, which is why the id is 0 afterwards.
TEST_F(ConnectionTest, APingWithoutAnswerClosesTheConnection)
{
    TestServer::Options options;
    options.dropPing = true;
    TestServer server(options);
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    connection->Open();
    EXPECT_FALSE(connection->get_IsConnected());
    EXPECT_EQ(connection->get_ID(), 0u);
}

// Opening an open connection does not reconnect. It sends the probe and the login again over the
// existing socket, so the server counts one connection but two logins, and the destruction still
// sends one closing request.
TEST_F(ConnectionTest, ASecondOpenRepeatsProbeAndLoginOnTheSameSocket)
{
    TestServer server(ServerSaying("3.1"));
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    connection->Open();
    EXPECT_EQ(connection->Open(), kServerID);
    connection = nullptr;
    server.Stop();
    EXPECT_EQ(server.get_Commands(), (std::vector<uint32_t>{kProbe, 1, kProbe, 1, 2}));
    EXPECT_EQ(server.get_Connections(), 1);
    EXPECT_EQ(server.get_AcceptedLogins(), 2);
}

// A proxy that only carries an id, for the registry.
class IdProxy : public ZC_Connectable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit IdProxy(uint32_t id) { mRemoteID = id; }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The zero pair ends the table. One static table serves every IdProxy, because the offset
        // of the interface depends on the class and not on the object.
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
};

// Follows one proxy across a Close and a new Open. Close removes the entry but not the proxy,
// which the test still owns and which keeps its id 4 into the next session.
TEST_F(ConnectionTest, EachOpenMakesAFreshRegistryAndCloseEmptiesIt)
{
    TestServer server(ServerSaying("3.5.2"));
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    EXPECT_EQ(connection->get_ClientStubRegistry(), nullptr);
    connection->Open();
    ClientStubRegistry* first = GetClientStubRegistry(*connection);
    ASSERT_NE(first, nullptr);

    auto stale = std::make_unique<IdProxy>(4);
    stale->put_Connection(smart_ptr<I_Connection>(connection));
    first->Register(stale.get());
    EXPECT_EQ(first->Find(4), stale.get());
    connection->Close(true);
    EXPECT_EQ(first->Find(4), nullptr);

    connection->Open();
    ClientStubRegistry* second = connection->get_ClientStubRegistry();
    // From here on the first registry is only compared by address and not used, since the new Open
    // has replaced it.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->empty());

    // A proxy of the same id made after the new Open outlives the stale one.
    IdProxy live(4);
    live.put_Connection(smart_ptr<I_Connection>(connection));
    second->Register(&live);
    // Destroying the stale proxy must not remove the live one's entry: both have id 4, so a
    // removal by id alone would take out the wrong proxy.
    stale.reset();
    EXPECT_EQ(second->Find(4), &live);
}

// Uses two servers to tell the version kept per connection from the global one, which holds
// whatever was learned last. The older server says "3.0" to the probe but has 0x310 as its header
// version.
TEST_F(ConnectionTest, EachConnectionKeepsTheVersionItLearned)
{
    TestServer::Options oldOptions = ServerSaying("3.0");
    oldOptions.headerVersion = 0x310;
    TestServer oldServer(oldOptions);
    TestServer newServer(ServerSaying("3.5.2"));
    smart_ptr<ZC_Connection> toOld = MakeConnection(oldServer.get_Port());
    smart_ptr<ZC_Connection> toNew = MakeConnection(newServer.get_Port());
    toOld->Open();
    toNew->Open();
    EXPECT_EQ(gHighestProtocolServerSupport, 0x352);
    EXPECT_EQ(GetConnectionProtocol(*toOld), 0x300);
    EXPECT_EQ(GetConnectionProtocol(*toNew), 0x352);

    // This call asks the server, as command 16, and raises both the global and the connection's
    // own version to 0x310. The other connection keeps 0x352.
    EXPECT_EQ(GetHighestSupportedProtocol_AvailSince353(*toOld), 0x310);
    EXPECT_EQ(gHighestProtocolServerSupport, 0x310);
    EXPECT_EQ(GetConnectionProtocol(*toOld), 0x310);
    EXPECT_EQ(GetConnectionProtocol(*toNew), 0x352);

    // Still true although the protocol is now 0x310, because the question is put to the server
    // again with a new probe, whose answer is "3.0". That is the second kProbe in the list below.
    EXPECT_TRUE(IsServerVersion_30(*toOld));
    EXPECT_FALSE(IsServerVersion_30(*toNew));
    EXPECT_EQ(gHighestProtocolServerSupport, 0x310);
    toOld = nullptr;
    oldServer.Stop();
    EXPECT_EQ(oldServer.get_Commands(), (std::vector<uint32_t>{kProbe, 1, 16, kProbe, 2}));
}

// The plain text of a "3.0" server and the digest of newer ones alike log in
// whoever recorded them (the digest has no salt: it is the same every session), so
// neither goes over plain TCP unless the host allows it.
TEST_F(ConnectionTest, APasswordInEitherFormIsRefusedOutsideVerifiedTlsUnlessTheHostAllowsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"3.0", "plain text"}, {"3.5.2", "digest"}, {"3.1", "digest"}};
    for (const auto& [probeAnswer, form] : cases)
    {
        SCOPED_TRACE(probeAnswer);
        TestServer server(ServerSaying(probeAnswer));
        smart_ptr<ZC_Connection> connection = MakeStrictConnection(server.get_Port());
        EXPECT_FALSE(connection->get_PlainPasswordsAllowed());
        try
        {
            connection->Open();
            ADD_FAILURE() << "Open succeeded";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(error.get_ErrorCode(), 0x82000u);
            // The message has to name the form that was refused and the call that permits it, but
            // must not contain the password itself.
            EXPECT_NE(error.get_ErrorString().indexOf(String(form)), -1);
            EXPECT_NE(error.get_ErrorString().indexOf(String("put_PlainPasswordsAllowed(true)")), -1);
            EXPECT_EQ(error.get_ErrorString().indexOf(String("secret")), -1);
        }
        EXPECT_EQ(connection->get_ID(), 0u);
        EXPECT_EQ(gLastClientError, 0x82000u);

        // The host's permission lets the same login go.
        smart_ptr<ZC_Connection> allowed = MakeStrictConnection(server.get_Port());
        // A second connection to the same server, so the command list holds both attempts: one
        // lone probe from the refused one, then probe, login and closing request from this one.
        allowed->put_PlainPasswordsAllowed(true);
        EXPECT_EQ(allowed->Open(), kServerID);
        allowed = nullptr;
        server.Stop();
        // No byte of the refused login left: only the probe went before it.
        EXPECT_EQ(server.get_Commands(), (std::vector<uint32_t>{kProbe, kProbe, 1, 2}));
        EXPECT_EQ(server.get_AcceptedLogins(), 1);
    }
}

TEST_F(ConnectionTest, APasswordInEitherFormGoesOverVerifiedTls)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    // Needed before Open, or the handshake would reject the server's certificate. The list of
    // trusted certificates outlives the connection, so it is cleared at the end for the sake of
    // later tests.
    internal::AddTrustedCertificates(certificates.caFile.c_str());
    for (const char* probeAnswer : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(probeAnswer);
        TestServer::Options options = ServerSaying(probeAnswer);
        options.identity = &certificates.trusted;
        TestServer server(options);
        smart_ptr<ZC_Connection> connection = MakeStrictConnection(server.get_Port());
        connection->UseSSL();
        EXPECT_EQ(connection->Open(), kServerID);
        EXPECT_EQ(server.get_AcceptedLogins(), 1);
    }
    internal::ClearTrustedCertificates();
}

// The self-signed certificate makes the handshake fail after the TCP connection is up, so there is
// a socket that Open has to close before it throws.
TEST_F(ConnectionTest, AFailedHandshakeLeavesNoSocketOpen)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    TestServer::Options options;
    options.identity = &certificates.selfSigned;
    TestServer server(options);
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    connection->UseSSL();
    try
    {
        connection->Open();
        FAIL() << "Open succeeded";
    }
    catch (const xSSLError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x63501u);
        EXPECT_EQ(error.get_ErrorString(),
                  String(("TLS with 127.0.0.1, port " + std::to_string(server.get_Port()) +
                          ": the server's certificate is not trusted: self-signed certificate")
                             .c_str()));
    }
    EXPECT_EQ(gLastClientError, 0x63501u);
    EXPECT_EQ(connection->get_ID(), 0u);
    const smart_ptr<I_IStream> stream = connection->get_IStream();
    const int descriptor = dynamic_cast<SOCK_Stream&>(*stream).get_Handle();
    // Rules out a handle of -1, for which the next check would pass without a socket ever having
    // been opened.
    ASSERT_GT(descriptor, 0);
    // The stream still remembers the descriptor's number after the close; fcntl returns -1 for a
    // number that is no longer open.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
}

} // namespace
} // namespace qmx
