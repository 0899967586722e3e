// qmx::ZC_Connection: the client's connection to one database server. It holds
// what reaches the server (host, port, user, password, text encoding, TLS or not),
// opens the socket stream, learns the server's protocol version, logs in, and then
// lends its streams, compressor and stub registry to every proxy and stub. Error
// answers become the exceptions that the engine throws for their codes
// (remote/core/ServerErrors.h), and the last error stays readable.
//
// Protocol of this class (every request carries the connection id as its remote
// object id and has version 0x300, except the login):
//
//   on connect      the server sends the connection id: u32, big-endian, not 0
//   0xA7A66153      version probe, no parameters; answer 79 with the version text:
//                   "3.0" -> 0x300, "3.5.2" -> 0x352, any other -> 0x310
//   16              version probe of newer servers; the answer's header version
//   1  login        8-bit encoding name (none: u32 0), i16 byte-order word 1, user
//                   name, password, 8-bit extra login text (none: u32 0); header
//                   version 0x300 or 0x310 as learned, else 0x352. The password goes
//                   as a string to a 0x300 server, otherwise as 32 upper-case hex
//                   digits of its MD5 digest without a length. Answer 79, or 69
//                   with i32 code and message.
//   2  close        no parameters; no answer is read
//   3  ping         no parameters; any answer
//
// Interface table: 302 I_Connection, 1906 I_SqlConnection (forwarded to the SQL
// connection proxy, ZC_SqlConnection).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/Compressor.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Connection.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "remote/core/ZelkovaClient.h"
#include "remote/objects/StubRegistry.h"

namespace qmx
{

class I_PacketSnd;

class ZC_Connection : public I_Connection, public zsql::I_SqlConnection, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint16_t kDefaultPort = kDefaultServerPort;
    // The port tried once more when nothing answers on the default one.
    static constexpr uint16_t kFallbackPort = 15433;
    static constexpr uint32_t kSendBufferSize = 1440;

    // Copies the texts; no traffic. `timeout` seconds bound the connect, the TLS
    // handshake (0: 5 seconds each) and then each packet as a whole (0: without a
    // limit): the compression and write of a request, and the wait for an answer
    // from the request's last byte to the answer's last. A handshake or a packet that does
    // not finish in time fails with xStreamError 0x6050A and the connection closes.
    ZC_Connection(const String& host, const String& user, const String& password, const char* encoding,
                  uint16_t port, uint16_t timeout, const char* extraLogin);
    // Closes with the close command (failures ignored); a connection that was never
    // opened sends nothing.
    ~ZC_Connection() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Connection ----
    // Makes a new, empty stub registry. Without a connection id it makes a new
    // stream, connects (15432 falls back once to 15433) and reads the id; then it
    // learns the version and logs in. A connect that fails throws xConnectionError
    // 0x82000; a refused login (the server's code, 0x82xxx), and a password this
    // connection may not send (put_PlainPasswordsAllowed), throw xConnectionError.
    // Every failure leaves the connection closed.
    uint32_t Open() override;
    // Empties the stub registry and closes the stream; with `send` and a connection
    // id it first sends the close command, whose failures are ignored.
    void Close(bool send) override;
    void UseSSL() override { mUseSSL = true; }
    // True unless the encoding is "UTF-16" or "UTF16" (any case).
    bool get_IsSingleByte() const override;
    smart_ptr<I_IStream> get_IStream() override { return mIn; }
    smart_ptr<I_OStream> get_OStream() override { return mOut; }
    // Without a connection id false, with no traffic. Otherwise a ping: true when
    // an answer arrives; a failure on the way closes the stream, sets the id to 0
    // and answers false.
    bool get_IsConnected() override;
    String get_HostName() const override { return mHost; }
    String get_UserName() const override { return mUser; }
    String get_Password() const override { return mPassword; }
    uint16_t get_Port() const override { return mPort; }
    uint32_t get_ID() const override { return mID; }
    uint32_t get_ResponseTimeout() const override { return 0; }
    void put_ResponseTimeout(uint32_t) override {}
    // A connect failure records 0x82000 with its description and closes; an error
    // answer records its code and message (0x2C000: "Invalid character set."); the
    // code also goes to gLastClientError. With `doThrow` the error is thrown,
    // carrying this connection: a connect failure as xConnectionError, an error
    // answer as the class that the engine throws for its code
    // (remote/core/ServerErrors.h). Without an answer and without a connect failure
    // nothing happens.
    void HandleError(bool connectFailure, I_PacketRcv* answer, bool doThrow) override;
    uint32_t VerifyResponse(I_PacketRcv& answer, bool doThrow, uint32_t expected) const override;
    String get_ErrorDescription() const override { return mErrorDescription; }
    String get_FinalMessage() const override { return mErrorDescription; }
    EStateVariableValue get_StateVariable(EStateVariable variable) const override;
    void put_StateVariable(EStateVariable, EStateVariableValue) override {}
    ClientStubRegistry* get_ClientStubRegistry() override { return mRegistry.get(); }
    smart_ptr<I_Compressor> get_Compressor() override { return mCompressor; }

