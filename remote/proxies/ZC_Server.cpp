/*
 * Administers the server behind a connection: counts connections, describes databases, reads, adds
 * and changes users, and restarts or stops the server. Each request is addressed with the
 * connection's own id, taken once the connection is open. The four password calls first settle
 * whether the server takes plain text or a digest, then go through one helper that checks
 * permission, builds the request and waits for the answer. Restart and shutdown share another
 * helper, which reads no answer and leaves the connection closed, so they come last in any
 * sequence of calls.
 */
#include "remote/proxies/ZC_Server.h"

#include <openssl/crypto.h>

#include "base/errors/UserEntry.h"
#include "base/errors/xException.h"
#include "base/text/MD5.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ZC_DatabaseInfo.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

using R = ZC_Server::Requests;

// The one request here made through CallRemote, which takes the whole entry; the others pass only
// their command to a RemoteCall and let Exchange(true) throw.
const StubMethod R::kGetConnectionCount{"get_ConnectionCount", 0x680991C5, StubMethod::kNoThrow};
const StubMethod R::kGetDatabaseInfoAt{"get_DatabaseInfo(index)", 0x6B21595A, StubMethod::kThrows};
const StubMethod R::kGetDatabaseInfoNamed{"get_DatabaseInfo(name)", 0x11CF1A97, StubMethod::kThrows};
const StubMethod R::kGetUserEntry{"get_UserEntry", 0x46FCA8F4, StubMethod::kThrows};
const StubMethod R::kAddUser16{"AddUser(UChar*)", 0xC1BC438D, StubMethod::kThrows};
const StubMethod R::kAddUser{"AddUser(String)", 0x51D95FF8, StubMethod::kThrows};
const StubMethod R::kChangeUserPassword16{"ChangeUserPassword(UChar*)", 0x787F9B0C, StubMethod::kThrows};
const StubMethod R::kChangeUserPassword{"ChangeUserPassword(String)", 0xEA1702AA, StubMethod::kThrows};

namespace
{

const char kPlainPasswordRefused[] = "The server asks for the password as plain text, which is sent only over TLS "
                                     "with a verified server certificate or after put_PlainPasswordsAllowed(true) "
                                     "on the connection.";
const char kPasswordDigestRefused[] =
    "The server asks for the password as an unsalted digest, with which a recorded session logs in; it is sent "
    "only over TLS with a verified server certificate or after put_PlainPasswordsAllowed(true) on the connection.";

// The digest form: 32 upper-case hex digits of the password's MD5, no length.
void PutDigest(I_PacketSnd& request, const String& password)
{
    unsigned char digest[32];
    GetMD5(password, digest);
    request.put_BinaryParam(digest, sizeof digest);
    // A plain memset of a buffer about to go out of scope may be optimised away; OPENSSL_cleanse
    // is not.
    OPENSSL_cleanse(digest, sizeof digest);
}

// The stamp must match the form of the password written into the request. An agreed version of
// 0x300 gives plain text stamped 0x300; an agreed 0x352 gives the digest stamped 0x310, not 0x352.
uint16_t RequestVersion(bool plain)
{
    return plain ? kProtocol30 : kProtocol31;
}

} // namespace

ZC_Server::ZC_Server(smart_ptr<I_Connection> connection)
{
    if (!connection)
        throw xFeatureError(kErrEmptyConnection);
    // Opening comes before get_ID below, so that the id stored is that of the opened connection.
    if (!connection->get_IsConnected())
        connection->Open();
    put_Connection(connection);
    mRemoteID = connection->get_ID();
}

const INTERFACE_ITEM* ZC_Server::GetInterfaceTable() const
{
    // The first id is shared with I_SqlDatabase, but its offset leads to the I_Server part: a
    // pointer obtained with it must be cast to I_Server and nothing else.
    static const INTERFACE_ITEM table[] = {{IID_I_SqlDatabase, OffsetOf<I_Server>(this)},
                                           {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {0, 0}};
    return table;
}

uint32_t ZC_Server::get_ConnectionCount() const
{
    // A failed request yields 0 as well, so 0 alone does not prove that the server has no
    // connections.
    return CallRemote<uint32_t>(*this, R::kGetConnectionCount, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_ULongParam(); });
}

smart_ptr<I_DatabaseInfo> ZC_Server::ReadDatabaseInfo(RemoteCall& call)
{
    call.Exchange(true);
    I_PacketRcv& answer = call.get_Response();
    // The flag comes first, and the name is read only when it is true.
    if (!answer.get_BoolParam())
        return nullptr;
    String name;
    answer.get_StringParam(name);
    // The name is the one the server answered, which also serves the lookup by index, where the
    // caller has none. The new object shares this proxy's connection and remote id, and the smart
    // pointer takes its first reference.
    return smart_ptr<I_DatabaseInfo>(new ZC_DatabaseInfo(mConnection, mRemoteID, name));
}

smart_ptr<I_DatabaseInfo> ZC_Server::get_DatabaseInfo(uint16_t index)
{
    RemoteCall call(*this, R::kGetDatabaseInfoAt.command);
    call.get_Request().put_ULongParam(index);
    return ReadDatabaseInfo(call);
}

smart_ptr<I_DatabaseInfo> ZC_Server::get_DatabaseInfo(const String& name)
{
    RemoteCall call(*this, R::kGetDatabaseInfoNamed.command);
    call.get_Request().put_StringParam(name);
    return ReadDatabaseInfo(call);
}

