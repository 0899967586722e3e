/*
 * Times nothing itself: it sets up both ends of one loopback connection and exchanges messages of
 * fixed size over it, in the clear or through OpenSSL. The constructor listens, starts a thread
 * that runs Serve, then connects to it; RoundTrip drives the client's end on the caller's thread.
 * Messages carry no length or delimiter, so both ends rely on the same two sizes to know where one
 * stops. Close tears down in an order that lets the thread finish before the contexts it uses are
 * freed.
 */
#include "bench/wire_ping_pong.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tests/remote/support/LoopbackPeer.h"

namespace bench
{
namespace
{

// Every read and write of both ends gives up after this long.
constexpr int kWaitSeconds = 10;

void Tune(int socket)
{
    // Without this, Nagle's algorithm could hold back a small segment until earlier data is
    // acknowledged, and that delay would count in the round trip.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval wait{kWaitSeconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

bool WriteAll(int socket, SSL* tls, const char* bytes, size_t size)
{
    // A call may take only part of the bytes: of 1000, a first send of 600 leaves the loop to go
    // on at offset 600 with 400.
    while (size != 0)
    {
        const long wrote = tls ? SSL_write(tls, bytes, static_cast<int>(size))
                               : static_cast<long>(::send(socket, bytes, size, MSG_NOSIGNAL));
        if (wrote <= 0)
            return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

bool ReadAll(int socket, SSL* tls, char* bytes, size_t size)
{
    while (size != 0)
    {
        const long got =
            tls ? SSL_read(tls, bytes, static_cast<int>(size)) : static_cast<long>(::recv(socket, bytes, size, 0));
        // Zero means the other end has closed, negative an error or an expired wait; either way
        // the message is incomplete.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

PingPongPeer::PingPongPeer(size_t requestBytes, size_t answerBytes, const qmx::test::PeerIdentity* identity)
    : mRequestBytes(requestBytes), mAnswerBytes(answerBytes), mRequest(requestBytes, 'q'), mAnswer(answerBytes, 'a')
{
    if (identity)
    {
        mServerContext = SSL_CTX_new(TLS_server_method());
        mClientContext = SSL_CTX_new(TLS_client_method());
        if (!mServerContext || !mClientContext ||
            SSL_CTX_use_certificate_chain_file(mServerContext, identity->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(mServerContext, identity->key.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            SSL_CTX_free(mServerContext);
            SSL_CTX_free(mClientContext);
            throw std::runtime_error("ping-pong: no TLS context");
        }
        SSL_CTX_set_min_proto_version(mClientContext, TLS1_2_VERSION);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free one; getsockname then writes it into the same address,
    // which the connect below uses.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (listener >= 0)
            ::close(listener);
        SSL_CTX_free(mServerContext);
        SSL_CTX_free(mClientContext);
        throw std::runtime_error("ping-pong: no listening socket");
    }
    // The thread takes over the listener and closes it. It must run before SSL_connect, which
    // needs the peer to answer the handshake.
    mThread = std::thread([this, listener] { Serve(listener); });
    mClient = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool connected = mClient >= 0 &&
                     ::connect(mClient, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (connected)
        Tune(mClient);
    if (connected && mClientContext)
    {
        mClientTls = SSL_new(mClientContext);
        connected = mClientTls && SSL_set_fd(mClientTls, mClient) == 1 && SSL_connect(mClientTls) == 1;
    }
    if (!connected)
    {
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable would end the program.
        Close();
        throw std::runtime_error("ping-pong: the client could not connect");
    }
}

PingPongPeer::~PingPongPeer()
{
    Close();
}

void PingPongPeer::Close()
{
    if (mClientTls)
        SSL_free(mClientTls);
    mClientTls = nullptr;
    // Shutting down wakes the peer's blocked read, so the join need not wait out its timeout; the
    // descriptor is closed only afterwards.
    if (mClient >= 0)
        ::shutdown(mClient, SHUT_RDWR);
    if (mThread.joinable())
        mThread.join();
    if (mClient >= 0)
        ::close(mClient);
    mClient = -1;
    SSL_CTX_free(mServerContext);
    SSL_CTX_free(mClientContext);
    mServerContext = nullptr;
    mClientContext = nullptr;
}

bool PingPongPeer::RoundTrip()
{
    return WriteAll(mClient, mClientTls, mRequest.data(), mRequestBytes) &&
           ReadAll(mClient, mClientTls, mAnswer.data(), mAnswerBytes);
}

// Accepts the one connection and answers until the client closes or a wait runs out.
void PingPongPeer::Serve(int listener)
{
    // On Linux the receive timeout also bounds accept, so the thread ends even if no client
    // arrives.
    timeval wait{kWaitSeconds, 0};
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (connection < 0)
        return;
    Tune(connection);
    SSL* tls = nullptr;
    bool open = true;
    if (mServerContext)
    {
        tls = SSL_new(mServerContext);
        open = tls && SSL_set_fd(tls, connection) == 1 && SSL_accept(tls) == 1;
    }
    std::vector<char> request(mRequestBytes);
    const std::vector<char> answer(mAnswerBytes, 'a');
    while (open && ReadAll(connection, tls, request.data(), request.size()))
        open = WriteAll(connection, tls, answer.data(), answer.size());
    if (tls)
        SSL_free(tls);
    ::close(connection);
}

} // namespace bench
