/*
 * Plays a scripted server for one client connection. The constructor listens, the chained step
 * methods only queue work, and Start hands the queue to a thread that accepts, handshakes if a TLS
 * context exists, and runs the steps until one fails. Steps and received data are shared with that
 * thread without a lock, so queue everything before Start and look at the received bytes after
 * Join. Plain and TLS traffic part only in ReadFrom and WriteAll; the steps above them are the
 * same for both.
 */
#include "tests/remote/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qmx
{
namespace test
{

namespace
{

constexpr int kWaitSeconds = 10;

uint32_t BigEndian32(const uint8_t* bytes)
{
    // Each byte is widened before its shift: as a promoted int, a first byte of 0x80 or more
    // shifted by 24 would not fit the signed type.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Writes `value` big-endian into the `size` bytes at `at` and returns the byte after them.
uint8_t* PutBigEndian(uint8_t* at, uint64_t value, int size)
{
    // Fills from the last byte backwards, taking the lowest eight bits each time: 30 in four bytes
    // becomes 00 00 00 1E.
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<uint8_t>(value);
    return at + size;
}

} // namespace

Bytes MakePacket(uint32_t command, const Bytes& parameters, uint16_t count, uint16_t version, uint32_t remoteID)
{
    // Sized at once and written in place: an answer of the engine-backed server is
    // made with every request.
    Bytes packet(30 + parameters.size());
    uint8_t* at = packet.data();
    at = PutBigEndian(at, 0xF2F2F2F2, 4);
    // The total counts the whole packet: 26 header bytes, the parameters and the 4-byte end
    // marker. Five parameter bytes give 35 here and 5 in the later parameter length.
    at = PutBigEndian(at, 30 + parameters.size(), 4);
    at = PutBigEndian(at, version, 2);
    at = PutBigEndian(at, remoteID, 4);
    at = PutBigEndian(at, command, 4);
    at = PutBigEndian(at, 0, 2);
    at = PutBigEndian(at, count, 2);
    at = PutBigEndian(at, parameters.size(), 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!parameters.empty())
        at = static_cast<uint8_t*>(std::memcpy(at, parameters.data(), parameters.size())) + parameters.size();
    PutBigEndian(at, 0xF4F4F4F4, 4);
    return packet;
}

LoopbackPeer::LoopbackPeer(const PeerIdentity* identity)
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 at bind, so the system picks a free one; getsockname then overwrites the
    // address with the port really bound. As the socket already listens here, a client can connect
    // before Start, and its connection waits in the backlog.
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(mListener, 4) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("loopback peer cannot listen");
    mPort = ntohs(address.sin_port);
    if (identity)
    {
        mContext = SSL_CTX_new(TLS_server_method());
        if (!mContext || SSL_CTX_use_certificate_chain_file(mContext, identity->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(mContext, identity->key.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("loopback peer cannot load its identity");
    }
}

LoopbackPeer::~LoopbackPeer()
{
    // The thread uses the listener and the TLS context, so it has to end before either is
    // released.
    Join();
    if (mListener >= 0)
        ::close(mListener);
    SSL_CTX_free(mContext);
}

LoopbackPeer& LoopbackPeer::Send(Bytes bytes)
{
    mSteps.push_back({Step::kSend, std::move(bytes), 0});
    return *this;
}

LoopbackPeer& LoopbackPeer::Read(size_t count)
{
    mSteps.push_back({Step::kRead, {}, count});
    return *this;
}

LoopbackPeer& LoopbackPeer::ReadPacket()
{
    mSteps.push_back({Step::kReadPacket, {}, 0});
    return *this;
}

LoopbackPeer& LoopbackPeer::ReadSome()
{
    mSteps.push_back({Step::kReadSome, {}, 0});
    return *this;
}

LoopbackPeer& LoopbackPeer::AwaitClose()
{
    mSteps.push_back({Step::kAwaitClose, {}, 0});
    return *this;
}

void LoopbackPeer::Start()
{
    mThread = std::thread([this] { Run(); });
}

bool LoopbackPeer::Join()
{
    // A thread can be joined only once, so the test lets a caller join and the destructor join
    // again. A peer that was never started answers false.
    if (mThread.joinable())
        mThread.join();
    return mCompleted;
}

void LoopbackPeer::Run()
{
    // The plain path suppresses the signal with MSG_NOSIGNAL, but OpenSSL writes to the socket
    // itself without that flag, so the signal is blocked for the thread as a whole.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    // accept4 has no time limit of its own; polling the listener first bounds the wait for a
    // client that never connects.
    pollfd waiting{mListener, POLLIN, 0};
    if (poll(&waiting, 1, kWaitSeconds * 1000) != 1)
        return;
    const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return;
    // These limits sit on the socket, so they also bound the reads and writes OpenSSL makes during
    // the handshake. They apply to each call, not to the script as a whole.
    const timeval limit{kWaitSeconds, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* tls = nullptr;
    bool ready = true;
    if (mContext)
    {
        tls = SSL_new(mContext);
        SSL_set_fd(tls, connection);
        ready = SSL_accept(tls) == 1;
    }
    // Set before the steps run, so a script that fails later still shows that the connection was
    // accepted.
    mAccepted = ready;
    if (ready)
        mCompleted = RunSteps(connection, tls);
    if (tls)
    {
        // Tells the client that the TLS stream ended on purpose. It may be called only after a
        // completed handshake.
        if (ready)
            SSL_shutdown(tls);
        SSL_free(tls);
    }
    ::close(connection);
}

bool LoopbackPeer::RunSteps(int connection, SSL* tls)
{
    for (const Step& step : mSteps)
    {
        switch (step.kind)
        {
        case Step::kSend:
            if (!WriteAll(connection, tls, step.bytes))
                return false;
            break;
        case Step::kRead:
        {
            Bytes got(step.count);
            if (!ReadExactly(connection, tls, got.data(), got.size()))
                return false;
            mReceived.push_back(std::move(got));
            break;
        }
        case Step::kReadPacket:
        {
            Bytes got(8);
            if (!ReadExactly(connection, tls, got.data(), 8))
                return false;
            // The length field includes the 8 bytes already read: a value of 35 leaves 27 to read.
            // Anything below 8 would make that subtraction wrap, and the cap of 64 MiB keeps a
            // garbled length from causing a huge allocation.
            const uint32_t length = BigEndian32(got.data() + 4);
            if (length < 8 || length > (64u << 20))
                return false;
            got.resize(length);
            if (!ReadExactly(connection, tls, got.data() + 8, length - 8))
                return false;
            mReceived.push_back(std::move(got));
            break;
        }
        case Step::kReadSome:
        {
            // One read of up to 4096 bytes, then cut to what came; how the client's writes are
            // split over such steps is not fixed.
            Bytes got(4096);
            const long n = ReadFrom(connection, tls, got.data(), got.size());
            if (n <= 0)
                return false;
            got.resize(static_cast<size_t>(n));
            mReceived.push_back(std::move(got));
            break;
        }
        case Step::kAwaitClose:
        {
            uint8_t byte;
            // Bytes that still arrive are dropped and not recorded. A result of 0 ends the loop as
            // success, a negative one fails the step.
            while (const long n = ReadFrom(connection, tls, &byte, 1))
                if (n < 0)
                    return false;
            break;
        }
        }
    }
    return true;
}

long LoopbackPeer::ReadFrom(int connection, SSL* tls, uint8_t* buffer, size_t size)
{
    if (tls)
    {
        const int n = SSL_read(tls, buffer, static_cast<int>(size));
        if (n > 0)
            return n;
        // Only a TLS close notice counts as a regular end. A connection dropped without one, or a
        // time-out, gives -1, so AwaitClose fails on it.
        return SSL_get_error(tls, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    for (;;)
    {
        const ssize_t n = ::recv(connection, buffer, size, 0);
        // A signal that interrupts the call is no failure, so the read is repeated; a time-out has
        // another errno and is returned as -1.
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

bool LoopbackPeer::ReadExactly(int connection, SSL* tls, uint8_t* buffer, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const long n = ReadFrom(connection, tls, buffer + done, size - done);
        // An end of stream before the full size is a failure too, so a reading step never records
        // a shortened block.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool LoopbackPeer::WriteAll(int connection, SSL* tls, const Bytes& bytes)
{
    // SSL_write must not be called with zero bytes. In its default mode on a blocking socket it
    // succeeds only once everything is written, so no loop is needed as it is for send.
    if (tls)
        return bytes.empty() || SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) > 0;
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t n = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace test
} // namespace qmx
