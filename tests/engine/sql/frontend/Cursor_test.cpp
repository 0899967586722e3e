// The SQL cursor over tables given directly: its options and locks, the read-only
// rule, the ODBC-style positions, its fixed answers, Prepare and Execute, and its end
// of life with and without its database.
#include "engine/sql/frontend/Cursor.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/sql/frontend/CursorTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::CursorTestTable;

// The refusal tests compare these codes with the unsigned get_ErrorCode, the first for an edit
// through a read-only cursor, the second for a record somebody else holds.
constexpr uint32_t kErrCursorReadOnly = 0x56500;
constexpr uint32_t kErrTableRecordLocked = 0x70505;
// Lock holder standing for another user. It has to differ from every cursor ID a test is given,
// and the IDs start low (a fresh database hands out 1), so 999 stays clear of them.
constexpr uint16_t kStranger = 999;

// Lets the tests write options as plain numbers in their case tables. The cast checks no range, so
// a wrong number reaches the cursor as it is.
zsql::ECursorLocation Location(int32_t n)
{
    return static_cast<zsql::ECursorLocation>(n);
}
zsql::ELockType Lock(int32_t n)
{
    return static_cast<zsql::ELockType>(n);
}
zsql::ECursorDirection Forward()
{
    return zsql::kCursorDirection_Forward;
}

class CursorTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = test::DropNotingSqlDatabase::Make();
        mTable = new CursorTestTable(3);
    }

    // The cursor's constructor takes the locks and makes the first move, so a refused lock or a
    // failing FirstRecord comes out of this call as an exception. The new smart_ptrs are built
    // from raw pointers to objects that already have holders, which works only because the count
    // lives in the object.
    smart_ptr<zsql::Cursor> Open(const smart_ptr<CursorTestTable>& table, int32_t location, int32_t lock)
    {
        return smart_ptr<zsql::Cursor>(new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()),
                                                        smart_ptr<I_TableEx>(table.get()), Location(location),
                                                        Lock(lock), Forward()));
    }

    // Whether a stranger could lock the record exclusively now.
    static bool Free(CursorTestTable& table, uint32_t recID)
    {
        // Only asks and takes no lock, so it can be called repeatedly without changing what a
        // later check sees. Kind 2 is the exclusive one, which a shared lock also keeps out; a
        // false answer therefore doesn't tell which kind is held.
        return table.get_Locker().CanBeLocked(recID, 2, kStranger);
    }

    smart_ptr<test::DropNotingSqlDatabase> mDatabase;
    smart_ptr<CursorTestTable> mTable;
};

// The first row shows that the location can override the requested lock: location 1 with lock 3 is
// stored as 2, read-only, with shared record locks (kind 1). At location 2 the lock is stored as
// given: 3 is writable with exclusive locks, 2 read-only with shared ones, 1 writable with none.
TEST_F(CursorTest, OptionsGiveTheStoredLockTypeTheReadOnlyRuleAndTheLockKind)
{
    const struct
    {
        int32_t location, lock, storedLock;
        bool readOnly;
        uint8_t lockKind;
    } cases[] = {{1, 3, 2, true, 1}, {2, 3, 3, false, 2}, {2, 2, 2, true, 1}, {2, 1, 1, false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.location) + "," + std::to_string(c.lock));
        // The cursor must end with each pass. The shared locks of the first case on the common
        // table would otherwise refuse the exclusive ones of the second.
        const smart_ptr<zsql::Cursor> cursor = Open(mTable, c.location, c.lock);
        EXPECT_EQ(c.storedLock, static_cast<int32_t>(cursor->get_LockType()));
        EXPECT_EQ(c.readOnly, cursor->get_IsReadOnly());
        EXPECT_EQ(c.lockKind, cursor->get_LockKind());
        // A shared lock keeps a stranger's exclusive lock out as well.
        EXPECT_EQ(c.lockKind == 0, Free(*mTable, 1) && Free(*mTable, 3));
        EXPECT_EQ(1u, mTable->get_RecID()) << "the cursor starts on the first record";
    }
}

