#include "remote/net/SOCK_Connector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>

namespace qmx
{

namespace
{

timeval ToTimeval(const Time_Value* timeout)
{
    timeval value{};
    if (timeout && (timeout->sec > 0 || timeout->usec > 0))
    {
        value.tv_sec = timeout->sec;
        value.tv_usec = timeout->usec;
    }
    else
        value.tv_sec = SOCK_Connector::kDefaultTimeoutSeconds;
    return value;
}

// A connect that gives up after `limit`, leaving the socket blocking again.
int ConnectWithin(int handle, const sockaddr_in& address, const timeval& limit)
{
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    int result = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result < 0 && errno == EINPROGRESS)
    {
        pollfd waiting{handle, POLLOUT, 0};
        const int milliseconds = static_cast<int>(limit.tv_sec * 1000 + limit.tv_usec / 1000);
        int ready;
        do
            ready = poll(&waiting, 1, milliseconds);
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
        {
            errno = ETIMEDOUT;
            result = -1;
        }
        else if (ready > 0)
        {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                result = 0;
            else
                errno = error;
        }
    }
    const int saved = errno;
    fcntl(handle, F_SETFL, flags);
    errno = saved;
    return result;
}

// Bounds the whole handshake by the stream's transfer deadline; the stream keeps
// its own time-out again afterwards, whatever the handshake did.
class HandshakeLimit
{
public:
    HandshakeLimit(SOCK_Stream& stream, const timeval& limit)
        : mStream(stream), mKeptTimeout(stream.get_TransferTimeout())
    {
        const int64_t milliseconds = int64_t{limit.tv_sec} * 1000 + limit.tv_usec / 1000;
        mStream.put_TransferTimeout(static_cast<uint32_t>(std::max<int64_t>(milliseconds, 1)));
        mStream.StartTransfer();
    }
    ~HandshakeLimit()
    {
        mStream.put_TransferTimeout(mKeptTimeout);
        mStream.StartTransfer();
    }
    HandshakeLimit(const HandshakeLimit&) = delete;
    HandshakeLimit& operator=(const HandshakeLimit&) = delete;

private:
    SOCK_Stream& mStream;
    uint32_t mKeptTimeout;
};

} // namespace

int SOCK_Connector::connect(SOCK_Stream& stream, const INET_Addr& address, const Time_Value* timeout)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    stream.put_Handle(handle);
    const char* host = address.get_HostName();
    if (!host)
        return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(address.get_Port());
    if (inet_aton(host, &target.sin_addr) == 0 && internal::pResolveHostName(host, &target.sin_addr) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    const timeval limit = ToTimeval(timeout);
    if (ConnectWithin(handle, target, limit) != 0)
        return -1;
    // Each packet leaves in one send and the next waits for its answer: nothing is
    // gained by holding a short tail back for the peer's ACK (Nagle), and a
    // delayed ACK would then hold it for tens of milliseconds.
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    stream.put_HostName(host);
    const HandshakeLimit bounded(stream, limit);
    stream.OnConnect();
    return 0;
}

} // namespace qmx
