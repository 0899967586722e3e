/*
 * Creates the socket stream over TLS or plain TCP, as the flag asks, and returns its input side.
 */
#include "remote/net/SOCK_Stream.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "remote/net/Socket_Stream_T.h"

namespace qmx
{

I_IStream* CreateSocketStream(uint32_t bufferSize, bool useSSL)
{
    if (useSSL)
        return new Socket_Stream_T<Binary_Socket_Stream, SSL_SOCK_Stream>(bufferSize);
    return new Socket_Stream_T<Binary_Socket_Stream, SOCK_Stream>(bufferSize);
}

} // namespace qmx
