#include "remote/connection/ZC_Connection.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/io/Compressor.h"
#include "base/text/MD5.h"
#include "base/values/I_Value.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/core/ServerErrors.h"
#include "remote/discovery/Bonjour.h"
#include "remote/net/Binary_Socket_Stream.h"
#include "remote/net/SOCK_Connector.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "remote/net/Socket_Stream_T.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ZC_SqlConnection.h"

namespace qmx
{

namespace
{

constexpr uint32_t kCommandLogin = 1;
constexpr uint32_t kCommandClose = 2;
constexpr uint32_t kCommandPing = 3;
constexpr int16_t kByteOrderWord = 1;
constexpr uint32_t kMaxHostBytes = 255;
constexpr EStateVariableValue kStateVariableValue = static_cast<EStateVariableValue>(1);

const char kInvalidCharacterSet[] = "Invalid character set.";
const char kPlainPasswordRefused[] =
    "The server asks for the password as plain text, which is sent only over TLS with a verified server "
    "certificate or after put_PlainPasswordsAllowed(true) on the connection.";
const char kPasswordDigestRefused[] =
    "The server asks for the password as an unsalted digest, the same in every session, with which a recorded "
    "session logs in again; it is sent only over TLS with a verified server certificate or after "
    "put_PlainPasswordsAllowed(true) on the connection.";

std::unique_ptr<char[]> CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

// Where the connect went and why it failed. The connector gives EINVAL for a host
// name that does not resolve.
std::string ConnectFailureText(const std::string& host, uint16_t port, bool triedFallback, int error)
{
    std::string text = "Cannot connect to the server at " + host + ", port " + std::to_string(port);
    if (triedFallback)
        text += " or " + std::to_string(ZC_Connection::kFallbackPort);
    text += ": ";
    text += error == EINVAL ? "the host name is not known" : std::strerror(error);
    return text + ". Make sure the server address and port number are correct.";
}

// A server that expects TLS reads the plain connection's bytes as the start of a
// handshake and waits for more, so the client's wait for the connection id ends at
// the time-out with nothing said.
std::string SilentServerText(const std::string& host, uint16_t port, uint16_t timeout, bool tls)
{
    std::string text = "The server at " + host + ", port " + std::to_string(port) + " did not answer the login";
    if (timeout != 0)
        text += " within " + std::to_string(timeout) + (timeout == 1 ? " second" : " seconds");
    if (!tls)
        text += "; a server that expects TLS does not answer a plain connection (UseSSL on the connection)";
    return text + ".";
}

} // namespace

ZC_Connection::ZC_Connection(const String& host, const String& user, const String& password, const char* encoding,
                             uint16_t port, uint16_t timeout, const char* extraLogin)
    : mHost(host), mUser(user), mPassword(password), mPort(port), mAnswerTimeout(timeout),
      mEncoding(CopyText(encoding)), mExtraLogin(CopyText(extraLogin)), mStateVariable(kStateVariableValue),
      mCompressor(new ZipCompressor(9, 32768, true)), mProtocolVersion(kProtocolUnknown)
{
}

ZC_Connection::~ZC_Connection()
{
    mExtraLogin.reset();
    try
    {
        Close(true);
    }
    catch (const xException&)
    {
        // A destructor has no one to report to; the stream is closed either way.
    }
}

const INTERFACE_ITEM* ZC_Connection::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connection, OffsetOf<I_Connection>(this)},
                                           {IID_I_SqlConnection, OffsetOf<zsql::I_SqlConnection>(this)},
                                           {0, 0}};
    return table;
}

uint32_t ZC_Connection::Open()
{
    mRegistry = new ClientStubRegistry;
    if (mID == 0)
        Connect();
    try
    {
        GetHighestSupportedProtocol(*this);
        Login();
    }
    catch (const xException&)
    {
        Close(false);
        throw;
    }
    return mID;
}

std::string ZC_Connection::HostText() const
{
    const char* text = mHost.getBufferA(static_cast<const char*>(nullptr));
    std::string host = text ? text : "";
    if (host.size() > kMaxHostBytes)
        host.resize(kMaxHostBytes);
    return host;
}

