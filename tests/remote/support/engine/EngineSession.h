// One client connection of the engine-backed test server: what it may ask and the
// engine's answers. Before the login only the version probes, the login, ping and
// close are served. Then:
//
//   6           attach (to the connection id; from 0x352 on with the client's
//               DTFormat, which is read and not applied: every client shares the
//               served database, whose own format the query answers carry): 79
//               whose header carries the id of a new database object on it
//   12          release of a database object, an SQL connection object or a cursor
//   13          a new SQL connection object (to the connection id): 79 whose header
//               carries its id; its active database starts as none (0)
//   on an SQL connection object (every statement runs on the served database):
//     0xE33A5128  SqlSelect (as below): u32 active database, then the cursor; with
//                 none, the whole result inline whatever location was asked
//     0x492EBD35  SqlQuery (as below): u32 active database, then the query answer;
//                 with none, a cursor is inline and a 0x352 answer carries false in
//                 place of the format
//     0xE2625E29  SqlExecute (text, values)            u32 affected records
//     0x44FF61D1  put_ActiveDatabase (u32 id of a database object of this
//                 connection, or 0)
//     0x2D6AF7B5  get_ActiveDatabase: the u32 id
//   on a database object:
//     0x2F539B1A  SqlExecute (text, values)            u32 affected records
//     0x98671062  SqlExecute (text, value arrays)      u32 affected records
//     0x6C668FAF  SqlSelect (text, i16 location, lock, direction, values): the cursor
//     0xD1DDC296  SqlQuery (same): i32 kind, u16 flags, by kind the cursor, a bool,
//                 a u32 or a string, and from 0x352 on true and the result's DTFormat
//     0xEC0C0033  get_CursorCount: the cursors this connection holds on the object
//     0x915A6BEB  get_BaseDatabase: the object's own id
//     0xF0A164B7  get_Name, 0xEA79B07C get_TableCount, 0xFAB1E55E Flush: the engine's
//     0xB97610DC  get_DateFormat (i16), 0x07B25555 put_DateFormat (i16),
//     0x5AEEB563  get_DateSep (u16), 0x422B0106 put_DateSep (u16): the served
//                 database's own, shared by every client
//     0x0B078C46  get_Table (u32 index), 0x6185891F get_Table (string name),
//     0x164583E9  CreateTable (string name, i16 kind, i16 storage, u32 storage kind):
//                 the u32 id of the table (0 for none); one id per engine table
//   on a table (EngineTables.cpp):
//     7 structure (answer 9): the system fields ("RecID" first, "OID"), then the
//       visible ones, each field with an id of its own that stays;
//     8 page fetch (answer 10): 'f' first page, 'l' last records, 'n' after a RecID,
//       'p' before a RecID, 'd' after so many records; rows carry every column
//     0x24DE7490  AddRecord (dirty-field block): u32 RecID, the calculated fields
//     0xCC24267D  UpdateRecord (u32 RecID, dirty-field block): the visible calculated
//                 fields
//     0xD304C803  DeleteRecord (u32 RecID); RecID 0 is refused with 0x70504
//     0x8FFE176D  CreateField (string name, u32 type, u16 flags, properties): u32 id
//     get_ID, get_Name, get_RecordExists, get_RecordCount, Flush
//   on a field of a table or a server cursor:
//     0xA6085363  get_Precision, 0xCD55861E get_Scale (u16) of a Float or Double field
//   the dirty-field block: u16 count, then each visible field's 1-based position and
//   its value in the simple form (bool present, bool is-null, the value's form)
//   a cursor is a bool (one follows), then for location 1 the whole result inline
//   (u16 field count, u32 record count, the field descriptions without remote ids,
//   every row: each column in the simple value form, BLOB and picture columns as
//   is-null, u32 length and the bytes), else the u32 id of a server cursor, which
//   then serves (a cursor's column is described nullable when a record of it holds
//   NULL, as an outer join's inner columns do, whatever its table field says):
//     7 structure (answer 9), 8 page fetch (answer 10), the rights, Prepare,
//     Execute, get_Position, put_Position, DropRecord, ReduceSelection, ToArraySet,
//     and of its table get_ID, get_Name, get_IsSystem, get_IsTemporary,
//     get_RecordExists, get_Size and get_RecordCount
//
// A failure of the engine is answered 69 with its code and text; the server's own
// refusals use the codes of the error table with its texts: a wrong login
// 0x82503, a request before the login 0x8250F, an id that names nothing 0x82513,
// an unreadable request 0x82515, a command that is not served 0xA000.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "tests/remote/support/ServerWire.h"
#include "tests/remote/support/engine/ServerPackets.h"

