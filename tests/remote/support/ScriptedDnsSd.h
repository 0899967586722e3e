// The scripted DNS-SD layer of the discovery tests, put in place of the system's
// library. Each operation owns a socket pair: one byte is written for every reply
// queued to it, so its socket becomes readable exactly as a real one does, and
// ProcessResult reads that byte and calls the operation's handler with the next
// scripted reply. Any call can be made to fail, and the browse pause is only
// recorded, not waited.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/discovery/DnsSdLayer.h"
#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

struct ScriptedReply
{
    uint32_t flags = 0;
    int32_t error = 0;
    // Browse: instance, type and domain. Resolve: the host target and the port in
    // network order. Query: the record data.
    std::string name;
    std::string type;
    std::string domain;
    std::string hostTarget;
    uint16_t portNetworkOrder = 0;
    Bytes data;
    // Not 0: ProcessResult answers it and calls no handler.
    int32_t processError = 0;
};

class ScriptedDnsSd : public DnsSdLayer
{
public:
    // Puts itself in place of the layer in use; the destructor puts that back.
    ScriptedDnsSd();
    ~ScriptedDnsSd() override;

    ScriptedDnsSd(const ScriptedDnsSd&) = delete;
    ScriptedDnsSd& operator=(const ScriptedDnsSd&) = delete;

    // What the next operation of each kind receives once it has started.
    std::vector<ScriptedReply> browseReplies;
    std::vector<ScriptedReply> resolveReplies;
    std::vector<ScriptedReply> queryReplies;
    // Not 0: the call fails with this code (a browse also sets errno to failErrno).
    int32_t browseError = 0;
    int32_t resolveError = 0;
    int32_t queryError = 0;
    int failErrno = EACCES;

    // Every call, in order: "browse TYPE DOMAIN", "resolve NAME TYPE DOMAIN",
    // "query NAME TYPE CLASS", "pause SECONDS".
    std::vector<std::string> calls;
    // Operations started and not yet ended.
    int liveOperations = 0;

    int32_t Browse(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* regType,
                   const char* domain, DnsSdBrowseReply reply) override;
    int32_t Resolve(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* name,
                    const char* regType, const char* domain, DnsSdResolveReply reply) override;
    int32_t QueryRecord(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* fullName,
                        uint16_t recordType, uint16_t recordClass, DnsSdQueryReply reply) override;
    void Pause(uint32_t seconds) override;

private:
    DnsSdLayer* mPrevious;
};

} // namespace test
} // namespace qmx
