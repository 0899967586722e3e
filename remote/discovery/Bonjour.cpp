/*
 * Turns DNS-SD announcements into a list of server names, and one such name into an address and a
 * port. An operation started through the layer is held in gClient1 or gClient2; HandleEvents waits
 * on their sockets, and the reply handlers it sets off leave their findings in the globals, where
 * the calling function picks them up. The handlers get no context pointer, so the globals are
 * their way back. A throw can leave an operation in place; ResolveBonjour drops both before it
 * starts a new one.
 */
#include "remote/discovery/Bonjour.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "remote/core/ClientErrors.h"

namespace qmx
{

DnsSdRef gClient1 = nullptr;
DnsSdRef gClient2 = nullptr;
bool gDoMore = false;
smart_ptr<ServiceNames> gResults;
char gHostName[kHostNameCapacity] = {};
char gResolvedIP[kResolvedIPCapacity] = {};
uint16_t gPort = 0;

namespace
{

constexpr uint32_t kBrowsePauseSeconds = 3;
constexpr int kReplyWaitMilliseconds = 2000;

// The number is errno when it comes from FindServers or HandleEvents, but a DNS-SD error code when
// ResolveBonjour passes it.
[[noreturn]] void ThrowBonjour(uint32_t code, long number)
{
    throw xBonjourError(code, std::to_string(number).c_str());
}

// Ends an operation left over from a call that failed half-way.
void Drop(DnsSdRef& operation)
{
    delete operation;
    // HandleEvents reads a null pointer as no socket to wait on, so the pointer must not outlive
    // the object. Deleting null does nothing, so a repeated Drop has no effect.
    operation = nullptr;
}

// Appends announced instances only: a reply without the add flag withdraws one.
void OnBrowseReply(uint32_t flags, int32_t error, const char* serviceName, const char* regType,
                   const char* replyDomain)
{
    // Noted before the checks below, because a withdrawn or failed reply can also say that more
    // follow; the loop in FindServers would otherwise stop early.
    if (flags & kDnsSdFlagMoreComing)
        gDoMore = true;
    if (error != 0 || !(flags & kDnsSdFlagAdd) || !serviceName || !regType || !replyDomain)
        return;
    // regType arrives with its closing dot: "Office", "_zsrv._tcp." and "local." make
    // "Office._zsrv._tcp.local.", the form that ParseToSeparate takes apart.
    const std::string name = std::string(serviceName) + "." + regType + replyDomain;
    // The list is made with the first name, so a browse that finds nothing leaves it null.
    if (!gResults)
        gResults = new ServiceNames(1, true);
    gResults->AddItem(new String(name.c_str(), -1, "UTF-8"));
}

void OnResolveReply(uint32_t, int32_t error, const char*, const char* hostTarget, uint16_t portNetworkOrder)
{
    if (error != 0 || !hostTarget)
        return;
    gPort = ntohs(portNetworkOrder);
    const size_t length = std::min<size_t>(std::strlen(hostTarget), kHostNameCapacity - 1);
    std::memcpy(gHostName, hostTarget, length);
    gHostName[length] = '\0';
}

// Only an A record of exactly four bytes gives an address.
void OnQueryReply(uint32_t, int32_t error, const char*, uint16_t, uint16_t, uint16_t dataLength, const void* data)
{
    if (error != 0 || dataLength != 4 || !data)
        return;
    // The record holds the address in network order, so the bytes print from first to last: C0 A8
    // 01 14 gives 192.168.1.20. The longest text has 15 characters and just fits with its zero.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::snprintf(gResolvedIP, sizeof gResolvedIP, "%u.%u.%u.%u", unsigned(bytes[0]), unsigned(bytes[1]),
                  unsigned(bytes[2]), unsigned(bytes[3]));
}

} // namespace

bool IsBonjour(const char* host)
{
    return host && std::strstr(host, "._tcp.");
}

