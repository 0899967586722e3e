// qmx::zsql::ZC_SqlConnection: the client proxy of a server-side SQL connection,
// an object that is bound to no database proxy. SQL sent through it runs against
// the server object's active database, which the proxy can set and read. The host
// reaches it through the connection's own I_SqlConnection (ZC_Connection), or holds
// one made by CreateSqlConnection.
//
// Requests (answer 79, else the engine's exception of the server's code, with its
// text, recorded as the last client error; remote/core/ServerErrors.h):
//   method              command     version          request                   answer after 79
//   construction        13          0x300            - (to the connection id)  none: the header's
//                                                                              remote id is the proxy's
//   SqlSelect           0xE33A5128  0x300            String text, i16          u32 database id,
//                                                    location, i16 lock, i16   then a cursor answer
//                                                    direction, values
//   SqlQuery            0x492EBD35  0x352 when the   the same                  u32 database id,
//                                   connection                                 then a query answer
//                                   speaks it, else
//                                   0x300
//   SqlExecute          0xE2625E29  0x300            String text, values       u32, passed through
//   put_ActiveDatabase  0x44FF61D1  0x300            u32 database id (0: none) -
//   get_ActiveDatabase  0x2D6AF7B5  0x300            -                         u32 database id
//   release             12          0x300            -                         not verified
//
// A database id that is not 0 names the SQL database proxy (ZC_SqlDatabase) of
// this client registered under it, which reads the rest of the answer, lists the
// cursor and follows the date/time format. An id under which no such proxy is
// registered throws xConnectionError 0x82515 and nothing more is read.
//
// Database id 0: the connection's own decoding. A cursor answer is a bool (a cursor
// follows) and then the whole result of a client-side cursor, whatever location was
// asked; the cursor has no database and is listed nowhere. A query answer is i32
// kind, u16 flags and the kind's value (SqlRequests.h); from packet version 0x352
// on, a bool that, when true and the server object has an active database (asked
// with get_ActiveDatabase once the answer is in), is followed by the date/time
// format, which becomes the result's and that database's. Without an active
// database nothing more is read and the result keeps its initial format.
//
// Interface table: 301 I_Connectable only; 1906 I_SqlConnection is not answered.
#pragma once

#include <cstdint>

#include "base/object/I_Connection.h"
#include "base/object/I_Packet.h"
#include "base/object/noncopyable.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/stubs/ZC_Gen_SqlConnection.h"

namespace qmx
{
namespace zsql
{

class ZC_SqlDatabase;

class ZC_SqlConnection : public ZC_Gen_SqlConnection, public ForeignPlugin_imp_NOUnk, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kCreate = 13;
    static constexpr uint32_t kSqlSelect = 0xE33A5128;
    static constexpr uint32_t kSqlQuery = 0x492EBD35;
    static constexpr uint32_t kSqlExecute = 0xE2625E29;
    static constexpr uint32_t kPutActiveDatabase = 0x44FF61D1;
    static constexpr uint32_t kGetActiveDatabase = 0x2D6AF7B5;

    // Sends the construction request and takes the answer's header id. A
    // connection without streams throws xConnectionError 0x82000, an error answer
    // the server's code, an answer that is neither 79 nor 69 0x82515. Not
    // registered: CreateSqlConnection does that. Reference count 0.
    explicit ZC_SqlConnection(smart_ptr<I_Connection> connection);
    // The release when the connection answers its ping (failures dropped), then the
    // registry entry, then the foreign-plugin slot.
    ~ZC_SqlConnection() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) override;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    // Null sends 0. A database that is not an SQL database proxy of this library
    // throws xFeatureError 0xA000 before anything is sent.
    void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) override;
    // Null for id 0, for an id not registered here, and for a registered proxy
    // without I_SqlDatabase.
    smart_ptr<I_SqlDatabase> get_ActiveDatabase() override;

private:
    // The SQL database proxy registered under `id`; xConnectionError 0x82515 when
    // there is none or the entry is a proxy of another kind.
    ZC_SqlDatabase& RegisteredSqlDatabase(uint32_t id) const;
    // The connection's own cursor answer: null, or a client-side cursor over the
    // result that follows.
    smart_ptr<I_Cursor> ReceiveOwnCursor(I_PacketRcv& answer);
    smart_ptr<QueryResult> ReceiveOwnQuery(I_PacketRcv& answer);
};

// The host's entry: a proxy made with `connection` and entered in its stub registry
// under the proxy's remote id (an entry already there stays), as a plain pointer
// with reference count 0. Failures of the construction pass on.
I_SqlConnection* CreateSqlConnection(smart_ptr<I_Connection> connection);

} // namespace zsql
} // namespace qmx