    // ---- zsql::I_SqlConnection ----
    // Each makes the connection's SQL connection proxy when it holds none
    // (CreateSqlConnection, which sends the proxy's construction request) and hands
    // the call to it. The proxy holds this connection in turn: Close breaks that
    // cycle by letting the proxy go, and the next SQL call makes a new one.
    smart_ptr<zsql::I_Cursor> SqlSelect(const String& query, zsql::ECursorLocation location, zsql::ELockType lock,
                                        zsql::ECursorDirection direction, smart_ptr<zsql::ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<zsql::ValueList> values) override;
    smart_ptr<zsql::QueryResult> SqlQuery(const String& query, zsql::ECursorLocation location, zsql::ELockType lock,
                                          zsql::ECursorDirection direction,
                                          smart_ptr<zsql::ValueList> values) override;
    void put_ActiveDatabase(smart_ptr<zsql::I_SqlDatabase> database) override;
    smart_ptr<zsql::I_SqlDatabase> get_ActiveDatabase() override;

    // ---- the connection's own ----
    // The protocol version learned by this connection's last probe (0x256 before
    // one). Requests on this connection choose their forms by it, whatever other
    // connections of the process learned since.
    uint16_t get_ProtocolVersion() const { return mProtocolVersion; }
    void put_ProtocolVersion(uint16_t version) { mProtocolVersion = version; }
    // A password never crosses the connection, as plain text or as the unsalted
    // digest that newer servers take (which replays as well as the password itself),
    // unless the host allows it here or the stream is TLS with a verified server
    // certificate: the login is refused otherwise with xConnectionError 0x82000
    // before any byte of it is sent, and so are the server administration's
    // requests that carry a password (ZC_Server). False by default.
    void put_PlainPasswordsAllowed(bool allowed) { mPlainPasswordsAllowed = allowed; }
    bool get_PlainPasswordsAllowed() const { return mPlainPasswordsAllowed; }
    // Whether a password, in either form, may go now: allowed by the host, or over
    // a verified TLS stream.
    bool get_MaySendPlainPassword() const { return mPlainPasswordsAllowed || IsVerifiedTLS(); }
    // Whether the stream is TLS and the server's certificate verified.
    bool IsVerifiedTLS() const;

private:
    // Creates the stream, connects with the fallback and reads the connection id.
    void Connect();
    void Login();
    // The login's password parameter in the form the version asks for.
    void PutPassword(I_PacketSnd& packet) const;
    // The host as 8-bit text for the connector (at most 255 bytes).
    std::string HostText() const;
    // The SQL connection proxy, made on first use.
    smart_ptr<zsql::I_SqlConnection> SqlConnection();

    String mHost;
    String mUser;
    bool mUseSSL = false;
    String mPassword;
    uint16_t mPort;
    uint16_t mAnswerTimeout;
    std::unique_ptr<char[]> mEncoding;
    std::unique_ptr<char[]> mExtraLogin;
    smart_ptr<I_IStream> mIn;
    smart_ptr<I_OStream> mOut;
    uint32_t mID = 0;
    String mErrorDescription;
    EStateVariableValue mStateVariable;
    smart_ptr<ClientStubRegistry> mRegistry;
    smart_ptr<I_Compressor> mCompressor;
    uint16_t mProtocolVersion;
    bool mPlainPasswordsAllowed = false;
    smart_ptr<zsql::I_SqlConnection> mSqlConnection;
};

} // namespace qmx
