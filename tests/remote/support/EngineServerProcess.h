// The engine-backed test server (zk_engine_server, a test-only program beside the
// test binaries) started as a child process: it serves one SQL database of the
// engine on an ephemeral 127.0.0.1 port, plain or under TLS, to the clients that
// log in with the configured user and password. The engine and the client library
// never share a process, as they would not with a real server.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

class EngineServerProcess
{
public:
    struct Options
    {
        std::string user = "anna";
        std::string password = "secret";
        std::string versionText = "3.5.2";
        // A folder keeps the served database on disk, and a server started on it
        // again opens what an earlier one left there; without one it is in memory.
        std::string folder;
        // With an identity every connection starts with the server's TLS handshake.
        const PeerIdentity* identity = nullptr;
    };

    // Starts the server and waits (at most 30 seconds) for the port it listens on;
    // throws std::runtime_error when it does not come up. The server ends when the
    // thread that started it ends, or the test process.
    explicit EngineServerProcess(const Options& options);
    EngineServerProcess() : EngineServerProcess(Options()) {}
    // Stop, when that has not happened yet.
    ~EngineServerProcess();

    EngineServerProcess(const EngineServerProcess&) = delete;
    EngineServerProcess& operator=(const EngineServerProcess&) = delete;

    uint16_t get_Port() const { return mPort; }
    // Asks the server to stop (SIGTERM) and waits at most `seconds` for it to end;
    // then it is killed. The exit status: 0 after a clean stop, -1 when it was killed.
    int Stop(int seconds = 20);

private:
    pid_t mPid = -1;
    uint16_t mPort = 0;
    int mInput = -1;
    int mStatus = -1;
};

} // namespace test
} // namespace qmx
