// The protocol versions of the client: the process-wide version of the most recent
// probe, the version each connection learned, and the two probes that learn them.
//
// Versions: 0x300 (a "3.0" server), 0x310 (any other text), 0x352 ("3.5.2"); 0x256
// before any probe. From 0x310 on the login sends the password's digest; from 0x352
// on requests use their newer forms.
#pragma once

#include <cstdint>

#include "remote/objects/StubRegistry.h"

namespace qmx
{

class I_Connection;

constexpr uint32_t kCommandVersionProbe = 0xA7A66153;
constexpr uint32_t kCommandVersionProbe353 = 16;
constexpr uint16_t kProtocolUnknown = 0x256;
constexpr uint16_t kProtocol30 = 0x300;
constexpr uint16_t kProtocol31 = 0x310;
constexpr uint16_t kProtocol352 = 0x352;

// The version learned by the most recent probe of any connection (0x256 at load).
// Kept for hosts that read it; the client's own requests go by their connection's
// version (GetConnectionProtocol).
extern uint16_t gHighestProtocolServerSupport;
// The last error code recorded by any connection (0 at load).
extern uint32_t gLastClientError;
// Exported for hosts: read and set gLastClientError.
uint32_t GetLastClientError();
void SetLastClientError(uint32_t code);

// Sends the probe 0xA7A66153 over the connection's streams and turns the server's
// version text into the version, which goes to the global and to the connection.
// An error answer throws the engine's exception of its code
// (remote/core/ServerErrors.h); a connection without streams throws
// xConnectionError 0x82000.
uint16_t GetHighestSupportedProtocol(I_Connection& connection);
// Sends the probe 16; the answer's header version goes to the global and to the
// connection.
uint16_t GetHighestSupportedProtocol_AvailSince353(I_Connection& connection);
// The probe 0xA7A66153: whether the server's version text is "3.0". Changes no
// version.
bool IsServerVersion_30(I_Connection& connection);

// The version that requests on `connection` must use: what that connection learned,
// or the process-wide version for a connection of another kind.
uint16_t GetConnectionProtocol(const I_Connection& connection);

// The connection's get_ClientStubRegistry: no reference added, null before Open.
ClientStubRegistry* GetClientStubRegistry(I_Connection& connection);

} // namespace qmx
