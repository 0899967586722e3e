// The connection's time-out against servers that stop reading, drip their answers
// or stall: it bounds the TLS handshake, the whole write of a request and the
// whole wait for one answer, plain and under TLS, and the call that met it ends
// with the stream's error on a connection that is closed.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <random>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/values/I_Value.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/SOCK_Stream.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/TestServer.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Clock = std::chrono::steady_clock;
using test::ReplyWriter;
using test::TestServer;

constexpr uint16_t kTimeoutSeconds = 1;
constexpr auto kTimeout = std::chrono::seconds(kTimeoutSeconds);

// Text that zlib cannot shrink much, so that the request stays larger than the
// socket buffers of both sides once compressed.
String IncompressibleText(size_t length)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";
    std::mt19937 random(140);
    std::string text(length, ' ');
    for (char& c : text)
        c = kAlphabet[random() % 64];
    return String(text.c_str());
}

class ConnectionTimeoutTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        if (GetParam())
        {
            const test::TestCertificates& certificates = test::GetTestCertificates();
            ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
            internal::AddTrustedCertificates(certificates.caFile.c_str());
            mOptions.identity = &certificates.trusted;
        }
    }
    void TearDown() override { internal::ClearTrustedCertificates(); }

    // A server of `mOptions`, a connection to it with the short time-out, and an
    // SQL-database proxy on it.
    void Open()
    {
        mServer = std::make_unique<TestServer>(mOptions);
        mConnection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"),
                                                                 String("secret"), nullptr, mServer->get_Port(),
                                                                 kTimeoutSeconds, nullptr));
        if (GetParam())
            mConnection->UseSSL();
        else
            mConnection->put_PlainPasswordsAllowed(true);
        mConnection->Open();
        mProxy = smart_ptr<test::SqlDatabaseProxy>(new test::SqlDatabaseProxy);
        mProxy->put_RemoteID(7);
        mProxy->put_Connection(mConnection);
    }

    // Runs `call`, which must fail with the stream's time-out; answers how long it took.
    template <class Call> Clock::duration ExpectTimeout(Call&& call)
    {
        const Clock::time_point start = Clock::now();
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(kErrStreamRead, error.get_ErrorCode());
            EXPECT_NE(nullptr, dynamic_cast<const xStreamError*>(&error));
        }
        const Clock::duration took = Clock::now() - start;
        EXPECT_EQ(0u, mConnection->get_ID());
        return took;
    }

    test::Watchdog mWatchdog{"ConnectionTimeoutTest", 25};
    TestServer::Options mOptions;
    std::unique_ptr<TestServer> mServer;
    smart_ptr<ZC_Connection> mConnection;
    smart_ptr<test::SqlDatabaseProxy> mProxy;
};

TEST_P(ConnectionTimeoutTest, ARequestThatAStoppedServerNeverReadsEndsAtTheTimeOut)
{
    mOptions.deafAfterLogin = true;
    Open();
    // A small send buffer keeps the request that outgrows both sides' buffers small.
    const int descriptor = dynamic_cast<SOCK_Stream&>(*mConnection->get_IStream()).get_Handle();
    const int sendBuffer = 64 * 1024;
    ASSERT_EQ(0, setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer));
    const String statement = IncompressibleText(2u << 20);
    EXPECT_LT(ExpectTimeout([&] { mProxy->SqlExecute(statement, smart_ptr<zsql::ValueList>()); }),
              kTimeout + std::chrono::seconds(1));
}

// The request's time includes its compression: a request that takes longer to
// deflate than the time-out (16 MiB of text, more than a second at level 9) ends
// at the time-out, before any byte of it is sent.
TEST_P(ConnectionTimeoutTest, ARequestWhoseCompressionOutlastsTheTimeOutEndsAtTheTimeOut)
{
    mOptions.deafAfterLogin = true;
    Open();
    const String statement = IncompressibleText(16u << 20);
    const Clock::duration took =
        ExpectTimeout([&] { mProxy->SqlExecute(statement, smart_ptr<zsql::ValueList>()); });
    EXPECT_GE(took, kTimeout - std::chrono::milliseconds(10));
    EXPECT_LT(took, kTimeout + std::chrono::milliseconds(400));
    // Every later call fails at once with the same error.
    const Clock::time_point start = Clock::now();
    ExpectTimeout([&] { mProxy->SqlExecute(String("DELETE FROM t"), smart_ptr<zsql::ValueList>()); });
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

// The request is sent whole and its answer never comes: the wait ends at the
// time-out, neither before it nor long after.
TEST_P(ConnectionTimeoutTest, ARequestThatIsNeverAnsweredEndsAtTheTimeOut)
{
    mOptions.deafAfterLogin = true;
    Open();
    const Clock::duration took =
        ExpectTimeout([&] { mProxy->SqlExecute(String("DELETE FROM t"), smart_ptr<zsql::ValueList>()); });
    EXPECT_GE(took, kTimeout - std::chrono::milliseconds(10));
    EXPECT_LT(took, kTimeout + std::chrono::milliseconds(500));
}

TEST_P(ConnectionTimeoutTest, AnAnswerDrippedSlowerThanTheTimeOutEndsAtTheTimeOut)
{
    Open();
    test::ServerAnswer drip{ReplyWriter().U32(5).Packet()};
    drip.pause = std::chrono::milliseconds(600);
    mServer->QueueReply(drip);
    EXPECT_LT(ExpectTimeout([&] { mProxy->SqlExecute(String("DELETE FROM t"), smart_ptr<zsql::ValueList>()); }),
              std::chrono::milliseconds(kTimeoutSeconds * 1200));
}

// A server that accepts the connection and then says nothing: under TLS the
// handshake is what waits, and the connection's time-out bounds it as it bounds
// the plain connection's wait for the server's greeting.
TEST_P(ConnectionTimeoutTest, AServerThatAcceptsAndSaysNothingEndsOpenAtTheTimeOut)
{
    for (const uint16_t seconds : {uint16_t{1}, uint16_t{2}})
    {
        SCOPED_TRACE(seconds);
        test::LoopbackPeer peer;
        peer.AwaitClose();
        peer.Start();
        mConnection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"),
                                                                 String("secret"), nullptr, peer.get_Port(),
                                                                 seconds, nullptr));
        if (GetParam())
            mConnection->UseSSL();
        const Clock::duration took = ExpectTimeout([&] { mConnection->Open(); });
        EXPECT_GE(took, std::chrono::seconds(seconds) - std::chrono::milliseconds(10));
        // The margin holds the TLS set-up's own work on a loaded machine; the
        // connector's fixed bound, 5 seconds, is beyond it for both time-outs.
        EXPECT_LT(took, std::chrono::seconds(seconds) + std::chrono::milliseconds(1500));
        // The connection closed its socket: the peer sees the end and its script ends.
        EXPECT_TRUE(peer.Join());
        mConnection = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ConnectionTimeoutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

} // namespace
} // namespace qmx
