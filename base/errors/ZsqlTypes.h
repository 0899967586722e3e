// The types that the SQL interfaces and the SQL query result name, so that their
// headers stay free of the SQL engine and the client library.
//
// The enumerations have a fixed underlying type; their numbers travel between the
// libraries (the client sends them as 16-bit values), so a number never changes
// once given.
#pragma once

#include <cstdint>

namespace qmx
{
namespace zsql
{

// Bits that a statement leaves for its caller with its result (QueryResult::get_Flags).
enum EQueryFlags : uint32_t
{
    kQueryFlag_None = 0,
    kQueryFlag_SchemaChanged = 1,    // a table, field, constraint or like definition changed
    kQueryFlag_DatabaseSwitched = 2  // USE made another database the active one
};

// Where a cursor keeps its records.
enum ECursorLocation : int32_t
{
    // The whole result goes to the caller with the answer (from a server, inside
    // the response, where it cannot be changed); kLockType_Exclusive becomes
    // kLockType_ReadOnly.
    kCursorLocation_Client = 1,
    // The result stays with the engine, and the cursor reads it there, a page at a
    // time from a server.
    kCursorLocation_Server = 2,
    kCursorLocation_Default = kCursorLocation_Server // what a statement uses unless asked otherwise
};

// The locks a cursor takes on its records, and whether it is read-only.
enum ELockType : int32_t
{
    kLockType_None = 1,      // no locks; the cursor's records can be changed through it
    kLockType_ReadOnly = 2,  // shared locks; a change through the cursor fails with 0x56500
    kLockType_Exclusive = 3, // exclusive locks; a second such cursor over the records fails with 0x70505
    kLockType_Default = kLockType_None // what a statement uses unless asked otherwise
};

// The direction in which a cursor is meant to be read. It is kept with the cursor
// and sent to a server; the engine's cursors move either way whatever it says.
enum ECursorDirection : int32_t
{
    kCursorDirection_Forward = 1,    // front to back
    kCursorDirection_Scrollable = 2, // either way (cursors over values, cursors of routines)
    kCursorDirection_Default = kCursorDirection_Forward // what a statement uses unless asked otherwise
};

// How a server stops or restarts. The client passes the number through unchanged;
// its values are the ones the server documents.
enum EShutdownType : int32_t;

// One user of a server, filled by I_Server::get_UserEntry.
struct UserEntry;

class I_ClientInfo;
class I_Cursor;
class I_DatabaseInfo;
class I_Server;
class I_SqlConnection;
class I_SqlDatabase;
class QueryResult;

} // namespace zsql
} // namespace qmx
