/*
 * Joins the engine's database to the SQL front end. Queries go to a parser from the pool, together
 * with this database, whose plan pool, cursor list and cursor IDs serve the statements. Operations
 * that change tables or links invalidate the cached plans before the base class does the work, and
 * Close also detaches the cursors first. Dumps of the SQL kind run here as tasks, while other
 * kinds go to the base class. The free functions at the end record the last error in system
 * variables and find the engine side of a database for its statistics.
 */
#include "engine/sql/frontend/SqlDatabase.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Task.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Variables.h"
#include "engine/expr/functions/ENode_Func_UDF.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/sql/dump/Dumper_SQL.h"
#include "engine/sql/dump/Loader_SQL.h"
#include "engine/sql/dump/Task_SqlDump.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/routines/StoredRoutines.h"
#include "engine/sql/routines/Trigger.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kCursorListRoom = 20;
constexpr uint32_t kRowRoom = 10;
constexpr uint32_t kErrCursorException = 0x56000; // ERR_CURSOR_EXCEPTION

SqlParser& Parser()
{
    return SqlParserPool::GetSqlParserPool()->get_Parser();
}

} // namespace

I_Server* gpServer = nullptr;

SqlDatabase::SqlDatabase(EStorageType storage)
    : Database_imp(storage), mCursors(new CursorList(kCursorListRoom, false))
{
    pCreateTriggerFactory = ::qmx::CreateTrigger;
    pUDF_Prepare = UDF_Prepare;
    pUDF_Execute = UDF_Execute;
}

SqlDatabase::~SqlDatabase()
{
    try
    {
        // The connection holds this database without a reference, so it has to forget it before
        // the object goes. The cast gives the I_SqlDatabase address, the one that LocalConnection
        // stores and compares.
        const smart_ptr<I_SqlConnectionEx> connection(GetLocalConnection());
        if (connection)
            connection->OnDatabaseDestroy(static_cast<I_SqlDatabase*>(this));
    }
    catch (...)
    {
        // Destruction goes on whatever the connection says.
    }
    // Called from this destructor's body, where mPlanPool and mCursors still exist and a virtual
    // call still reaches this class's overrides.
    CloseForDestruction();
}

const INTERFACE_ITEM* SqlDatabase::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_SqlDatabase, OffsetOf<I_SqlDatabase>(this)},
                                           {IID_I_SqlDatabaseEx, OffsetOf<I_SqlDatabaseEx>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_Cursor> SqlDatabase::SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                           ECursorDirection direction, smart_ptr<ValueList> values)
{
    return Parser().SqlSelect(*this, query, location, lock, direction, values);
}

uint32_t SqlDatabase::SqlExecute(const String& query, smart_ptr<ValueList> values)
{
    return Parser().SqlExecute(*this, query, values);
}

// Runs the query once per row of values given column by column, and returns the sum of the runs'
// results. Lists (1, 2, 3) and (a, b, c) give three runs, with (1, a), (2, b) and (3, c).
uint32_t SqlDatabase::SqlExecute(const String& query, smart_ptr<ValueLists> columns)
{
    // Without columns the query is not even parsed.
    if (!columns || columns->get_Count() == 0)
        return 0;
    // List 1 sets the number of rows; a null list counts as empty.
    const uint32_t rows = columns->get_ItemAt(1) ? columns->get_ItemAt(1)->get_Count() : 0;
    // All lengths are compared before the first run, so a mismatch executes nothing. With 3 values
    // in list 1 and 2 in list 2, the error names list 2. A null list passes only when there are no
    // rows, so the loop below never dereferences one.
    for (uint32_t j = 1; j <= columns->get_Count(); ++j)
    {
        const smart_ptr<ValueList>& column = columns->get_ItemAt(j);
        const uint32_t length = column ? column->get_Count() : 0;
        if (length != rows)
        {
            const std::string about = "list " + std::to_string(j) + " of the batch holds " + std::to_string(length) +
                                      " values, list 1 holds " + std::to_string(rows);
            throw xDynamicSQLError(ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION, about.c_str());
        }
    }
    // One list carries every row: a run reads its values only while it lasts, and
    // the plan it leaves is given the next row's before it runs again.
    const smart_ptr<ValueList> row(new ValueList(std::max(kRowRoom, columns->get_Count()), true));
    uint32_t sum = 0;
    // An exception from one row ends the batch: the rows before it have already run, and their sum
    // is not returned.
    for (uint32_t i = 1; i <= rows; ++i)
    {
        // Emptied first, so that the value of column j lands at position j again.
        row->SetItemsCount(0);
        for (uint32_t j = 1; j <= columns->get_Count(); ++j)
            row->AddItem(columns->get_ItemAt(j)->get_ItemAt(i));
        sum += Parser().SqlExecute(*this, query, row);
    }
    return sum;
}

