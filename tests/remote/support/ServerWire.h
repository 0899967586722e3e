// The server's side of the wire, shared by the scripted and the engine-backed test
// servers: one request read from a connection with every check (plain packets
// F2F2F2F2 ... F4F4F4F4, or the zlib envelope F5F5F5F5 ... F6F6F6F6, which is
// inflated after checking that its length is c + 20 and that the plain length
// matches), an answer written, and the login check. It shares no code with the
// client's packet classes, so a fault on either side shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

// A file form found in a request's parameters.
struct RequestFile
{
    // The u64 length as sent.
    uint64_t length;
    // The bytes that followed it: none for 0 and from 0xFFFFFFFF on.
    Bytes contents;
    // The offset just after the form.
    size_t end;
};

struct ServerRequest
{
    // The file form that starts at `offset` of the parameters; std::out_of_range
    // when the parameters end before it does.
    RequestFile FileAt(size_t offset) const;

    uint16_t version;
    uint32_t remoteID;
    uint32_t command;
    uint16_t count;
    Bytes parameters;
    // The whole plain packet, after inflation for an enveloped one.
    Bytes raw;
    bool enveloped = false;
};

// One accepted connection, plain or under TLS. Every read gives up soon after
// `stop` is set, and, once a packet has begun, after 10 seconds without its next
// bytes. A link that waits for requests patiently lets its client stay idle between
// them for as long as it likes; otherwise that wait is bounded by 10 seconds too.
// A plain link receives what has arrived (up to 64 KiB) and hands it out from its
// own buffer, so that a request that came whole is read with one receive.
class ServerLink
{
public:
    ServerLink(int socket, SSL* tls, const std::atomic<bool>& stop, bool patient = false)
        : mSocket(socket), mTls(tls), mStop(stop), mPatient(patient)
    {
    }

    // Exactly `size` bytes; false at the end of the connection, on failure or stop.
    bool ReadExactly(uint8_t* buffer, size_t size);
    // One request, plain or enveloped; false when it does not check out.
    bool ReadRequest(ServerRequest& request);
    bool Write(const Bytes& bytes);

private:
    // The rest of an envelope whose 16-byte head `plain` holds; `plain` then holds
    // the packet inflated.
    bool ReadEnvelope(Bytes& plain);
    bool Read(uint8_t* buffer, size_t size, bool bounded);

    int mSocket;
    SSL* mTls;
    const std::atomic<bool>& mStop;
    bool mPatient;
    // Received bytes [mReceivedAt, mReceivedEnd) of a plain link that no read has
    // taken yet.
    Bytes mReceived;
    size_t mReceivedAt = 0;
    size_t mReceivedEnd = 0;
};

// Whether the parameters of a login (command 1) name `user` with `password`, in
// the form that the server's version text asks for: the plain string for "3.0",
// else the 32 upper-case hexadecimal digits of its MD5 digest. The byte-order word
// must be 1 and nothing may follow the extra login text.
bool LoginMatches(const Bytes& parameters, const std::string& versionText, const std::string& user,
                  const std::string& password);

// The 32 upper-case hexadecimal digits of the MD5 digest of `text` (OpenSSL's).
std::string Md5Hex(const std::string& text);

} // namespace test
} // namespace qmx
