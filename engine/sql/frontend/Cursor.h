// qmx::zsql::Cursor: the result set an SQL query hands the host. It shows one table
// (as a rule the result table of the query) and forwards nearly every table
// operation to it; on top it keeps what a result set needs: a cursor ID from its SQL
// database, the caller's location, lock type and direction, the record locks of the
// cursor (owned by its cursor ID), the read-only rule, a 1-based position for
// step-by-step (ODBC-style) navigation, and the tables and cursors that must live
// exactly as long as it.
//
// Interface table: 2001 I_Table and 303 I_Cursor at the primary part, 608
// I_ForeignPlugin at the plug-in part; one reference count from 0.
//
// Slot order after I_Unknown: the 60 of I_Table, the 20 of I_Cursor, then Prepare
// (UTF-16), put_Name (UTF-16, 8-bit), get_Field (UTF-16, 8-bit), CreateField
// (UTF-16, 8-bit), AddLink, RemoveLink, RemoveAllLinks, MakeCursorTable,
// DropOwnTables. The declarations below follow it.
//
// Options as the cursor reads them: lock type 1 takes no locks; 2 is read-only and
// takes shared locks; 3 takes exclusive locks. Location 1 turns lock type 3 into 2.
//
// The database is held without a reference, as its registry holds the cursor; it
// tells the cursor when it closes (OnDatabaseDestroy), and from then on forwarded
// operations answer 0, false or null.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class I_Link;
class I_TableEx;
class LockManager;
class Locking_Command;
class Table_Indirect;

