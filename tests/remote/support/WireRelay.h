// A relay between one client and a server on 127.0.0.1, passing bytes both ways
// unchanged (TLS included) on an ephemeral port of its own, that can play the
// faults of a network and a server: cut the connection in the middle of an answer
// (once armed it passes so many more bytes from the server and then closes both
// sides), silence the server (its bytes go nowhere), or make it a server of
// another protocol version (the header version of its first answer, the one to the
// version probe, rewritten; the connection id comes before it). It also counts
// round trips (each turn from the server's bytes back to the client's) and the bytes
// each side sent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace qmx
{
namespace test
{

class WireRelay
{
public:
    // Listens at once; the first client that connects is relayed to the server's
    // port. Throws std::runtime_error without a socket.
    explicit WireRelay(uint16_t serverPort);
    // Closes both sides and ends the relay's thread.
    ~WireRelay();

    WireRelay(const WireRelay&) = delete;
    WireRelay& operator=(const WireRelay&) = delete;

    uint16_t get_Port() const { return mPort; }
    void CutAfter(int bytes) { mLeft = bytes; }
    void Silence() { mSilent = true; }
    void StampFirstAnswer(uint16_t version) { mStamp = version; }
    // The client's sends that followed an answer (or opened the connection).
    uint64_t get_RoundTrips() const { return mRoundTrips; }
    uint64_t get_ClientBytes() const { return mClientBytes; }
    uint64_t get_ServerBytes() const { return mServerBytes; }

private:
    void Pump();
    void Stamp(char* buffer, size_t size);

    uint16_t mServerPort;
    uint16_t mPort = 0;
    int mListener = -1;
    size_t mStampedBytes = 0;
    bool mServerSpokeLast = true;
    std::atomic<uint16_t> mStamp{0};
    std::atomic<int> mLeft{-1};
    std::atomic<uint64_t> mRoundTrips{0};
    std::atomic<uint64_t> mClientBytes{0};
    std::atomic<uint64_t> mServerBytes{0};
    std::atomic<bool> mSilent{false};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace test
} // namespace qmx
