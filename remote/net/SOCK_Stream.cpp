/*
 * Moves bytes over one TCP descriptor under a deadline shared by a whole transfer, and looks up
 * IPv4 addresses. send_n and recv_some loop over send and recv, which try the socket first and
 * turn to AwaitReady only when the call would block. StartTransfer fixes the deadline and clears
 * the time-out flag, so it has to run before the first socket call of each transfer. After close,
 * send and recv fail with EBADF before they reach the descriptor.
 */
#include "remote/net/SOCK_Stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qmx
{

namespace
{

int ResolveWithLookup(const char* host, in_addr* address)
{
    addrinfo hints{};
    // Restricting the look-up to AF_INET is what makes the cast of ai_addr to sockaddr_in below
    // valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return -1;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

// How much later than its SO_RCVTIMEO a blocking receive may come back: the
// kernel rounds the wait up to its timer ticks and then has to schedule the thread.
constexpr std::chrono::milliseconds kSocketTimerSlack{50};

int SetTimeoutMilliseconds(int handle, int option, uint32_t milliseconds)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // The remainder keeps tv_usec below one million: 2500 ms becomes 2 s and 500000 us.
    value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
    return setsockopt(handle, SOL_SOCKET, option, &value, sizeof value);
}

int SetTimeout(int handle, int option, int32_t seconds)
{
    timeval value{};
    value.tv_sec = seconds;
    return setsockopt(handle, SOL_SOCKET, option, &value, sizeof value);
}

int32_t GetTimeout(int handle, int option)
{
    timeval value{};
    socklen_t size = sizeof value;
    if (getsockopt(handle, SOL_SOCKET, option, &value, &size) != 0)
        return -1;
    // The microseconds are dropped, so a wait of 2500 ms reads back as 2 and one of 500 ms as 0.
    return static_cast<int32_t>(value.tv_sec);
}

} // namespace

namespace internal
{
int (*pResolveHostName)(const char* host, in_addr* address) = ResolveWithLookup;
} // namespace internal

INET_Addr::INET_Addr(uint16_t port, const char* host) : mPort(port)
{
    if (host)
    {
        const size_t size = std::strlen(host) + 1;
        mHost.reset(new char[size]);
        std::memcpy(mHost.get(), host, size);
    }
}

SOCK_Stream::~SOCK_Stream()
{
    close();
}

void SOCK_Stream::put_Handle(int descriptor)
{
    close();
    mHandle = descriptor;
    mOpen = true;
    // The new socket has no SO_RCVTIMEO yet. With the old value kept, MayBlockInReceive could skip
    // setting it, and a receive could block past the deadline.
    mReceiveWait = 0;
}

int SOCK_Stream::close()
{
    if (!mOpen)
        return 0;
    // Cleared before the system call, so that a second close or the destructor never closes the
    // same number again, even when this one fails.
    mOpen = false;
    return ::close(mHandle);
}

void SOCK_Stream::StartTransfer()
{
    mTimedOut = false;
    mHasDeadline = mTransferTimeout != 0;
    if (mHasDeadline)
        mDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mTransferTimeout);
}

bool SOCK_Stream::IsTransferTimeOver()
{
    if (mHasDeadline && std::chrono::steady_clock::now() >= mDeadline)
        mTimedOut = true;
    return mTimedOut;
}

