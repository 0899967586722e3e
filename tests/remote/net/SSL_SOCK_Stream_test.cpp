/*
 * Runs the client's TLS stream against a scripted loopback peer. The usual path is to queue the
 * peer's steps, start it, connect with TLS on, and then compare the error code, the answer or the
 * bytes that the peer collected; Join waits for the peer and tells whether its side went through.
 * The trusted certificates are kept outside the fixture, so SetUp fills them and TearDown empties
 * them around every test. The cases go from a full exchange through refused certificates and
 * broken or silent handshakes to writes after the peer has left.
 */
#include "remote/net/SSL_SOCK_Stream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "base/text/String.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/SOCK_Connector.h"
#include "remote/net/Socket_Stream_T.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/SocketStreams.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::LoopbackPeer;
using test::PeerIdentity;

class TlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test connects
        // without its certificates.
        ASSERT_TRUE(test::GetTestCertificates().made) << "the openssl command could not make the test certificates";
        internal::AddTrustedCertificates(test::GetTestCertificates().caFile.c_str());
    }
    void TearDown() override { internal::ClearTrustedCertificates(); }

    test::Watchdog mWatchdog{"TlsTest"};
};

// The error a TLS connect to the peer ends in, 0 when it stood.
uint32_t ConnectError(uint16_t port, const char* host, std::string* parameter = nullptr)
{
    try
    {
        const test::ConnectedStream stream = test::ConnectStream(port, true, host);
        // A connect that returns a nonzero result without throwing becomes 0xFFFFFFFF, so that it
        // cannot pass for success. Exceptions other than xSSLError leave the helper and fail the
        // test.
        return stream.result == 0 ? 0 : 0xFFFFFFFF;
    }
    catch (const xSSLError& error)
    {
        if (parameter)
        {
            const String& text = error.get_Param(1);
            *parameter = std::string(text.getBufferA(nullptr), static_cast<size_t>(text.length()));
        }
        return error.get_ErrorCode();
    }
}

TEST_F(TlsTest, PacketsRoundTripWithTheTestCATrusted)
{
    for (const char* host : {"localhost", "127.0.0.1"})
    {
        SCOPED_TRACE(host);
        LoopbackPeer peer(&test::GetTestCertificates().trusted);
        const Bytes large(3000, 0x6B);
        peer.ReadPacket().ReadPacket().Send(test::MakePacket(79, {0x00, 0x00, 0x00, 0x2A}, 1));
        peer.Start();
        test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), true, host);
        ASSERT_EQ(stream.result, 0);
        {
            PacketSnd request(*stream.out, 5, 77, nullptr, test::MakeCompressor(), 0x300);
            request.put_LongParam(-2);
            request.Send();
        }
        {
            PacketSnd request(*stream.out, 5, 78, nullptr, test::MakeCompressor(), 0x300);
            request.put_BinaryParam(large.data(), static_cast<uint32_t>(large.size()));
            request.Send();
        }
        PacketRcv answer(*stream.in, nullptr, test::MakeCompressor());
        answer.Recieve();
        EXPECT_EQ(answer.get_Command(), 79u);
        EXPECT_EQ(answer.get_ULongParam(), 42u);
        EXPECT_TRUE(peer.Join());
        ASSERT_EQ(peer.get_Received().size(), 2u);
        // The length 0x22 is 34 and counts the whole packet, both four-byte markers included.
        // After it come version 0x0300, remote id 5 and command 0x4D for 77, and just before the
        // end marker -2 as FF FF FF FE.
        EXPECT_EQ(peer.get_Received()[0], (Bytes{0xF2, 0xF2, 0xF2, 0xF2, 0x00, 0x00, 0x00, 0x22, 0x03, 0x00, 0x00, 0x00,
                                                 0x00, 0x05, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                                 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, 0xF4, 0xF4, 0xF4, 0xF4}));
        // The large request arrived in its envelope.
        EXPECT_EQ(peer.get_Received()[1][0], 0xF5);
    }
}

