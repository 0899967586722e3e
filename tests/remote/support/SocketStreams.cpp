/*
 * Connects a new client socket stream to a test peer and returns its input side, an output side
 * made from the same stream, and the connector's result.
 */
#include "tests/remote/support/SocketStreams.h"

#include "remote/net/SOCK_Connector.h"
#include "remote/net/Socket_Stream_T.h"

namespace qmx
{
namespace test
{

ConnectedStream ConnectStream(uint16_t port, bool useSSL, const char* host)
{
    ConnectedStream stream;
    stream.in = CreateSocketStream(1440, useSSL);
    stream.out = smart_ptr<I_OStream>(stream.in);
    auto* handle = dynamic_cast<SOCK_Stream*>(stream.in.get());
    stream.result = SOCK_Connector().connect(*handle, INET_Addr(port, host));
    return stream;
}

} // namespace test
} // namespace qmx