smart_ptr<QueryResult> SqlDatabase::SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                             ECursorDirection direction, smart_ptr<ValueList> values)
{
    return Parser().SqlQuery(*this, query, location, lock, direction, values);
}

uint32_t SqlDatabase::AddCursor(I_Cursor& cursor)
{
    mCursors->AddItem(&cursor);
    return mCursors->get_Count();
}

void SqlDatabase::RemoveCursor(I_Cursor& cursor)
{
    mCursors->RemoveItemAt(mCursors->FindIndex(&cursor));
}

// Cursor IDs are bits in 64-bit words: bit b of word w stands for ID w * 64 + b + 1. If word 0 is
// full and word 1 has bits 0, 1 and 3 set, the lowest clear bit is 2 and the ID is 1 * 64 + 2 + 1
// = 67.
uint16_t SqlDatabase::GetNextCursorID()
{
    // The lowest clear bit: the first word that is not full holds it.
    const auto open = std::find_if(mCursorIDs.begin(), mCursorIDs.end(), [](uint64_t word) { return ~word != 0; });
    const uint32_t w = static_cast<uint32_t>(open - mCursorIDs.begin());
    // __builtin_ctzll is undefined for 0; the search guarantees a clear bit in the word it found.
    // When every word is full, the ID is bit 0 of a word still to be added.
    const uint32_t bit = open != mCursorIDs.end() ? static_cast<uint32_t>(__builtin_ctzll(~*open)) : 0;
    const uint32_t id = w * 64 + bit + 1;
    // Checked before the bitmap changes, so running out of IDs leaves it as it was. The caller
    // gets an exception then, not an ID of 0.
    if (id > kMaxCursorID)
        throw xCursorError(kErrCursorException);
    if (open == mCursorIDs.end())
        mCursorIDs.push_back(0);
    mCursorIDs[w] |= uint64_t(1) << bit;
    return static_cast<uint16_t>(id);
}

void SqlDatabase::FreeCursorID(uint16_t id)
{
    // The reverse of GetNextCursorID: ID 67 gives word 66 / 64 = 1 and bit 66 % 64 = 2. ID 0 would
    // wrap round in the subtraction and is refused below, as is an ID beyond the words in use.
    // Clearing a bit that is already clear changes nothing.
    const uint32_t w = (uint32_t(id) - 1) / 64;
    if (id != 0 && w < mCursorIDs.size())
        mCursorIDs[w] &= ~(uint64_t(1) << ((id - 1) % 64));
}

I_Cursor* SqlDatabase::get_Cursor(uint32_t position) const
{
    // Positions count from 1; 0 or one past the end gives null.
    return position >= 1 && position <= mCursors->get_Count() ? mCursors->get_ItemAt(position) : nullptr;
}

smart_ptr<I_Database> SqlDatabase::get_BaseDatabase()
{
    return smart_ptr<I_Database>(static_cast<I_Database*>(this));
}

smart_ptr<I_DatabaseEx> SqlDatabase::get_BaseDatabaseEx()
{
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(this));
}

