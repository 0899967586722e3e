#include "remote/proxies/ZC_SqlConnection.h"

#include "base/errors/xException.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/SqlRequests.h"
#include "remote/proxies/ZC_Cursor.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

namespace
{


} // namespace

ZC_SqlConnection::ZC_SqlConnection(smart_ptr<I_Connection> connection)
{
    put_Connection(connection);
    RemoteCall call(*this, kCreate, false, kStubRequestVersion, connection ? connection->get_ID() : 0);
    call.Transfer();
    I_PacketRcv& answer = call.get_Response();
    // An error answer made no server object, so there is no id to take.
    if (CheckResponsePacket(answer) == kCommandError)
        mConnection->HandleError(false, &answer, true);
    mRemoteID = answer.get_RemoteID();
}

ZC_SqlConnection::~ZC_SqlConnection()
{
    try
    {
        if (mConnection && mConnection->get_IsConnected())
            ReleaseServerObject(*this);
    }
    catch (...)
    {
        // The server drops the object with the connection when the release fails.
    }
    // Out of the registry before the foreign-plugin slot's callback runs.
    if (mConnection && mRemoteID != 0)
        if (ClientStubRegistry* registry = GetClientStubRegistry(*mConnection))
            registry->Erase(mRemoteID, this);
}

const INTERFACE_ITEM* ZC_SqlConnection::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return table;
}

ZC_SqlDatabase& ZC_SqlConnection::RegisteredSqlDatabase(uint32_t id) const
{
    ClientStubRegistry* registry = mConnection ? GetClientStubRegistry(*mConnection) : nullptr;
    I_Connectable* registered = registry ? registry->Find(id) : nullptr;
    auto* database = dynamic_cast<ZC_SqlDatabase*>(registered);
    // An id that names no SQL database of this client leaves the rest of the answer
    // without a known form.
    if (!database)
        throw xConnectionError(kErrBrokenPacket);
    return *database;
}

smart_ptr<I_Cursor> ZC_SqlConnection::ReceiveOwnCursor(I_PacketRcv& answer)
{
    if (!answer.get_BoolParam())
        return nullptr;
    // The whole result follows in the answer, whatever location was asked.
    return Cursor_CreateInstance(0, mConnection, nullptr, kCursorLocation_Client,
                                 &answer);
}

smart_ptr<QueryResult> ZC_SqlConnection::ReceiveOwnQuery(I_PacketRcv& answer)
{
    smart_ptr<QueryResult> result = ReadQueryValue(answer, [&] { return ReceiveOwnCursor(answer); });
    if (answer.get_Version() < kQueryWithFormatVersion || !answer.get_BoolParam())
        return result;
    // The answer was read whole when it arrived, so a request of its own may go out
    // before the rest of it is decoded.
    const smart_ptr<I_SqlDatabase> active = get_ActiveDatabase();
    if (!active)
        return result;
    DTFormat format;
    GetDTFormat(answer, format);
    result->put_DTFormat(format);
    const smart_ptr<I_Database> base = active->get_BaseDatabase();
    // The format a database hands out is its own one, which its values share.
    if (const DTFormat* held = base ? base->get_DTFormat() : nullptr)
        *const_cast<DTFormat*>(held) = format;
    return result;
}

smart_ptr<I_Cursor> ZC_SqlConnection::SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                                ECursorDirection direction, smart_ptr<ValueList> values)
{
    RemoteCall call(*this, kSqlSelect);
    PutQuery(call.get_Request(), query, location, lock, direction, values.get());
    call.Exchange(true);
    I_PacketRcv& answer = call.get_Response();
    const uint32_t database = answer.get_ULongParam();
    if (database == 0)
        return ReceiveOwnCursor(answer);
    return RegisteredSqlDatabase(database).ReceiveCursor(answer, location);
}

smart_ptr<QueryResult> ZC_SqlConnection::SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                                  ECursorDirection direction, smart_ptr<ValueList> values)
{
    RemoteCall call(*this, kSqlQuery, false, QueryRequestVersion(mConnection.get()));
    PutQuery(call.get_Request(), query, location, lock, direction, values.get());
    call.Exchange(true);
    I_PacketRcv& answer = call.get_Response();
    const uint32_t database = answer.get_ULongParam();
    if (database == 0)
        return ReceiveOwnQuery(answer);
    return RegisteredSqlDatabase(database).ReceiveQuery(answer, location);
}

uint32_t ZC_SqlConnection::SqlExecute(const String& query, smart_ptr<ValueList> values)
{
    RemoteCall call(*this, kSqlExecute);
    call.get_Request().put_StringParam(query);
    PutArrayOfValues(call.get_Request(), values.get());
    call.Exchange(true);
    return call.get_Response().get_ULongParam();
}

void ZC_SqlConnection::put_ActiveDatabase(smart_ptr<I_SqlDatabase> database)
{
    uint32_t id = 0;
    if (database)
    {
        const auto* proxy = dynamic_cast<const ZC_SqlDatabase*>(database.get());
        // Only a proxy of this library has a server object whose id could be sent.
        if (!proxy)
            throw xFeatureError(kErrFeatureNotSupported);
        id = proxy->ZC_Gen_SqlDatabase::get_RemoteID();
    }
    RemoteCall call(*this, kPutActiveDatabase);
    call.get_Request().put_ULongParam(id);
    call.Exchange(true);
}

smart_ptr<I_SqlDatabase> ZC_SqlConnection::get_ActiveDatabase()
{
    RemoteCall call(*this, kGetActiveDatabase);
    call.Exchange(true);
    const uint32_t id = call.get_Response().get_ULongParam();
    if (id == 0)
        return nullptr;
    ClientStubRegistry* registry = mConnection ? GetClientStubRegistry(*mConnection) : nullptr;
    I_Connectable* registered = registry ? registry->Find(id) : nullptr;
    if (!registered)
        return nullptr;
    return smart_ptr<I_SqlDatabase>(static_cast<I_SqlDatabase*>(registered->QueryInterface(IID_I_SqlDatabase)));
}

I_SqlConnection* CreateSqlConnection(smart_ptr<I_Connection> connection)
{
    auto* proxy = new ZC_SqlConnection(std::move(connection));
    if (ClientStubRegistry* registry = GetClientStubRegistry(*proxy->get_Connection()))
        registry->Register(proxy);
    return proxy;
}

} // namespace zsql
} // namespace qmx