TEST_F(CursorTest, AReadOnlyCursorRefusesTheFiveEditsWithAWarning)
{
    test::ScratchFolder folder("zk_cursor_");
    ASSERT_TRUE(folder.ok());
    gWarningsMode = 1;
    const smart_ptr<zsql::Cursor> cursor = Open(mTable, 2, 2);
    const struct
    {
        const char* text;
        // Each edit is a lambda so that one loop can check the same refusal five times. The null
        // sets do no harm: a refused call stops before the table, and the table double ignores the
        // set it gets.
        std::function<void(zsql::Cursor&)> edit;
    } cases[] = {
        {"Trying to add record.", [](zsql::Cursor& c) { c.AddRecord(); }},
        {"Trying to delete record.", [](zsql::Cursor& c) { c.DeleteRecord(1); }},
        {"Trying to update record.", [](zsql::Cursor& c) { c.UpdateRecord(1); }},
        {"Trying to delete all records.", [](zsql::Cursor& c) { c.DeleteAllRecords(nullptr); }},
        {"Trying to update all records.", [](zsql::Cursor& c) { c.UpdateAllRecords(nullptr); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The counter belongs to the process and keeps what earlier cases added, so each case
        // takes its own starting value and expects exactly one more.
        const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        try
        {
            c.edit(*cursor);
            // Records the failure without leaving the loop, so the remaining edits are still
            // tried.
            ADD_FAILURE() << "no refusal";
        }
        catch (const zsql::xCursorError& e)
        {
            EXPECT_EQ(kErrCursorReadOnly, e.get_ErrorCode());
            EXPECT_EQ(std::to_string(cursor->get_CursorID()), test::Narrow(e.get_Param(1)));
        }
        EXPECT_EQ(warnings + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
        // The flush flag puts the line into the file at once; the log is only found
        // here when this process opened it in this folder.
        const std::string log = folder.FindFile("Warnings_");
        if (!log.empty())
        {
            EXPECT_NE(std::string::npos, test::ReadUtf16TextFile(folder.get_Path() + "/" + log)
                                             .find(std::string("RO cursor : ") + c.text + "\n"));
        }
    }
    // Both checks are needed. The double's AddRecord raises the record count but writes nothing
    // into calls, while its other edits write into calls and leave the count at 3.
    EXPECT_EQ(3u, mTable->get_RecordCount());
    EXPECT_TRUE(mTable->calls.empty());
    // Not one of the refused edits: it takes a record out of a selection and leaves the stored
    // record alone. An exception here would fail the test.
    cursor->DropRecord();

    // The read-only cursor is still alive and holds shared locks on all three records. Lock 1
    // takes no record locks, so this cursor can be made beside it; lock 3 would be refused.
    const smart_ptr<zsql::Cursor> writable = Open(mTable, 2, 1);
    writable->DeleteRecord(2);
    writable->UpdateRecord(3);
    writable->DeleteAllRecords(nullptr);
    writable->UpdateAllRecords(nullptr);
    EXPECT_EQ((std::vector<std::string>{"DeleteRecord 2", "UpdateRecord 3", "DeleteAllRecords", "UpdateAllRecords"}),
              mTable->calls);
}

TEST_F(CursorTest, AddRecordRefusedItsLockReportsTheNewRecord)
{
    // A table with its own name, so that the name in the error is seen to come from the table the
    // cursor was opened over.
    const smart_ptr<CursorTestTable> other(new CursorTestTable(3, u"Other"));
    const smart_ptr<zsql::Cursor> cursor = Open(other, 2, 3);
    // Someone else takes the new record before the cursor can.
    other->afterAdd = [&](uint32_t recID) { other->get_Locker().LockRecord(recID, 2, kStranger); };
    try
    {
        cursor->AddRecord();
        ADD_FAILURE() << "the refused lock went unnoticed";
    }
    catch (const xTableError& e)
    {
        EXPECT_EQ(kErrTableRecordLocked, e.get_ErrorCode());
        // The table began with records 1 to 3, so the refused one is 4.
        EXPECT_EQ("4", test::Narrow(e.get_Param(1)));
        EXPECT_EQ("Other", test::Narrow(e.get_Param(2)));
    }
    // The refusal concerns the lock alone: the cursor doesn't take the added record back, so a
    // caller that catches the error finds the table one record longer.
    EXPECT_EQ(4u, other->get_RecordCount()) << "the table keeps the new record";
}

TEST_F(CursorTest, OdbcMovesKeepAOneBasedPosition)
{
    const smart_ptr<zsql::Cursor> cursor = Open(mTable, 2, 1);
    // Opening has put the table on record 1, yet the ODBC position stands before the first record.
    // That is why the first NextRecord_ODBC below answers record 1 and not record 2.
    EXPECT_TRUE(cursor->get_BOF());
    EXPECT_FALSE(cursor->get_EOF());
    for (uint32_t step = 1; step <= 3; ++step)
    {
        EXPECT_TRUE(cursor->NextRecord_ODBC()) << step;
        EXPECT_EQ(step, mTable->get_RecID());
    }
    EXPECT_FALSE(cursor->NextRecord_ODBC());
    EXPECT_TRUE(cursor->get_EOF());
    // A second move past the end must not carry the position further: the single PrevRecord_ODBC
    // that follows has to arrive at record 3.
    EXPECT_FALSE(cursor->NextRecord_ODBC());
    EXPECT_TRUE(cursor->get_EOF());

    EXPECT_TRUE(cursor->PrevRecord_ODBC()) << "past the end it is the last record";
    EXPECT_FALSE(cursor->get_EOF());
    EXPECT_EQ(3u, mTable->get_RecID());
    EXPECT_TRUE(cursor->PrevRecord_ODBC());
    EXPECT_EQ(2u, mTable->get_RecID());

    EXPECT_TRUE(cursor->FirstRecord_ODBC());
    EXPECT_FALSE(cursor->get_BOF());
    // From the first record this step goes before the start, and a further step back is refused
    // and stays there.
    cursor->PrevRecord_ODBC();
    EXPECT_TRUE(cursor->get_BOF());
    EXPECT_FALSE(cursor->PrevRecord_ODBC());
    EXPECT_TRUE(cursor->get_BOF());

    // Plain moves leave the position alone.
    EXPECT_TRUE(cursor->LastRecord());
    // The table is now on record 3 while the cursor still reports BOF: the table's current record
    // and the ODBC position are separate, and only the ODBC moves and put_Position change the
    // latter.
    EXPECT_TRUE(cursor->get_BOF());

    EXPECT_TRUE(cursor->put_Position(2));
    EXPECT_EQ(2u, cursor->get_Position());
    EXPECT_FALSE(cursor->get_BOF());
    // Position 9 of three records is refused, and the refusal doesn't keep the old position 2: the
    // cursor goes back before the first record.
    EXPECT_FALSE(cursor->put_Position(9));
    EXPECT_TRUE(cursor->get_BOF());

    // With no records the first move fails, since the double refuses record 1 of 0. The cursor is
    // made all the same and reports EOF at once.
    const smart_ptr<zsql::Cursor> empty = Open(smart_ptr<CursorTestTable>(new CursorTestTable(0)), 2, 1);
    EXPECT_TRUE(empty->get_EOF());
    EXPECT_FALSE(empty->NextRecord_ODBC());
}

TEST_F(CursorTest, FixedAnswersAndForwardedIdentity)
{
    // The table says it is permanent, so that the TRUE expected from get_IsTemporary below can
    // only be the cursor's own answer and not a forwarded one.
    mTable->temporary = false;
    const smart_ptr<zsql::Cursor> cursor = Open(mTable, 2, 1);
    EXPECT_NE(nullptr, cursor->QueryInterface(IID_I_Table));
    // The casts matter: the cursor has several base classes, whose parts can lie at different
    // addresses, so the answer has to be compared with the part that belongs to the requested
    // interface.
    EXPECT_EQ(static_cast<zsql::I_Cursor*>(cursor.get()), cursor->QueryInterface(IID_I_Cursor));
    EXPECT_EQ(static_cast<I_ForeignPlugin*>(cursor.get()), cursor->QueryInterface(IID_I_ForeignPlugin));

    EXPECT_FALSE(cursor->CreateField(String(u"x"), 8, 0, nullptr));
    EXPECT_FALSE(cursor->CreateField(u"x", 8, 0, nullptr));
    EXPECT_FALSE(cursor->CreateField("x", 8, 0, nullptr));
    EXPECT_EQ(2, cursor->get_FieldCount());
    EXPECT_EQ(0xFFFFFFFFu, cursor->get_MaxRecordCount());
    // The setter is accepted and has no effect; the limit stays at the largest 32-bit value.
    cursor->put_MaxRecordCount(5);
    EXPECT_EQ(0xFFFFFFFFu, cursor->get_MaxRecordCount());
    EXPECT_FALSE(cursor->get_IsSystem());
    EXPECT_TRUE(cursor->get_IsTemporary());
    EXPECT_TRUE(cursor->get_IndexChanges());
    EXPECT_TRUE(cursor->Diagnose(smart_ptr<I_OStream>(), static_cast<EVerboseLevel>(0)));
    EXPECT_TRUE(cursor->Diagnose(smart_ptr<I_Location>(), static_cast<EVerboseLevel>(0)));
    // These answers say nothing about the edits themselves: a cursor with these same options
    // passes deletes and updates on to its table.
    EXPECT_FALSE(cursor->CanInsert() || cursor->CanUpdate() || cursor->CanDelete());
    EXPECT_EQ(77, cursor->get_ID());
    EXPECT_EQ("Result", test::Narrow(cursor->get_Name()));
    // Renaming goes through to the table, so anybody else who holds that table sees the new name.
    cursor->put_Name("Renamed");
    EXPECT_EQ("Renamed", test::Narrow(mTable->get_Name()));
    EXPECT_EQ(static_cast<I_Table*>(mTable.get()), cursor->get_Table().get());

    // The cursor answers with the base database that the SQL database wraps, not with the SQL
    // database it was given, and with null once that database is closed.
    EXPECT_EQ(mDatabase->get_BaseDatabase().get(), cursor->get_Database().get());
    mDatabase->Close();
    EXPECT_FALSE(cursor->get_Database());
}

TEST_F(CursorTest, AClosedDatabaseLeavesTheCursorWithoutTableAndUntouchedOnRelease)
{
    smart_ptr<zsql::Cursor> cursor = Open(mTable, 2, 3);
    ASSERT_FALSE(Free(*mTable, 1));
    // Closing reaches the cursor although the test still holds it: it gives up its locks, passes
    // the end on to the table and lets the table go. What remains must answer calls with zero,
    // null or false and not fail.
    mDatabase->Close();
    EXPECT_TRUE(Free(*mTable, 1) && Free(*mTable, 3)) << "the locks go with the database";
    EXPECT_EQ((std::vector<std::string>{"OnDatabaseDestroy"}), mTable->calls);
    EXPECT_EQ(0u, cursor->get_RecordCount());
    EXPECT_FALSE(cursor->get_Table());
    EXPECT_FALSE(cursor->NextRecord_ODBC());
    // Counts registered cursors, not living objects: this one still exists but no longer belongs
    // to the database.
    EXPECT_EQ(0u, mDatabase->get_CursorCount());

    // The database goes first; releasing the cursor afterwards must not reach it.
    mDatabase = nullptr;
    cursor = nullptr;
}

TEST_F(CursorTest, OwnedTablesAreDroppedLastFirstOnlyFromAnOpenDatabaseOverATemporaryTable)
{
    const struct
    {
        const char* name;
        bool open, temporary;
        std::vector<std::string> dropped;
    } cases[] = {
        {"open, temporary", true, true, {"C", "B", "A"}},
        {"open, permanent", true, false, {}},
        {"closed, temporary", false, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A database for each case, so that every list of dropped names starts empty.
        const smart_ptr<test::DropNotingSqlDatabase> database = test::DropNotingSqlDatabase::Make();
        database->open = c.open;
        const smart_ptr<CursorTestTable> table(new CursorTestTable(1));
        table->temporary = c.temporary;
        // The test keeps its own hold on the owned tables, because their noted calls are read
        // after the cursor has gone.
        std::vector<smart_ptr<CursorTestTable>> owned;
        {
            // The inner block ends the cursor's life before the checks, since the owned tables are
            // dropped when the cursor is destroyed. The temporary flag that decides is that of the
            // cursor's own table, not that of the owned ones.
            const smart_ptr<zsql::Cursor> cursor(new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(database.get()),
                                                                  smart_ptr<I_TableEx>(table.get()), Location(2),
                                                                  Lock(1), Forward()));
            for (const UChar* name : {u"A", u"B", u"C"})
            {
                owned.emplace_back(new CursorTestTable(0, name));
                cursor->put_OwnsTable(smart_ptr<I_Table>(owned.back().get()));
            }
        }
        EXPECT_EQ(c.dropped, database->dropped);
        // A dropped table is told once that it is out of use; one that is kept gets no call
        // whatever. Handing a table over with put_OwnsTable makes no call on it either, or the
        // lists would hold more.
        for (const smart_ptr<CursorTestTable>& t : owned)
            EXPECT_EQ(c.dropped.empty() ? std::vector<std::string>{} : std::vector<std::string>{"NotInUse"}, t->calls);
        database->open = false;
    }
}

TEST_F(CursorTest, OwnedCursorsLiveUntilTheirOwnerGoes)
{
    smart_ptr<zsql::Cursor> owner = Open(mTable, 2, 1);
    {
        // When this block ends the owner holds the last reference to the inner cursor. The count
        // of 2 shows that this reference keeps it alive, and the count of 0 that it goes with its
        // owner.
        const smart_ptr<zsql::Cursor> owned = Open(smart_ptr<CursorTestTable>(new CursorTestTable(1)), 2, 1);
        owner->put_OwnsCursor(smart_ptr<zsql::I_Cursor>(owned.get()));
    }
    EXPECT_EQ(2u, mDatabase->get_CursorCount());
    owner = nullptr;
    EXPECT_EQ(0u, mDatabase->get_CursorCount());
}

// A cursor that makes its table itself, or fails to.
class MakingCursor : public zsql::Cursor
{
public:
    // Uses the base constructor that takes no table, so the cursor starts empty. The table is made
    // later, in Execute, when this class is complete and mMake is set; a virtual call from the
    // base constructor would not reach the override.
    MakingCursor(zsql::I_SqlDatabaseEx& database, std::function<void(MakingCursor&)> make)
        : Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(&database), Location(2), Lock(1), Forward()), mMake(std::move(make))
    {
    }

    // Counts before calling mMake, so that an attempt that throws is counted too.
    void MakeCursorTable() override
    {
        ++makes;
        mMake(*this);
    }
    // Gives the lambdas, which stand outside the class, a way to hand the cursor its table.
    void Show(const smart_ptr<CursorTestTable>& table) { SetCursorTable(smart_ptr<I_TableEx>(table.get())); }

    int32_t makes = 0;

private:
    std::function<void(MakingCursor&)> mMake;
};

TEST_F(CursorTest, ExecuteBuildsTheTableAndKeepsTheFirstError)
{
    const smart_ptr<zsql::Cursor> plain(
        new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), Location(2), Lock(1), Forward()));
    // Without a table and without an override that makes one, Execute still succeeds.
    EXPECT_EQ(0, plain->Execute());

    // Two moves take the table from record 1 to record 3, so the check after Execute shows a real
    // move back. The table is not made anew here, as the cursor already has one.
    const smart_ptr<zsql::Cursor> shown = Open(mTable, 2, 1);
    shown->NextRecord();
    shown->NextRecord();
    EXPECT_EQ(0, shown->Execute());
    EXPECT_EQ(1u, mTable->get_RecID()) << "back on the first record";

    const smart_ptr<MakingCursor> making(
        new MakingCursor(*mDatabase, [this](MakingCursor& cursor) { cursor.Show(mTable); }));
    // Puts the table on record 3 beforehand; otherwise it would still be on record 1 from the step
    // above and the last check would prove nothing about Execute.
    mTable->put_RecID(3);
    EXPECT_EQ(0, making->Execute());
    EXPECT_EQ(static_cast<I_Table*>(mTable.get()), making->get_Table().get());
    EXPECT_EQ(1u, mTable->get_RecID());

    const smart_ptr<MakingCursor> failing(
        new MakingCursor(*mDatabase, [](MakingCursor&) { throw xTableError(0x70501, "T"); }));
    // Execute turns the exception into its return value and keeps the code. The second call
    // returns the kept code without trying again, which is why makes stays at 1.
    EXPECT_EQ(0x70501, failing->Execute());
    EXPECT_EQ(0x70501u, failing->get_Error());
    EXPECT_EQ(0x70501, failing->Execute());
    EXPECT_EQ(1, failing->makes) << "a kept error answers at once";
}

