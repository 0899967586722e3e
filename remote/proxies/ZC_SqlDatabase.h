// qmx::zsql::ZC_SqlDatabase: the client proxy of an SQL database on a server, seen
// by the host through I_SqlDatabase, I_Database, I_Localizable and I_Encryptable.
//
// Two parts carry the same remote id and connection: the SQL stub, to whose id
// every SQL request goes, and the database proxy (attach, schema, date/time
// format, which the query answers read and update).
//
// SQL requests (remote id = the database's; answer 79, else the engine's exception
// of the server's code, with its text, recorded as the last client error;
// remote/core/ServerErrors.h):
//   method       command     version            request                 answer
//   SqlSelect    0x6C668FAF  0x300              string text, i16        cursor answer
//                                               location, i16 lock,
//                                               i16 direction, values
//   SqlQuery     0xD1DDC296  0x352 when the     the same                query answer
//                            server speaks it,
//                            else 0x300
//   SqlExecute   0x2F539B1A / 0x98671062: the stub's, u32 affected records
//   release      12          0x300              -                       not verified
//
// Cursor answer: bool (a cursor follows); location 1: the whole result (read by
// the client-side cursor); any other location: u32 remote id of a server cursor
// (0: none), whose registered proxy is reused.
// Query answer: i32 kind, u16 query flags, then by kind 1 a cursor answer, 2 a
// bool, 3 a u32, 4 a string, any other nothing; from packet version 0x352 on a
// bool and, when true, the date/time format, which becomes the database's too.
// Without one the result takes the database's format.
//
// The cursor list holds plain pointers to the cursors this proxy made, in the
// order they were made; a cursor leaves it when it is destroyed. Close and the
// destructor both tell every listed cursor OnDatabaseDestroy, last to first, so
// that no cursor keeps a pointer to a proxy that is gone.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Packet.h"
#include "remote/core/ZelkovaClient.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/stubs/ZC_Gen_SqlDatabase.h"

namespace qmx
{
namespace zsql
{

class ZC_SqlDatabase : public ZC_Gen_SqlDatabase, public ZC_Database_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kSqlSelect = 0x6C668FAF;
    static constexpr uint32_t kSqlQuery = 0xD1DDC296;

    // The attach of the database part (ZC_Database_imp); the SQL part takes its id
    // and the connection. Not registered: CreateSqlDatabase does that.
    explicit ZC_SqlDatabase(smart_ptr<I_Connection> connection);
    // The release (command 12) when the connection answers its ping, failures
    // dropped; then the listed cursors are told OnDatabaseDestroy.
    ~ZC_SqlDatabase() override;

    // 301 I_Connectable (the database part's), 401 I_Database, 1004 I_Localizable,
    // 502 I_Encryptable, 1905 I_SqlDatabase.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    using ZC_Gen_SqlDatabase::SqlExecute;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    // The list, without traffic.
    uint32_t get_CursorCount() const override { return mCursors->get_Count(); }
    I_Cursor* get_Cursor(uint32_t position) const override;
    void RemoveCursor(I_Cursor& cursor) override;
    smart_ptr<I_Database> get_BaseDatabase() override;

    // Both parts.
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_RemoteID() const override { return ZC_Database_imp::get_RemoteID(); }
    smart_ptr<I_Connection> get_Connection() const override { return ZC_Database_imp::get_Connection(); }
    // Every listed cursor, last to first, leaves the list and is told
    // OnDatabaseDestroy; then the database part closes.
    void Close() override;
    // The client keeps no plan pool.
    virtual I_Unknown* get_PlansPool() const { return nullptr; }
    // Appends; the new count.
    virtual uint32_t AddCursor(I_Cursor* cursor);

    // The cursor answer after the check (VerifyResponse, again on the same header).
    smart_ptr<I_Cursor> ReceiveCursor(I_PacketRcv& answer, ECursorLocation location);
    // The query answer, read after its check.
    smart_ptr<QueryResult> ReceiveQuery(I_PacketRcv& answer, ECursorLocation location);

    // The SQL part, under which the proxy is registered.
    I_Connectable* get_SqlConnectable() { return static_cast<ZC_Gen_SqlDatabase*>(this); }

private:
    void TellCursorsDatabaseIsGone();

    smart_ptr<ArrayOfPtrs<I_Cursor*>> mCursors;
};

} // namespace zsql
} // namespace qmx
