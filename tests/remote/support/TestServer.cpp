#include "tests/remote/support/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qmx
{
namespace test
{

namespace
{

constexpr int kTickMilliseconds = 50;
// The longest the server waits for the client: each connection and each packet.
constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr uint32_t kLargestRequest = 1u << 20;

uint32_t BigEndian(const uint8_t* bytes, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void AppendBigEndian(Bytes& bytes, uint32_t value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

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

// Reads the parameters of a login one by one; any shortfall makes it fail.
class ParameterReader
{
public:
    explicit ParameterReader(const Bytes& bytes) : mBytes(bytes) {}

    bool Take(size_t size, Bytes* out = nullptr)
    {
        if (mBytes.size() - mPosition < size)
            return mFailed = true, false;
        if (out)
            out->assign(mBytes.begin() + mPosition, mBytes.begin() + mPosition + size);
        mPosition += size;
        return true;
    }
    // An 8-bit string (a UTF-16 one fails the check).
    std::string String()
    {
        Bytes length;
        if (!Take(4, &length))
            return {};
        const uint32_t count = BigEndian(length.data(), 4);
        if (count == 0)
            return {};
        Bytes flag, body;
        if (!Take(1, &flag) || flag[0] != 1 || !Take(count, &body))
            return mFailed = true, std::string();
        return std::string(body.begin(), body.end());
    }
    bool get_Ok() const { return !mFailed && mPosition == mBytes.size(); }

private:
    const Bytes& mBytes;
    size_t mPosition = 0;
    bool mFailed = false;
};

} // namespace

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < size; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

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
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(mListener, 4) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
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
    mThread = std::thread([this] { Run(); });
}

TestServer::~TestServer()
{
    Stop();
    ::close(mListener);
    SSL_CTX_free(mContext);
}

void TestServer::Stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

std::vector<ServerRequest> TestServer::get_Requests() const
{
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
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    while (!mStop)
    {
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
            const timeval limit{10, 0};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            tls = SSL_new(mContext);
            SSL_set_fd(tls, connection);
            ready = SSL_accept(tls) == 1;
        }
        if (ready)
            Serve(connection, tls);
        if (tls)
        {
            if (ready)
                SSL_shutdown(tls);
            SSL_free(tls);
        }
        ::close(connection);
    }
}

void TestServer::Serve(int connection, SSL* tls)
{
    Bytes id;
    AppendBigEndian(id, mOptions.connectionID, 4);
    if (!Write(connection, tls, id))
        return;
    bool loggedIn = false;
    for (;;)
    {
        ServerRequest request{};
        if (!ReadRequest(connection, tls, request))
            return;
        {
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
            answer = AnswerLogin(request.parameters);
            loggedIn = true;
            break;
        case 2:
            continue;
        case 7:
        {
            std::lock_guard<std::mutex> lock(mMutex);
            answer = StructureReply(mOptions.structure);
            ++mStructureRequests;
            break;
        }
        case 8:
            answer = AnswerFetch(request.parameters);
            break;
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
            if (mReplies.empty())
            {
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
            if (reply.cut != static_cast<size_t>(-1))
            {
                reply.bytes.resize(std::min(reply.cut, reply.bytes.size()));
                Write(connection, tls, reply.bytes);
                return;
            }
            answer = std::move(reply.bytes);
            break;
        }
        }
        if (!Write(connection, tls, answer))
            return;
    }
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

bool TestServer::ReadRequest(int connection, SSL* tls, ServerRequest& request)
{
    Bytes& raw = request.raw;
    raw.resize(4);
    if (!ReadExactly(connection, tls, raw.data(), 4))
        return false;
    const uint32_t marker = BigEndian(raw.data(), 4);
    if (marker == 0xF5F5F5F5)
    {
        request.enveloped = true;
        if (!ReadEnvelope(connection, tls, raw))
            return false;
    }
    else if (marker == 0xF2F2F2F2)
    {
        raw.resize(26);
        if (!ReadExactly(connection, tls, raw.data() + 4, 22))
            return false;
        const uint32_t total = BigEndian(raw.data() + 4, 4);
        if (total < 30 || total > kLargestRequest)
            return false;
        raw.resize(total);
        if (!ReadExactly(connection, tls, raw.data() + 26, total - 26))
            return false;
    }
    else
    {
        return false;
    }
    const uint32_t total = BigEndian(raw.data() + 4, 4);
    const uint32_t paramBytes = BigEndian(raw.data() + 22, 4);
    if (raw.size() < 30 || BigEndian(raw.data(), 4) != 0xF2F2F2F2 || total != raw.size() || total != 30 + paramBytes ||
        BigEndian(raw.data() + total - 4, 4) != 0xF4F4F4F4)
        return false;
    request.version = static_cast<uint16_t>(BigEndian(raw.data() + 8, 2));
    request.remoteID = BigEndian(raw.data() + 10, 4);
    request.command = BigEndian(raw.data() + 14, 4);
    request.count = static_cast<uint16_t>(BigEndian(raw.data() + 20, 2));
    request.parameters.assign(raw.begin() + 26, raw.begin() + 26 + paramBytes);
    return true;
}

bool TestServer::ReadEnvelope(int connection, SSL* tls, Bytes& plain)
{
    uint8_t lengths[12];
    if (!ReadExactly(connection, tls, lengths, sizeof lengths))
        return false;
    const uint32_t envelopeLength = BigEndian(lengths, 4);
    const uint32_t plainLength = BigEndian(lengths + 4, 4);
    const uint32_t compressedLength = BigEndian(lengths + 8, 4);
    if (envelopeLength != compressedLength + 20 || plainLength > kLargestRequest || compressedLength > kLargestRequest)
        return false;
    Bytes compressed(compressedLength + 4);
    if (!ReadExactly(connection, tls, compressed.data(), compressed.size()) ||
        BigEndian(compressed.data() + compressedLength, 4) != 0xF6F6F6F6)
        return false;
    plain.resize(plainLength);
    uLongf produced = plainLength;
    return uncompress(plain.data(), &produced, compressed.data(), compressedLength) == Z_OK && produced == plainLength;
}

Bytes TestServer::AnswerLogin(const Bytes& parameters)
{
    if (mOptions.loginErrorCode != 0)
        return ErrorAnswer(mOptions.loginErrorCode, mOptions.loginErrorText);
    ParameterReader reader(parameters);
    reader.String();
    Bytes byteOrder;
    reader.Take(2, &byteOrder);
    const std::string user = reader.String();
    std::string password;
    if (mOptions.versionText == "3.0")
    {
        password = reader.String();
    }
    else
    {
        Bytes digest;
        reader.Take(32, &digest);
        password.assign(digest.begin(), digest.end());
    }
    reader.String();
    const std::string expected = mOptions.versionText == "3.0" ? mOptions.password : Md5Hex(mOptions.password);
    if (!reader.get_Ok() || byteOrder != Bytes{0, 1} || user != mOptions.user || password != expected)
        return ErrorAnswer(kLoginRefused, "login refused");
    ++mAcceptedLogins;
    return MakePacket(79);
}

void TestServer::EraseRecord(uint32_t position)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (position >= 1 && position <= mOptions.records.size())
        mOptions.records.erase(mOptions.records.begin() + (position - 1));
}

void TestServer::put_Structure(TableStructure structure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions.structure = std::move(structure);
}

RequestFile ServerRequest::FileAt(size_t offset) const
{
    if (offset > parameters.size() || parameters.size() - offset < 8)
        throw std::out_of_range("no file length in the request");
    const uint64_t length =
        uint64_t{BigEndian(parameters.data() + offset, 4)} << 32 | BigEndian(parameters.data() + offset + 4, 4);
    const size_t start = offset + 8;
    const uint64_t carried = length > 0 && length < 0xFFFFFFFF ? length : 0;
    if (parameters.size() - start < carried)
        throw std::out_of_range("the request's file is cut short");
    const size_t end = start + static_cast<size_t>(carried);
    return RequestFile{length, Bytes(parameters.begin() + start, parameters.begin() + end), end};
}

void TestServer::put_FetchAnswer(FetchAnswer answer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions.fetchAnswer = answer;
}

Bytes TestServer::AnswerFetch(const Bytes& parameters)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (parameters.size() != 9)
        return ErrorAnswer(1, "bad fetch");
    if (mOptions.fetchAnswer == FetchAnswer::Refused)
        return ErrorAnswer(kFetchRefused, "fetch refused");
    const char direction = static_cast<char>(parameters[0]);
    const uint32_t argument = BigEndian(parameters.data() + 1, 4);
    const uint32_t pageSize = BigEndian(parameters.data() + 5, 4);
    const std::vector<Bytes>& records = mOptions.records;
    const int64_t total = static_cast<int64_t>(records.size());
    // The position a 'n' or 'p' argument names.
    int64_t position = argument;
    if (mOptions.keyedFetch && (direction == 'n' || direction == 'p'))
    {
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
        count = std::min<int64_t>(argument, pageSize);
        first = total - count;
        break;
    case 'n':
    case 'd':
        first = position;
        break;
    case 'p':
        first = position - 1 - pageSize;
        break;
    default:
        return ErrorAnswer(1, "bad fetch direction");
    }
    if (mOptions.fetchAnswer == FetchAnswer::BeyondThePage)
        count += 2;
    if (first < 0)
        count += first, first = 0;
    count = std::max<int64_t>(0, std::min(count, total - first));

    Bytes body;
    if (mOptions.fetchAnswer == FetchAnswer::NoRowsCounted)
        return MakePacket(10, {1, 0, 0, 0, 0}, 2);
    if (mOptions.fetchAnswer == FetchAnswer::NoRows)
        count = 0;
    body.push_back(count > 0 ? 1 : 0);
    if (count > 0)
    {
        AppendBigEndian(body, static_cast<uint32_t>(count), 4);
        for (int64_t i = first; i < first + count; ++i)
            body.insert(body.end(), records[i].begin(), records[i].end());
    }
    return MakePacket(10, body, static_cast<uint16_t>(count > 0 ? 2 + count : 1));
}

bool TestServer::ReadExactly(int connection, SSL* tls, uint8_t* buffer, size_t size)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (size_t done = 0; done < size;)
    {
        if (!(tls && SSL_pending(tls) > 0))
        {
            pollfd waiting{connection, POLLIN, 0};
            const int ready = poll(&waiting, 1, kTickMilliseconds);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready <= 0)
            {
                if (mStop || std::chrono::steady_clock::now() > deadline)
                    return false;
                continue;
            }
        }
        long got;
        if (tls)
            got = SSL_read(tls, buffer + done, static_cast<int>(size - done));
        else
            got = ::recv(connection, buffer + done, size - done, 0);
        if (got < 0 && !tls && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool TestServer::Write(int connection, SSL* tls, const Bytes& bytes)
{
    if (tls)
        return SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) > 0;
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t sent = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

} // namespace test
} // namespace qmx