bool SOCK_Stream::AwaitReady(short events)
{
    // Each round works out the time left anew, so signals cannot stretch the wait. A poll that
    // runs out also comes back here, where the deadline check reports it.
    for (;;)
    {
        int wait = -1;
        if (mHasDeadline)
        {
            const auto left = mDeadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
            {
                mTimedOut = true;
                errno = ETIMEDOUT;
                return false;
            }
            // Rounded up, so that the wait never ends just before the deadline.
            wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd waiting{mHandle, events, 0};
        const int ready = poll(&waiting, 1, wait);
        // Readiness includes an error or hang-up, which the next call reports.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool SOCK_Stream::MayBlockInReceive()
{
    if (!mHasDeadline)
        return true;
    // With a time-out of 10000 ms the wait is 5000 ms, and receives block only while at least 5050
    // ms are left. A time-out of 98 ms gives 49 ms, below the slack, so those receives never
    // block.
    const std::chrono::milliseconds wait(mTransferTimeout / 2);
    if (wait < kSocketTimerSlack || mDeadline - std::chrono::steady_clock::now() < wait + kSocketTimerSlack)
        return false;
    const uint32_t milliseconds = static_cast<uint32_t>(wait.count());
    if (mReceiveWait != milliseconds)
    {
        // A failure here is not fatal: recv then asks without blocking and leaves the waiting to
        // poll.
        if (SetTimeoutMilliseconds(mHandle, SO_RCVTIMEO, milliseconds) != 0)
            return false;
        mReceiveWait = milliseconds;
    }
    return true;
}

ptrdiff_t SOCK_Stream::recv(void* buffer, size_t size)
{
    bool mayBlock = true;
    for (;;)
    {
        if (!mOpen)
        {
            errno = EBADF;
            return -1;
        }
        const bool block = mayBlock && MayBlockInReceive();
        const ssize_t got = ::recv(mHandle, buffer, size, block ? 0 : MSG_DONTWAIT);
        if (got >= 0)
            return got;
        // mayBlock stays set after a signal, but MayBlockInReceive checks the time left again
        // before the next blocking call.
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // Nothing came within the socket's own wait (or the descriptor does not
        // block): the rest of the time is poll's, bounded by the deadline.
        mayBlock = false;
        if (!AwaitReady(POLLIN))
            return -1;
    }
}

ptrdiff_t SOCK_Stream::send(const void* data, size_t size)
{
    for (;;)
    {
        if (!mOpen)
        {
            errno = EBADF;
            return -1;
        }
        // MSG_NOSIGNAL: a peer that has gone turns into EPIPE, not into the end of
        // the host process.
        const ssize_t put = ::send(mHandle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put >= 0)
            return put;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !AwaitReady(POLLOUT))
            return -1;
    }
}

ptrdiff_t SOCK_Stream::recv_some(void* buffer, size_t least, size_t most)
{
    size_t done = 0;
    while (done < least)
    {
        // Asks for all the room left, not just what is missing: with least 4 and most 16384, one
        // call may bring 300 bytes and end the loop.
        const ptrdiff_t got = recv(static_cast<char*>(buffer) + done, most - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ptrdiff_t>(done);
}

ptrdiff_t SOCK_Stream::send_n(const void* data, size_t size, const Time_Value*, size_t* sent)
{
    size_t done = 0;
    while (done < size)
    {
        const ptrdiff_t put = send(static_cast<const char*>(data) + done, size - done);
        if (put < 0)
        {
            // On failure the return value is only -1, so this is how a caller learns how many
            // bytes had already gone out.
            if (sent)
                *sent = done;
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    if (sent)
        *sent = done;
    return static_cast<ptrdiff_t>(done);
}

int SOCK_Stream::set_recv_timeout(int32_t seconds)
{
    const int result = SetTimeout(mHandle, SO_RCVTIMEO, seconds);
    // Keeps the record in step with the socket, since MayBlockInReceive compares against it: 3
    // seconds are stored as 3000.
    if (result == 0)
        mReceiveWait = static_cast<uint32_t>(seconds) * 1000;
    return result;
}

int32_t SOCK_Stream::get_recv_timeout() const
{
    return GetTimeout(mHandle, SO_RCVTIMEO);
}

int SOCK_Stream::set_send_timeout(int32_t seconds)
{
    // send passes MSG_DONTWAIT, so its waiting is bounded by the transfer's deadline and not by
    // this option.
    return SetTimeout(mHandle, SO_SNDTIMEO, seconds);
}

int32_t SOCK_Stream::get_send_timeout() const
{
    return GetTimeout(mHandle, SO_SNDTIMEO);
}

} // namespace qmx
