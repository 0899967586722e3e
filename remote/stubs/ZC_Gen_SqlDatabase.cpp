/*
 * Runs SQL statements on a remote database by writing the query text and its values into a request
 * and decoding a count or an object id from the answer. Value lists are flattened into the packet
 * by shared helpers, and object answers go through ReadObjectResult, which receives this stub
 * along with a description of the wanted type. The cursor operations other than the count stay
 * local and send nothing.
 */
#include "remote/stubs/ZC_Gen_SqlDatabase.h"

#include "remote/packets/PacketParams.h"
#include "remote/stubs/BatchRowCount.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{
namespace zsql
{

using M = ZC_Gen_SqlDatabase::Methods;

const StubMethod M::kSqlSelect{"SqlSelect", 0, StubMethod::kLocal};
const StubMethod M::kSqlExecuteValues{"SqlExecute(values)", 0x2F539B1A, StubMethod::kThrows};
const StubMethod M::kSqlExecuteBatch{"SqlExecute(executions)", 0x98671062, StubMethod::kThrows};
const StubMethod M::kSqlQuery{"SqlQuery", 0xD1DDC296, StubMethod::kThrows};
const StubMethod M::kGetCursorCount{"get_CursorCount", 0xEC0C0033, StubMethod::kNoThrow};
const StubMethod M::kGetCursor{"get_Cursor", 0, StubMethod::kLocal};
const StubMethod M::kRemoveCursor{"RemoveCursor", 0, StubMethod::kLocal};
const StubMethod M::kGetBaseDatabase{"get_BaseDatabase", 0x915A6BEB, StubMethod::kThrows};

smart_ptr<I_Cursor> ZC_Gen_SqlDatabase::SqlSelect(const String&, ECursorLocation, ELockType, ECursorDirection,
                                                  smart_ptr<ValueList>)
{
    return nullptr;
}

// The query must precede the values. The raw pointer from get() stays valid because the by-value
// parameter holds the list until CallRemote returns.
uint32_t ZC_Gen_SqlDatabase::SqlExecute(const String& query, smart_ptr<ValueList> values)
{
    return CallRemote<uint32_t>(
        *this, M::kSqlExecuteValues,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(query);
            PutArrayOfValues(request, values.get());
        },
        ReadU32);
}

// The reader needs the query and the executions again after sending, to judge the returned count.
// For an INSERT batch that sent 3 rows, an answer of 4 raises the connection error, while 3 is
// within the limit.
uint32_t ZC_Gen_SqlDatabase::SqlExecute(const String& query, smart_ptr<ValueLists> executions)
{
    return CallRemote<uint32_t>(
        *this, M::kSqlExecuteBatch,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(query);
            PutArrayOfValueArrays(request, executions.get());
        },
        [&](I_PacketRcv& answer) { return CheckBatchCount(query, executions.get(), answer.get_ULongParam()); });
}

smart_ptr<QueryResult> ZC_Gen_SqlDatabase::SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                                    ECursorDirection direction, smart_ptr<ValueList> values)
{
    return CallRemote<smart_ptr<QueryResult>>(
        *this, M::kSqlQuery,
        [&](I_PacketSnd& request)
        {
            // The three enums have the same 16-bit form, so a changed order would go unnoticed in
            // the packet's size and only alter its meaning.
            request.put_StringParam(query);
            request.put_ShortParam(static_cast<int16_t>(location));
            request.put_ShortParam(static_cast<int16_t>(lock));
            request.put_ShortParam(static_cast<int16_t>(direction));
            PutArrayOfValues(request, values.get());
        },
        [this](I_PacketRcv& answer) { return ReadObjectResult(answer, *this, QueryResultResult()); });
}

// A 0 may also stand for a failed call. A positive count does not make cursors reachable, as
// get_Cursor answers null for every position.
uint32_t ZC_Gen_SqlDatabase::get_CursorCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetCursorCount, NoParameters, ReadU32);
}

I_Cursor* ZC_Gen_SqlDatabase::get_Cursor(uint32_t) const
{
    return nullptr;
}

void ZC_Gen_SqlDatabase::RemoveCursor(I_Cursor&) {}

// The answer holds only an id; ReadObjectResult turns it into a database object, with
// DatabaseResult() choosing the kind.
smart_ptr<I_Database> ZC_Gen_SqlDatabase::get_BaseDatabase()
{
    return CallRemote<smart_ptr<I_Database>>(*this, M::kGetBaseDatabase, NoParameters,
                                             [this](I_PacketRcv& answer)
                                             { return ReadObjectResult(answer, *this, DatabaseResult()); });
}

} // namespace zsql
} // namespace qmx