void SqlDatabase::Close()
{
    // The order matters: plans and cursors let go while the base database is still open, and only
    // then does the base class close it.
    mPlanPool.InvalidateAllPlans();
    while (mCursors->get_Count() > 0)
    {
        I_Cursor* cursor = mCursors->get_ItemAt(mCursors->get_Count());
        // Removed before it is told, so the loop comes to an end even if the cursor does not take
        // itself out. The count is read afresh each time, because OnDatabaseDestroy may change the
        // list.
        mCursors->RemoveItemAt(mCursors->get_Count());
        cursor->OnDatabaseDestroy();
    }
    Database_imp::Close();
}

smart_ptr<I_Table> SqlDatabase::CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                            uint32_t storageKind)
{
    // A result table leaves the cached plans alone. For any other kind they go before the table is
    // made, so they are gone even if the creation fails.
    if (kind != kTblResultTable)
        mPlanPool.InvalidateAllPlans();
    return Database_imp::CreateTable(name, kind, storage, storageKind);
}

void SqlDatabase::DropTable(smart_ptr<I_Table> table)
{
    // Asked before the drop, while the table still has the storage that tells its kind.
    if (!IsResultTable(table))
        mPlanPool.InvalidateAllPlans();
    Database_imp::DropTable(table);
}

bool SqlDatabase::IsResultTable(const smart_ptr<I_Table>& table)
{
    // A null table, one without I_TableEx or one without storage counts as no result table, so
    // DropTable then takes the cautious way and invalidates the plans.
    const I_TableEx* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)) : nullptr;
    const smart_ptr<I_TableStorage> storage = tableEx ? tableEx->get_Storage() : nullptr;
    return storage && storage->get_TableKind() == kTblResultTable;
}

smart_ptr<I_Link> SqlDatabase::CreateLink(const String& name, ELinkKind kind,
                                          smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                          bool addToTables)
{
    // Unlike CreateTable, this makes no exception: a temporary link invalidates the plans too.
    mPlanPool.InvalidateAllPlans();
    return Database_imp::CreateLink(name, kind, properties, temporary, addToTables);
}

void SqlDatabase::DropLink(smart_ptr<I_Link> link)
{
    mPlanPool.InvalidateAllPlans();
    Database_imp::DropLink(link);
}

void SqlDatabase::Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
                       const char* encoding)
{
    // Only the SQL kind is handled here; formatted and lineEnds have no effect on it.
    if (kind != kSqlDumpKind)
    {
        Database_imp::Dump(target, kind, data, formatted, lineEnds, encoding);
        return;
    }
    // The arguments and the open state are checked before the dumper exists, so a refused call
    // never starts a task.
    RefuseNullArgument(target.get(), "Dump: location");
    RefuseUnlessOpen();
    const smart_ptr<Dumper_SQL> dumper(
        new Dumper_SQL(target, smart_ptr<I_SqlDatabase>(this), data, String(encoding ? encoding : "")));
    RunAndDestroy(smart_ptr<I_Task>(new Task_SqlDumper(dumper)));
}

void SqlDatabase::DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                            bool formatted, OS_Type lineEnds, const char* encoding)
{
    if (kind != kSqlDumpKind)
    {
        Database_imp::DumpTable(table, target, kind, data, formatted, lineEnds, encoding);
        return;
    }
    RefuseNullArgument(table.get(), "DumpTable: table");
    RefuseNullArgument(target.get(), "DumpTable: location");
    RefuseUnlessOpen();
    // This constructor takes the table in place of the database, which limits the dump to that
    // table.
    const smart_ptr<Dumper_SQL> dumper(new Dumper_SQL(target, table, data, String(encoding ? encoding : "")));
    RunAndDestroy(smart_ptr<I_Task>(new Task_SqlDumper(dumper)));
}