namespace qmx
{
namespace test
{

struct EngineLogin
{
    std::string versionText;
    std::string user;
    std::string password;
};

class EngineSession
{
public:
    EngineSession(uint32_t connectionID, const EngineLogin& login, zsql::I_SqlDatabase& database, std::mutex& engine,
                  std::atomic<uint32_t>& ids);
    // Releases the connection's cursors, tables and fields under the engine's lock.
    ~EngineSession();

    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The answer packet; empty for a request that gets none (close).
    Bytes Answer(const ServerRequest& request);
    // After close (command 2) the connection ends.
    bool get_Closed() const { return mClosed; }

private:
    struct ServedTable
    {
        smart_ptr<I_Table> table;
        uint32_t database = 0;
    };

    struct ServedCursor
    {
        smart_ptr<zsql::I_Cursor> cursor;
        uint32_t database = 0;
        // The remote ids of its fields, made by the first structure request.
        std::vector<uint32_t> fields;
    };

    Bytes AnswerLogin(const ServerRequest& request);
    Bytes AnswerAttach(const ServerRequest& request);
    Bytes AnswerRelease(const ServerRequest& request);
    Bytes AnswerDatabase(const ServerRequest& request, RequestParameters& in, AnswerParameters& out);
    Bytes AnswerCreateSqlConnection(const ServerRequest& request);
    Bytes AnswerSqlConnection(const ServerRequest& request, uint32_t& active, RequestParameters& in,
                              AnswerParameters& out);
    // SqlSelect's and SqlQuery's requests and answers for the database object
    // `database`; 0 for the answers of an SQL connection without an active
    // database. SqlQuery gives the answer's version.
    void WriteSelect(RequestParameters& in, AnswerParameters& out, uint32_t database);
    uint16_t WriteQuery(RequestParameters& in, AnswerParameters& out, uint32_t database, uint16_t version);
    uint32_t WriteExecute(RequestParameters& in);
    Bytes AnswerCursor(const ServerRequest& request, ServedCursor& served, RequestParameters& in,
                       AnswerParameters& out);
    // A bool, then the inline result or the id of a new server cursor.
    void WriteCursor(AnswerParameters& out, smart_ptr<zsql::I_Cursor> cursor, int16_t location, uint32_t database);
    void WriteStructure(AnswerParameters& out, ServedCursor& served);
    void WriteFetch(AnswerParameters& out, zsql::I_Cursor& cursor, RequestParameters& in);

    // Tables (EngineTables.cpp): one remote id for each engine table and field.
    uint32_t TableID(smart_ptr<I_Table> table, uint32_t database);
    uint32_t FieldID(smart_ptr<I_Field> field);
    Bytes AnswerTable(const ServerRequest& request, I_Table& table, RequestParameters& in, AnswerParameters& out);
    void WriteTableStructure(AnswerParameters& out, I_Table& table);
    void WriteTableFetch(AnswerParameters& out, I_Table& table, RequestParameters& in);
    uint32_t ReadCreateField(I_Table& table, RequestParameters& in);
    // The served field under `id` (of a table or a server cursor), or null.
    smart_ptr<I_Field> FieldOf(uint32_t id);
    Bytes AnswerField(const ServerRequest& request, I_Field& field, RequestParameters& in, AnswerParameters& out);
    uint32_t NewID() { return mIDs++; }
    I_Database& BaseDatabase();

    uint32_t mConnectionID;
    const EngineLogin& mLogin;
    zsql::I_SqlDatabase& mDatabase;
    std::mutex& mEngine;
    std::atomic<uint32_t>& mIDs;
    bool mLoggedIn = false;
    bool mClosed = false;
    // The encoding the login named, for the 8-bit texts of later requests.
    std::string mEncoding = "UTF-8";
    // The statement text of the last request, decoded.
    DecodedText mLastText;
    // The database objects that attaches made.
    std::set<uint32_t> mDatabases;
    // The SQL connection objects, each with the id of its active database.
    std::map<uint32_t, uint32_t> mSqlConnections;
    std::map<uint32_t, ServedCursor> mCursors;
    std::map<uint32_t, ServedTable> mTables;
    std::map<const I_Table*, uint32_t> mTableIDs;
    // Held, so that no other field can take a served field's address and its id.
    struct ServedField
    {
        smart_ptr<I_Field> field;
        uint32_t id = 0;
    };
    std::map<const I_Field*, ServedField> mFieldIDs;
};

} // namespace test
} // namespace qmx
