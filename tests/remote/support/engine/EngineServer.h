// The engine-backed loopback test server: a database server in miniature that
// serves one SQL database of the engine to the client library over 127.0.0.1.
// Every answer comes from the engine: the values of a result, the counts of a
// change, and the code and text of every failure, so a fault on either side of the
// wire shows.
//
// It listens on an ephemeral port (or a chosen one), optionally under TLS, and
// serves each connection in a thread of its own. The engine serves one thread at a
// time, so every request is answered under one lock; reading and writing the wire
// do not hold it. What each connection may ask is EngineSession's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/engine/EngineSession.h"

namespace qmx
{
namespace test
{

class EngineServer
{
public:
    struct Options
    {
        // 0: an ephemeral port.
        uint16_t port = 0;
        // The version text (the answer to the probe: "3.0", "3.5.2" or another text,
        // which means 3.1), the user and the password that the login must name.
        EngineLogin login{"3.5.2", "anna", "secret"};
        // With a certificate every connection starts with the server's TLS handshake.
        PeerIdentity identity;
    };

    // Listens and starts accepting. A port that cannot be bound, or an identity that
    // does not load, throws std::runtime_error.
    EngineServer(Options options, smart_ptr<zsql::I_SqlDatabase> database);
    // Stop, then the database is released under the engine's lock.
    ~EngineServer();

    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    uint16_t get_Port() const { return mPort; }
    // Stops accepting, ends every connection (a request the engine is running is
    // finished and answered first) and joins every thread. True when all of them
    // ended within `seconds`; the threads that did not are left detached, and the
    // process must then end without destroying the server.
    bool Stop(int seconds = 10);

private:
    struct Connection
    {
        int socket = -1;
        std::thread thread;
        bool done = false;
    };

    void Accept();
    void Serve(Connection& connection, uint32_t connectionID);

    Options mOptions;
    smart_ptr<zsql::I_SqlDatabase> mDatabase;
    // Serialises every call into the engine.
    std::mutex mEngine;
    int mListener = -1;
    uint16_t mPort = 0;
    SSL_CTX* mContext = nullptr;
    std::atomic<bool> mStop{false};
    std::atomic<uint32_t> mNextID{0x100};
    std::thread mAcceptor;
    std::mutex mMutex;
    std::condition_variable mEnded;
    std::list<Connection> mConnections;
};

} // namespace test
} // namespace qmx