smart_ptr<ServiceNames> FindServers(const char* type, const char* domain)
{
    gResults = nullptr;
    // HandleEvents clears the flag and a reply may set it again, so it starts as true to get the
    // first round. The loop ends after a wait without a reply or a reply that announces no more.
    gDoMore = true;
    Drop(gClient1);
    if (type)
    {
        DnsSdLayer& layer = GetDnsSdLayer();
        const int32_t error = layer.Browse(&gClient1, 0, 0, type, domain, OnBrowseReply);
        // Kept at once, because the pause that follows may change errno.
        const int number = errno;
        layer.Pause(kBrowsePauseSeconds);
        if (error != 0)
            ThrowBonjour(kErrBonjourService, number);
        while (gDoMore)
            HandleEvents();
    }
    Drop(gClient1);
    return gResults;
}

smart_ptr<ServiceNames> LocateBonjourService(const char* type, const char* domain)
{
    if (!type)
        return nullptr;
    return FindServers(type, domain);
}

void ParseToSeparate(const char* name, std::string& instance, std::string& type, std::string& domain)
{
    instance.clear();
    type.clear();
    domain.clear();
    if (!name)
        return;
    const char* label = name;
    // "Office._zsrv._tcp.local." gives instance "Office", type "_zsrv._tcp" and domain "local.";
    // the empty text after the last dot is label 4 and is skipped.
    for (int index = 0;; ++index)
    {
        const char* dot = std::strchr(label, '.');
        const std::string text(label, dot ? static_cast<size_t>(dot - label) : std::strlen(label));
        if (index == 0)
            instance = text;
        else if (index == 1)
            type = text;
        else if (index == 2)
            type += "." + text;
        else if (!text.empty())
            domain += text + ".";
        if (!dot)
            break;
        label = dot + 1;
    }
}

void HandleEvents()
{
    // poll passes over a negative descriptor, so a missing operation takes no part in the wait.
    pollfd sockets[2] = {{gClient1 ? gClient1->get_SocketFD() : -1, POLLIN, 0},
                         {gClient2 ? gClient2->get_SocketFD() : -1, POLLIN, 0}};
    gDoMore = false;
    int ready;
    while ((ready = poll(sockets, 2, kReplyWaitMilliseconds)) < 0)
    {
        // A signal starts the wait anew with its full length.
        if (errno != EINTR)
            ThrowBonjour(kErrBonjourSocket, errno);
    }
    if (ready == 0)
        return;
    // ready is positive here, so when the first socket has no event the second one has.
    DnsSdRef operation = sockets[0].revents != 0 ? gClient1 : gClient2;
    if (operation->ProcessResult() != 0)
        ThrowBonjour(kErrBonjourService, errno);
}

const char* ResolveBonjour(const char* name, uint16_t& port)
{
    Drop(gClient1);
    Drop(gClient2);
    // The results are cleared first, so that a resolve without replies cannot answer with the
    // host, address or port of an earlier one.
    gDoMore = true;
    gPort = 0;
    gResolvedIP[0] = '\0';
    gHostName[0] = '\0';
    if (name)
    {
        std::string instance, type, domain;
        ParseToSeparate(name, instance, type, domain);
        DnsSdLayer& layer = GetDnsSdLayer();
        int32_t error = layer.Resolve(&gClient1, 0, 0, instance.c_str(), type.c_str(), domain.c_str(), OnResolveReply);
        HandleEvents();
        if (error != 0)
            ThrowBonjour(kErrBonjourService, error);
        // The resolve is done: left running, its socket would be served before the
        // address query's and could hold back the query's reply. Without a host
        // target there is nothing to ask the address of.
        Drop(gClient1);
        if (gHostName[0] != '\0')
        {
            error = layer.QueryRecord(&gClient2, 0, 0, gHostName, kDnsSdTypeA, kDnsSdClassIN, OnQueryReply);
            if (error != 0)
                ThrowBonjour(kErrBonjourService, error);
            HandleEvents();
        }
    }
    // The port comes from the resolve alone, so it can be set while the address is empty because
    // the query got no reply.
    port = gPort;
    Drop(gClient1);
    Drop(gClient2);
    // The answer points into the global buffer, which the next resolve overwrites; copy it before
    // then.
    return gResolvedIP;
}

} // namespace qmx
