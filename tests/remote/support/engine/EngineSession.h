// One client connection of the engine-backed test server: what it may ask and the
// engine's answers. Before the login only the version probes, the login, ping and
// close are served. Then:
//
//   6           attach (to the connection id; from 0x352 on with the client's
//               DTFormat, which is read and not applied: every client shares the
//               served database, whose own format the query answers carry): 79
//               whose header carries the id of a new database object on it
//   12          release of a database object or a cursor
//   on a database object:
//     0x2F539B1A  SqlExecute (text, values)            u32 affected records
//     0x98671062  SqlExecute (text, value arrays)      u32 affected records
//     0x6C668FAF  SqlSelect (text, i16 location, lock, direction, values): the cursor
//     0xD1DDC296  SqlQuery (same): i32 kind, u16 flags, by kind the cursor, a bool,
//                 a u32 or a string, and from 0x352 on true and the result's DTFormat
//     0xEC0C0033  get_CursorCount: the cursors this connection holds on the object
//     0x915A6BEB  get_BaseDatabase: the object's own id
//   a cursor is a bool (one follows), then for location 1 the whole result inline
//   (u16 field count, u32 record count, the field descriptions without remote ids,
//   every row: each column in the simple value form, BLOB and picture columns as
//   is-null, u32 length and the bytes), else the u32 id of a server cursor, which
//   then serves:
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
#include "base/object/smart_ptr.h"
#include "tests/remote/support/ServerWire.h"

namespace qmx
{
namespace test
{

class AnswerParameters;
class RequestParameters;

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
    // Releases the connection's cursors under the engine's lock.
    ~EngineSession();

    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The answer packet; empty for a request that gets none (close).
    Bytes Answer(const ServerRequest& request);
    // After close (command 2) the connection ends.
    bool get_Closed() const { return mClosed; }

private:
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
    Bytes AnswerCursor(const ServerRequest& request, ServedCursor& served, RequestParameters& in,
                       AnswerParameters& out);
    // A bool, then the inline result or the id of a new server cursor.
    void WriteCursor(AnswerParameters& out, smart_ptr<zsql::I_Cursor> cursor, int16_t location, uint32_t database);
    void WriteStructure(AnswerParameters& out, ServedCursor& served);
    void WriteFetch(AnswerParameters& out, zsql::I_Cursor& cursor, RequestParameters& in);
    uint32_t NewID() { return mIDs++; }

    uint32_t mConnectionID;
    const EngineLogin& mLogin;
    zsql::I_SqlDatabase& mDatabase;
    std::mutex& mEngine;
    std::atomic<uint32_t>& mIDs;
    bool mLoggedIn = false;
    bool mClosed = false;
    // The encoding the login named, for the 8-bit texts of later requests.
    std::string mEncoding = "UTF-8";
    // The database objects that attaches made.
    std::set<uint32_t> mDatabases;
    std::map<uint32_t, ServedCursor> mCursors;
};

} // namespace test
} // namespace qmx