// Nothing returned tells a found user from an unknown index; a caller that must know presets the
// entry and looks for a change.
void ZC_Server::get_UserEntry(uint32_t index, UserEntry& entry) const
{
    RemoteCall call(*this, R::kGetUserEntry.command);
    call.get_Request().put_ULongParam(index);
    call.Exchange(true);
    I_PacketRcv& answer = call.get_Response();
    if (!answer.get_BoolParam())
        return;
    // Read whole before the entry changes: a damaged answer leaves it as it was.
    String name;
    answer.get_StringParam(name);
    const bool administrator = answer.get_BoolParam();
    entry.name = name;
    entry.administrator = administrator;
}

void ZC_Server::CheckPasswordAllowed(bool plain) const
{
    // A connection of another class cannot vouch for its transport: the cast gives null and the
    // password is refused.
    const auto* connection = dynamic_cast<const ZC_Connection*>(mConnection.get());
    if (connection && connection->get_MaySendPlainPassword())
        return;
    // No server answer is involved in this refusal, so the last client error is set here by hand.
    gLastClientError = kErrConnectionError;
    throw xConnectionError(kErrConnectionError, plain ? kPlainPasswordRefused : kPasswordDigestRefused);
}

bool ZC_Server::AgreedPlain() const
{
    // An exact match: any other agreed version selects the digest.
    return GetConnectionProtocol(*mConnection) == kProtocol30;
}

template <class Write> void ZC_Server::SendPassword(const StubMethod& method, bool plain, Write&& write)
{
    // The check precedes the request, so a refused password is never written into a packet.
    CheckPasswordAllowed(plain);
    // The request held a password: every copy of its bytes is wiped when it goes.
    RemoteCall call(*this, method.command, true, RequestVersion(plain));
    // The writer runs once, before this call returns, which is why the callers' lambdas may
    // capture their arguments by reference.
    write(call.get_Request());
    call.Exchange(true);
}

void ZC_Server::AddUser(const UChar* name, const UChar* password, bool administrator)
{
    // The version is settled before the password request is begun, because the permission check,
    // the stamp and the password's form all depend on it.
    const bool plain = IsServerVersion_30(*mConnection);
    SendPassword(R::kAddUser16, plain,
                 [&](I_PacketSnd& request)
                 {
                     request.put_StringParam(name, -1);
                     if (plain)
                         request.put_StringParam(password, -1);
                     else
                         PutDigest(request, String(password));
                     request.put_BoolParam(administrator);
                 });
}

void ZC_Server::AddUser(const String& name, const String& password, bool administrator)
{
    const bool plain = AgreedPlain();
    SendPassword(R::kAddUser, plain,
                 [&](I_PacketSnd& request)
                 {
                     request.put_StringParam(name);
                     if (plain)
                         request.put_StringParam(password);
                     else
                         PutDigest(request, password);
                     request.put_BoolParam(administrator);
                 });
}

void ZC_Server::ChangeUserPassword(const UChar* name, const UChar* password)
{
    const bool plain = AgreedPlain();
    SendPassword(R::kChangeUserPassword16, plain,
                 [&](I_PacketSnd& request)
                 {
                     // Here the plain form converts the name too, while AddUser with UTF-16 text
                     // keeps its name in UTF-16 in both forms. Name before password holds in
                     // either branch.
                     if (plain)
                     {
                         request.put_StringParam(String(name));
                         request.put_StringParam(String(password));
                         return;
                     }
                     request.put_StringParam(name, -1);
                     PutDigest(request, String(password));
                 });
}

void ZC_Server::ChangeUserPassword(const String& name, const String& password)
{
    const bool plain = AgreedPlain();
    SendPassword(R::kChangeUserPassword, plain,
                 [&](I_PacketSnd& request)
                 {
                     request.put_StringParam(name);
                     if (plain)
                         request.put_StringParam(password);
                     else
                         PutDigest(request, password);
                 });
}

void ZC_Server::SendWithoutAnswer(const StubMethod& method, EShutdownType kind, uint32_t value)
{
    RemoteCall call(*this, method.command);
    I_PacketSnd& request = call.get_Request();
    request.put_ShortParam(static_cast<int16_t>(kind));
    request.put_ULongParam(value);
    try
    {
        // Only the send is guarded: a failure while the request is being filled leaves the
        // connection open, as none of it has gone out.
        request.Send();
    }
    catch (...)
    {
        // Part of the packet may be in the socket: nothing more may follow it.
        try
        {
            mConnection->Close(false);
        }
        catch (...)
        {
            // The failure of the send is the one to report.
        }
        // The inner handler has ended by now, so this rethrows the send's exception and not one
        // from the close.
        throw;
    }
    // Reached only after a complete send, so the close command can follow the request on the
    // stream. An exception from this close would reach the caller although the request is already
    // out.
    mConnection->Close(true);
}

void ZC_Server::Restart(EShutdownType kind, uint32_t value)
{
    SendWithoutAnswer(Methods::kRestart, kind, value);
}

bool ZC_Server::Shutdown(EShutdownType kind, uint32_t value)
{
    SendWithoutAnswer(Methods::kShutdown, kind, value);
    // True says that the request was sent, not that the server has stopped; a failure arrives as
    // an exception, and false is never returned.
    return true;
}

I_Server* CreateServer(smart_ptr<I_Connection> connection)
{
    // When the constructor throws, the language frees the memory and the exception passes to the
    // host, so no half-made proxy is left.
    return new ZC_Server(std::move(connection));
}

} // namespace zsql
} // namespace qmx
