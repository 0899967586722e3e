/*
 * Sends SQL text to the server and turns the answers into cursors and query results. A request
 * travels through RemoteCall: PutQuery writes it, Exchange waits for the answer, and ReceiveCursor
 * or ReceiveQuery reads that answer in wire order. The proxy has two base parts with their own id
 * and connection, so the setters write to both while the getters read the database part. Cursors
 * made here go on a list of plain pointers, which must be emptied, with each cursor told, before
 * the proxy goes away.
 */
#include "remote/proxies/ZC_SqlDatabase.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/SqlRequests.h"
#include "remote/proxies/ZC_Cursor.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

// The database part attaches first and so obtains the remote id, which the body then copies to the
// SQL part. The qualified calls reach that part alone; unqualified ones would run the overrides
// below, which write to both.
ZC_SqlDatabase::ZC_SqlDatabase(smart_ptr<I_Connection> connection)
    : ZC_Database_imp(connection), mCursors(new ArrayOfPtrs<I_Cursor*>(10, false))
{
    ZC_Gen_SqlDatabase::put_Connection(connection);
    ZC_Gen_SqlDatabase::put_RemoteID(ZC_Database_imp::get_RemoteID());
}

ZC_SqlDatabase::~ZC_SqlDatabase()
{
    try
    {
        const smart_ptr<I_Connection> connection = get_Connection();
        if (connection && connection->get_IsConnected())
            ReleaseServerObject(*static_cast<ZC_Gen_SqlDatabase*>(this));
    }
    catch (...)
    {
        // The server drops the object with the connection when the release fails.
    }
    TellCursorsDatabaseIsGone();
    // The registry entry goes with the SQL part's connectable base.
}

const INTERFACE_ITEM* ZC_SqlDatabase::GetInterfaceTable() const
{
    // I_Connectable is a base of both parts, so a direct cast would be ambiguous. The chain of
    // casts picks the one in the database part.
    const auto* databasePart = static_cast<const I_Connectable*>(
        static_cast<const ZC_Gen_Database*>(static_cast<const ZC_Database_imp*>(this)));
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOfPart(this, databasePart)},
        {IID_I_Database, OffsetOf<I_Database>(this)},
        {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
        {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
        {IID_I_SqlDatabase, OffsetOf<I_SqlDatabase>(this)},
        {0, 0}};
    return table;
}

smart_ptr<I_Cursor> ZC_SqlDatabase::SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                              ECursorDirection direction, smart_ptr<ValueList> values)
{
    RemoteCall call(*static_cast<ZC_Gen_SqlDatabase*>(this), kSqlSelect);
    PutQuery(call.get_Request(), query, location, lock, direction, values.get());
    call.Exchange(true);
    return ReceiveCursor(call.get_Response(), location);
}

smart_ptr<QueryResult> ZC_SqlDatabase::SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                                ECursorDirection direction, smart_ptr<ValueList> values)
{
    // The version depends on what the connected server speaks, and ReceiveQuery later goes by the
    // version of the answer to decide whether a format block follows.
    RemoteCall call(*static_cast<ZC_Gen_SqlDatabase*>(this), kSqlQuery, false,
                    QueryRequestVersion(get_Connection().get()));
    PutQuery(call.get_Request(), query, location, lock, direction, values.get());
    call.Exchange(true);
    return ReceiveQuery(call.get_Response(), location);
}

