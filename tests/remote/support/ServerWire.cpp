/*
 * Reads client requests from a socket, decodes them and checks logins. ReadRequest takes a 16-byte
 * head, then either the remainder of a plain packet or, through ReadEnvelope, a compressed one,
 * and decodes the header fields from the plain bytes both leave in `raw`. Its input comes through
 * Read, which alone waits on the socket and watches the stop flag and the time limit. LoginMatches
 * and FileAt work later on the parameters already extracted.
 */
#include "tests/remote/support/ServerWire.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qmx
{
namespace test
{

namespace
{

// The poll timeout, and so roughly how long a waiting read may take to notice the stop flag.
constexpr int kTickMilliseconds = 50;
// The longest a read waits for the client.
constexpr auto kWaitLimit = std::chrono::seconds(10);
// 16 MiB. Lengths sent by the client are held against this before a buffer is sized from them.
constexpr uint32_t kLargestRequest = 1u << 24;
// The most that one receive of a plain link takes.
constexpr size_t kReceivePiece = 64 * 1024;

// Up to 4 bytes fit the result; with more, the leading ones would be shifted out.
uint32_t BigEndian(const uint8_t* bytes, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Reads the parameters of a login one by one; any shortfall makes it fail.
class ParameterReader
{
public:
    // The reader keeps a reference, so `bytes` must outlive it.
    explicit ParameterReader(const Bytes& bytes) : mBytes(bytes) {}

    // A failed take moves nothing and leaves `out` alone, but sets mFailed for good, so callers
    // may read on and ask get_Ok once at the end.
    bool Take(size_t size, Bytes* out = nullptr)
    {
        // Subtracting is the overflow-proof form: mPosition never passes the size, whereas adding
        // a huge claimed `size` to it could wrap.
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
        // Mirrors ReplyWriter::Text8: a count of 0 is the whole string, with no flag after it.
        Bytes length;
        if (!Take(4, &length))
            return {};
        const uint32_t count = BigEndian(length.data(), 4);
        if (count == 0)
            return {};
        Bytes flag, body;
        // A wrong flag is not a shortfall, so Take does not record it; the failure has to be set
        // here.
        if (!Take(1, &flag) || flag[0] != 1 || !Take(count, &body))
            return mFailed = true, std::string();
        return std::string(body.begin(), body.end());
    }
    // Leftover bytes fail the check as well as missing ones.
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
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (unsigned int i = 0; i < size; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

bool LoginMatches(const Bytes& parameters, const std::string& versionText, const std::string& user,
                  const std::string& password)
{
    // The reads run in wire order with their results unchecked: text, byte-order word, user name,
    // password, extra text. A failure in one of them shows up in get_Ok at the end.
    ParameterReader reader(parameters);
    reader.String();
    Bytes byteOrder;
    reader.Take(2, &byteOrder);
    const std::string name = reader.String();
    std::string given;
    if (versionText == "3.0")
    {
        given = reader.String();
    }
    else
    {
        Bytes digest;
        // The digest is 32 bare characters, with neither count nor flag in front, so String could
        // not read it.
        reader.Take(32, &digest);
        given.assign(digest.begin(), digest.end());
    }
    reader.String();
    const std::string expected = versionText == "3.0" ? password : Md5Hex(password);
    return reader.get_Ok() && byteOrder == Bytes{0, 1} && name == user && given == expected;
}

bool ServerLink::ReadRequest(ServerRequest& request)
{
    // The first 16 bytes are the whole head of an envelope and the start of a plain
    // packet's header, whose total they hold: a plain request is read in two steps.
    constexpr size_t kHead = 16;
    Bytes& raw = request.raw;
    raw.resize(kHead);
    // Just the first four bytes may be waited for without limit on a patient link; once they are
    // in, the packet has begun and the rest is bounded.
    if (!Read(raw.data(), 4, !mPatient) || !ReadExactly(raw.data() + 4, kHead - 4))
        return false;
    const uint32_t marker = BigEndian(raw.data(), 4);
    request.enveloped = marker == 0xF5F5F5F5;
    if (request.enveloped)
    {
        if (!ReadEnvelope(raw))
            return false;
    }
    else if (marker == 0xF2F2F2F2)
    {
        const uint32_t total = BigEndian(raw.data() + 4, 4);
        // The smallest packet is 26 header bytes and the 4-byte end mark. The lower bound also
        // keeps `total - kHead` from wrapping below.
        if (total < 30 || total > kLargestRequest)
            return false;
        raw.resize(total);
        if (!ReadExactly(raw.data() + kHead, total - kHead))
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
    // The parameters lie between the 26-byte header and the end mark: 8 parameter bytes give a
    // total of 38, with the mark at offset 34.
    request.version = static_cast<uint16_t>(BigEndian(raw.data() + 8, 2));
    request.remoteID = BigEndian(raw.data() + 10, 4);
    request.command = BigEndian(raw.data() + 14, 4);
    request.count = static_cast<uint16_t>(BigEndian(raw.data() + 20, 2));
    request.parameters.assign(raw.begin() + 26, raw.begin() + 26 + paramBytes);
    return true;
}

bool ServerLink::ReadEnvelope(Bytes& plain)
{
    // Copied out first because `plain` is both the source of the head and the destination of the
    // inflated packet.
    uint8_t lengths[12];
    std::memcpy(lengths, plain.data() + 4, sizeof lengths);
    const uint32_t envelopeLength = BigEndian(lengths, 4);
    const uint32_t plainLength = BigEndian(lengths + 4, 4);
    const uint32_t compressedLength = BigEndian(lengths + 8, 4);
    if (envelopeLength != compressedLength + 20 || plainLength > kLargestRequest || compressedLength > kLargestRequest)
        return false;
    // The four extra bytes take in the end mark with the same read.
    Bytes compressed(compressedLength + 4);
    if (!ReadExactly(compressed.data(), compressed.size()) ||
        BigEndian(compressed.data() + compressedLength, 4) != 0xF6F6F6F6)
        return false;
    plain.resize(plainLength);
    // On entry `produced` is the room available, on return the bytes written. A stream that
    // inflates to more than `plainLength` makes uncompress fail, and a shorter one is caught by
    // the comparison.
    uLongf produced = plainLength;
    return uncompress(plain.data(), &produced, compressed.data(), compressedLength) == Z_OK && produced == plainLength;
}

bool ServerLink::ReadExactly(uint8_t* buffer, size_t size)
{
    return Read(buffer, size, true);
}

// Each pass takes bytes from the link's own buffer, then from TLS, and polls the socket only when
// neither has any ready. On false, `buffer` may already be partly filled.
bool ServerLink::Read(uint8_t* buffer, size_t size, bool bounded)
{
    // Set when the first wait begins: most reads are served from what has arrived.
    std::chrono::steady_clock::time_point deadline{};
    bool waited = false;
    for (size_t done = 0; done < size;)
    {
        if (mReceivedAt < mReceivedEnd)
        {
            const size_t taken = std::min(size - done, mReceivedEnd - mReceivedAt);
            std::memcpy(buffer + done, mReceived.data() + mReceivedAt, taken);
            mReceivedAt += taken;
            done += taken;
            continue;
        }
        // OpenSSL may hold decrypted bytes that have already left the socket; poll would not
        // report them and the read would stall.
        if (!(mTls && SSL_pending(mTls) > 0))
        {
            // The deadline is set once per call and not moved when some bytes arrive. It is looked
            // at only when a poll brings nothing, and `mStop` is checked there too, even for an
            // unbounded wait.
            if (!waited)
            {
                deadline = std::chrono::steady_clock::now() + kWaitLimit;
                waited = true;
            }
            pollfd waiting{mSocket, POLLIN, 0};
            const int ready = poll(&waiting, 1, kTickMilliseconds);
            if (ready < 0 && errno != EINTR)
                return false;
            // A signal that interrupts poll is treated like an elapsed tick, so the stop flag and
            // deadline are still checked.
            if (ready <= 0)
            {
                if (mStop || (bounded && std::chrono::steady_clock::now() > deadline))
                    return false;
                continue;
            }
        }
        if (mTls)
        {
            const int got = SSL_read(mTls, buffer + done, static_cast<int>(size - done));
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
            continue;
        }
        // Overwriting is fine: this point is reached only once the earlier bytes have all been
        // handed out.
        mReceived.resize(kReceivePiece);
        const ssize_t got = ::recv(mSocket, mReceived.data(), mReceived.size(), 0);
        // Both ends are set before the error checks, so a failed receive leaves an empty range and
        // not stale bytes.
        mReceivedAt = 0;
        mReceivedEnd = got > 0 ? static_cast<size_t>(got) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
    }
    return true;
}

bool ServerLink::Write(const Bytes& bytes)
{
    if (mTls)
        return SSL_write(mTls, bytes.data(), static_cast<int>(bytes.size())) > 0;
    for (size_t done = 0; done < bytes.size();)
    {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the client into an error return; otherwise SIGPIPE could end the test process.
        const ssize_t sent = ::send(mSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

RequestFile ServerRequest::FileAt(size_t offset) const
{
    // The offset is compared first so that the subtraction cannot wrap.
    if (offset > parameters.size() || parameters.size() - offset < 8)
        throw std::out_of_range("no file length in the request");
    const uint64_t length =
        uint64_t{BigEndian(parameters.data() + offset, 4)} << 32 | BigEndian(parameters.data() + offset + 4, 4);
    const size_t start = offset + 8;
    // For lengths of 0xFFFFFFFF and above the form ends right after the length, which is still
    // reported as sent. A length of 5 at offset 10 gives contents from 18 and an end of 23.
    const uint64_t carried = length > 0 && length < 0xFFFFFFFF ? length : 0;
    if (parameters.size() - start < carried)
        throw std::out_of_range("the request's file is cut short");
    const size_t end = start + static_cast<size_t>(carried);
    return RequestFile{length, Bytes(parameters.begin() + start, parameters.begin() + end), end};
}

} // namespace test
} // namespace qmx
