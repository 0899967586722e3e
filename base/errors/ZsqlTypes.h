// Declarations of the types that the SQL interfaces and the SQL query result name,
// so that their headers stay free of the SQL engine and the client library.
//
// The enumerations are opaque with a fixed underlying type; the SQL engine and the
// client library give their enumerators and must declare them with the same type.
// Their numbers travel between the libraries, so a number never changes once given.
#pragma once

#include <cstdint>

namespace qmx
{
namespace zsql
{

// Bits that a statement leaves for its caller with its result.
enum EQueryFlags : uint32_t;
// Where a cursor keeps its records.
enum ECursorLocation : int32_t;
// The locks a cursor takes, and whether it is read-only.
enum ELockType : int32_t;
// The direction in which a cursor is meant to be read.
enum ECursorDirection : int32_t;
// How a server stops or restarts; the server gives the values meaning.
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
