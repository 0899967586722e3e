// The DNS-SD calls that server discovery makes, behind a small layer of the client's
// own: the system's DNS-SD client library by default, a scripted layer in tests.
//
// An operation (a browse, a resolve or an address query) has a socket that becomes
// readable when a reply is waiting; ProcessResult then reads one reply and calls the
// operation's reply handler with it. Reply flags: 0x1 more replies follow at once,
// 0x2 an instance is announced (without it, withdrawn). Error codes are those of
// DNS-SD (0 success). Ports arrive in network byte order.
#pragma once

#include <cstdint>

namespace qmx
{

class DnsSdOperation
{
public:
    // Ends the operation (DNSServiceRefDeallocate).
    virtual ~DnsSdOperation() = default;
    // The socket to wait on; -1 when there is none.
    virtual int get_SocketFD() const = 0;
    // Reads one reply and calls the reply handler; the DNS-SD error code.
    virtual int32_t ProcessResult() = 0;
};

using DnsSdRef = DnsSdOperation*;

constexpr uint32_t kDnsSdFlagMoreComing = 0x1;
constexpr uint32_t kDnsSdFlagAdd = 0x2;
constexpr uint16_t kDnsSdTypeA = 1;
constexpr uint16_t kDnsSdClassIN = 1;

using DnsSdBrowseReply = void (*)(uint32_t flags, int32_t error, const char* serviceName, const char* regType,
                                  const char* replyDomain);
using DnsSdResolveReply = void (*)(uint32_t flags, int32_t error, const char* fullName, const char* hostTarget,
                                   uint16_t portNetworkOrder);
using DnsSdQueryReply = void (*)(uint32_t flags, int32_t error, const char* fullName, uint16_t recordType,
                                 uint16_t recordClass, uint16_t dataLength, const void* data);

class DnsSdLayer
{
public:
    virtual ~DnsSdLayer() = default;

    // Each starts an operation and puts it into `operation` (null on failure); the
    // DNS-SD error code. Interface 0 is any interface; a null domain is the
    // default domains.
    virtual int32_t Browse(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* regType,
                           const char* domain, DnsSdBrowseReply reply) = 0;
    virtual int32_t Resolve(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* name,
                            const char* regType, const char* domain, DnsSdResolveReply reply) = 0;
    virtual int32_t QueryRecord(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* fullName,
                                uint16_t recordType, uint16_t recordClass, DnsSdQueryReply reply) = 0;
    // The fixed wait of a browse, during which the replies gather.
    virtual void Pause(uint32_t seconds) = 0;
};

// The layer in use.
DnsSdLayer& GetDnsSdLayer();

namespace internal
{
// Puts `layer` in place (null: the system's library again) and answers the layer
// that was in place; not part of the library's public interface.
DnsSdLayer* SetDnsSdLayer(DnsSdLayer* layer);
} // namespace internal

} // namespace qmx
