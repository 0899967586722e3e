/*
 * Plays prepared bytes to the client's own connection code over a real loopback socket. One
 * detached thread accepts connections one after another and gives each the oldest script in a
 * queue, so a script is paired with its connection only by order. ScriptedConnection therefore
 * waits until the server is idle, queues its script and only then hands out a connection, which
 * the caller or LoggedInConnection opens. Answer and Script build the bytes beforehand, without
 * the server.
 */
#include "tests/fuzz/FuzzClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "tests/support/MemoryBinaryStream.h"

namespace qmx
{
namespace fuzz
{

namespace
{

constexpr uint32_t kConnectionID = 0x0A0B0C0D;

// Loops because send may take only part of the bytes. A client that has already closed ends the
// sending quietly: MSG_NOSIGNAL turns what would be a SIGPIPE, and the end of the process, into an
// error return.
void SendAll(int socket, const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<size_t>(sent);
    }
}

// mMutex guards mScripts and mServing, which the callers and the serving thread share. mListener
// and mPort need no lock, since they are set before that thread starts.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address leaves the port at 0, so bind picks a free one; getsockname then
        // reads back which, and processes running side by side do not collide.
        socklen_t length = sizeof address;
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(mListener, 16) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Finding("the scripted server cannot listen on 127.0.0.1");
        mPort = ntohs(address.sin_port);
        // The server lives as long as the process, as libFuzzer's runs do.
        std::thread([this] { Serve(); }).detach();
    }

    uint16_t get_Port() const { return mPort; }

    void Expect(const Bytes& script)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mScripts.push_back(script);
    }

    // Until the server closed its side of every connection made so far.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A script leaves the queue only when a connection is accepted. A connection from
        // ScriptedConnection must therefore be opened before the next is asked for, or this wait
        // does not end.
        mIdle.wait(lock, [this] { return mScripts.empty() && !mServing; });
    }

private:
    void Serve()
    {
        for (;;)
        {
            const int connection = ::accept(mListener, nullptr, nullptr);
            if (connection < 0)
                continue;
            Bytes script;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (!mScripts.empty())
                {
                    script = mScripts.front();
                    mScripts.pop_front();
                }
                // Set under the same lock that took the script; otherwise WaitIdle could see an
                // empty queue and no serving between the two steps.
                mServing = true;
            }
            // Highest byte first: 0x0A, 0x0B, 0x0C, 0x0D.
            const Bytes id{uint8_t(kConnectionID >> 24), uint8_t(kConnectionID >> 16), uint8_t(kConnectionID >> 8),
                           uint8_t(kConnectionID)};
            SendAll(connection, id);
            SendAll(connection, script);
            ::shutdown(connection, SHUT_WR);
            // Reads what the client sends until it closes; a client that lingers is
            // left after two seconds.
            timeval wait{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            uint8_t sink[4096];
            while (::recv(connection, sink, sizeof sink, 0) > 0)
            {
            }
            ::close(connection);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mServing = false;
            }
            mIdle.notify_all();
        }
    }

    int mListener = -1;
    uint16_t mPort = 0;
    std::mutex mMutex;
    std::condition_variable mIdle;
    std::deque<Bytes> mScripts;
    bool mServing = false;
};

ScriptedServer& TheServer()
{
    // Left on the heap for good, because the detached thread uses its members until the process
    // ends.
    static ScriptedServer* server = new ScriptedServer();
    return *server;
}

} // namespace

smart_ptr<I_Connection> UnopenedClientConnection()
{
    InstallClientProxyFactories();
    return smart_ptr<I_Connection>(
        new ZC_Connection(String("fuzz"), String("fuzz"), String(), nullptr, ZC_Connection::kDefaultPort, 5, nullptr));
}

smart_ptr<ZC_Connection> ScriptedConnection(const Bytes& script)
{
    InstallClientProxyFactories();
    ScriptedServer& server = TheServer();
    // The connection before stays with its connection: the next one starts clean.
    server.WaitIdle();
    server.Expect(script);
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("fuzz"), String("fuzz"),
                                                          nullptr, server.get_Port(), 2, nullptr));
    connection->put_PlainPasswordsAllowed(true);
    return connection;
}

smart_ptr<ZC_Connection> LoggedInConnection(const Bytes& script, const char* versionText)
{
    const Bytes login = Script({Answer([&](PacketSnd& answer) { answer.put_StringParam(versionText, -1); }),
                                Answer([](PacketSnd&) {})});
    Bytes all = login;
    all.insert(all.end(), script.begin(), script.end());
    smart_ptr<ZC_Connection> connection = ScriptedConnection(all);
    try
    {
        connection->Open();
    }
    catch (const xException&)
    {
        // Any xException from Open ends here, so a refused login gives null just as a failed
        // connect does.
        return nullptr;
    }
    return connection;
}

Bytes Answer(const std::function<void(PacketSnd&)>& write, uint32_t command, uint16_t version, uint32_t remoteID)
{
    smart_ptr<test::MemoryBinaryStream> out(new test::MemoryBinaryStream());
    PacketSnd packet(*out, remoteID, command, nullptr, nullptr, version);
    write(packet);
    packet.Send();
    return out->get_Bytes();
}

Bytes Script(std::initializer_list<Bytes> answers)
{
    // Nothing is put between the answers: the reader must find each one's end from the packet
    // itself.
    Bytes all;
    for (const Bytes& answer : answers)
        all.insert(all.end(), answer.begin(), answer.end());
    return all;
}

} // namespace fuzz
} // namespace qmx
