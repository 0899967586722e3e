// The loopback test server of the connection and stub tests: the first layer of a
// database server, enough for the connection id, the version probes, login, ping
// and close, plus answers that a test scripts for the stubs' requests.
// It listens on 127.0.0.1 (an ephemeral port, or a chosen one), serves one
// connection after another in a thread of its own, plain or under TLS, records the
// header and the raw parameter bytes of every request, and answers:
//
//   on accept    the connection id, a big-endian u32
//   0xA7A66153   79 with the configured version text as an 8-bit string; after
//                login the next scripted answer when there is one
//   16           79 without parameters, with the configured header version
//   1  login     checks user and password, in the form that its version text asks
//                for (plain string for "3.0", else the 32 hex MD5 digits): 79, or 69
//                with kLoginRefused; a configured error answers 69 with its code
//                and text whatever the login holds
//   2  close     nothing
//   3  ping      79, or (when told to) closes the connection without answering
//   7  structure 9 with the configured table structure (StructureReply); counted
//   8  fetch     a page of the scripted records: char direction, u32 argument, u32
//                page size; answer 10 with a bool (rows follow), a u32 row count and
//                the rows. 'f' the first records, 'l' the last `argument` ones, 'n'
//                and 'd' those after position `argument`, 'p' those that end before
//                it; with keyed fetches 'n' and 'p' take the argument as the key (the
//                leading u32) of a record instead of a position. No records: false.
//                Told to, the next scripted answer instead.
//   any other    the next scripted answer (QueueReply); unscripted, a server
//                proxy's administration request is answered over the table of
//                ServerAdministration, and any other with 69 and code 1
//
// Requests arrive plain (F2F2F2F2 ... F4F4F4F4) or in the zlib envelope
// (F5F5F5F5 ... F6F6F6F6), which the server inflates with its own reader after
// checking that the envelope length is c + 20 and that the plain length matches;
// a request that does not check out ends the connection.
//
// Every wait is bounded; Stop (and the destructor) end the server once the current
// connection has nothing more to read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/ServerAdministration.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/ServerWire.h"

namespace qmx
{
namespace test
{

// One scripted answer: the bytes to send, of which only the first `cut` go out
// before the server closes the connection (all of them when `cut` is npos, none
// for a close before the answer). Each byte may wait `pause` before it goes (a
// server that drips its answer), and a cut answer may be followed by `hold` of
// silence, in which the server neither reads nor writes, before the close (a
// server that stalls).
struct ServerAnswer
{
    Bytes bytes;
    size_t cut = static_cast<size_t>(-1);
    std::chrono::milliseconds pause{0};
    std::chrono::milliseconds hold{0};
};

class TestServer
{
public:
    static constexpr int32_t kLoginRefused = 0x28000;
    static constexpr int32_t kFetchRefused = 0x51000;

    enum class FetchAnswer
    {
        Page,
        // 69 with kFetchRefused.
        Refused,
        // No rows follow.
        NoRows,
        // Rows follow, with a row count of 0.
        NoRowsCounted,
        // Two rows more than the page size, as far as the records reach.
        BeyondThePage,
        // The next scripted answer (QueueReply).
        Scripted,
    };

    struct Options
    {
        // 0: an ephemeral port.
        uint16_t port = 0;
        uint32_t connectionID = 0x0A0B0C0D;
        std::string versionText = "3.5.2";
        uint16_t headerVersion = 0x352;
        std::string user = "anna";
        std::string password = "secret";
        // Not 0: every login is answered 69 with this code and text.
        int32_t loginErrorCode = 0;
        std::string loginErrorText;
        bool dropPing = false;
        // After its answer to the login the server reads nothing more: it holds the
        // connection until it is stopped (10 seconds at most), as a server that
        // stopped would.
        bool deafAfterLogin = false;
        // With an identity every connection starts with the server's TLS handshake.
        const PeerIdentity* identity = nullptr;
        // The result that fetches page through, each record in its wire form.
        std::vector<Bytes> records;
        bool keyedFetch = false;
        FetchAnswer fetchAnswer = FetchAnswer::Page;
        // The answer to structure requests.
        TableStructure structure = TableStructure::RecIDAlone();
        // The users and databases of administration requests.
        ServerAdministration administration;
    };

    // Listens and starts serving. A port that cannot be bound throws
    // std::runtime_error (a test then skips).
    explicit TestServer(Options options);
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t get_Port() const { return mPort; }
    // Ends serving once the current connection is drained, and waits for it.
    void Stop();

    // The answer to the next request that is not one of the connection's own.
    void QueueReply(ServerAnswer reply);
    void QueueReply(Bytes bytes) { QueueReply(ServerAnswer{std::move(bytes)}); }

    std::vector<ServerRequest> get_Requests() const;
    std::vector<uint32_t> get_Commands() const;
    int get_Connections() const { return mConnections; }
    // Logins that the check accepted.
    int get_AcceptedLogins() const { return mAcceptedLogins; }
    // Removes the record at the 1-based position from what later fetches see.
    void EraseRecord(uint32_t position);
    void put_FetchAnswer(FetchAnswer answer);
    void put_Structure(TableStructure structure);
    // The administration table as the requests so far left it.
    ServerAdministration get_Administration() const;
    // Structure requests (command 7) served so far.
    int get_StructureRequests() const { return mStructureRequests; }

private:
    void Run();
    void Serve(ServerLink& link);
    Bytes AnswerLogin(const Bytes& parameters);
    Bytes AnswerFetch(const Bytes& parameters);
    // Waits `duration` (bounded by Stop) without reading or writing.
    void Hold(std::chrono::milliseconds duration) const;
    // Sends `reply` as it is scripted; false when the connection must end after it.
    bool SendScripted(ServerLink& link, ServerAnswer reply) const;

    Options mOptions;
    int mListener = -1;
    uint16_t mPort = 0;
    SSL_CTX* mContext = nullptr;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::atomic<int> mAcceptedLogins{0};
    std::atomic<int> mStructureRequests{0};
    mutable std::mutex mMutex;
    std::vector<ServerRequest> mRequests;
    std::deque<ServerAnswer> mReplies;
};

} // namespace test
} // namespace qmx