TEST_F(CursorTest, PrepareKeepsTheCursorIDAndPassesSyntaxErrorsOn)
{
    smart_ptr<zsql::Cursor> cursor = Open(mTable, 2, 3);
    // Noted before Prepare, because the ID has to outlive the table that Prepare releases.
    const uint16_t id = cursor->get_CursorID();
    EXPECT_EQ(0, cursor->Prepare(String(u"COMMIT")));
    EXPECT_FALSE(cursor->get_Table()) << "the table is released";
    EXPECT_EQ(id, cursor->get_CursorID());
    EXPECT_TRUE(Free(*mTable, 1) && Free(*mTable, 3)) << "the locks go with the table";

    // Of the parser and of the tree walk alike.
    for (const char16_t* text : {u"COMMIT; )", u"GRANT SELECT ON t TO u", u"COMMIT; REVOKE r FROM u RESTRICT"})
    {
        try
        {
            cursor->Prepare(text);
            ADD_FAILURE() << "prepared";
        }
        catch (const zsql::xZSQLException& error)
        {
            EXPECT_EQ(0x71000u, error.get_ErrorCode());
            EXPECT_NE("", test::Narrow(error.get_Param(1)));
        }
        // Unlike Execute, Prepare lets the exception out and keeps no error, so the same cursor
        // can be prepared again in the next round.
        EXPECT_EQ(0u, cursor->get_Error());
    }

    cursor = nullptr;
    // The ID just given back is the next one handed out. Asking for it takes it, hence the
    // FreeCursorID that follows.
    EXPECT_EQ(id, mDatabase->GetNextCursorID()) << "the cursor gave its own ID back";
    mDatabase->FreeCursorID(id);
}

