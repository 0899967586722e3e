// The public SQL interfaces: SQL databases, their cursors, SQL connections and the
// administration of a server. Declared here, implemented by the SQL engine and by
// the client library's proxies, and called by the host through these declarations
// only, so the slot order after the five operations of I_Unknown is a binary
// contract: an implementation puts its operations in exactly this order.
//
// Positions are 1-based. Texts given as `const UChar*` are zero-terminated UTF-16.
// The cursor options (location, lock type, direction) are the enumerations of
// base/errors/ZsqlTypes.h; kCursorLocation_Default, kLockType_Default and
// kCursorDirection_Default are what a statement uses unless asked otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/errors/ZsqlTypes.h"
#include "base/object/Array.h"
#include "base/object/I_Table.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"
#include "base/values/I_Value.h"

namespace qmx
{

class I_Database;

namespace zsql
{

// The bound values of one execution of a statement: value i binds the i-th `?` of
// the text, and `:i`.
using ValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
// The bound values of a batch (I_SqlDatabase::SqlExecute with ValueLists): one
// list per parameter, in the order of the parameters, each holding that
// parameter's value for every execution. The text runs once per row: run i binds
// value i of every list. So a batch that inserts three people through
//     INSERT INTO person (name, age) VALUES (?, ?)
// passes two lists, names and ages, each of three values:
//     names: 'Ann', 'Bob', 'Eve'        ages: 31, 45, 27
// and runs the text three times: ('Ann', 31), ('Bob', 45), ('Eve', 27). Lists of
// different lengths are refused (xDynamicSQLError
// ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION) before anything runs.
using ValueLists = ArrayOfSmartPtrs<smart_ptr<ValueList>>;

// A client connected to a server.
class I_ClientInfo : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ClientInfo;

    // The client proxies answer strings shared by every proxy of their kind: copy
    // them before the next call.
    virtual const String& get_Address() const = 0;
    virtual const String& get_Login() const = 0;
    virtual uint16_t get_Port() const = 0;
    virtual uint32_t get_ConnectionID() const = 0;
    virtual int32_t get_CursorCount() const = 0;
    virtual void Refresh() = 0;
};

// The result table of a SELECT: navigated, read and edited like a table, with the
// operations of a result set after those of I_Table.
class I_Cursor : public I_Table
{
public:
    static constexpr uint32_t kIID = IID_I_Cursor;

    virtual bool get_IsReadOnly() const = 0;
    virtual bool CanInsert() const = 0;
    virtual bool CanUpdate() const = 0;
    virtual bool CanDelete() const = 0;
    // The code of the last failure of Prepare or Execute; 0 for none.
    virtual uint32_t get_Error() const = 0;
    virtual smart_ptr<I_Table> get_Table() const = 0;
    virtual void put_Table(smart_ptr<I_Table> table) = 0;
    // Moves that keep the 1-based position; each answers whether there was a record.
    virtual bool FirstRecord_ODBC() = 0;
    virtual bool LastRecord_ODBC() = 0;
    virtual bool NextRecord_ODBC() = 0;
    virtual bool PrevRecord_ODBC() = 0;
    virtual int32_t Prepare(const String& query) = 0;
    virtual int32_t Execute() = 0;
    virtual uint32_t get_Position() const = 0;
    // Whether the cursor could move there.
    virtual bool put_Position(uint32_t position) = 0;
    // Tables and cursors that must live exactly as long as this cursor.
    virtual void put_OwnsTable(smart_ptr<I_Table> table) = 0;
    virtual void put_OwnsCursor(smart_ptr<I_Cursor> cursor) = 0;
    virtual void DropRecord() = 0;
    virtual void ReduceSelection(uint32_t first, uint32_t second) = 0;
    // The cursor's records, or null when it cannot give them.
    virtual smart_ptr<ArraySet> ToArraySet() = 0;
};

// A database registered on a server.
class I_DatabaseInfo : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_DatabaseInfo;

    virtual const String& get_Name() const = 0;
    virtual const String& get_Path() const = 0;
    virtual uint16_t get_ClientCount() const = 0;
    virtual int32_t get_CursorCount() const = 0;
    virtual smart_ptr<I_ClientInfo> get_ClientInfo(uint16_t index) = 0;
    virtual void Refresh() = 0;
};

