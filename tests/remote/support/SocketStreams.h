// Socket streams of the client connected to a loopback peer, for the transport
// tests.
#pragma once

#include <cstdint>

#include "base/io/I_Stream.h"
#include "base/object/smart_ptr.h"

namespace qmx
{
namespace test
{

struct ConnectedStream
{
    smart_ptr<I_IStream> in;
    smart_ptr<I_OStream> out;
    // The connector's answer (0: connected).
    int result = -1;
};

// CreateSocketStream(1440, useSSL) connected to `host` at `port`; a failure of the
// TLS handshake passes through as the connector lets it.
ConnectedStream ConnectStream(uint16_t port, bool useSSL, const char* host = "127.0.0.1");

} // namespace test
} // namespace qmx