TEST_F(TlsTest, CertificatesThatDoNotVerifyAreRefused)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    const struct
    {
        const char* name;
        const PeerIdentity* identity;
        const char* host;
        bool trustCA;
    } cases[] = {
        {"self-signed", &certificates.selfSigned, "localhost", true},
        {"another host's name", &certificates.otherHost, "localhost", true},
        {"no IP entry for the address", &certificates.otherHost, "127.0.0.1", true},
        {"CA not trusted", &certificates.trusted, "localhost", false},
    };
    for (const auto& c : cases)
    {
        // SetUp has already trusted the CA, so without this the last case, whose certificate is
        // otherwise good, would connect.
        internal::ClearTrustedCertificates();
        if (c.trustCA)
            internal::AddTrustedCertificates(certificates.caFile.c_str());
        LoopbackPeer peer(c.identity);
        peer.Start();
        EXPECT_EQ(ConnectError(peer.get_Port(), c.host), kErrSSLCertificate) << c.name;
        EXPECT_FALSE(peer.Join()) << c.name;
    }
}

TEST_F(TlsTest, AHandshakeThePeerAbortsIsATlsError)
{
    // Made without an identity, the peer speaks no TLS: it takes some of the client's greeting and
    // leaves.
    LoopbackPeer peer;
    peer.ReadSome();
    peer.Start();
    std::string parameter;
    EXPECT_EQ(ConnectError(peer.get_Port(), "localhost", &parameter), kErrSSL);
    // find_first_not_of gives npos for an empty text too, so emptiness has to be ruled out before
    // the digits are checked.
    ASSERT_FALSE(parameter.empty());
    EXPECT_EQ(parameter.find_first_not_of("0123456789"), std::string::npos) << parameter;
    EXPECT_GT(std::atoi(parameter.c_str()), 0);
    EXPECT_TRUE(peer.Join());
}

TEST_F(TlsTest, AHandshakeThatIsNotAnsweredEndsAtTheTimeOut)
{
    // The peer takes the client's greeting and says nothing until the client goes.
    LoopbackPeer peer;
    peer.AwaitClose();
    peer.Start();
    uint32_t error = 0;
    {
        // The stream lives in this inner block, so it is closed before Join; the peer waits for
        // that close and would not finish otherwise.
        smart_ptr<I_IStream> stream(CreateSocketStream(1440, true));
        const Time_Value limit{0, 200000};
        try
        {
            SOCK_Connector().connect(*dynamic_cast<SOCK_Stream*>(stream.get()), INET_Addr(peer.get_Port(), "localhost"),
                                     &limit);
        }
        catch (const xStreamError& thrown)
        {
            error = thrown.get_ErrorCode();
        }
    }
    // Out of time is the stream's time-out, as for every other wait on a peer.
    EXPECT_EQ(error, kErrStreamRead);
    EXPECT_TRUE(peer.Join());
}

TEST_F(TlsTest, WritingToAPeerThatHasGoneFailsWithoutEndingTheProcess)
{
    // The default action of SIGPIPE ends the process, so a write that raised the signal would stop
    // the test run instead of going unnoticed.
    const auto saved = std::signal(SIGPIPE, SIG_DFL);
    LoopbackPeer peer(&test::GetTestCertificates().trusted);
    peer.Start();
    test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), true, "localhost");
    ASSERT_EQ(stream.result, 0);
    peer.Join();
    uint32_t error = 0;
    const Bytes block(4096, 0x33);
    // The system can accept the first writes after the peer has closed, because the reset arrives
    // later. The loop therefore goes on until a write fails, for up to 500 blocks of 4096 bytes,
    // 2048000 in all.
    for (int attempt = 0; attempt < 500 && error == 0; ++attempt)
    {
        try
        {
            stream.out->put(block.data(), static_cast<uint32_t>(block.size()));
            stream.out->Flush();
        }
        catch (const xStreamError& thrown)
        {
            error = thrown.get_ErrorCode();
        }
    }
    std::signal(SIGPIPE, saved);
    EXPECT_EQ(error, kErrStreamWrite);
}

} // namespace
} // namespace qmx