// The administration of a server. It has no interface id of its own: the client's
// server proxy answers 1905 with it, the id of I_SqlDatabase, so a server object is
// never to be reached through QueryInterface.
class I_Server : public I_Unknown
{
public:
    // No interface id: 0 is never answered, so holders of it upcast plainly.
    static constexpr uint32_t kIID = 0;

    virtual const String& get_Version() = 0;
    virtual String get_Variable(const UChar* name) const = 0;
    virtual String get_Variable(const String& name) const = 0;
    virtual int32_t put_Variable(const UChar* name, const UChar* value) = 0;
    virtual int32_t put_Variable(const String& name, const String& value) = 0;
    virtual uint32_t get_ConnectionCount() const = 0;
    virtual void RegisterDatabase(const UChar* first, const UChar* second) = 0;
    virtual void RegisterDatabase(const String& first, const String& second) = 0;
    virtual bool UnregisterDatabase(const UChar* database) = 0;
    virtual bool UnregisterDatabase(const String& database) = 0;
    virtual uint16_t get_DatabaseCount() const = 0;
    virtual smart_ptr<I_DatabaseInfo> get_DatabaseInfo(uint16_t index) = 0;
    virtual smart_ptr<I_DatabaseInfo> get_DatabaseInfo(const String& name) = 0;
    virtual void AddUser(const UChar* name, const UChar* password, bool flag) = 0;
    virtual void AddUser(const String& name, const String& password, bool flag) = 0;
    virtual void RemoveUser(const UChar* name) = 0;
    virtual void RemoveUser(const String& name) = 0;
    virtual void ChangeUserPassword(const UChar* name, const UChar* password) = 0;
    virtual void ChangeUserPassword(const String& name, const String& password) = 0;
    virtual uint32_t get_UserCount() const = 0;
    virtual void get_UserEntry(uint32_t index, UserEntry& entry) const = 0;
    virtual void CancelConnection(uint32_t connection) = 0;
    virtual void Restart(EShutdownType kind, uint32_t value) = 0;
    virtual bool Shutdown(EShutdownType kind, uint32_t value) = 0;
    virtual void Refresh() = 0;
};

// SQL requests on a connection, run against its active database.
class I_SqlConnection : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SqlConnection;

    virtual smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                          ECursorDirection direction, smart_ptr<ValueList> values) = 0;
    // The number of records the statements affected.
    virtual uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) = 0;
    // The same without bound values: SqlExecute(text) or SqlExecute(text, nullptr).
    // Not a slot of the interface: it calls the first form with no values.
    uint32_t SqlExecute(const String& query, std::nullptr_t = nullptr)
    {
        return SqlExecute(query, smart_ptr<ValueList>());
    }
    virtual smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                            ECursorDirection direction, smart_ptr<ValueList> values) = 0;
    virtual void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) = 0;
    virtual smart_ptr<I_SqlDatabase> get_ActiveDatabase() = 0;
};

// A database that runs SQL. The object is also an I_Database.
class I_SqlDatabase : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SqlDatabase;

    virtual smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                          ECursorDirection direction, smart_ptr<ValueList> values) = 0;
    // Both answer the number of records the statements affected. The second runs a
    // batch: the text once per row of `columns` (see ValueLists).
    virtual uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) = 0;
    virtual uint32_t SqlExecute(const String& query, smart_ptr<ValueLists> columns) = 0;
    // A statement without bound values: SqlExecute(text) or SqlExecute(text, nullptr).
    // Not a slot of the interface: it calls the first form with no values.
    uint32_t SqlExecute(const String& query, std::nullptr_t = nullptr)
    {
        return SqlExecute(query, smart_ptr<ValueList>());
    }
    virtual smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                            ECursorDirection direction, smart_ptr<ValueList> values) = 0;
    // The cursors the database has open; the database holds no reference to them.
    virtual uint32_t get_CursorCount() const = 0;
    // The open cursor at `position`, without a reference.
    virtual I_Cursor* get_Cursor(uint32_t position) const = 0;
    virtual void RemoveCursor(I_Cursor& cursor) = 0;
    virtual smart_ptr<I_Database> get_BaseDatabase() = 0;
};

} // namespace zsql
} // namespace qmx