TEST_F(CursorTest, AFailedFirstMoveLeavesNoCursorAndNoLocks)
{
    mTable->firstRecordThrows = true;
    // The exception leaves the constructor, so the caller gets no cursor it could release. The
    // registration, the locks and the ID must all have been undone by the time the exception
    // arrives here.
    EXPECT_THROW(Open(mTable, 2, 3), xInternalError);
    EXPECT_EQ(0u, mDatabase->get_CursorCount());
    EXPECT_TRUE(Free(*mTable, 1) && Free(*mTable, 3));
    const uint16_t next = mDatabase->GetNextCursorID();
    EXPECT_EQ(1u, next) << "the ID was given back";
    mDatabase->FreeCursorID(next);
}

// ---- Over real tables and their result tables ----

// An engine database whose DropTable notes the dropped tables' names in a list it
// shares with the SQL database, so that one order covers both.
class NotingEngineDatabase : public test::FakeDatabaseEx
{
public:
    explicit NotingEngineDatabase(std::vector<std::string>& dropped) : mDropped(dropped) {}
    void DropTable(smart_ptr<I_Table> table) override { mDropped.push_back(test::Narrow(table->get_Name())); }

private:
    // A reference to the list inside the SQL database, which must therefore live longer. The
    // fixture sees to it: members of the derived fixture are destroyed before mDatabase in its
    // base.
    std::vector<std::string>& mDropped;
};