void SqlDatabase::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                           const char* encoding)
{
    if (kind != kSqlDumpKind)
    {
        Database_imp::LoadDump(dump, database, kind, encoding);
        return;
    }
    RefuseNullArgument(dump.get(), "LoadDump: dump location");
    // A database that already has a location keeps it, and the database argument is then ignored.
    if (!get_Location())
        put_Location(database);
    LoadSqlDump(dump, encoding);
}

void SqlDatabase::LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                                const char* encoding)
{
    if (kind != kSqlDumpKind)
    {
        Database_imp::LoadDumpTable(table, dump, kind, encoding);
        return;
    }
    RefuseNullArgument(table.get(), "LoadDumpTable: table");
    RefuseNullArgument(dump.get(), "LoadDumpTable: dump location");
    LoadSqlDump(dump, encoding);
}

void SqlDatabase::LoadSqlDump(const smart_ptr<I_Location>& dump, const char* encoding)
{
    const smart_ptr<Loader_SQL> loader(
        new Loader_SQL(dump, smart_ptr<I_SqlDatabase>(this), String(encoding ? encoding : "")));
    // The dump's commands run in this database, so it must be open before the task starts: it is
    // created if it doesn't exist yet, otherwise opened if closed.
    if (!get_Exists())
        Create();
    else if (!get_IsOpen())
        Open();
    // An exception from the task skips the flush and the report below. The loader is held here as
    // well, so its counts can still be read after the task is destroyed.
    RunAndDestroy(smart_ptr<I_Task>(new Task_SqlLoader(loader)));
    Flush();
    // LoadDump reports no failure of a single command: the counts say how it went.
    String counts;
    // The text reads, for example, "12 commands executed, 1 failed".
    counts.addUInt(loader->get_ExecutedCount());
    counts += " commands executed, ";
    counts.addUInt(loader->get_FailedCount());
    counts += " failed";
    LogWarning("Load SQL Dump:", counts.c_str(), true);
}

// Destroy is called once whether Run returns or throws, and the bare throw passes on the same
// exception object.
void SqlDatabase::RunAndDestroy(const smart_ptr<I_Task>& task)
{
    try
    {
        task->Run();
    }
    catch (...)
    {
        task->Destroy();
        throw;
    }
    task->Destroy();
}

smart_ptr<I_Trigger> CreateSqlTrigger(smart_ptr<I_Table>)
{
    return nullptr;
}

void SetErrorInfo(SqlEnvironment& environment, const xException& error)
{
    // One try covers all three variables, so a failure at the message skips the query text as
    // well.
    try
    {
        GetSystemVariable(&environment, String("@@LastErrorNumber"))
            ->Assign(smart_ptr<I_ENode>(new ENode_ErrorInt(static_cast<int64_t>(error.get_ErrorCode()))));
        GetSystemVariable(&environment, String("@@LastErrorMessage"))
            ->Assign(smart_ptr<I_ENode>(new ENode_ErrorStr(error.get_ErrorString())));
        GetSystemVariable(&environment, String("@@LastErrorQuery"))
            ->Assign(smart_ptr<I_ENode>(new ENode_ErrorStr(environment.QueryText())));
    }
    catch (...)
    {
        // The error being reported is the one that matters; the variables stay as
        // far as they got.
    }
}

// The null test must come first, since typeid of a dereferenced null pointer throws. An object
// that is exactly a SqlDatabase takes the cheap static_cast; other classes, including ones derived
// from it, go through dynamic_cast, which gives null for a database not built on Database_imp.
Database_imp* EngineDatabaseOf(I_DatabaseEx* database)
{
    if (database && typeid(*database) == typeid(SqlDatabase))
        return static_cast<SqlDatabase*>(database);
    return dynamic_cast<Database_imp*>(database);
}

void CountInStatistics(I_DatabaseEx* database, uint32_t counter)
{
    // For a null database, or one that is no Database_imp, nothing is counted and no error is
    // raised.
    if (Database_imp* engineDatabase = EngineDatabaseOf(database))
        engineDatabase->get_Statistics()->Increment(counter);
}

} // namespace zsql
} // namespace qmx
