#include "tests/remote/support/WireRelay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qmx
{
namespace test
{
namespace
{

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

WireRelay::WireRelay(uint16_t serverPort) : mServerPort(serverPort)
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListener, 1) != 0 || ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (mListener >= 0)
            ::close(mListener);
        throw std::runtime_error("no relay socket");
    }
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Pump(); });
}

WireRelay::~WireRelay()
{
    mStop = true;
    mThread.join();
    ::close(mListener);
}

void WireRelay::Pump()
{
    pollfd waiting{mListener, POLLIN, 0};
    // Waits in steps of 50 ms, so that a relay no client connects to still sees mStop and can be
    // joined.
    while (!mStop && ::poll(&waiting, 1, 50) != 1)
    {
    }
    if (mStop)
        return;
    const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(mServerPort);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    {
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[4096];
        bool open = true;
        while (open && !mStop)
        {
            if (::poll(both, 2, 50) <= 0)
                continue;
            for (int side = 0; side < 2 && open; ++side)
            {
                if (!(both[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t got = ::read(both[side].fd, buffer, sizeof buffer);
                if (got <= 0)
                {
                    open = false;
                    break;
                }
                const bool fromServer = side == 1;
                (fromServer ? mServerBytes : mClientBytes) += static_cast<uint64_t>(got);
                // mServerSpokeLast starts true, so the first send counts; two client reads in a
                // row count once.
                if (!fromServer && mServerSpokeLast)
                    ++mRoundTrips;
                mServerSpokeLast = fromServer;
                if (fromServer && mSilent)
                    continue;
                if (fromServer)
                    Stamp(buffer, static_cast<size_t>(got));
                // With 10 bytes left, a read of 4 passes whole and leaves 6; a following read of 8
                // is trimmed to 6 and ends the relay.
                const int left = mLeft;
                if (fromServer && left >= 0 && got >= left)
                {
                    got = left;
                    open = false;
                }
                else if (fromServer && left >= 0)
                {
                    mLeft = left - static_cast<int>(got);
                }
                if (got > 0 && ::write(both[1 - side].fd, buffer, static_cast<size_t>(got)) != got)
                    open = false;
            }
        }
    }
    ::close(server);
    ::close(client);
}

// The connection id (4 bytes), then the packet header: marker, total length,
// the big-endian version at bytes 8 and 9.
void WireRelay::Stamp(char* buffer, size_t size)
{
    constexpr size_t kVersionAt = 4 + 8;
    for (size_t i = 0; i < size; ++i)
    {
        // Counts on from earlier reads, so the version is found even when an answer arrives in
        // pieces. A stamp of 0x0305 puts 0x03 at offset 12 and 0x05 at 13.
        const size_t at = mStampedBytes + i;
        if (mStamp != 0 && (at == kVersionAt || at == kVersionAt + 1))
            buffer[i] = static_cast<char>(at == kVersionAt ? mStamp >> 8 : mStamp & 0xFF);
    }
    mStampedBytes += size;
}

} // namespace test
} // namespace qmx