class CursorOverResultTest : public CursorTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it makes the SQL database whose list the engine database is bound to
        // in the next line.
        CursorTest::SetUp();
        mEngine = new NotingEngineDatabase(mDatabase->dropped);
    }

    void TearDown() override
    {
        // Done here and not in the test that opens the database, so that it also happens when a
        // fatal assertion ends that test early.
        mDatabase->open = false;
        CursorTest::TearDown();
    }

    // A table of records 1 .. n with one Long column; a negative id is temporary.
    smart_ptr<Table> MakeTable(const char16_t* name, int32_t id, uint32_t records, ETableKind kind = kTblDefault)
    {
        const smart_ptr<Table> table(new Table(mEngine.get(), String(name), id, kind, kStorage_RAM, 1));
        table->get_Storage()->Create();
        table->CreateField(String(u"a"), 8, 0, nullptr);
        for (uint32_t i = 1; i <= records; ++i)
        {
            // The value is put into the field first and AddRecord then stores it. Record i holds
            // 10 * i, so a value read later tells its record: 30 is record 3.
            table->get_Field(String(u"a"))->get_Value()->put_Long(static_cast<int32_t>(10 * i));
            table->AddRecord();
        }
        return table;
    }

    // Every record of the original, less the RecIDs in `without`.
    static smart_ptr<Table_Indirect> MakeResult(const smart_ptr<Table>& original,
                                                std::initializer_list<uint32_t> without = {})
    {
        const smart_ptr<Table_Indirect> result(
            new Table_Indirect(smart_ptr<I_TableEx>(original.get()), u"R", -50, 4, nullptr));
        result->AppendAllOriginalFields();
        result->Refresh(nullptr);
        // The selection is fetched anew on each pass because every drop shifts the positions.
        // Without records 2 and 3 of three: 2 is found at index 1 and dropped from position 2,
        // which leaves 1, 3; then 3 is at index 1 and is dropped from position 2 as well. Each
        // RecID must be in the selection, or the position would lie one past the end.
        for (const uint32_t recID : without)
        {
            const smart_ptr<ArraySet> selection = result->ToArraySet();
            const uint32_t* at = std::find(selection->get_Begin(), selection->get_End(), recID);
            result->put_Position(static_cast<uint32_t>(at - selection->get_Begin()) + 1);
            result->DropRecord(0);
        }
        return result;
    }

    smart_ptr<zsql::Cursor> OpenOver(const smart_ptr<I_TableEx>& table, int32_t lock)
    {
        return smart_ptr<zsql::Cursor>(new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), table,
                                                        Location(2), Lock(lock), Forward()));
    }

    // A null set and an empty one both give an empty vector, so tests that expect no set at all
    // check the pointer itself.
    static std::vector<uint32_t> RecIDs(const smart_ptr<ArraySet>& set)
    {
        return set ? std::vector<uint32_t>(set->get_Begin(), set->get_End()) : std::vector<uint32_t>{};
    }

    // The lock words of the original's records 1 .. n.
    static std::vector<uint32_t> Locks(const Table& table, uint32_t n)
    {
        // The words are 0 for no lock, 1 for shared and 2 for exclusive, as the cases below pair
        // them with the cursor's lock options 1, 2 and 3.
        std::vector<uint32_t> kinds;
        for (uint32_t recID = 1; recID <= n; ++recID)
            kinds.push_back(table.get_LockType(recID));
        return kinds;
    }

    smart_ptr<NotingEngineDatabase> mEngine;
};

