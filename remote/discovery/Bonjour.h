// Discovery of database servers by DNS-SD: browsing for the instances of a service
// type, resolving an instance to a host and port, and querying the host's IPv4
// address. The state lives in process-wide globals, so one discovery runs at a time.
//
// A full service name is instance, service label, "_tcp", then the domain labels,
// each followed by '.': "Office._zsrv._tcp.local.". The instance holds no '.'.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "remote/discovery/DnsSdLayer.h"

namespace qmx
{

using ServiceNames = ArrayOfPtrs<String*>;

constexpr uint32_t kHostNameCapacity = 1005;
constexpr uint32_t kResolvedIPCapacity = 16;

// The operations of the current browse or resolve, and of the current address query.
extern DnsSdRef gClient1;
extern DnsSdRef gClient2;
// Set when a reply said that more follow.
extern bool gDoMore;
// The names found by the last FindServers (owned strings), null when none.
extern smart_ptr<ServiceNames> gResults;
// The host target of the last resolve (at most 1004 characters and a zero).
extern char gHostName[kHostNameCapacity];
// The dotted IPv4 text of the last address query.
extern char gResolvedIP[kResolvedIPCapacity];
// The port of the last resolve, in host byte order.
extern uint16_t gPort;

// Whether `host` is a DNS-SD service name: not null and containing "._tcp.".
bool IsBonjour(const char* host);

// Browses for `type` in `domain` (null: the default domains): waits 3 seconds, then
// processes the replies while more are announced, each wait bounded by 2 seconds.
// Answers the full names of the announced instances in reply order, with a
// reference added, or null when none was found or `type` is null; the previous
// list is released first. A refused browse throws xBonjourError 0x64501 (errno in
// decimal) after the wait.
smart_ptr<ServiceNames> FindServers(const char* type, const char* domain);
// Null for a null type; otherwise FindServers.
smart_ptr<ServiceNames> LocateBonjourService(const char* type, const char* domain);

// Resolves a full service name to its host and asks for the host's IPv4 address;
// answers gResolvedIP and sets `port` (host order). Without replies within the
// 2-second waits the answer is the empty text and the port 0. A refused resolve or
// query throws xBonjourError 0x64501 with the DNS-SD error code in decimal.
const char* ResolveBonjour(const char* name, uint16_t& port);

// Splits a full service name at its dots: the first label, the second and third
// joined by '.', and every further label followed by '.'. Missing parts are empty.
void ParseToSeparate(const char* name, std::string& instance, std::string& type, std::string& domain);

// Waits up to 2 seconds for a reply on gClient1 or gClient2 and processes at most
// one, gClient1 first; clears gDoMore before waiting. A failed wait (other than by
// a signal) throws xBonjourError 0x64502, a failed processing 0x64501, each with
// errno in decimal.
void HandleEvents();

} // namespace qmx