void ZC_Connection::Connect()
{
    I_IStream* made = CreateSocketStream(kSendBufferSize, mUseSSL);
    mIn = made;
    mOut = smart_ptr<I_OStream>(mIn);
    auto& socket = dynamic_cast<SOCK_Stream&>(*made);
    auto& stream = dynamic_cast<Binary_Socket_Stream&>(*made);
    const std::string host = HostText();
    // Zero seconds leave the connector's own bound.
    const Time_Value connectLimit{mAnswerTimeout, 0};
    const uint16_t firstPort = mPort;
    try
    {
        int result = SOCK_Connector().connect(socket, INET_Addr(mPort, host.c_str()), &connectLimit);
        if (result != 0 && mPort == kDefaultPort)
        {
            Close(false);
            mPort = kFallbackPort;
            result = SOCK_Connector().connect(socket, INET_Addr(mPort, host.c_str()), &connectLimit);
        }
        if (result != 0)
        {
            mErrorDescription = String(ConnectFailureText(host, firstPort, mPort != firstPort, errno).c_str());
            HandleError(true, nullptr, true);
        }
        // A server that stops reading or answering, or drips its bytes, ends the
        // transfer that waits for it at the time-out; the stream then closes, so
        // no late answer is taken for the next request.
        socket.put_TransferTimeout(uint32_t{mAnswerTimeout} * 1000);
        stream.BeginTransfer();
        uint32_t id = 0;
        mIn->get(id);
        mID = id;
    }
    catch (const xSSLError& error)
    {
        // The stream knows what failed but not for whom: the host and port join it.
        Close(false);
        mErrorDescription = String(("TLS with " + host + ", port " + std::to_string(mPort) + ": ").c_str());
        mErrorDescription += error.get_Param(1);
        gLastClientError = error.get_ErrorCode();
        throw xSSLError(error.get_ErrorCode(), mErrorDescription, this);
    }
    catch (const xStreamError& error)
    {
        Close(false);
        if (error.get_ErrorCode() != kErrStreamRead)
            throw;
        mErrorDescription = String(SilentServerText(host, mPort, mAnswerTimeout, mUseSSL).c_str());
        gLastClientError = kErrStreamRead;
        throw xStreamError(kErrStreamRead, mErrorDescription, this);
    }
    catch (const xException&)
    {
        // A handshake or a read that failed leaves no socket open behind it.
        Close(false);
        throw;
    }
}

bool ZC_Connection::IsVerifiedTLS() const
{
    const auto* tls = dynamic_cast<const SSL_SOCK_Stream*>(mIn.get());
    return mUseSSL && tls && tls->get_IsPeerVerified();
}

void ZC_Connection::PutPassword(I_PacketSnd& packet) const
{
    if (mProtocolVersion == kProtocol30)
    {
        packet.put_StringParam(mPassword);
        return;
    }
    unsigned char digest[32];
    GetMD5(mPassword, digest);
    packet.put_BinaryParam(digest, sizeof digest);
    OPENSSL_cleanse(digest, sizeof digest);
}

void ZC_Connection::Login()
{
    // Both forms of the password log in whoever holds them: the plain text, and the
    // digest, which has no salt and so is the same in every session.
    if (!get_MaySendPlainPassword())
    {
        mErrorDescription = String(mProtocolVersion == kProtocol30 ? kPlainPasswordRefused : kPasswordDigestRefused);
        gLastClientError = kErrConnectionError;
        throw xConnectionError(kErrConnectionError, mErrorDescription, this);
    }
    const uint16_t version =
        mProtocolVersion == kProtocol30 || mProtocolVersion == kProtocol31 ? mProtocolVersion : kProtocol352;
    {
        PacketSnd request(*mOut, mID, kCommandLogin, nullptr, mCompressor, version);
        // Every block of the request is wiped before it is freed: it holds the password.
        request.put_HoldsSecret(true);
        request.put_StringParam(mEncoding.get(), -1);
        request.put_ShortParam(kByteOrderWord);
        request.put_StringParam(mUser);
        PutPassword(request);
        request.put_StringParam(mExtraLogin.get(), -1);
        request.Send();
        if (auto* stream = dynamic_cast<Binary_Socket_Stream*>(mOut.get()))
            stream->WipeSendBuffer();
    }
    PacketRcv answer(*mIn, nullptr, mCompressor);
    answer.Recieve();
    if (answer.get_Command() != kCommandSuccess)
    {
        Close(false);
        HandleError(false, &answer, true);
    }
}

void ZC_Connection::Close(bool send)
{
    // The proxy may hold the last reference to this connection: kept alive until
    // Close is done. Letting the proxy go sends its release while the stream is
    // still open.
    smart_ptr<I_Connection> keepAlive;
    if (mSqlConnection)
    {
        keepAlive = this;
        mSqlConnection = nullptr;
    }
    if (mRegistry)
        mRegistry->Clear();
    if (mID != 0 && send)
    {
        try
        {
            PacketSnd request(*mOut, mID, kCommandClose, nullptr, mCompressor, kProtocol30);
            request.Send();
        }
        catch (const xException&)
        {
            // The server learns of the close from the socket as well.
        }
    }
    if (mIn)
        mIn->Close();
    mID = 0;
}