TEST_F(CursorOverResultTest, ACursorLocksTheSelectionOfItsResultTableInTheOriginal)
{
    // Over a default-kind original the result's own selection is locked; over any
    // other kind the result's SelectAllRecords: the same records either way.
    const struct
    {
        const char* name;
        ETableKind kind;
        int32_t lock;
        std::vector<uint32_t> locks;
    } cases[] = {
        {"default kind, exclusive", kTblDefault, 3, {2, 0, 2, 2}},
        {"default kind, shared", kTblDefault, 2, {1, 0, 1, 1}},
        {"permanent kind, exclusive", kTblPermanent, 3, {2, 0, 2, 2}},
        {"default kind, no locks", kTblDefault, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<Table> original = MakeTable(u"T", 7, 4, c.kind);
        {
            // The result leaves out record 2, so that record must stay at 0 in the original while
            // 1, 3 and 4 take the lock. A cursor that locked the whole original would show up
            // here.
            const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(MakeResult(original, {2}).get()), c.lock);
            EXPECT_EQ(c.locks, Locks(*original, 4));
        }
        EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), Locks(*original, 4)) << "released with the cursor";
    }
}

TEST_F(CursorOverResultTest, ExclusiveCursorsOverResultsOfOneTableExcludeEachOtherUntilReleased)
{
    const smart_ptr<Table> original = MakeTable(u"Orders", 7, 3);
    // Locks records 2 and 3 of the original and leaves 1 free. The second cursor wants 1, 2 and 3:
    // it gets record 1 and is refused at record 2.
    smart_ptr<zsql::Cursor> first = OpenOver(smart_ptr<I_TableEx>(MakeResult(original, {1}).get()), 3);
    const uint16_t firstID = first->get_CursorID();
    try
    {
        OpenOver(smart_ptr<I_TableEx>(MakeResult(original).get()), 3);
        ADD_FAILURE() << "the second exclusive cursor was made";
    }
    catch (const xTableError& e)
    {
        EXPECT_EQ(kErrTableRecordLocked, e.get_ErrorCode());
        EXPECT_EQ("2", test::Narrow(e.get_Param(1))) << "record 1 is free, 2 is the first refused";
        // The error names the original, where the locks are kept, and not the result table, which
        // is called R.
        EXPECT_EQ("Orders", test::Narrow(e.get_Param(2)));
    }
    EXPECT_EQ(1u, mDatabase->get_CursorCount());
    // Record 1 is back at 0, so the lock the second cursor had already taken was released when it
    // failed.
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 2}), Locks(*original, 3)) << "the refused cursor left nothing behind";
    // A cursor over a result that avoids the locked records is made.
    EXPECT_TRUE(OpenOver(smart_ptr<I_TableEx>(MakeResult(original, {2, 3}).get()), 3));

    // Gives back the locks and the ID together; the third cursor needs all three records and
    // receives the same ID again.
    first = nullptr;
    const smart_ptr<zsql::Cursor> third = OpenOver(smart_ptr<I_TableEx>(MakeResult(original).get()), 3);
    EXPECT_EQ(firstID, third->get_CursorID());
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 2}), Locks(*original, 3));
}

TEST_F(CursorOverResultTest, PutTableMovesTheLocksAndAddRecordLocksTheNewOriginalRecord)
{
    const smart_ptr<Table> original = MakeTable(u"T", 7, 3);
    const smart_ptr<Table> other = MakeTable(u"U", 8, 2);
    // Only the cursor holds the result table, so put_Table lets it go.
    smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(MakeResult(original, {3}).get()), 3);
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 0}), Locks(*original, 3));

    // A new record of the result is a new original record, locked for the cursor.
    EXPECT_EQ(4u, cursor->AddRecord());
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 0, 2}), Locks(*original, 4));
    // LockRecord answers true when the lock is refused. Even a shared lock (kind 1) can't be had
    // beside the cursor's exclusive one.
    EXPECT_TRUE(original->LockRecord(4, 1, kStranger)) << "a stranger is refused the new record";

    cursor->put_Table(smart_ptr<I_Table>(other.get()));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), Locks(*original, 4)) << "the added record's lock went too";
    EXPECT_EQ((std::vector<uint32_t>{2, 2}), Locks(*other, 2));
    // The cursor now adds to the plain table, which had two records, so the new ID is 3 and is
    // locked there like the others.
    EXPECT_EQ(3u, cursor->AddRecord());
    EXPECT_EQ(2u, other->get_LockType(3));
    EXPECT_FALSE(cursor->ToArraySet()) << "a plain table has no selection";
    cursor = nullptr;
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), Locks(*other, 3)) << "every lock goes with the cursor";
}

