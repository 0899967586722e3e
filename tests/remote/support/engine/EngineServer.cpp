/*
 * Accepts loopback connections on one thread and serves each on its own thread, turning requests
 * into answers through an EngineSession. Accept polls the listener, clears away ended connections
 * and starts Serve, which does the optional TLS handshake, sends the connection id and then loops
 * over reading a request, answering it and writing the answer. mMutex guards the connection list
 * and its done flags, while mEngine is handed to the sessions for the database. Stop sets mStop,
 * joins the acceptor and then waits on mEnded for the connections to report done.
 */
#include "tests/remote/support/engine/EngineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/remote/support/ServerWire.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr int kTickMilliseconds = 50;
constexpr int kBacklog = 16;

// A write to a socket whose peer has closed raises SIGPIPE, which by default ends the process;
// with the signal blocked in the calling thread the write fails with EPIPE instead.
void BlockSigPipe()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace

EngineServer::EngineServer(Options options, smart_ptr<zsql::I_SqlDatabase> database)
    : mOptions(std::move(options)), mDatabase(std::move(database))
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(mOptions.port);
    socklen_t size = sizeof address;
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(mListener, kBacklog) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        if (mListener >= 0)
            ::close(mListener);
        throw std::runtime_error("the server cannot listen on port " + std::to_string(mOptions.port));
    }
    mPort = ntohs(address.sin_port);
    if (!mOptions.identity.certificate.empty())
    {
        mContext = SSL_CTX_new(TLS_server_method());
        if (!mContext || SSL_CTX_use_certificate_chain_file(mContext, mOptions.identity.certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(mContext, mOptions.identity.key.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            ::close(mListener);
            SSL_CTX_free(mContext);
            throw std::runtime_error("the server cannot load its identity");
        }
    }
    // Started last, since Accept and Serve use the listener and mContext, and a constructor that
    // throws must not leave a running thread behind.
    mAcceptor = std::thread([this] { Accept(); });
}

EngineServer::~EngineServer()
{
    Stop();
    ::close(mListener);
    SSL_CTX_free(mContext);
    std::lock_guard<std::mutex> lock(mEngine);
    mDatabase = nullptr;
}

bool EngineServer::Stop(int seconds)
{
    mStop = true;
    // Once the acceptor has ended, no connection can join the list while it is walked below.
    if (mAcceptor.joinable())
        mAcceptor.join();
    std::unique_lock<std::mutex> lock(mMutex);
    // Wakes the reads of every connection at once instead of at their next tick.
    for (Connection& connection : mConnections)
        if (!connection.done)
            ::shutdown(connection.socket, SHUT_RDWR);
    // The wait gives up mMutex, which Serve needs to set done.
    const bool ended = mEnded.wait_for(lock, std::chrono::seconds(seconds),
                                       [this]
                                       {
                                           for (const Connection& connection : mConnections)
                                               if (!connection.done)
                                                   return false;
                                           return true;
                                       });
    for (Connection& connection : mConnections)
    {
        // A second call, such as the destructor's after a test's own Stop, finds these threads
        // already joined or detached.
        if (!connection.thread.joinable())
            continue;
        if (connection.done)
            connection.thread.join();
        else
            connection.thread.detach();
    }
    return ended;
}

void EngineServer::Accept()
{
    BlockSigPipe();
    while (!mStop)
    {
        pollfd waiting{mListener, POLLIN, 0};
        if (poll(&waiting, 1, kTickMilliseconds) != 1)
            continue;
        const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard<std::mutex> lock(mMutex);
        // An ended connection's thread has nothing left but to return, so joining it
        // here is short; it frees the thread's stack.
        for (auto ended = mConnections.begin(); ended != mConnections.end();)
        {
            if (!ended->done)
            {
                ++ended;
                continue;
            }
            ended->thread.join();
            ended = mConnections.erase(ended);
        }
        mConnections.emplace_back();
        // The list keeps this reference valid for the thread while other entries come and go.
        Connection& connection = mConnections.back();
        connection.socket = socket;
        // Answers leave at once, as a database server's do.
        const int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const uint32_t id = mNextID++;
        // mMutex is still held here and Serve sets done under it, so no entry is done before its
        // thread member is assigned.
        connection.thread = std::thread([this, &connection, id] { Serve(connection, id); });
    }
}

void EngineServer::Serve(Connection& connection, uint32_t connectionID)
{
    BlockSigPipe();
    SSL* tls = nullptr;
    bool ready = true;
    if (mContext)
    {
        // A blocking receive gives up after 10 seconds, so a client that falls silent in the
        // handshake does not hold the thread.
        const timeval limit{10, 0};
        setsockopt(connection.socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        tls = SSL_new(mContext);
        SSL_set_fd(tls, connection.socket);
        ready = SSL_accept(tls) == 1;
    }
    if (ready)
    {
        // The link ends with this block, before the SSL object it was given is freed and the
        // socket is closed.
        ServerLink link(connection.socket, tls, mStop, true);
        EngineSession session(connectionID, mOptions.login, *mDatabase, mEngine, mNextID);
        // Big-endian: id 0x100 goes out as 0, 0, 1, 0.
        Bytes id{static_cast<uint8_t>(connectionID >> 24), static_cast<uint8_t>(connectionID >> 16),
                 static_cast<uint8_t>(connectionID >> 8), static_cast<uint8_t>(connectionID)};
        // One request object for the connection: its buffers keep their room from
        // one request to the next.
        ServerRequest request{};
        for (bool going = link.Write(id); going && !session.get_Closed();)
        {
            if (!link.ReadRequest(request))
                break;
            const Bytes answer = session.Answer(request);
            going = answer.empty() || link.Write(answer);
        }
    }
    if (tls)
    {
        if (ready)
            SSL_shutdown(tls);
        SSL_free(tls);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Closed under the lock, so that Stop never shuts down a descriptor used again.
    ::close(connection.socket);
    connection.done = true;
    mEnded.notify_all();
}

} // namespace test
} // namespace qmx
