/*
 * Carries the layer's calls to the system's dns_sd library. Each start call makes a
 * SystemOperation, stores the caller's reply handler in it and gives its address to the library as
 * the context. Once the socket is readable, the owner calls ProcessResult; the library then calls
 * OnBrowse, OnResolve or OnQuery, which finds the operation through the context, marks it as
 * answered and passes the reply on. The layer in use is a process-wide pointer that can be
 * swapped.
 */
#include "remote/discovery/DnsSdLayer.h"

#include <dns_sd.h>
#include <poll.h>

#include <cerrno>
#include <ctime>
#include <memory>

namespace qmx
{

namespace
{

constexpr int kRoundWaitMilliseconds = 2000;

// An operation of the system's library: its reference and the handler that its
// replies go to.
class SystemOperation : public DnsSdOperation
{
public:
    ~SystemOperation() override
    {
        // mRef stays null until the library sets it, and then there is nothing to end.
        if (mRef)
            DNSServiceRefDeallocate(mRef);
    }
    int get_SocketFD() const override { return DNSServiceRefSockFD(mRef); }

    // The compatibility library's socket becomes readable for each round of its
    // own event loop, and most rounds (its bus traffic) reach no handler. Rounds are
    // processed as they come, each waited for at most the reply wait, until one
    // reply has reached the handler or nothing more comes.
    int32_t ProcessResult() override
    {
        // Cleared on each call, or a reply from an earlier call would end this one after its first
        // round.
        mReplied = false;
        for (;;)
        {
            // This blocks while nothing is waiting, so the caller must have seen the socket
            // readable; the later rounds are polled for below.
            const DNSServiceErrorType error = DNSServiceProcessResult(mRef);
            if (error != kDNSServiceErr_NoError || mReplied)
                return error;
            pollfd waiting{get_SocketFD(), POLLIN, 0};
            int ready;
            while ((ready = poll(&waiting, 1, kRoundWaitMilliseconds)) < 0 && errno == EINTR)
            {
            }
            // A timeout or a failed poll answers success, since error can only be 0 at this point.
            // The caller notices the missing reply by its handler not having run.
            if (ready != 1)
                return error;
        }
    }

    DNSServiceRef mRef = nullptr;
    bool mReplied = false;
    // The start call sets the one handler that matches the callback it registers; the other two
    // stay null.
    DnsSdBrowseReply mBrowse = nullptr;
    DnsSdResolveReply mResolve = nullptr;
    DnsSdQueryReply mQuery = nullptr;
};

void DNSSD_API OnBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                        const char* serviceName, const char* regType, const char* replyDomain, void* context)
{
    auto* operation = static_cast<SystemOperation*>(context);
    // Set for a reply that carries an error too, so such a reply also ends the loop in
    // ProcessResult.
    operation->mReplied = true;
    operation->mBrowse(flags, error, serviceName, regType, replyDomain);
}

void DNSSD_API OnResolve(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                         const char* fullName, const char* hostTarget, uint16_t port, uint16_t, const unsigned char*,
                         void* context)
{
    auto* operation = static_cast<SystemOperation*>(context);
    operation->mReplied = true;
    // The port goes on in network byte order and is converted by the receiving handler; the TXT
    // record is dropped.
    operation->mResolve(flags, error, fullName, hostTarget, port);
}

void DNSSD_API OnQuery(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                       const char* fullName, uint16_t recordType, uint16_t recordClass, uint16_t dataLength,
                       const void* data, uint32_t, void* context)
{
    auto* operation = static_cast<SystemOperation*>(context);
    operation->mReplied = true;
    // The library owns data and keeps it only for the length of the callback, so a handler has to
    // copy what it needs.
    operation->mQuery(flags, error, fullName, recordType, recordClass, dataLength, data);
}

// Hands the operation over when the call succeeded; frees it otherwise.
int32_t Started(std::unique_ptr<SystemOperation> made, DNSServiceErrorType error, DnsSdRef* operation)
{
    *operation = error == kDNSServiceErr_NoError ? made.release() : nullptr;
    // After a failure made still owns the object and deletes it on return.
    return error;
}

class SystemLayer : public DnsSdLayer
{
public:
    int32_t Browse(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* regType,
                   const char* domain, DnsSdBrowseReply reply) override
    {
        auto made = std::make_unique<SystemOperation>();
        made->mBrowse = reply;
        // made keeps ownership while the call may still fail. The address given as context remains
        // right after the release in Started, because the object itself does not move.
        const DNSServiceErrorType error =
            DNSServiceBrowse(&made->mRef, flags, interfaceIndex, regType, domain, OnBrowse, made.get());
        return Started(std::move(made), error, operation);
    }

    int32_t Resolve(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* name,
                    const char* regType, const char* domain, DnsSdResolveReply reply) override
    {
        auto made = std::make_unique<SystemOperation>();
        made->mResolve = reply;
        const DNSServiceErrorType error =
            DNSServiceResolve(&made->mRef, flags, interfaceIndex, name, regType, domain, OnResolve, made.get());
        return Started(std::move(made), error, operation);
    }

    int32_t QueryRecord(DnsSdRef* operation, uint32_t flags, uint32_t interfaceIndex, const char* fullName,
                        uint16_t recordType, uint16_t recordClass, DnsSdQueryReply reply) override
    {
        auto made = std::make_unique<SystemOperation>();
        made->mQuery = reply;
        const DNSServiceErrorType error = DNSServiceQueryRecord(&made->mRef, flags, interfaceIndex, fullName,
                                                                recordType, recordClass, OnQuery, made.get());
        return Started(std::move(made), error, operation);
    }

    void Pause(uint32_t seconds) override
    {
        timespec left{static_cast<time_t>(seconds), 0};
        // nanosleep writes the unslept time back into left: a pause of 3 seconds interrupted after
        // 1 goes on with the remaining 2.
        while (nanosleep(&left, &left) != 0 && errno == EINTR)
        {
        }
    }
};

SystemLayer gSystemLayer;
DnsSdLayer* gLayer = &gSystemLayer;

} // namespace

DnsSdLayer& GetDnsSdLayer()
{
    return *gLayer;
}

namespace internal
{
DnsSdLayer* SetDnsSdLayer(DnsSdLayer* layer)
{
    DnsSdLayer* previous = gLayer;
    // Null falls back to the system layer, so gLayer is never null and GetDnsSdLayer can
    // dereference it. Ownership is not taken: a layer put in place must live until it is replaced.
    gLayer = layer ? layer : &gSystemLayer;
    return previous;
}
} // namespace internal

} // namespace qmx