bool ZC_Connection::get_IsSingleByte() const
{
    if (!mEncoding)
        return true;
    return strcasecmp(mEncoding.get(), "UTF-16") != 0 && strcasecmp(mEncoding.get(), "UTF16") != 0;
}

bool ZC_Connection::get_IsConnected()
{
    if (mID == 0)
        return false;
    try
    {
        PacketSnd request(*mOut, mID, kCommandPing, nullptr, mCompressor, kProtocol30);
        request.Send();
        PacketRcv answer(*mIn, nullptr, mCompressor);
        answer.Recieve();
        return true;
    }
    catch (const xException&)
    {
        mIn->Close();
        mID = 0;
        return false;
    }
}

void ZC_Connection::HandleError(bool connectFailure, I_PacketRcv* answer, bool doThrow)
{
    uint32_t code;
    if (connectFailure)
    {
        // The caller has put what failed and where in mErrorDescription.
        code = kErrConnectionError;
        Close(false);
    }
    else if (!answer)
    {
        return;
    }
    else
    {
        mErrorDescription.clear();
        code = static_cast<uint32_t>(answer->get_LongParam());
        if (code == kErrInvalidCharacterSet)
            mErrorDescription = String(kInvalidCharacterSet);
        else
            answer->get_StringParam(mErrorDescription);
    }
    gLastClientError = code;
    if (doThrow)
        ThrowServerError(code, mErrorDescription, this);
}

uint32_t ZC_Connection::VerifyResponse(I_PacketRcv& answer, bool doThrow, uint32_t expected) const
{
    const uint32_t command = answer.get_Command();
    if (command != expected)
        const_cast<ZC_Connection*>(this)->HandleError(false, &answer, doThrow);
    return command;
}

EStateVariableValue ZC_Connection::get_StateVariable(EStateVariable) const
{
    return mStateVariable;
}

smart_ptr<zsql::I_SqlConnection> ZC_Connection::SqlConnection()
{
    if (!mSqlConnection)
        mSqlConnection = zsql::CreateSqlConnection(smart_ptr<I_Connection>(this));
    return mSqlConnection;
}

// Each call holds the proxy while it runs: a failed exchange closes the connection,
// which lets go of the proxy that is still at work.
smart_ptr<zsql::I_Cursor> ZC_Connection::SqlSelect(const String& query, zsql::ECursorLocation location,
                                                   zsql::ELockType lock, zsql::ECursorDirection direction,
                                                   smart_ptr<zsql::ValueList> values)
{
    return SqlConnection()->SqlSelect(query, location, lock, direction, std::move(values));
}

uint32_t ZC_Connection::SqlExecute(const String& query, smart_ptr<zsql::ValueList> values)
{
    return SqlConnection()->SqlExecute(query, std::move(values));
}

smart_ptr<zsql::QueryResult> ZC_Connection::SqlQuery(const String& query, zsql::ECursorLocation location,
                                                     zsql::ELockType lock, zsql::ECursorDirection direction,
                                                     smart_ptr<zsql::ValueList> values)
{
    return SqlConnection()->SqlQuery(query, location, lock, direction, std::move(values));
}

void ZC_Connection::put_ActiveDatabase(smart_ptr<zsql::I_SqlDatabase> database)
{
    SqlConnection()->put_ActiveDatabase(std::move(database));
}

smart_ptr<zsql::I_SqlDatabase> ZC_Connection::get_ActiveDatabase()
{
    return SqlConnection()->get_ActiveDatabase();
}

smart_ptr<I_Connection> CreateConnection(const String& host, const String& user, const String& password,
                                         const char* encoding, uint16_t port, uint16_t timeout,
                                         const char* extraLogin)
{
    const char* hostText = host.getBufferA("UTF-8");
    if (IsBonjour(hostText))
    {
        const std::string serviceName = hostText;
        uint16_t resolvedPort = 0;
        const String address(ResolveBonjour(serviceName.c_str(), resolvedPort));
        return smart_ptr<I_Connection>(
            new ZC_Connection(address, user, password, encoding, resolvedPort, timeout, extraLogin));
    }
    return smart_ptr<I_Connection>(new ZC_Connection(host, user, password, encoding, port, timeout, extraLogin));
}

} // namespace qmx