smart_ptr<I_Cursor> ZC_SqlDatabase::ReceiveCursor(I_PacketRcv& answer, ECursorLocation location)
{
    const smart_ptr<I_Connection> connection = get_Connection();
    connection->VerifyResponse(answer, true, kCommandSuccess);
    // No cursor is a valid answer and gives null, not an exception.
    if (!answer.get_BoolParam())
        return nullptr;
    I_Database* database = static_cast<ZC_Database_imp*>(this);
    if (location == kCursorLocation_Client)
    {
        // A client-side cursor has no server object, hence id 0, and takes its rows from the rest
        // of this answer.
        smart_ptr<I_Cursor> cursor = Cursor_CreateInstance(0, connection, database, location, &answer);
        AddCursor(cursor.get());
        return cursor;
    }
    const uint32_t id = answer.get_ULongParam();
    if (id == 0)
        return nullptr;
    // A cursor already registered under the id is returned as it is and not added again, so the
    // list doesn't gain a second entry for it.
    if (ClientStubRegistry* registry = GetClientStubRegistry(*connection))
        if (I_Connectable* registered = registry->Find(id))
            return smart_ptr<I_Cursor>(static_cast<I_Cursor*>(registered->QueryInterface(IID_I_Cursor)));
    smart_ptr<I_Cursor> cursor = Cursor_CreateInstance(id, connection, database, location, nullptr);
    AddCursor(cursor.get());
    return cursor;
}

smart_ptr<QueryResult> ZC_SqlDatabase::ReceiveQuery(I_PacketRcv& answer, ECursorLocation location)
{
    smart_ptr<QueryResult> result = ReadQueryValue(answer, [&] { return ReceiveCursor(answer, location); });
    // The version is tested first because an older answer has no bool here to read.
    if (answer.get_Version() >= kQueryWithFormatVersion && answer.get_BoolParam())
    {
        // Read whole before it changes anything.
        DTFormat format;
        GetDTFormat(answer, format);
        result->put_DTFormat(format);
        static_cast<DTFormat&>(*mDTFormat) = format;
    }
    else
    {
        result->put_DTFormat(*mDTFormat);
    }
    return result;
}

I_Cursor* ZC_SqlDatabase::get_Cursor(uint32_t position) const
{
    // Positions start at 1: with three cursors listed, 1 to 3 are valid, while 0 and 4 give null.
    if (!mCursors || position == 0 || position > mCursors->get_Count())
        return nullptr;
    return mCursors->get_ItemAt(position);
}

void ZC_SqlDatabase::RemoveCursor(I_Cursor& cursor)
{
    mCursors->RemoveItemAt(mCursors->FindIndex(&cursor));
}

uint32_t ZC_SqlDatabase::AddCursor(I_Cursor* cursor)
{
    mCursors->AddItem(cursor);
    return mCursors->get_Count();
}

smart_ptr<I_Database> ZC_SqlDatabase::get_BaseDatabase()
{
    return smart_ptr<I_Database>(static_cast<ZC_Database_imp*>(this));
}

void ZC_SqlDatabase::put_RemoteID(uint32_t id)
{
    ZC_Gen_SqlDatabase::put_RemoteID(id);
    ZC_Database_imp::put_RemoteID(id);
}

void ZC_SqlDatabase::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_Gen_SqlDatabase::put_Connection(connection);
    ZC_Database_imp::put_Connection(connection);
}

void ZC_SqlDatabase::Close()
{
    // The cursors are told while the database part is still open. The list is empty afterwards, so
    // the destructor doesn't tell the same cursors again.
    TellCursorsDatabaseIsGone();
    ZC_Database_imp::Close();
}

void ZC_SqlDatabase::TellCursorsDatabaseIsGone()
{
    // The count is read afresh on each pass and the cursor leaves the list before it is called, so
    // a callback that touches the list cannot upset the loop.
    while (mCursors->get_Count() > 0)
    {
        I_Cursor* last = mCursors->get_ItemAt(mCursors->get_Count());
        mCursors->RemoveItemAt(mCursors->get_Count());
        last->OnDatabaseDestroy();
    }
}

I_SqlDatabase* CreateSqlDatabase(smart_ptr<I_Connection> connection)
{
    auto* proxy = new ZC_SqlDatabase(std::move(connection));
    // The argument was moved into the proxy, so the connection has to be fetched back from it. A
    // connection without a registry leaves the proxy unregistered.
    const smart_ptr<I_Connection> held = proxy->ZC_Gen_SqlDatabase::get_Connection();
    if (ClientStubRegistry* registry = GetClientStubRegistry(*held))
        registry->Register(proxy->get_SqlConnectable());
    return proxy;
}

} // namespace zsql
} // namespace qmx
