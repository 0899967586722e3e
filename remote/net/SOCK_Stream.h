// The socket handles under the client's streams: qmx::SOCK_Stream (plain TCP),
// the address and time values of the connector, and the process-wide hook through
// which host names are resolved.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qmx
{

// Seconds and microseconds, two signed 32-bit numbers.
struct Time_Value
{
    int32_t sec = 0;
    int32_t usec = 0;
};

// A port and an owned copy of the host name text.
class INET_Addr
{
public:
    INET_Addr(uint16_t port, const char* host);

    uint16_t get_Port() const { return mPort; }
    // Null when the address was made without a host.
    const char* get_HostName() const { return mHost.get(); }

private:
    uint16_t mPort;
    std::unique_ptr<char[]> mHost;
};

// Plain TCP over one descriptor. Sends never raise SIGPIPE; calls interrupted by a
// signal are repeated. Every receive and send waits for the socket at most until
// the deadline of the transfer it belongs to (StartTransfer), so a peer that stops
// reading or writing, or drips its bytes, ends the transfer at the time-out.
//
// A receive waits in the kernel where it can: while at least half the transfer
// time-out and a margin for the kernel's timer are left, it blocks with SO_RCVTIMEO
// at half the time-out (set on the socket once, when it differs), so that an answer
// costs one system call; closer to the deadline, or under a time-out too short to
// halve, and once such a wait ran out, it takes what has arrived without blocking
// and waits in poll for the time that is left. Sends never block: each takes what the socket takes and waits in
// poll.
class SOCK_Stream
{
public:
    SOCK_Stream() = default;
    // Closes a descriptor that this stream made and that is still open.
    virtual ~SOCK_Stream();

    SOCK_Stream(const SOCK_Stream&) = delete;
    SOCK_Stream& operator=(const SOCK_Stream&) = delete;

    // Runs once the TCP connection stands; nothing for plain TCP.
    virtual void OnConnect() {}
    // The host that the connector connected to, for a stream that checks the
    // peer's name; plain TCP ignores it.
    virtual void put_HostName(const char*) {}

    // 0 while no socket was made.
    int get_Handle() const { return mHandle; }
    // Takes over a socket made by the connector.
    void put_Handle(int descriptor);
    // Closes the descriptor when there is one; answers close's result (0 otherwise).
    // Transfers on a closed stream fail at once: the descriptor's number may
    // already belong to another file.
    int close();

    // The time one transfer may take, in milliseconds (0, the default: no bound).
    void put_TransferTimeout(uint32_t milliseconds) { mTransferTimeout = milliseconds; }
    uint32_t get_TransferTimeout() const { return mTransferTimeout; }
    // Starts a transfer: every receive and send until the next start must end
    // before the transfer time-out has passed from now.
    void StartTransfer();
    // Whether the last transfer failed because its time ran out (errno ETIMEDOUT).
    bool get_TimedOut() const { return mTimedOut; }
    // Whether the current transfer's time has run out, for work between its
    // socket calls; when it has, the transfer counts as timed out.
    bool IsTransferTimeOver();

    // One receive: the bytes that arrived, 0 when the peer closed, -1 on failure
    // or at the deadline.
    ptrdiff_t recv(void* buffer, size_t size);
    // Until `size` bytes arrived: `size`; the count so far when the peer closed;
    // -1 on failure or at the deadline.
    ptrdiff_t recv_n(void* buffer, size_t size) { return recv_some(buffer, size, size); }
    // Until at least `least` bytes arrived, taking what comes up to `most`: the
    // count; the count so far when the peer closed; -1 on failure or at the
    // deadline.
    ptrdiff_t recv_some(void* buffer, size_t least, size_t most);
    // One send of what the socket takes at once (at least one byte): the count, or
    // -1 on failure or at the deadline.
    ptrdiff_t send(const void* data, size_t size);
    // Until all bytes are written: `size`, or -1 on failure or at the deadline; the
    // count written goes to `sent` when given. The time-out argument is not used:
    // the transfer's deadline bounds the sends.
    ptrdiff_t send_n(const void* data, size_t size, const struct Time_Value* timeout = nullptr,
                     size_t* sent = nullptr);

    // SO_RCVTIMEO and SO_SNDTIMEO in whole seconds (0: none); -1 on failure. The
    // stream's own timed receives set SO_RCVTIMEO again to the wait they need.
    int set_recv_timeout(int32_t seconds);
    int32_t get_recv_timeout() const;
    int set_send_timeout(int32_t seconds);
    int32_t get_send_timeout() const;

protected:
    int mHandle = 0;
    // Whether mHandle is a socket that this stream must close.
    bool mOpen = false;

private:
    // Waits until the socket is ready for `events` (poll's); false on failure and
    // at the deadline, which also sets the time-out flag.
    bool AwaitReady(short events);
    // Whether the next receive may block in the kernel: without a deadline always;
    // with one, when the socket's wait (set here if it is not yet) ends before it.
    bool MayBlockInReceive();

    uint32_t mTransferTimeout = 0;
    bool mHasDeadline = false;
    std::chrono::steady_clock::time_point mDeadline;
    bool mTimedOut = false;
    // The SO_RCVTIMEO of mHandle in milliseconds as this stream last set it (0:
    // none, as a new socket has).
    uint32_t mReceiveWait = 0;
};

namespace internal
{
// Resolves a host name that is not a dotted IPv4 address into its first IPv4
// address; 0 on success, -1 when the name has none. Tests replace it to see the
// look-ups.
extern int (*pResolveHostName)(const char* host, in_addr* address);
} // namespace internal

} // namespace qmx
