/*
 * Forwards SQL requests to the active database and answers the network side of a connection with
 * fixed values. The active database is a plain pointer: put_ActiveDatabase sets it, each request
 * wraps it in a counted reference through get_ActiveDatabase, and OnDatabaseDestroy clears it.
 * GetLocalConnection hands every caller the same object, so all of them share one active database.
 */
#include "engine/sql/frontend/LocalConnection.h"

#include "base/errors/QueryResult.h"
#include "base/io/Compressor.h"
#include "base/io/I_Stream.h"
#include "base/object/Array.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"

namespace qmx
{
namespace zsql
{

namespace
{
// Every server state variable reads as 1 where no server says otherwise.
constexpr EStateVariableValue kStateVariableValue = static_cast<EStateVariableValue>(1);
} // namespace

const INTERFACE_ITEM* LocalConnection::GetInterfaceTable() const
{
    // Built once, on the first call: the offsets of the base classes are the same in every
    // LocalConnection. The zero entry ends the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Connection, OffsetOf<I_Connection>(this)},
                                           {IID_I_SqlConnection, OffsetOf<I_SqlConnection>(this)},
                                           {IID_I_SqlConnectionEx, OffsetOf<I_SqlConnectionEx>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_IStream> LocalConnection::get_IStream()
{
    return nullptr;
}

smart_ptr<I_OStream> LocalConnection::get_OStream()
{
    return nullptr;
}

String LocalConnection::get_HostName() const
{
    return String();
}

String LocalConnection::get_UserName() const
{
    return String();
}

String LocalConnection::get_Password() const
{
    return String();
}

String LocalConnection::get_ErrorDescription() const
{
    return String();
}

String LocalConnection::get_FinalMessage() const
{
    return String();
}

EStateVariableValue LocalConnection::get_StateVariable(EStateVariable) const
{
    return kStateVariableValue;
}

smart_ptr<I_Compressor> LocalConnection::get_Compressor()
{
    return nullptr;
}

smart_ptr<I_Cursor> LocalConnection::SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                               ECursorDirection direction, smart_ptr<ValueList> values)
{
    // This reference lasts until the request returns, even if the request makes another database
    // the active one.
    const smart_ptr<I_SqlDatabase> database = get_ActiveDatabase();
    return database ? database->SqlSelect(query, location, lock, direction, values) : nullptr;
}

uint32_t LocalConnection::SqlExecute(const String& query, smart_ptr<ValueList> values)
{
    const smart_ptr<I_SqlDatabase> database = get_ActiveDatabase();
    // A caller can't tell the 0 for no active database from a 0 that the database itself returned.
    return database ? database->SqlExecute(query, values) : 0;
}

smart_ptr<QueryResult> LocalConnection::SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                                 ECursorDirection direction, smart_ptr<ValueList> values)
{
    const smart_ptr<I_SqlDatabase> database = get_ActiveDatabase();
    return database ? database->SqlQuery(query, location, lock, direction, values) : nullptr;
}

void LocalConnection::put_ActiveDatabase(smart_ptr<I_SqlDatabase> database)
{
    // Only the address stays; the argument's reference ends with the call. That is why a database
    // must report its destruction through OnDatabaseDestroy. A null argument leaves no active
    // database.
    mActiveDatabase = database.get();
}

smart_ptr<I_SqlDatabase> LocalConnection::get_ActiveDatabase()
{
    return smart_ptr<I_SqlDatabase>(mActiveDatabase);
}

void LocalConnection::OnDatabaseDestroy(I_SqlDatabase* database)
{
    // If A was active and B has replaced it, the end of A leaves B active.
    if (database == mActiveDatabase)
        mActiveDatabase = nullptr;
}

smart_ptr<I_SqlConnection> GetLocalConnection()
{
    // The static holds a reference of its own, so the connection outlives every caller's copy.
    static const smart_ptr<I_SqlConnection> sConnection(new LocalConnection());
    return sConnection;
}

} // namespace zsql
} // namespace qmx
