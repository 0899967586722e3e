// qmx::SOCK_Connector: connects a stream's socket to a host and port and runs the
// stream's OnConnect (the TLS handshake) on it.
#pragma once

#include "remote/net/SOCK_Stream.h"

namespace qmx
{

class SOCK_Connector
{
public:
    // The bound of the connect and of the handshake when no time-out is given.
    static constexpr int32_t kDefaultTimeoutSeconds = 5;

    // 0 on success, -1 on failure with errno set (EINVAL for a host name without
    // an address, ETIMEDOUT when the connect did not finish in time). A dotted IPv4
    // host is used as it is; another name is resolved. The connect and the
    // handshake are each bounded by `timeout` (null or zero: 5 seconds). The
    // stream's OnConnect runs only after a successful connect, and its failures
    // (xSSLError; xStreamError 0x6050A for a handshake out of time) pass through.
    int connect(SOCK_Stream& stream, const INET_Addr& address, const Time_Value* timeout = nullptr);
};

} // namespace qmx
