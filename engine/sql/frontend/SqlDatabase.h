// qmx::zsql::SqlDatabase: the database object the host gets from CreateSqlDatabase:
// the engine's database extended by the SQL interfaces. It hands SQL text to the
// pooled statement runner, keeps the registry of the cursors open on it with their
// cursor IDs, and owns its plan pool.
//
// Interface table: 401 I_Database, 451 I_DatabaseEx, 502 I_Encryptable, 554 I_EncryptableEx, 1004
// I_Localizable, 1952 I_SchemaStorable, 608 I_ForeignPlugin, 1905 I_SqlDatabase,
// 455 I_SqlDatabaseEx; one reference count for every side, from 0.
//
// The SQL operations are declared here in the order SqlSelect, SqlExecute (values),
// SqlExecute (columns), SqlQuery, get_PlansPool, get_CursorCount, AddCursor,
// RemoveCursor, GetNextCursorID, FreeCursorID, get_Cursor, get_BaseDatabase,
// get_BaseDatabaseEx, which is the order of the slots appended after the database's.
//
// Cursors are registered without a reference (they unregister themselves); Close
// tells the ones still registered, last first, that the database goes. Every change
// of the schema through the database empties the plan pool, since a plan holds the
// objects its statements resolved.
#pragma once

#include <cstdint>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "engine/database/Database_imp.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlPlan.h"

namespace qmx
{

class I_Task;
class xException;

namespace zsql
{

class SqlEnvironment;

class SqlDatabase : public Database_imp, public I_SqlDatabaseEx
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Cursor IDs run from 1 to kMaxCursorID.
    static constexpr uint32_t kMaxCursorID = 65535;

    explicit SqlDatabase(EStorageType storage);
    // Tells the local connection that the database goes, then closes it when open.
    ~SqlDatabase() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_SqlDatabase, I_SqlDatabaseEx ----
    // The first parser of the pool runs the text against this database.
    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) override;
    // The text once per row: row i binds value i of every column, in column order.
    // 0 without columns; else the sum of the counts. Columns that differ in length
    // throw xDynamicSQLError ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION
    // (0x7001) naming the lengths, before anything runs. A failing row ends the
    // batch; earlier rows stay.
    uint32_t SqlExecute(const String& query, smart_ptr<ValueLists> columns) override;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    SqlPlanPool* get_PlansPool() override { return &mPlanPool; }
    uint32_t get_CursorCount() const override { return mCursors->get_Count(); }
    uint32_t AddCursor(I_Cursor& cursor) override;
    // By identity; an unregistered cursor changes nothing.
    void RemoveCursor(I_Cursor& cursor) override;
    // xCursorError ERR_CURSOR_EXCEPTION (0x56000) when every ID is in use.
    uint16_t GetNextCursorID() override;
    // 0 is ignored.
    void FreeCursorID(uint16_t id) override;
    // 1-based, registration order; null outside the list.
    I_Cursor* get_Cursor(uint32_t position) const override;
    smart_ptr<I_Database> get_BaseDatabase() override;
    smart_ptr<I_DatabaseEx> get_BaseDatabaseEx() override;

    // ---- The database's operations this object replaces ----
    // Empties the plan pool and tells each registered cursor, last first, that the
    // database goes (taking it out of the list first); then the database closes.
    void Close() override;
    // Schema changes: the plan pool is emptied, then the database does the change.
    // A result table is no schema change: making or dropping one keeps the pool.
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                   uint32_t storageKind) override;
    void DropTable(smart_ptr<I_Table> table) override;
    smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 bool temporary, bool addToTables) override;
    void DropLink(smart_ptr<I_Link> link) override;
    // Dumps of kind 1 are SQL dumps (Dumper_SQL and Loader_SQL, each inside its
    // task); every other kind goes to the database unchanged. LoadDump gives a
    // database without a location the given one, creates it when it does not exist
    // (opens it when it is closed), loads and flushes; LoadDumpTable does the same
    // without the location, since the dump names its own tables. A command of the
    // dump that fails is logged and skipped, and a last warning line gives the
    // numbers of commands executed and failed. Every kind checks its arguments as the
    // database does: a null table or location, and a dump of a closed database, are
    // refused before any file is touched.
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                   bool formatted, OS_Type lineEnds, const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                  const char* encoding) override;
    void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                       const char* encoding) override;

private:
    static constexpr uint8_t kSqlDumpKind = 1;

    void LoadSqlDump(const smart_ptr<I_Location>& dump, const char* encoding);
    // Runs the task, then takes it off its manager's list, also when it throws.
    static void RunAndDestroy(const smart_ptr<I_Task>& task);
    // A table a statement makes for its own results (set operations, derived
    // tables): no statement names it, so making or dropping it leaves the plans.
    static bool IsResultTable(const smart_ptr<I_Table>& table);

    using CursorList = ArrayOfPtrs<I_Cursor*>;

    smart_ptr<CursorList> mCursors;
    // The cursor IDs in use, bit (id - 1) % 64 of word (id - 1) / 64; words are
    // added as IDs are taken, so that a database that opens few cursors never
    // clears room for all of them.
    std::vector<uint64_t> mCursorIDs;
    SqlPlanPool mPlanPool;
};

// The host's server, for the server-property statements; not counted. Set by SetServer.
extern I_Server* gpServer;

// SQL trigger objects over a table are not made this way: always null.
smart_ptr<I_Trigger> CreateSqlTrigger(smart_ptr<I_Table> table);

// "@@LastErrorNumber", "@@LastErrorMessage" and "@@LastErrorQuery" get the error's
// code, its formatted message and the environment's batch text. Never throws.
void SetErrorInfo(SqlEnvironment& environment, const xException& error);

// The engine database behind `database`, or null when it is none. An SQL database
// is told by its exact type first: a cast through the whole class hierarchy costs
// more than the rest of a small statement's bookkeeping.
Database_imp* EngineDatabaseOf(I_DatabaseEx* database);

// Adds one to a statistics counter of the database when it is an engine database.
void CountInStatistics(I_DatabaseEx* database, uint32_t counter);

} // namespace zsql
} // namespace qmx
