/*
 * Plays a database server on a loopback socket, so that client code runs over real connections.
 * One thread accepts a connection, serves its requests until it ends, and only then takes the
 * next. Each request is recorded first, then answered by a fixed rule, a queued reply or the
 * administration table. The test's thread may change replies, records and structure meanwhile, so
 * mMutex guards them, and it is released before an answer is sent or a wait begins. mStop cuts the
 * waits short, and the thread is joined before the socket and the TLS context go.
 */
#include "tests/remote/support/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qmx
{
namespace test
{

namespace
{

// The longest single sleep or poll, and so about how late an idle or holding server notices mStop.
constexpr int kTickMilliseconds = 50;

// Takes at most 4 bytes, as the value is 32 bits wide: 00 00 01 02 gives 258.
uint32_t BigEndian(const uint8_t* bytes, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void AppendBigEndian(Bytes& bytes, uint32_t value, int size)
{
    // Goes from the highest byte down: 0x352 with size 2 appends 03 52.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The flag byte belongs to a text that is present; an empty one is four zero bytes and nothing
// more.
Bytes StringParameter(const std::string& text)
{
    Bytes bytes;
    AppendBigEndian(bytes, static_cast<uint32_t>(text.size()), 4);
    if (!text.empty())
    {
        bytes.push_back(1);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

Bytes ErrorAnswer(int32_t code, const std::string& text)
{
    Bytes parameters;
    AppendBigEndian(parameters, static_cast<uint32_t>(code), 4);
    const Bytes message = StringParameter(text);
    parameters.insert(parameters.end(), message.begin(), message.end());
    return MakePacket(69, parameters, 2);
}

} // namespace

TestServer::TestServer(Options options) : mOptions(std::move(options))
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(mOptions.port);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose; getsockname then overwrites address with the port really
    // bound, which get_Port reports.
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(mListener, 4) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        // The destructor does not run when a constructor throws, so each failure path here
        // releases what was opened.
        if (mListener >= 0)
            ::close(mListener);
        throw std::runtime_error("test server cannot listen on port " + std::to_string(mOptions.port));
    }
    mPort = ntohs(address.sin_port);
    if (mOptions.identity)
    {
        mContext = SSL_CTX_new(TLS_server_method());
        if (!mContext || SSL_CTX_use_certificate_chain_file(mContext, mOptions.identity->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(mContext, mOptions.identity->key.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            ::close(mListener);
            SSL_CTX_free(mContext);
            throw std::runtime_error("test server cannot load its identity");
        }
    }
    // Started last, since Run uses the listener and the context at once. The socket listens
    // already, so a client may connect as soon as the constructor returns.
    mThread = std::thread([this] { Run(); });
}

TestServer::~TestServer()
{
    // Run still polls the listener and makes TLS sessions from the context until it is joined, so
    // neither may be released earlier.
    Stop();
    ::close(mListener);
    SSL_CTX_free(mContext);
}

void TestServer::Stop()
{
    mStop = true;
    // Lets a test call Stop itself and the destructor call it again.
    if (mThread.joinable())
        mThread.join();
}

std::vector<ServerRequest> TestServer::get_Requests() const
{
    // Returns a copy, so the caller can walk it while the server thread appends.
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<uint32_t> TestServer::get_Commands() const
{
    std::vector<uint32_t> commands;
    for (const ServerRequest& request : get_Requests())
        commands.push_back(request.command);
    return commands;
}

void TestServer::Run()
{
    // Writing to a connection that the client has closed raises SIGPIPE, which would end the test
    // process. Blocked in this thread, it leaves the write to fail with an error instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    while (!mStop)
    {
        // Polls instead of blocking in accept, so that mStop is looked at even when no client
        // comes.
        pollfd waiting{mListener, POLLIN, 0};
        if (poll(&waiting, 1, kTickMilliseconds) != 1)
            continue;
        const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++mConnections;
        SSL* tls = nullptr;
        bool ready = true;
        if (mContext)
        {
            // Bounds each read at 10 seconds, so a client that connects and never finishes the
            // handshake cannot hold the thread for good.
            const timeval limit{10, 0};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            tls = SSL_new(mContext);
            SSL_set_fd(tls, connection);
            ready = SSL_accept(tls) == 1;
        }
        if (ready)
        {
            ServerLink link(connection, tls, mStop);
            Serve(link);
        }
        if (tls)
        {
            // A closing notice is sent only on a session whose handshake succeeded; after a failed
            // one the session is just freed.
            if (ready)
                SSL_shutdown(tls);
            SSL_free(tls);
        }
        ::close(connection);
    }
}

void TestServer::Serve(ServerLink& link)
{
    // The client gets the connection id unasked, before it sends a request.
    Bytes id;
    AppendBigEndian(id, mOptions.connectionID, 4);
    if (!link.Write(id))
        return;
    // Kept per connection, so a new connection's version probe gets its normal answer even while
    // scripted replies are queued.
    bool loggedIn = false;
    for (;;)
    {
        ServerRequest request{};
        if (!link.ReadRequest(request))
            return;
        {
            // Recorded before the answer goes out, so a client call that has returned finds its
            // own request in get_Requests.
            std::lock_guard<std::mutex> lock(mMutex);
            mRequests.push_back(request);
        }
        Bytes answer;
        switch (request.command)
        {
        case 16:
            answer = MakePacket(79, {}, 0, mOptions.headerVersion);
            break;
        case 1:
            if (!link.Write(AnswerLogin(request.parameters)))
                return;
            loggedIn = true;
            if (mOptions.deafAfterLogin)
            {
                Hold(std::chrono::seconds(10));
                return;
            }
            continue;
        case 2:
            // Reads on without answering; the loop ends when no further request can be read.
            continue;
        case 7:
        {
            std::lock_guard<std::mutex> lock(mMutex);
            answer = StructureReply(mOptions.structure);
            ++mStructureRequests;
            break;
        }
        case 8:
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (mOptions.fetchAnswer != FetchAnswer::Scripted || mReplies.empty())
            {
                // AnswerFetch locks mMutex itself, and a std::mutex must not be locked twice by
                // one thread.
                lock.unlock();
                answer = AnswerFetch(request.parameters);
                break;
            }
            ServerAnswer reply = std::move(mReplies.front());
            mReplies.pop_front();
            // Sending may take long with a pause or hold; unlocked, the test can still queue
            // replies and read the requests.
            lock.unlock();
            if (!SendScripted(link, std::move(reply)))
                return;
            continue;
        }
        case 3:
            if (mOptions.dropPing)
                return;
            answer = MakePacket(79);
            break;
        case 0xA7A66153:
        default:
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // After login the version request is the server stub's, which a test
            // may script; unscripted it keeps the probe's answer.
            if (request.command == 0xA7A66153 && (!loggedIn || mReplies.empty()))
            {
                answer = MakePacket(79, StringParameter(mOptions.versionText), 1);
                break;
            }
            // Queued replies come first: an administration request reaches the table only when the
            // queue is empty.
            if (mReplies.empty())
            {
                // Runs under the lock because the request may change the table that
                // get_Administration copies. Connections are served one at a time, so the running
                // count is also the number of the current one.
                const auto outcome = mOptions.administration.Answer(
                    request, static_cast<uint32_t>(mConnections.load()), answer);
                if (outcome == ServerAdministration::Outcome::Silent)
                    continue;
                if (outcome == ServerAdministration::Outcome::NotMine)
                    answer = ErrorAnswer(1, "unknown command");
                break;
            }
            ServerAnswer reply = std::move(mReplies.front());
            mReplies.pop_front();
            lock.unlock();
            if (!SendScripted(link, std::move(reply)))
                return;
            continue;
        }
        }
        if (!link.Write(answer))
            return;
    }
}

void TestServer::Hold(std::chrono::milliseconds duration) const
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // Sleeps whole ticks, so a hold of 120 ms lasts about 150, and one of 0 returns at once.
    while (!mStop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMilliseconds));
}

bool TestServer::SendScripted(ServerLink& link, ServerAnswer reply) const
{
    // A cut reply ends the connection even when cut is not smaller than the reply and every byte
    // goes out.
    const bool cut = reply.cut != static_cast<size_t>(-1);
    if (cut)
        reply.bytes.resize(std::min(reply.cut, reply.bytes.size()));
    if (reply.pause.count() == 0)
    {
        if (!link.Write(reply.bytes))
            return false;
    }
    else
    {
        // Each byte is a write of its own after its own pause, so the client sees the answer
        // arrive in pieces. A stop during the pause drops the rest.
        for (const uint8_t byte : reply.bytes)
        {
            Hold(reply.pause);
            if (mStop || !link.Write(Bytes{byte}))
                return false;
        }
    }
    if (!cut)
        return true;
    Hold(reply.hold);
    return false;
}

ServerAdministration TestServer::get_Administration() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOptions.administration;
}

void TestServer::QueueReply(ServerAnswer reply)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies.push_back(std::move(reply));
}

Bytes TestServer::AnswerLogin(const Bytes& parameters)
{
    // Comes before the check, so a configured error also meets correct credentials, and such a
    // login is not counted as accepted.
    if (mOptions.loginErrorCode != 0)
        return ErrorAnswer(mOptions.loginErrorCode, mOptions.loginErrorText);
    if (!LoginMatches(parameters, mOptions.versionText, mOptions.user, mOptions.password))
        return ErrorAnswer(kLoginRefused, "login refused");
    ++mAcceptedLogins;
    return MakePacket(79);
}

void TestServer::EraseRecord(uint32_t position)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Position 0 and positions past the end are ignored.
    if (position >= 1 && position <= mOptions.records.size())
        mOptions.records.erase(mOptions.records.begin() + (position - 1));
}

