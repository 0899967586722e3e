/*
 * Presents one table to the host as a query result and forwards the table operations to it, adding
 * record locks, a read-only rule, a step-by-step position and ownership of helper tables and
 * cursors. A cursor takes its ID and lock kind first, locks what it shows under that ID, moves to
 * the first record and registers last. The first move may be left pending in mFirstPending;
 * Shown() makes it before the current record is used. At the end the order runs backwards: locks
 * go while the table and lock manager are still held, then the owned tables, then the link to the
 * database.
 */
#include "engine/sql/frontend/Cursor.h"

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include <antlr/ASTFactory.hpp>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/Converters.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/ImportExport.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/TableStorage_Indirect.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlFailure.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/storage/locks/LockManager.h"

namespace qmx
{
namespace zsql
{
namespace
{

constexpr uint32_t kErrCursorReadOnly = 0x56500;     // ERR_CURSOR_READONLY
constexpr uint32_t kErrTableRecordLocked = 0x70505;  // ERR_TABLE_RECORD_LOCKED
constexpr uint8_t kLockKindNone = 0;
constexpr uint8_t kLockKindShared = 1;
constexpr uint8_t kLockKindExclusive = 2;
constexpr uint32_t kOwnedListRoom = 10;

// The exception takes narrow text, so the ID is written in decimal (record 17 gives "17") and the
// UTF-16 name is converted to UTF-8. A conversion without text yields "" rather than a null
// pointer.
[[noreturn]] void ThrowRecordLocked(uint32_t recID, const String& tableName)
{
    const StFromUTF16 name(tableName, "UTF-8");
    throw xTableError(kErrTableRecordLocked, std::to_string(recID).c_str(), name.c_str() ? name.c_str() : "");
}

// get_Name returns a reference, so a cursor without a table needs a string that outlives the call;
// this one is built on first use and shared.
const String& EmptyName()
{
    static const String empty;
    return empty;
}

} // namespace

Cursor::Cursor(const smart_ptr<I_SqlDatabaseEx>& database, const smart_ptr<I_TableEx>& table, ECursorLocation location,
               ELockType lock, ECursorDirection direction)
    : mDatabase(database.get())
{
    // The table comes first because PrepareLock and MoveToFirst read mTable and mIndirect, which
    // SetCursorTable fills.
    SetCursorTable(table);
    Initialize(location, lock, direction);
    // C++ runs no destructor for an object whose constructor throws, so each step that can fail
    // has to undo the earlier ones itself. Here that is just the cursor ID taken in Initialize.
    try
    {
        if (mLockKind != kLockKindNone)
            PrepareLock();
    }
    catch (...)
    {
        // The refused command was never kept by the lock manager.
        mDatabase->FreeCursorID(mCursorID);
        throw;
    }
    try
    {
        MoveToFirst();
    }
    catch (...)
    {
        // By now locks may be held as well, so the full teardown runs instead of the plain return
        // of the ID.
        OnDestroy();
        mDatabase = nullptr;
        throw;
    }
    // Registration comes after the steps that may fail, so the database is not left with a pointer
    // to a cursor whose construction was abandoned.
    mDatabase->AddCursor(*this);
}

Cursor::Cursor(const smart_ptr<I_SqlDatabaseEx>& database, ECursorLocation location, ELockType lock,
               ECursorDirection direction)
    : mDatabase(database.get())
{
    // The lock kind is chosen here too, but with no table yet there is nothing to lock. A later
    // put_Table locks by that kind.
    Initialize(location, lock, direction);
    mDatabase->AddCursor(*this);
}

Cursor::~Cursor()
{
    // This must run before the members are released, since it needs the table, the owned tables
    // and the lock command. Virtual calls made from a destructor stay in this class, so a derived
    // DropOwnTables is not reached from here. After OnDatabaseDestroy it returns at once.
    OnDestroy();
    // The owned cursors go before the tables, because they read this cursor's selection.
    mOwnedCursors = nullptr;
    mOwnedTables = nullptr;
    mIndirect = nullptr;
    mTable = nullptr;
    mPrepared = nullptr;
    mLockingCommand = nullptr;
}

void Cursor::MoveToFirst()
{
    // The result of the immediate move is ignored: an empty table is a valid result, not a failed
    // construction.
    if (mIndirect && mIndirect->get_ReadsOnlyStoredValues())
        mFirstPending = true;
    else if (mTable)
        mTable->FirstRecord();
}

// The kind check means that just a cursor without locks can pass. The requested lock type is
// compared with the stored one, so a client cursor asked for as exclusive, stored as read-only,
// does not match its own original arguments. After the database has closed, mDatabase is null and
// matches no database.
bool Cursor::ReleaseForReuse(const I_SqlDatabaseEx& database, ECursorLocation location, ELockType lock,
                             ECursorDirection direction)
{
    // A locking cursor's locks and ID belong to its host's use; an owned table or
    // cursor goes with the cursor; a prepared statement or an error is the host's.
    if (mDatabase != &database || mLocation != location || mLockType != lock || mDirection != direction ||
        mLockKind != kLockKindNone || mLockingCommand || mAddedLocks || mPrepared || mError != 0 ||
        (mOwnedTables && mOwnedTables->get_Count() > 0) || (mOwnedCursors && mOwnedCursors->get_Count() > 0))
        return false;
    SetCursorTable(nullptr);
    return true;
}

void Cursor::Reuse(const smart_ptr<I_TableEx>& table)
{
    SetCursorTable(table);
    // SetCursorTable leaves the position alone, so it is reset here; otherwise the new result
    // would start at the place reached in the old one.
    mPosition = 0;
    MoveToFirst();
}

const INTERFACE_ITEM* Cursor::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Table, OffsetOf<I_Table>(this)},
                                           {IID_I_Cursor, OffsetOf<I_Cursor>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

void Cursor::Initialize(ECursorLocation location, ELockType lock, ECursorDirection direction)
{
    mLocation = location;
    mDirection = direction;
    mLockType = location == kCursorLocation_Client && lock == kLockType_Exclusive ? kLockType_ReadOnly : lock;
    // Without an engine database behind the SQL database, mLockManager stays null and PrepareLock
    // locks nothing, whatever the lock kind.
    const smart_ptr<I_DatabaseEx> engine = mDatabase->get_BaseDatabaseEx();
    if (Database_imp* database = EngineDatabaseOf(engine.get()))
        mLockManager = database->get_LockManager();
    // The ID must exist before PrepareLock, which builds the locking command with it. From here
    // on, a failing constructor has to give it back.
    mCursorID = mDatabase->GetNextCursorID();
    // Chosen from mLockType, not from the argument: a client cursor asked for as exclusive has
    // just become read-only and so gets the shared kind.
    mLockKind = mLockType == kLockType_ReadOnly    ? kLockKindShared
                : mLockType == kLockType_Exclusive ? kLockKindExclusive
                                              : kLockKindNone;
}

// ---- Locks ----

void Cursor::PrepareLock()
{
    // An existing command means the records were already dealt with. ReleaseLocks clears it, which
    // is what lets put_Table lock again for a new table.
    if (mLockingCommand)
        return;
    mLockingCommand = new Locking_Command(mCursorID);
    smart_ptr<Set> records;
    // If the shown result selects from a default-kind table, just the selected original RecIDs are
    // locked. A result over any other kind of table, or a table that is no result table, falls to
    // the branch that locks every record of the shown table.
    const smart_ptr<I_TableEx> original = mIndirect ? mIndirect->get_OriginalTable() : smart_ptr<I_TableEx>();
    const smart_ptr<I_TableStorage> originalStorage = original ? original->get_Storage() : nullptr;
    if (originalStorage && originalStorage->get_TableKind() == kTblDefault)
    {
        // The result's selection of original RecIDs; the result table passes the
        // locks on to its original.
        const TableStorage_Indirect* selection = dynamic_cast<TableStorage_Indirect*>(mIndirect->get_Storage().get());
        // With a storage of another type there is no selection; records stays null and the method
        // ends below without asking for locks.
        if (selection)
            records = selection->GetSelection();
        if (records)
            mLockingCommand->Append(mLockKind, mTable.get(), records);
    }
    else if (mTable && mTable->get_RecordCount() > 0)
    {
        records = mTable->SelectAllRecords();
        mLockingCommand->Append(mLockKind, mTable.get(), records);
    }
    // Only an engine database has a lock manager; elsewhere nothing is locked.
    if (!records || records->get_Count() == 0 || mLockManager == nullptr)
        return;
    // A null answer means the locks were granted; otherwise the conflict names the record and
    // table to report.
    const std::unique_ptr<LockConflict> refused = mLockManager->Lock(mLockingCommand);
    if (refused)
        ThrowRecordLocked(refused->get_RecID(), refused->get_Table()->get_Name());
}

void Cursor::ReleaseLocks()
{
    // The command covers the records locked in PrepareLock; those added later through AddRecord
    // are in mAddedLocks and are unlocked on the table itself. Both need the table still in place,
    // so callers run this before replacing mTable. A second call finds both members null and does
    // nothing.
    if (mLockKind != kLockKindNone && mLockingCommand && mLockManager)
        mLockManager->Unlock(mLockingCommand);
    mLockingCommand = nullptr;
    if (mAddedLocks && mTable)
        mTable->UnlockSet(smart_ptr<Set>(mAddedLocks.get()), mCursorID, false);
    mAddedLocks = nullptr;
}

// ---- End of life ----

void Cursor::OnDestroy()
{
    // Null after OnDatabaseDestroy, which has already done the cursor's share, so the destructor
    // of such a cursor has nothing left to do here.
    if (mDatabase == nullptr)
        return;
    // Locks are recorded under the cursor ID, so they go before the ID is freed; otherwise another
    // cursor could receive an ID that still holds locks.
    ReleaseLocks();
    mLockManager = nullptr;
    mDatabase->FreeCursorID(mCursorID);
    DropOwnTables();
    mDatabase->RemoveCursor(*this);
}

void Cursor::OnDatabaseDestroy()
{
    // The order matters: unlocking needs the lock manager and the table, and DropOwnTables needs
    // mDatabase, mTable and mIndirect. Each is therefore cleared after its last use, the database
    // at the very end.
    ReleaseLocks();
    mLockManager = nullptr;
    mPrepared = nullptr;
    DropOwnTables();
    mIndirect = nullptr;
    if (mTable)
        mTable->OnDatabaseDestroy();
    mTable = nullptr;
    mDatabase = nullptr;
}

void Cursor::put_OwnsTable(smart_ptr<I_Table> table)
{
    if (!mOwnedTables)
        mOwnedTables = new OwnedTables(kOwnedListRoom, true);
    mOwnedTables->AddItem(table);
}

void Cursor::put_OwnsCursor(smart_ptr<I_Cursor> cursor)
{
    if (!mOwnedCursors)
        mOwnedCursors = new OwnedCursors(kOwnedListRoom, true);
    mOwnedCursors->AddItem(cursor);
}

void Cursor::DropOwnTables()
{
    // The drop depends on the shown table as well as on the database, so it has to run before
    // mTable is cleared. When a condition fails, the list stays as it is and the tables are merely
    // released with the cursor.
    if (!mOwnedTables || mOwnedTables->get_Count() == 0 || mDatabase == nullptr || !mTable)
        return;
    const smart_ptr<I_Database> database = mDatabase->get_BaseDatabase();
    if (!database || !database->get_IsOpen() || !mTable->get_IsTemporary() || !mTable->get_Storage())
        return;
    while (mOwnedTables->get_Count() > 0)
    {
        // Items count from 1, so the count is also the index of the last one: three tables are
        // dropped as 3, 2, 1. An entry leaves the list after its drop has returned, so a drop that
        // throws leaves it listed.
        const uint32_t last = mOwnedTables->get_Count();
        const smart_ptr<I_Table> table = mOwnedTables->get_ItemAt(last);
        const smart_ptr<I_TableEx> tableEx = table;
        // An owned result table is not dropped itself; its original is, and the result table goes
        // with its last reference. If the owned table is instead the original of the shown result,
        // that result drops it. Other tables go through the database.
        if (Table_Indirect* result = dynamic_cast<Table_Indirect*>(tableEx.get()))
            result->DropOriginalTable();
        else if (tableEx && mIndirect && mIndirect->get_OriginalTable().get() == tableEx.get())
            mIndirect->DropOriginalTable();
        else
        {
            if (tableEx)
                tableEx->put_InUse(false);
            database->DropTable(table);
        }
        mOwnedTables->RemoveItemAt(last);
    }
}

// ---- Read-only rule and edits ----

bool Cursor::get_IsReadOnly() const
{
    // A cursor of the lock type that takes no locks is not read-only: its edits go through without
    // being locked.
    return mLockType == kLockType_ReadOnly;
}

void Cursor::RefuseReadOnly(const char* text) const
{
    if (!get_IsReadOnly())
        return;
    LogWarning("RO cursor", text, true);
    throw xCursorError(kErrCursorReadOnly, std::to_string(mCursorID).c_str());
}

uint32_t Cursor::AddRecord()
{
    // Each edit makes this check first, so a refusal leaves the table untouched, and a read-only
    // cursor throws even when it shows no table. An editable cursor without a table does nothing.
    RefuseReadOnly("Trying to add record.");
    if (!Shown())
        return 0;
    const uint32_t recID = mTable->AddRecord();
    // An ID of 0 stands for no record, so there is nothing to lock.
    if (recID == 0 || mLockKind == kLockKindNone)
        return recID;
    const smart_ptr<ArraySet> record(new ArraySet(1));
    record->Append(recID);
    const std::unique_ptr<LockConflict> refused =
        mTable->LockSet(smart_ptr<Set>(record.get()), mLockKind, mCursorID, false);
    if (refused)
        ThrowRecordLocked(refused->get_RecID(), mTable->get_Name());
    // The new record is outside the locking command, so its ID is remembered here; without it
    // ReleaseLocks could not unlock the record.
    if (!mAddedLocks)
        mAddedLocks = new ArraySet(1);
    mAddedLocks->Append(recID);
    return recID;
}

void Cursor::DeleteRecord(uint32_t recID)
{
    RefuseReadOnly("Trying to delete record.");
    if (I_TableEx* const table = Shown())
        table->DeleteRecord(recID);
}

void Cursor::UpdateRecord(uint32_t recID)
{
    RefuseReadOnly("Trying to update record.");
    if (I_TableEx* const table = Shown())
        table->UpdateRecord(recID);
}

void Cursor::DeleteAllRecords(smart_ptr<Set> records)
{
    RefuseReadOnly("Trying to delete all records.");
    if (I_TableEx* const table = Shown())
        table->DeleteAllRecords(records);
}

void Cursor::UpdateAllRecords(smart_ptr<Set> records)
{
    RefuseReadOnly("Trying to update all records.");
    if (I_TableEx* const table = Shown())
        table->UpdateAllRecords(records);
}

// ---- The table ----

smart_ptr<I_Table> Cursor::get_Table() const
{
    return smart_ptr<I_Table>(Shown());
}

void Cursor::SetCursorTable(const smart_ptr<I_TableEx>& table)
{
    mTable = table;
    // A pending move belonged to the table just replaced.
    mFirstPending = false;
    // Table_Indirect is final: its exact type answers what a dynamic_cast would,
    // without walking the bases of every other kind of table (a failed cast cost a
    // values table more than reading its record).
    I_TableEx* const given = table.get();
    // The null test must come first, as typeid on a dereferenced null pointer throws
    // std::bad_typeid. The static_cast is valid because the exact type has been matched.
    mIndirect = smart_ptr<Table_Indirect>(given && typeid(*given) == typeid(Table_Indirect)
                                              ? static_cast<Table_Indirect*>(given)
                                              : nullptr);
}

I_TableEx* Cursor::Shown() const
{
    // The flag is mutable so that const getters can make the move too. It is cleared even when
    // there is no table.
    if (mFirstPending)
    {
        // Cleared first: a failed move is not made again by the next entry.
        mFirstPending = false;
        if (mTable)
            mTable->FirstRecord();
    }
    return mTable.get();
}

void Cursor::put_Table(smart_ptr<I_Table> table)
{
    // The locks go while the old table is still held: the locking command names its
    // tables without holding them.
    if (mLockKind != kLockKindNone)
        ReleaseLocks();
    // The new table is not moved to its first record here, unlike in the constructor and Reuse,
    // and the ODBC position is kept.
    SetCursorTable(smart_ptr<I_TableEx>(table));
    if (mLockKind != kLockKindNone)
        PrepareLock();
}

// ---- ODBC-style positions ----

bool Cursor::get_EOF() const
{
    // With 3 records, positions 1 to 3 are not the end and 4 is. Position 0 is not the end either,
    // unless the table is empty.
    const uint32_t count = get_RecordCount();
    return count == 0 || mPosition > count;
}

bool Cursor::FirstRecord_ODBC()
{
    // This call makes its own move, so the pending one is dropped; left set, it would send the
    // table back to the first record at the next use. On failure mPosition keeps its value.
    mFirstPending = false;
    if (!mTable || !mTable->FirstRecord())
        return false;
    mPosition = 1;
    return true;
}

bool Cursor::LastRecord_ODBC()
{
    mFirstPending = false;
    if (!mTable || !mTable->LastRecord())
        return false;
    mPosition = get_RecordCount();
    return true;
}

bool Cursor::NextRecord_ODBC()
{
    if (!Shown())
        return false;
    if (mPosition == 0)
        return FirstRecord_ODBC();
    const uint32_t count = get_RecordCount();
    if (mPosition > count)
        return false;
    // With 2 records, calls from position 0 give 1, 2, then 3 with false, and further calls change
    // nothing. The table itself is not moved on the step past the end and still stands on its last
    // record.
    if (mPosition == count)
    {
        mPosition = count + 1;
        return false;
    }
    ++mPosition;
    return mTable->NextRecord();
}

bool Cursor::PrevRecord_ODBC()
{
    if (!Shown() || mPosition == 0)
        return false;
    if (mPosition > get_RecordCount())
        return LastRecord_ODBC();
    // From position 2 this gives 1; from 1 it gives 0, which get_BOF reports, and the answer is
    // whatever the table returns for its own move.
    --mPosition;
    return mTable->PrevRecord();
}

uint32_t Cursor::get_Position() const
{
    // The answer comes from the table, not from mPosition. After stepping past the end of 3
    // records mPosition is 4, while the table still reports the place of its last record.
    Shown();
    return mIndirect ? mIndirect->get_Position() : get_RecID();
}

bool Cursor::put_Position(uint32_t position)
{
    // The pending move has to happen before the requested one, or the next use would undo the new
    // position.
    Shown();
    const bool moved = mIndirect ? mIndirect->put_Position(position) : put_RecID(position);
    mPosition = moved ? position : 0;
    return moved;
}

// ---- Result-table operations ----

void Cursor::DropRecord()
{
    Shown();
    if (mIndirect)
        mIndirect->DropRecord(mCursorID);
}

smart_ptr<ArraySet> Cursor::ToArraySet()
{
    // The owned cursors read the selection: no copy of it leaves the cursor.
    if ((mOwnedCursors && mOwnedCursors->get_Count() > 0) || !mIndirect)
        return nullptr;
    return mIndirect->ToArraySet();
}

// ---- Prepare and Execute ----

int32_t Cursor::Prepare(const String& query)
{
    return Prepare(query.c_str() ? query.c_str() : u"");
}

int32_t Cursor::Prepare(const UChar* query)
{
    // The cursor keeps its cursor ID, which is given back when the cursor goes. The
    // locks go with the table they lie on: a locking command names its tables
    // without holding them.
    mError = 0;
    // Cleared before parsing, so a failed text leaves no earlier statement behind.
    mPrepared = nullptr;
    ReleaseLocks();
    SetCursorTable(nullptr);
    try
    {
        const StFromUTF16 bytes(String(query), static_cast<const char*>(nullptr));
        std::istringstream input(bytes.c_str() ? std::string(bytes.c_str(), static_cast<size_t>(bytes.length()))
                                               : std::string());
        LexTokenStream tokens(input);
        ZSQL_Parser parser(tokens);
        antlr::ASTFactory factory;
        // The factory has to know the grammar's node types and be set on the parser before sql()
        // runs, because the parser builds its tree through it.
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.sql();
        ZSQL_TreeParser treeParser;
        treeParser.put_Database(mDatabase ? mDatabase->get_BaseDatabaseEx().get() : nullptr);
        const StatementArrayPtr statements = treeParser.sql(parser.getAST());
        // Items count from 1. Statements after the first are not kept, and a text without any
        // leaves mPrepared null without an error.
        if (statements && statements->get_Count() > 0)
            mPrepared = statements->get_ItemAt(1);
    }
    catch (...)
    {
        RethrowAsSqlFailure();
    }
    // mError was set to 0 above and nothing in between changes it, so a normal return gives 0;
    // failures leave as exceptions.
    return static_cast<int32_t>(mError);
}

int32_t Cursor::Execute()
{
    // An error from an earlier run sticks: further calls return it without trying again until
    // Prepare resets it.
    if (mError != 0)
        return static_cast<int32_t>(mError);
    try
    {
        MakeCursorTable();
        if (mTable)
            mTable->FirstRecord();
    }
    catch (const xException& error)
    {
        // Unlike Prepare, this turns an engine exception into the returned code. Exceptions of
        // other types still pass to the caller.
        mError = error.get_ErrorCode();
    }
    return static_cast<int32_t>(mError);
}

// ---- Fixed answers ----

smart_ptr<I_Database> Cursor::get_Database() const
{
    return mDatabase ? mDatabase->get_BaseDatabase() : nullptr;
}

smart_ptr<I_Field> Cursor::CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

smart_ptr<I_Field> Cursor::CreateField(const UChar*, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

smart_ptr<I_Field> Cursor::CreateField(const char*, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

smart_ptr<I_Field> Cursor::ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                        smart_ptr<const I_PropertyContainer>)
{
    return field;
}

uint32_t Cursor::Export(uint32_t kind, smart_ptr<I_Location> target, smart_ptr<const I_PropertyContainer> properties)
{
    // The cursor passes itself, not mTable, so access through that pointer meets the same pending
    // move and read-only check as the host's.
    return qmx::Export(kind, smart_ptr<I_Table>(this), std::move(target), std::move(properties));
}

uint32_t Cursor::Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                        uint32_t limit)
{
    return qmx::Import(kind, smart_ptr<I_Table>(this), std::move(source), std::move(properties), limit);
}

// ---- Forwarded to the table ----

int32_t Cursor::get_ID() const
{
    // Forwarders come in two forms: those whose answer does not depend on the current record ask
    // mTable directly, the others go through Shown(). A new one that reads the record must use
    // Shown(), or it could run before the first record has been read.
    return mTable ? mTable->get_ID() : 0;
}
const String& Cursor::get_Name() const
{
    return mTable ? mTable->get_Name() : EmptyName();
}
void Cursor::put_Name(const String& name)
{
    if (I_TableEx* const table = Shown())
        table->put_Name(name);
}
void Cursor::put_Name(const UChar* name)
{
    put_Name(String(name));
}
void Cursor::put_Name(const char* name)
{
    put_Name(String(name));
}
bool Cursor::get_RecordExists(uint32_t recID)
{
    I_TableEx* const table = Shown();
    return table && table->get_RecordExists(recID);
}
uint64_t Cursor::get_Size() const
{
    return mTable ? mTable->get_Size() : 0;
}
uint16_t Cursor::get_FieldCount() const
{
    return mTable ? mTable->get_FieldCount() : 0;
}
smart_ptr<I_Field> Cursor::get_Field(uint16_t position) const
{
    // A field gives access to the current record's values, so the pending move is made before it
    // is handed out.
    I_TableEx* const table = Shown();
    return table ? table->get_Field(position) : nullptr;
}
smart_ptr<I_Field> Cursor::get_Field(const String& name) const
{
    I_TableEx* const table = Shown();
    return table ? table->get_Field(name) : nullptr;
}
smart_ptr<I_Field> Cursor::get_Field(const UChar* name) const
{
    return get_Field(String(name));
}
smart_ptr<I_Field> Cursor::get_Field(const char* name) const
{
    return get_Field(String(name));
}
uint32_t Cursor::get_RecordCount() const
{
    // No move is made here, so asking for the count, or for get_EOF, which uses it, does not
    // trigger the postponed read.
    return mTable ? mTable->get_RecordCount() : 0;
}
uint32_t Cursor::get_PhysicalRecordCount() const
{
    return mTable ? mTable->get_PhysicalRecordCount() : 0;
}
uint32_t Cursor::get_RecID() const
{
    I_TableEx* const table = Shown();
    return table ? table->get_RecID() : 0;
}
bool Cursor::put_RecID(uint32_t recID)
{
    I_TableEx* const table = Shown();
    return table && table->put_RecID(recID);
}
int64_t Cursor::get_OID() const
{
    I_TableEx* const table = Shown();
    return table ? table->get_OID() : 0;
}
bool Cursor::put_OID(int64_t oid)
{
    I_TableEx* const table = Shown();
    return table && table->put_OID(oid);
}
bool Cursor::get_ForceRead() const
{
    return mTable && mTable->get_ForceRead();
}
void Cursor::put_ForceRead(bool force)
{
    if (I_TableEx* const table = Shown())
        table->put_ForceRead(force);
}
void Cursor::SetBlank(EValueAccess access)
{
    if (I_TableEx* const table = Shown())
        table->SetBlank(access);
}
void Cursor::Flush()
{
    if (I_TableEx* const table = Shown())
        table->Flush();
}
bool Cursor::FirstRecord()
{
    // The move made when the cursor was made is this one.
    mFirstPending = false;
    return mTable && mTable->FirstRecord();
}
bool Cursor::LastRecord()
{
    // The postponed move to the first record is dropped, since this one replaces it.
    mFirstPending = false;
    return mTable && mTable->LastRecord();
}
bool Cursor::NextRecord()
{
    // On a fresh cursor with a pending move, Shown() first goes to record 1 and this call then to
    // record 2, just as if the constructor had moved the table.
    I_TableEx* const table = Shown();
    return table && table->NextRecord();
}
bool Cursor::PrevRecord()
{
    I_TableEx* const table = Shown();
    return table && table->PrevRecord();
}
smart_ptr<BitSet> Cursor::SelectAllRecords() const
{
    I_TableEx* const table = Shown();
    return table ? table->SelectAllRecords() : nullptr;
}
smart_ptr<BitSet> Cursor::SelectNoneRecords() const
{
    I_TableEx* const table = Shown();
    return table ? table->SelectNoneRecords() : nullptr;
}
smart_ptr<BitSet> Cursor::InvertSelection(smart_ptr<BitSet> selection) const
{
    I_TableEx* const table = Shown();
    return table ? table->InvertSelection(selection) : nullptr;
}
smart_ptr<ArraySet> Cursor::Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending)
{
    I_TableEx* const table = Shown();
    return table ? table->Sort(records, field, ascending) : nullptr;
}
smart_ptr<ArraySet> Cursor::Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order)
{
    I_TableEx* const table = Shown();
    return table ? table->Sort(records, order) : nullptr;
}
uint16_t Cursor::get_LinkCount() const
{
    // Reading links leaves a pending move pending; the three methods below that change links make
    // it first.
    return mTable ? mTable->get_LinkCount() : 0;
}
smart_ptr<I_Link> Cursor::get_Link(uint16_t position) const
{
    return mTable ? mTable->get_Link(position) : nullptr;
}
smart_ptr<I_Link> Cursor::get_Link(const String& name) const
{
    return mTable ? mTable->get_Link(name) : nullptr;
}
void Cursor::AddLink(const smart_ptr<I_Link>& link)
{
    if (I_TableEx* const table = Shown())
        table->AddLink(link);
}
void Cursor::RemoveLink(const smart_ptr<I_Link>& link)
{
    if (I_TableEx* const table = Shown())
        table->RemoveLink(link);
}
void Cursor::RemoveAllLinks()
{
    if (I_TableEx* const table = Shown())
        table->RemoveAllLinks();
}

} // namespace zsql
} // namespace qmx
