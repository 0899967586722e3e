// What the harnesses of the client library's readers share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"
#include "remote/connection/ZC_Connection.h"
#include "tests/fuzz/FuzzHarness.h"

namespace qmx
{

class PacketSnd;

namespace fuzz
{

// A client connection that is never opened, with the client's proxy factories
// installed: field proxies made on it (a received result's columns) send nothing
// and register nothing, so a reader gets past its fields to the rows.
smart_ptr<I_Connection> UnopenedClientConnection();

// A connection to the process's server of scripted answers on 127.0.0.1, not yet
// opened, with the client's proxy factories installed and plain passwords allowed.
// The server takes one connection at a time in a thread of its own: it sends the
// connection id 0x0A0B0C0D and then `script` as the answers, in order, closes its
// writing side (a read beyond the script meets the end of the stream at once) and
// reads whatever the client sends until the client closes, so that no request of
// the client waits for room. The connection's time-out is 2 seconds.
smart_ptr<ZC_Connection> ScriptedConnection(const Bytes& script);

// The same, opened: `script` follows the answers to the version probe (with
// `versionText`) and to the login. Null when the server could not be reached.
smart_ptr<ZC_Connection> LoggedInConnection(const Bytes& script, const char* versionText = "3.5.2");

// One answer written with the client's own packet writer: `command` (79: success),
// the packet version and the remote id of the header, the parameters by `write`.
Bytes Answer(const std::function<void(PacketSnd&)>& write, uint32_t command = 79, uint16_t version = 0x300,
             uint32_t remoteID = 0);
// The answers in order, one script.
Bytes Script(std::initializer_list<Bytes> answers);

} // namespace fuzz
} // namespace qmx
