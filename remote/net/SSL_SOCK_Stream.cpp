/*
 * Runs TLS over a connected TCP socket: OpenSSL handles the protocol, and the plain stream base
 * class moves the encrypted bytes. The constructor makes the context; OnConnect makes a connection
 * from it, attaches a custom BIO and does the handshake, after which recv_some and send_n carry
 * the application data. The BIO callbacks lead back into the same object's socket functions, so
 * the stream must outlive its connection. put_HostName has to come before OnConnect, which hands
 * the name to the certificate check. The list of extra certificate files is shared by all streams
 * and read while one is constructed.
 */
#include "remote/net/SSL_SOCK_Stream.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "remote/core/ClientErrors.h"

namespace qmx
{

namespace
{

std::vector<std::string>& TrustedFiles()
{
    static std::vector<std::string> files;
    return files;
}

// The BIO's data is the stream whose socket it drives: the stream's own receive
// and send wait within the transfer's deadline and never raise SIGPIPE.
SOCK_Stream& SocketOf(BIO* bio)
{
    return *static_cast<SOCK_Stream*>(BIO_get_data(bio));
}

int NoSignalWrite(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    // The qualified name pins the call to the plain socket version; an override reached from here
    // could re-enter TLS.
    return static_cast<int>(SocketOf(bio).SOCK_Stream::send(data, static_cast<size_t>(size)));
}

// No retry flag is ever set: a receive that reaches the deadline ends the TLS call
// as a failure.
int NoSignalRead(BIO* bio, char* buffer, int size)
{
    BIO_clear_retry_flags(bio);
    return static_cast<int>(SocketOf(bio).SOCK_Stream::recv(buffer, static_cast<size_t>(size)));
}

int NoSignalPuts(BIO* bio, const char* text)
{
    return NoSignalWrite(bio, text, static_cast<int>(std::char_traits<char>::length(text)));
}

long NoSignalControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes the BIO during the handshake and takes a result of 0 as failure, so flush
    // must answer 1 although nothing is buffered here.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int NoSignalCreate(BIO* bio)
{
    // OpenSSL refuses reads and writes on a BIO that is not marked initialised.
    BIO_set_init(bio, 1);
    return 1;
}

int NoSignalDestroy(BIO*)
{
    // Nothing to free: the data pointer is the stream itself, which owns the connection and
    // through it this BIO.
    return 1;
}

const BIO_METHOD* NoSignalMethod()
{
    // Built once, on first use, and kept for the life of the process, since every BIO made from it
    // points to it.
    static BIO_METHOD* const method = []
    {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zremote socket");
        BIO_meth_set_write(made, NoSignalWrite);
        BIO_meth_set_read(made, NoSignalRead);
        BIO_meth_set_puts(made, NoSignalPuts);
        BIO_meth_set_ctrl(made, NoSignalControl);
        BIO_meth_set_create(made, NoSignalCreate);
        BIO_meth_set_destroy(made, NoSignalDestroy);
        return made;
    }();
    return method;
}

bool IsRetry(int error)
{
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

[[noreturn]] void ThrowCertificate(const char* text)
{
    throw xSSLError(kErrSSLCertificate, text);
}

// The verifier's own reason ("self-signed certificate", "hostname mismatch", ...).
[[noreturn]] void ThrowUntrusted(SSL* connection)
{
    const long result = SSL_get_verify_result(connection);
    ThrowCertificate(("the server's certificate is not trusted: " + std::string(X509_verify_cert_error_string(result)))
                         .c_str());
}

} // namespace

namespace internal
{

void AddTrustedCertificates(const char* path)
{
    TrustedFiles().emplace_back(path);
}

void ClearTrustedCertificates()
{
    TrustedFiles().clear();
}

} // namespace internal

SSL_SOCK_Stream::SSL_SOCK_Stream()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    mMethod = TLS_client_method();
    mContext = SSL_CTX_new(mMethod);
    if (!mContext)
        throw xSSLError(kErrSSL, std::to_string(ERR_get_error()).c_str());
    SSL_CTX_set_min_proto_version(mContext, TLS1_2_VERSION);
    // Without a callback, a certificate that fails verification ends the handshake inside
    // SSL_connect.
    SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(mContext);
    for (const std::string& file : TrustedFiles())
        SSL_CTX_load_verify_locations(mContext, file.c_str(), nullptr);
}

SSL_SOCK_Stream::~SSL_SOCK_Stream()
{
    // Must run while the SOCK_Stream base still exists, because SSL_shutdown writes through the
    // BIO into it.
    ReleaseConnection();
    SSL_CTX_free(mContext);
}

void SSL_SOCK_Stream::ReleaseConnection()
{
    if (mConnection)
    {
        // OpenSSL reports an error for a shutdown in the middle of a handshake, so only a
        // completed one is closed this way.
        if (mHandshakeDone)
            SSL_shutdown(mConnection);
        // Frees the BIO too, as SSL_set_bio gave it to the connection.
        SSL_free(mConnection);
        mConnection = nullptr;
    }
    X509_free(mPeerCertificate);
    mPeerCertificate = nullptr;
    mHandshakeDone = false;
}

bool SSL_SOCK_Stream::get_IsPeerVerified() const
{
    // The certificate test is needed because the verify result is also X509_V_OK when the peer
    // sent none. Testing mHandshakeDone first keeps a null connection from reaching OpenSSL.
    return mHandshakeDone && mPeerCertificate && SSL_get_verify_result(mConnection) == X509_V_OK;
}

void SSL_SOCK_Stream::put_HostName(const char* host)
{
    mHost = host ? host : "";
}

void SSL_SOCK_Stream::OnConnect()
{
    ReleaseConnection();
    ERR_clear_error();
    mConnection = SSL_new(mContext);
    BIO* bio = mConnection ? BIO_new(NoSignalMethod()) : nullptr;
    if (!bio)
        throw xSSLError(kErrSSL, std::to_string(SSL_ERROR_SSL).c_str());
    // The cast comes before the conversion to void pointer because SocketOf casts back to exactly
    // this type; the base may lie at another address than the derived object.
    BIO_set_data(bio, static_cast<SOCK_Stream*>(this));
    SSL_set_bio(mConnection, bio, bio);
    // A record's header and body in one receive, not two.
    SSL_set_read_ahead(mConnection, 1);

    in_addr address{};
    if (inet_aton(mHost.c_str(), &address) != 0)
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(mConnection), mHost.c_str());
    else if (!mHost.empty())
    {
        SSL_set_tlsext_host_name(mConnection, mHost.c_str());
        SSL_set1_host(mConnection, mHost.c_str());
    }