TEST_F(CursorOverResultTest, PositionsAreOneBasedPositionsOfTheResultsOrder)
{
    const smart_ptr<Table> original = MakeTable(u"T", 7, 4);
    const smart_ptr<Table_Indirect> result = MakeResult(original, {2});
    const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(result.get()), 1);

    EXPECT_TRUE(cursor->put_Position(2));
    // The result holds original records 1, 3 and 4. Positions count within that list while
    // get_RecID gives the original's number, so the two differ from position 2 on.
    EXPECT_EQ(2u, cursor->get_Position());
    EXPECT_EQ(3u, cursor->get_RecID()) << "position 2 is original record 3";
    EXPECT_EQ(30, cursor->get_Field(String(u"a"))->get_Value()->get_Long());
    EXPECT_TRUE(cursor->NextRecord_ODBC());
    EXPECT_EQ(3u, cursor->get_Position());
    EXPECT_EQ(4u, cursor->get_RecID());
    EXPECT_FALSE(cursor->NextRecord_ODBC());
    EXPECT_TRUE(cursor->get_EOF());

    // The limit is the number of records in the result. Position 4 would pass if the cursor
    // measured it against the original.
    EXPECT_FALSE(cursor->put_Position(4)) << "the result has three records, the original four";
    EXPECT_TRUE(cursor->get_BOF());
    EXPECT_TRUE(cursor->put_Position(3));
    EXPECT_EQ(3u, cursor->get_Position());
}

TEST_F(CursorOverResultTest, DropRecordTakesTheRecordOutOfTheSelectionAndUnlocksIt)
{
    const smart_ptr<Table> original = MakeTable(u"T", 7, 4);
    // Read-only: shared locks, and DropRecord is still allowed.
    const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(MakeResult(original).get()), 2);
    ASSERT_TRUE(cursor->put_Position(2));
    cursor->DropRecord();
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), RecIDs(cursor->ToArraySet()));
    EXPECT_EQ(3u, cursor->get_RecordCount());
    EXPECT_EQ(3u, cursor->get_RecID()) << "the record that follows is current";
    // Only the dropped record is unlocked; the shared locks of 1, 3 and 4 stay until the cursor
    // ends.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 1, 1}), Locks(*original, 4));
    EXPECT_TRUE(original->get_RecordExists(2)) << "the original keeps the record";

    // A copy: changing the result afterwards leaves it alone.
    const smart_ptr<ArraySet> copy = cursor->ToArraySet();
    // No new position is set: the first drop made record 3 current, so this one removes 3 and
    // leaves 1 and 4.
    cursor->DropRecord();
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), RecIDs(copy));
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), RecIDs(cursor->ToArraySet()));

    // Over a table without a selection there is nothing to drop.
    const smart_ptr<zsql::Cursor> plain = OpenOver(smart_ptr<I_TableEx>(original.get()), 1);
    plain->DropRecord();
    EXPECT_EQ(4u, plain->get_RecordCount());
}

TEST_F(CursorOverResultTest, ToArraySetGivesNothingOnceTheCursorOwnsCursors)
{
    const smart_ptr<Table> original = MakeTable(u"T", 7, 3);
    const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(MakeResult(original, {1}).get()), 1);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), RecIDs(cursor->ToArraySet()));
    // The owned cursor is a temporary here, so its owner is the only holder once the statement
    // ends. From then on the answer is null, not an empty set, although the result still selects
    // records 2 and 3.
    cursor->put_OwnsCursor(smart_ptr<zsql::I_Cursor>(OpenOver(smart_ptr<I_TableEx>(original.get()), 1).get()));
    EXPECT_FALSE(cursor->ToArraySet());
}

TEST_F(CursorOverResultTest, OwnedResultTablesAndTheResultsOriginalDropTheirOriginals)
{
    mDatabase->open = true;
    // The negative IDs make both tables temporary, the condition for dropping anything when the
    // cursor ends.
    const smart_ptr<Table> shown = MakeTable(u"Shown", -11, 2);
    const smart_ptr<Table> inner = MakeTable(u"Inner", -12, 2);
    const smart_ptr<CursorTestTable> plain(new CursorTestTable(0, u"Plain"));
    const smart_ptr<Table_Indirect> result = MakeResult(shown);
    const smart_ptr<Table_Indirect> innerResult = MakeResult(inner);
    {
        const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(result.get()), 1);
        cursor->put_OwnsTable(smart_ptr<I_Table>(plain.get()));
        cursor->put_OwnsTable(smart_ptr<I_Table>(innerResult.get()));
        // The same table is now both the original behind the cursor's result and an owned table.
        // It must still be dropped just once, as the expected list shows.
        cursor->put_OwnsTable(smart_ptr<I_Table>(shown.get()));
        EXPECT_TRUE(shown->get_InUse());
    }
    // Last first: the cursor's own original through its result table, the owned
    // result's original, then the plain table through the SQL database.
    EXPECT_EQ((std::vector<std::string>{"Shown", "Inner", "Plain"}), mDatabase->dropped);
    // The test still holds both results, so they outlive the drop and must no longer refer to the
    // tables that went.
    EXPECT_FALSE(result->get_OriginalTable());
    EXPECT_FALSE(innerResult->get_OriginalTable());
    EXPECT_FALSE(shown->get_InUse());
    EXPECT_FALSE(inner->get_InUse());
    EXPECT_EQ((std::vector<std::string>{"NotInUse"}), plain->calls);
}

