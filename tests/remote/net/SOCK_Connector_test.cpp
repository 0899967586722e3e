/*
 * Checks how SOCK_Connector turns a host and port into a connected stream, and how it fails. The
 * name lookup hook is replaced by a recording function during each test, and a stream subclass
 * counts its OnConnect calls, so both the lookup and the handshake can be observed. Success
 * returns 0 after one OnConnect; an unknown host, a refused port and a silent listener return -1.
 */
#include "remote/net/SOCK_Connector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

// Global because the resolver hook is a plain function pointer; SetUp empties it for each test.
std::vector<std::string> gLookups;
int (*gRealResolver)(const char*, in_addr*) = nullptr;

// Notes the name, then passes it on to the resolver saved in SetUp, so real lookups still work.
int RecordingResolver(const char* host, in_addr* address)
{
    gLookups.emplace_back(host);
    return gRealResolver(host, address);
}

int FailingResolver(const char* host, in_addr*)
{
    gLookups.emplace_back(host);
    return -1;
}

// A plain stream that notes whether the connector ran its OnConnect.
class WatchedStream : public SOCK_Stream
{
public:
    void OnConnect() override { ++connects; }
    int connects = 0;
};

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLookups.clear();
        // Must come before the replacement: saved afterwards, the pointer would lead
        // RecordingResolver back into itself without end.
        gRealResolver = internal::pResolveHostName;
        internal::pResolveHostName = RecordingResolver;
    }
    void TearDown() override { internal::pResolveHostName = gRealResolver; }

    test::Watchdog mWatchdog{"ConnectorTest"};
};

TEST_F(ConnectorTest, DottedAddressNeedsNoLookupAndANameDoes)
{
    for (const char* host : {"127.0.0.1", "localhost"})
    {
        test::LoopbackPeer peer;
        peer.Start();
        WatchedStream stream;
        EXPECT_EQ(SOCK_Connector().connect(stream, INET_Addr(peer.get_Port(), host)), 0) << host;
        EXPECT_EQ(stream.connects, 1) << host;
        EXPECT_GT(stream.get_Handle(), 0);
        peer.Join();
    }
    // Both hosts have been tried by now, so the single entry shows that the dotted address
    // bypassed the resolver.
    EXPECT_EQ(gLookups, std::vector<std::string>{"localhost"});
}

TEST_F(ConnectorTest, AHostWithoutAnAddressIsEINVAL)
{
    internal::pResolveHostName = FailingResolver;
    WatchedStream stream;
    // Cleared so that the EINVAL below can't be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(SOCK_Connector().connect(stream, INET_Addr(15432, "no-such-host.invalid")), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(stream.connects, 0);
    // A null host name fails as well; only the return value is checked.
    EXPECT_EQ(SOCK_Connector().connect(stream, INET_Addr(15432, nullptr)), -1);
}

TEST_F(ConnectorTest, ARefusedConnectStartsNoHandshake)
{
    // A port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, so the system picks a free one, and getsockname then reads
    // it back.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(probe);

    WatchedStream stream;
    EXPECT_EQ(SOCK_Connector().connect(stream, INET_Addr(ntohs(address.sin_port), "127.0.0.1")), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_EQ(stream.connects, 0);
}

TEST_F(ConnectorTest, AConnectThatIsNotAnsweredEndsAtTheTimeOut)
{
    // A listener that never accepts: once its queue is full, further connects get
    // no answer at all.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i)
    {
        // Non-blocking, so these filler connects return at once even when the queue is already
        // full.
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), size);
    }
    WatchedStream stream;
    const Time_Value limit{0, 200000};
    // ETIMEDOUT must come from the connect below, not from the fillers, whose results are ignored.
    errno = 0;
    EXPECT_EQ(SOCK_Connector().connect(stream, INET_Addr(ntohs(address.sin_port), "127.0.0.1"), &limit), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(stream.connects, 0);
    for (const int socket : queued)
        ::close(socket);
    ::close(listener);
}

} // namespace
} // namespace qmx