namespace zsql
{

class I_SqlDatabaseEx;
class I_SqlNode;

class Cursor : public I_Cursor, public ForeignPlugin_imp, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Takes a cursor ID, locks the table's records by the lock type, moves the table
    // to its first record and registers the cursor. A result table whose reading
    // only copies stored values (Table_Indirect::get_ReadsOnlyStoredValues) is moved
    // at the cursor's first use instead, and not at all when that use is a move of
    // its own: its fields are reached only through the cursor, and the host's
    // FirstRecord would read the same record again. A refused lock throws
    // xTableError ERR_TABLE_RECORD_LOCKED (0x70505: the record id in decimal, the
    // table's name); then, as on any failure, the cursor is not registered and its
    // cursor ID is free again.
    Cursor(const smart_ptr<I_SqlDatabaseEx>& database, const smart_ptr<I_TableEx>& table, ECursorLocation location,
           ELockType lock, ECursorDirection direction);
    // For classes that make their table themselves: the ID is taken and the cursor
    // registered; nothing is locked.
    Cursor(const smart_ptr<I_SqlDatabaseEx>& database, ECursorLocation location, ELockType lock,
           ECursorDirection direction);
    ~Cursor() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Table ----
    // The table's, not the cursor's own ID or name.
    int32_t get_ID() const override;
    const String& get_Name() const override;
    void put_Name(const String& name) override;
    // The SQL database's engine database; null once it has gone.
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    bool get_RecordExists(uint32_t recID) override;
    uint64_t get_Size() const override;
    uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override;
    uint32_t get_PhysicalRecordCount() const override;
    // True for an empty cursor and past the last record.
    bool get_EOF() const override;
    // True before the first record (position 0).
    bool get_BOF() const override { return mPosition == 0; }
    uint32_t get_RecID() const override;
    bool put_RecID(uint32_t recID) override;
    int64_t get_OID() const override;
    bool put_OID(int64_t oid) override;
    bool get_ForceRead() const override;
    void put_ForceRead(bool force) override;
    uint32_t get_MaxRecordCount() const override { return 0xFFFFFFFF; }
    void put_MaxRecordCount(uint32_t) override {}
    bool get_IndexChanges() const override { return true; }
    void put_IndexChanges(bool) override {}
    // A cursor makes no fields: null.
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    void DropField(smart_ptr<I_Field>) override {}
    // The field unchanged.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                    smart_ptr<const I_PropertyContainer> properties) override;
    void SetBlank(EValueAccess access) override;
    // The five edits refuse a read-only cursor (warning "RO cursor", then
    // xCursorError ERR_CURSOR_READONLY 0x56500 with the cursor ID in decimal).
    // AddRecord also locks the new record for the cursor ID by the lock kind.
    uint32_t AddRecord() override;
    void DeleteRecord(uint32_t recID) override;
    void UpdateRecord(uint32_t recID) override;
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;
    void Flush() override;
    // Plain moves: they leave the ODBC position alone.
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void put_RecordBufferSize(uint32_t) override {}
    uint32_t get_RecordBufferSize() const override { return 0; }
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending) override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override;
    uint16_t get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(uint16_t position) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    // Maintenance does not apply to a cursor: nothing happens, and both Diagnose
    // answer true.
    void Defragment() override {}
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { return true; }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { return true; }
    void Compact() override {}
    void Reindex() override {}
    void Repair() override {}
    // The database closes: the locks go, the owned tables are dropped, the table is
    // told and released, and the cursor forgets the database. The cursor ID and the
    // registry are left to the closing database.
    void OnDatabaseDestroy() override;
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override {}
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override {}
    // The data exchange of the engine is not part of this build yet: both throw
    // xFeatureError ERR_FEATURE (0xA000).
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override;
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override;

    // ---- I_Cursor ----
    bool get_IsReadOnly() const override;
    bool CanInsert() const override { return false; }
    bool CanUpdate() const override { return false; }
    bool CanDelete() const override { return false; }
    uint32_t get_Error() const override { return mError; }
    smart_ptr<I_Table> get_Table() const override;
    // The new table (null when it is no engine table) replaces the old; with a lock
    // kind the old table's locks go and the new table's records are locked.
    void put_Table(smart_ptr<I_Table> table) override;
    bool FirstRecord_ODBC() override;
    bool LastRecord_ODBC() override;
    // At position 0 the first record; from the last record to past the end (false);
    // past the end nothing changes (false).
    bool NextRecord_ODBC() override;
    // At position 0 false; past the end the last record; from position 1 to 0.
    bool PrevRecord_ODBC() override;
    int32_t Prepare(const String& query) override;
    // The error at once when there is one; else MakeCursorTable and a move to the
    // first record, an xException becoming the error.
    int32_t Execute() override;
    // A result table's position in its order; otherwise the current RecID.
    uint32_t get_Position() const override;
    // A result table takes a 1-based position in its order, any other table a RecID.
    // The position becomes `position` on success, 0 on failure.
    bool put_Position(uint32_t position) override;
    void put_OwnsTable(smart_ptr<I_Table> table) override;
    // Owned cursors live until the cursor's members are released.
    void put_OwnsCursor(smart_ptr<I_Cursor> cursor) override;
    // Takes the current record out of a result table's selection and unlocks it for
    // the cursor ID; nothing for any other table. Allowed on a read-only cursor.
    void DropRecord() override;
    void ReduceSelection(uint32_t, uint32_t) override {}
    // Null when the cursor owns cursors or shows no result table.
    smart_ptr<ArraySet> ToArraySet() override;

    // ---- Own slots ----
    // Releases the table with its locks (the cursor ID stays until the cursor
    // goes) and parses the text into its first statement node, kept as the prepared
    // statement. The text is not kept: nothing reads a cursor's own name (get_Name
    // is the table's). Every failure passes to the caller as RethrowAsSqlFailure
    // gives it (a syntax error of the parser or of the walk as xZSQLException
    // 0x71000 ERR_SQL_PARSER_ERROR); the answer is the error field.
    virtual int32_t Prepare(const UChar* query);
    virtual void put_Name(const UChar* name);
    // Converted from the default code page.
    virtual void put_Name(const char* name);
    virtual smart_ptr<I_Field> get_Field(const UChar* name) const;
    virtual smart_ptr<I_Field> get_Field(const char* name) const;
    virtual smart_ptr<I_Field> CreateField(const UChar* name, uint32_t type, uint16_t flags,
                                           smart_ptr<const I_PropertyContainer> properties);
    virtual smart_ptr<I_Field> CreateField(const char* name, uint32_t type, uint16_t flags,
                                           smart_ptr<const I_PropertyContainer> properties);
    virtual void AddLink(const smart_ptr<I_Link>& link);
    virtual void RemoveLink(const smart_ptr<I_Link>& link);
    virtual void RemoveAllLinks();
    // Builds the cursor's table; this class has nothing to build.
    virtual void MakeCursorTable() {}
    // Drops the owned tables, last first, while the database is open and the
    // cursor's table is a temporary table with a storage. A result table drops its
    // original table, and so does the cursor's result table when its original is the
    // owned table; any other is marked out of use and dropped from the database.
    virtual void DropOwnTables();

    // ---- Engine side ----
    uint16_t get_CursorID() const { return mCursorID; }
    // As stored: location 1 has turned lock type 3 into 2.
    ELockType get_LockType() const { return mLockType; }
    // 0 none, 1 shared, 2 exclusive.
    uint8_t get_LockKind() const { return mLockKind; }
    // The database, not counted; null once it has gone.
    I_SqlDatabaseEx* get_SqlDatabase() const { return mDatabase; }
    // For a statement that keeps its last result cursor and finds nothing else
    // holding it: whether the cursor can serve the next run as a new one made with
    // these arguments would (same database still open, same options, no locks, no
    // prepared statement, no error, nothing owned). Then the cursor lets go of its
    // table, so that only the statement holds the result; otherwise nothing changes.
    bool ReleaseForReuse(const I_SqlDatabaseEx& database, ECursorLocation location, ELockType lock,
                         ECursorDirection direction);
    // After ReleaseForReuse: shows `table` from position 0 and moves it as the
    // constructor does. The cursor ID and the registration stay.
    void Reuse(const smart_ptr<I_TableEx>& table);