// The cursor answers a result's columns by position from the fields it noted,
// which must stay the result's own through columns appended and removed, another
// table put in, and moves to other records.
TEST_F(CursorOverResultTest, FieldsByPositionAreTheResultsColumnsOfNow)
{
    const smart_ptr<Table> original = MakeTable(u"T", 7, 3);
    const smart_ptr<Table_Indirect> result = MakeResult(original);
    const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(result.get()), 1);
    // Turns a missing field into the word none, so that a position without a column can be
    // compared like a name.
    const auto name = [&](uint16_t position)
    {
        const smart_ptr<I_Field> field = cursor->get_Field(position);
        return field ? test::Narrow(field->get_Name()) : std::string("none");
    };
    ASSERT_TRUE(cursor->FirstRecord());
    EXPECT_EQ(result->get_Field(1), cursor->get_Field(1));
    EXPECT_EQ("none", name(2));
    // Positions start at 1, so 0 has to be answered with nothing and must not reach the first
    // column or run outside the noted ones.
    EXPECT_EQ("none", name(0));

    result->CloneAndAppendField(original->get_Field(String(u"a")), u"b");
    EXPECT_EQ("b", name(2));
    EXPECT_EQ(result->get_Field(2), cursor->get_Field(2));
    result->Remove_N_Last_Fields(1);
    EXPECT_EQ("none", name(2)) << "a removed column is not answered";
    // Puts a different column at the position that b had. A cursor still holding its old note for
    // position 2 would answer b here.
    result->CloneAndAppendField(original->get_Field(String(u"a")), u"c");
    EXPECT_EQ("c", name(2));

    // The noted field shows the record the cursor moves to.
    const smart_ptr<I_Field> first = cursor->get_Field(1);
    EXPECT_EQ(10, first->get_Value()->get_Long());
    ASSERT_TRUE(cursor->NextRecord());
    EXPECT_EQ(20, cursor->get_Field(1)->get_Value()->get_Long());
    EXPECT_EQ(20, first->get_Value()->get_Long());

    const smart_ptr<Table> other = MakeTable(u"U", 8, 2);
    const smart_ptr<Table_Indirect> otherResult = MakeResult(other);
    // Gives the second result two columns as well, the same number as the first. Noticing the
    // change of table by the number of columns would therefore not work.
    otherResult->CloneAndAppendField(other->get_Field(String(u"a")), u"d");
    cursor->put_Table(smart_ptr<I_Table>(otherResult.get()));
    EXPECT_EQ(otherResult->get_Field(1), cursor->get_Field(1));
    EXPECT_EQ("d", name(2));
}

// A table that becomes an encryption root as one read from the catalogue does.
class EncryptionRootTable : public Table
{
public:
    using Table::Table;
    // Makes put_EncryptionRoot callable from the test, which needs to switch the table over after
    // the result has been built.
    void BecomeRoot() { put_EncryptionRoot(true); }
};

// Only a result whose reading copies stored values waits for the cursor's first use:
// the key check of an encryption root may refuse the read, and that must happen
// while the cursor is made.
TEST_F(CursorOverResultTest, AResultOfAnEncryptionRootIsReadWhenTheCursorIsMade)
{
    const smart_ptr<EncryptionRootTable> original(
        new EncryptionRootTable(mEngine.get(), String(u"Sealed"), 9, kTblDefault, kStorage_RAM, 1));
    original->get_Storage()->Create();
    original->CreateField(String(u"a"), 8, 0, nullptr);
    for (const int32_t value : {10, 20})
    {
        original->get_Field(String(u"a"))->get_Value()->put_Long(value);
        original->AddRecord();
    }
    // Built while the table is still an ordinary one. The two checks around BecomeRoot show that
    // the result's answer follows the present state of its original and isn't fixed when the
    // result is made.
    const smart_ptr<Table_Indirect> result = MakeResult(smart_ptr<Table>(original.get()));
    EXPECT_TRUE(result->get_ReadsOnlyStoredValues());
    original->BecomeRoot();
    EXPECT_FALSE(result->get_ReadsOnlyStoredValues());
    const smart_ptr<zsql::Cursor> cursor = OpenOver(smart_ptr<I_TableEx>(result.get()), 1);
    // Read from the result and not through the cursor, whose first use could itself cause the
    // read. The same question to the cursor must therefore come second.
    EXPECT_EQ(10, result->get_Field(1)->get_Value()->get_Long()) << "the first record read when the cursor was made";
    EXPECT_EQ(10, cursor->get_Field(1)->get_Value()->get_Long());
}

} // namespace
} // namespace qmx