    const int result = SSL_connect(mConnection);
    if (result <= 0)
    {
        // A server that stops answering the handshake is a stalled peer like any
        // other: the wait ends with the stream's time-out, not as a TLS failure.
        if (get_TimedOut())
            throw xStreamError(kErrStreamRead);
        // Asked before the general failure, so that a rejected chain or name is reported with its
        // reason rather than as a bare TLS error number.
        if (SSL_get_verify_result(mConnection) != X509_V_OK)
            ThrowUntrusted(mConnection);
        throw xSSLError(kErrSSL, std::to_string(SSL_get_error(mConnection, result)).c_str());
    }
    // Set before the certificate checks, so that a connection they reject is still shut down
    // properly by ReleaseConnection.
    mHandshakeDone = true;
    mPeerCertificate = SSL_get1_peer_certificate(mConnection);
    if (!mPeerCertificate)
        ThrowCertificate("the server gave no certificate");
    if (SSL_get_verify_result(mConnection) != X509_V_OK)
        ThrowUntrusted(mConnection);
}

ptrdiff_t SSL_SOCK_Stream::recv(void* buffer, size_t size)
{
    return recv_n(buffer, size);
}

ptrdiff_t SSL_SOCK_Stream::recv_some(void* buffer, size_t least, size_t most)
{
    // Reads until at least `least` bytes are there, but offers OpenSSL all the room up to `most`.
    // With least 4 and most 4096, reads of 3 and 500 bytes return 503. A failure or the peer's
    // close before `least` gives -1, even if some bytes have already arrived. `least` must not
    // exceed `most`.
    if (!mConnection)
        return -1;
    size_t done = 0;
    while (done < least)
    {
        const int piece = static_cast<int>(std::min<size_t>(most - done, INT_MAX));
        const int got = SSL_read(mConnection, static_cast<char*>(buffer) + done, piece);
        if (got > 0)
        {
            done += static_cast<size_t>(got);
            continue;
        }
        if (!IsRetry(SSL_get_error(mConnection, got)))
            return -1;
    }
    return static_cast<ptrdiff_t>(done);
}

ptrdiff_t SSL_SOCK_Stream::send_n(const void* data, size_t size, const Time_Value*, size_t* sent)
{
    if (!mConnection)
        return -1;
    size_t done = 0;
    while (done < size)
    {
        // SSL_write takes an int length, so larger data goes out in pieces of at most INT_MAX.
        const int piece = static_cast<int>(std::min<size_t>(size - done, INT_MAX));
        const int put = SSL_write(mConnection, static_cast<const char*>(data) + done, piece);
        if (put > 0)
        {
            done += static_cast<size_t>(put);
            continue;
        }
        if (!IsRetry(SSL_get_error(mConnection, put)))
        {
            // The return value is -1 even after partial success; only `sent` tells how many bytes
            // were accepted before the failure.
            if (sent)
                *sent = done;
            return -1;
        }
    }
    if (sent)
        *sent = done;
    return static_cast<ptrdiff_t>(done);
}

} // namespace qmx