void TestServer::put_Structure(TableStructure structure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions.structure = std::move(structure);
}

void TestServer::put_FetchAnswer(FetchAnswer answer)
{
    // AnswerFetch holds the same lock throughout, so a change applies from the next fetch and
    // never halfway through one.
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions.fetchAnswer = answer;
}

Bytes TestServer::AnswerFetch(const Bytes& parameters)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // One direction byte and two 4-byte numbers.
    if (parameters.size() != 9)
        return ErrorAnswer(1, "bad fetch");
    if (mOptions.fetchAnswer == FetchAnswer::Refused)
        return ErrorAnswer(kFetchRefused, "fetch refused");
    const char direction = static_cast<char>(parameters[0]);
    const uint32_t argument = BigEndian(parameters.data() + 1, 4);
    const uint32_t pageSize = BigEndian(parameters.data() + 5, 4);
    const std::vector<Bytes>& records = mOptions.records;
    // Signed and 64 bits wide, because the start computed below may fall before the first record.
    const int64_t total = static_cast<int64_t>(records.size());
    // The position a 'n' or 'p' argument names.
    int64_t position = argument;
    if (mOptions.keyedFetch && (direction == 'n' || direction == 'p'))
    {
        // A key that is not found leaves 0: 'n' then starts at the first record and 'p' finds
        // nothing. Of records with equal keys the last one counts.
        position = 0;
        for (int64_t i = 0; i < total; ++i)
            if (records[i].size() >= 4 && BigEndian(records[i].data(), 4) == argument)
                position = i + 1;
    }
    // Records first .. first + count - 1, 0-based.
    int64_t first = 0;
    int64_t count = pageSize;
    switch (direction)
    {
    case 'f':
        break;
    case 'l':
        // With 10 records, argument 3 and page size 5, count is 3 and first is 7, the eighth
        // record.
        count = std::min<int64_t>(argument, pageSize);
        first = total - count;
        break;
    case 'n':
    case 'd':
        // The 1-based position of a record is the 0-based index of the one after it, so position 4
        // starts at the fifth record.
        first = position;
        break;
    case 'p':
        // Position 5 with page size 3 gives first 1, which is positions 2 to 4.
        first = position - 1 - pageSize;
        break;
    default:
        return ErrorAnswer(1, "bad fetch direction");
    }
    if (mOptions.fetchAnswer == FetchAnswer::BeyondThePage)
        count += 2;
    // A page that begins before the first record loses the part that is missing: position 3 with
    // page size 5 gives first -3, so count drops to 2 and positions 1 and 2 are sent.
    if (first < 0)
        count += first, first = 0;
    // A start past the end makes total - first negative, and the outer max turns that into an
    // empty page.
    count = std::max<int64_t>(0, std::min(count, total - first));

    Bytes body;
    // Built by hand, since the normal path below cannot say true with a count of 0.
    if (mOptions.fetchAnswer == FetchAnswer::NoRowsCounted)
        return MakePacket(10, {1, 0, 0, 0, 0}, 2);
    if (mOptions.fetchAnswer == FetchAnswer::NoRows)
        count = 0;
    // Without rows the false byte stands alone, with no row count after it.
    body.push_back(count > 0 ? 1 : 0);
    if (count > 0)
    {
        AppendBigEndian(body, static_cast<uint32_t>(count), 4);
        for (int64_t i = first; i < first + count; ++i)
            body.insert(body.end(), records[i].begin(), records[i].end());
    }
    // The last argument counts the flag, the row count and each row, so 3 rows give 5; the flag
    // alone gives 1.
    return MakePacket(10, body, static_cast<uint16_t>(count > 0 ? 2 + count : 1));
}

} // namespace test
} // namespace qmx
