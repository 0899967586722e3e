// The loopback test peer of the client's tests: a server on 127.0.0.1 (an
// ephemeral port) that accepts one connection and runs a script of raw steps on it
// in a thread of its own, plain or under TLS. It records every byte it reads, so
// tests can check what the client sent, and can close at any chosen point (in the
// middle of a packet too).
//
// Every wait of the peer is bounded (10 seconds); after the script, or when a wait
// runs out, it closes the connection, which ends any read the client still waits
// in. SIGPIPE is blocked in the peer's thread, so a client that has gone never
// ends the test process through the peer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace qmx
{
namespace test
{

using Bytes = std::vector<uint8_t>;

// The files of a TLS server: its certificate chain and its private key (PEM).
struct PeerIdentity
{
    std::string certificate;
    std::string key;
};

class LoopbackPeer
{
public:
    // Listens at once; with an identity each connection starts with the server's
    // TLS handshake.
    explicit LoopbackPeer(const PeerIdentity* identity = nullptr);
    // Waits for the script (bounded) and closes everything.
    ~LoopbackPeer();

    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t get_Port() const { return mPort; }

    // Script steps, run in order after the connection was accepted.
    LoopbackPeer& Send(Bytes bytes);
    // Reads exactly `count` bytes.
    LoopbackPeer& Read(size_t count);
    // Reads one packet or envelope: its marker, its length field and the rest.
    LoopbackPeer& ReadPacket();
    // Reads what arrives first (at least one byte).
    LoopbackPeer& ReadSome();
    // Waits until the client has closed its side (a read answers the end).
    LoopbackPeer& AwaitClose();

    // Starts the script; the connection is closed after its last step.
    void Start();
    // Waits for the script to end; true when every step ran.
    bool Join();

    // What each reading step got, in order.
    const std::vector<Bytes>& get_Received() const { return mReceived; }
    // Whether the TLS handshake completed (true for a plain peer that accepted).
    bool get_Accepted() const { return mAccepted; }

private:
    struct Step
    {
        enum Kind
        {
            kSend,
            kRead,
            kReadPacket,
            kReadSome,
            kAwaitClose
        } kind;
        Bytes bytes;
        size_t count;
    };

    void Run();
    bool RunSteps(int connection, SSL* tls);
    // Up to `size` bytes (at least one), 0 at the end, -1 on failure or time-out.
    long ReadFrom(int connection, SSL* tls, uint8_t* buffer, size_t size);
    bool ReadExactly(int connection, SSL* tls, uint8_t* buffer, size_t size);
    bool WriteAll(int connection, SSL* tls, const Bytes& bytes);

    int mListener = -1;
    uint16_t mPort = 0;
    SSL_CTX* mContext = nullptr;
    std::vector<Step> mSteps;
    std::vector<Bytes> mReceived;
    std::thread mThread;
    std::atomic<bool> mAccepted{false};
    std::atomic<bool> mCompleted{false};
};

// A plain packet put together from its fields, for the peer's answers:
// F2F2F2F2, total, version, remote id, command, trailer 0, count, parameter bytes,
// the parameters, F4F4F4F4.
Bytes MakePacket(uint32_t command, const Bytes& parameters = {}, uint16_t count = 0, uint16_t version = 0x300,
                 uint32_t remoteID = 0);

} // namespace test
} // namespace qmx
