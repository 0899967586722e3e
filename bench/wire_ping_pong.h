// The floor under a call over loopback: a peer on 127.0.0.1 that answers each
// request of a fixed size with an answer of a fixed size, plain or under TLS, in a
// thread of its own, and the client's end of its one connection. A round trip is
// one write of the request and the reads of the whole answer, as a client and a
// server that do no work at all would exchange them (TCP_NODELAY on both ends, one
// send a message). Every wait is bounded (10 seconds).
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace qmx
{
namespace test
{
struct PeerIdentity;
}
} // namespace qmx

namespace bench
{

class PingPongPeer
{
public:
    // Listens, connects and (with an identity) completes the TLS handshake. Throws
    // std::runtime_error when it cannot.
    PingPongPeer(size_t requestBytes, size_t answerBytes, const qmx::test::PeerIdentity* identity);
    // Closes the client's end, which ends the peer's thread.
    ~PingPongPeer();

    PingPongPeer(const PingPongPeer&) = delete;
    PingPongPeer& operator=(const PingPongPeer&) = delete;

    // False when the peer has gone or a wait ran out.
    bool RoundTrip();

private:
    // Ends the client's connection and the peer's thread, and frees the contexts.
    void Close();
    void Serve(int listener);

    size_t mRequestBytes;
    size_t mAnswerBytes;
    SSL_CTX* mServerContext = nullptr;
    SSL_CTX* mClientContext = nullptr;
    int mClient = -1;
    SSL* mClientTls = nullptr;
    std::vector<char> mRequest;
    std::vector<char> mAnswer;
    std::thread mThread;
};

} // namespace bench