protected:
    // The cursor shows this table from now on (a result table also as the indirect
    // table), without new locks (a derived class's MakeCursorTable).
    void SetCursorTable(const smart_ptr<I_TableEx>& table);

private:
    using OwnedTables = ArrayOfSmartPtrs<smart_ptr<I_Table>>;
    using OwnedCursors = ArrayOfSmartPtrs<smart_ptr<I_Cursor>>;

    // Stores the options, the lock manager and the cursor ID and chooses the lock
    // kind: the part both constructors share.
    void Initialize(ECursorLocation location, ELockType lock, ECursorDirection direction);
    // Once per locking command: locks what the cursor shows for its cursor ID: the
    // selection of a result table, else every record of the table.
    void PrepareLock();
    // Unlocks the cursor's records (with a lock kind), those of the command and
    // those AddRecord took, and drops the command.
    void ReleaseLocks();
    // The constructor's move of the table to its first record, or the note that
    // the first use makes it.
    void MoveToFirst();
    // Unlocks, frees the cursor ID, drops the owned tables and leaves the registry.
    void OnDestroy();
    // The table, first moved to its first record when the move of the constructor
    // is still to be made: every entry that reads or moves the current record, or
    // hands out the table or its fields, goes through it. The table's name, counts,
    // field count and links need no move.
    I_TableEx* Shown() const;
    // "RO cursor" with the text, then xCursorError 0x56500, on a read-only cursor.
    void RefuseReadOnly(const char* text) const;

    I_SqlDatabaseEx* mDatabase = nullptr; // not counted
    uint16_t mCursorID = 0;
    uint32_t mError = 0;
    ECursorLocation mLocation{};
    ELockType mLockType{};
    ECursorDirection mDirection{};
    LockManager* mLockManager = nullptr; // the database's, not counted
    smart_ptr<Locking_Command> mLockingCommand;
    // The records AddRecord locked on the table, outside the locking command; they
    // are unlocked with it.
    smart_ptr<ArraySet> mAddedLocks;
    // 0 none, 1 shared, 2 exclusive.
    uint8_t mLockKind = 0;
    smart_ptr<I_SqlNode> mPrepared;
    smart_ptr<I_TableEx> mTable;
    // The table itself when it is a result table; null otherwise.
    smart_ptr<Table_Indirect> mIndirect;
    // 1-based; 0 before the first record.
    uint32_t mPosition = 0;
    // The constructor's move of a result table to its first record is not made yet.
    mutable bool mFirstPending = false;
    smart_ptr<OwnedTables> mOwnedTables;
    smart_ptr<OwnedCursors> mOwnedCursors;
};

} // namespace zsql
} // namespace qmx
