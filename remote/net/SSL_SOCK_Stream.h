// qmx::SSL_SOCK_Stream: TLS over the connector's TCP socket. The server's
// certificate chain must verify against the trusted certificates (the platform's
// default ones and the files added through internal::AddTrustedCertificates), and
// the certificate must name the host that was connected to: its DNS name, or for a
// dotted address one of its IP entries. TLS 1.2 is the lowest version accepted.
//
// The socket is driven through a BIO of the stream's own that sends with
// MSG_NOSIGNAL and repeats calls interrupted by a signal, so that a peer that has
// gone never raises SIGPIPE in the host.
#pragma once

#include <cstddef>
#include <string>

#include "remote/net/SOCK_Stream.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;
typedef struct ssl_method_st SSL_METHOD;

namespace qmx
{

class SSL_SOCK_Stream : public SOCK_Stream
{
public:
    // A context of the negotiating client method that verifies the peer. A context
    // that cannot be made throws xSSLError ERR_SSL_ERROR (0x63000).
    SSL_SOCK_Stream();
    // Shuts a TLS connection down and frees it, the peer certificate and the context.
    ~SSL_SOCK_Stream() override;

    // The handshake on the connected socket. A handshake that fails throws xSSLError
    // 0x63000 with the TLS error number as its parameter; one that fails because
    // the chain or the name did not verify, or that gives no certificate, 0x63501;
    // one that runs out of the connector's time, xStreamError 0x6050A.
    void OnConnect() override;
    void put_HostName(const char* host) override;
    // Whether a handshake completed and the server's certificate chain and name
    // verified.
    bool get_IsPeerVerified() const;

    virtual ptrdiff_t recv(void* buffer, size_t size);
    virtual ptrdiff_t recv_n(void* buffer, size_t size) { return recv_some(buffer, size, size); }
    virtual ptrdiff_t recv_some(void* buffer, size_t least, size_t most);
    virtual ptrdiff_t send_n(const void* data, size_t size, const Time_Value* timeout = nullptr,
                             size_t* sent = nullptr);

private:
    void ReleaseConnection();

    SSL_CTX* mContext = nullptr;
    SSL* mConnection = nullptr;
    X509* mPeerCertificate = nullptr;
    const SSL_METHOD* mMethod = nullptr;
    std::string mHost;
    bool mHandshakeDone = false;
};

namespace internal
{
// Adds a PEM file of certificates that every TLS stream made afterwards trusts
// besides the platform's; not part of the library's public interface.
void AddTrustedCertificates(const char* path);
// Forgets the files added so far.
void ClearTrustedCertificates();
} // namespace internal

} // namespace qmx
