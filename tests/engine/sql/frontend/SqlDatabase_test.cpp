// The SQL database object: its interface table, the cursor registry and cursor IDs,
// Close and destruction, the batch form of SqlExecute, the schema changes that empty
// the plan pool, and the free functions beside it.
#include "engine/sql/frontend/SqlDatabase.h"

#include <string>
#include <vector>

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/FakeCursor.h"

namespace qmx
{
namespace
{

using test::StatementLog;
using zsql::SqlEnvironment;

// A cursor that notes, in a shared list, when its database tells it that it goes.
class WatchingCursor : public test::FakeCursor
{
public:
    // The list is kept by reference, so it must outlive the cursor; the test declares it before
    // its cursors for that reason.
    WatchingCursor(const UChar* name, std::vector<std::string>& told) : FakeCursor(name), mTold(told) {}

    // Only notes the name and does not take the cursor out of the registry, so the database has to
    // empty the registry by itself.
    void OnDatabaseDestroy() override { mTold.push_back(test::Narrow(get_Name())); }

private:
    std::vector<std::string>& mTold;
};

using SqlDatabaseTest = test::SqlRunTest;

TEST_F(SqlDatabaseTest, EverySideAnswersThroughOneInterfaceTableAndOneCount)
{
    zsql::SqlDatabase& database = *mDatabase;
    for (uint32_t id : {IID_I_Database, IID_I_DatabaseEx, IID_I_Encryptable, IID_I_Localizable, IID_I_SchemaStorable,
                        IID_I_ForeignPlugin, IID_I_SqlDatabase, IID_I_SqlDatabaseEx})
        EXPECT_NE(nullptr, database.QueryInterface(id)) << id;
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(&database), database.QueryInterface(IID_I_SqlDatabase));

    // AddRef answers the count after adding, so one less is the count before; the Release takes
    // the extra reference back.
    const int32_t references = database.AddRef() - 1;
    database.Release();
    {
        const smart_ptr<I_Database> base = database.get_BaseDatabase();
        const smart_ptr<I_DatabaseEx> engine = database.get_BaseDatabaseEx();
        EXPECT_EQ(static_cast<I_Database*>(&database), base.get());
        EXPECT_EQ(static_cast<I_DatabaseEx*>(&database), engine.get());
        // Two smart pointers to different interfaces and this AddRef make three more on a single
        // count: from 1 it would go to 4. Separate counts for each interface would give less.
        EXPECT_EQ(references + 3, database.AddRef());
        database.Release();
    }
    // The pointer is typed as the engine's interface, but the object behind it still answers for
    // the SQL side.
    const smart_ptr<I_DatabaseEx> made = zsql::CreateSqlDatabaseEx(kStorage_RAM);
    EXPECT_NE(nullptr, made->QueryInterface(IID_I_SqlDatabaseEx));
}

TEST_F(SqlDatabaseTest, CursorIDsAreTheLowestFreeOnesAndRunOutWithAnError)
{
    zsql::SqlDatabase& database = *mDatabase;
    database.FreeCursorID(65535);
    EXPECT_EQ(1u, database.GetNextCursorID()) << "giving back an ID never taken changes nothing";
    EXPECT_EQ(2u, database.GetNextCursorID());
    database.FreeCursorID(1);
    // Freeing 0, which is no cursor's ID, must be ignored as well: the next call gives 1, and the
    // one after gives 3 because 2 is still taken.
    database.FreeCursorID(0);
    EXPECT_EQ(1u, database.GetNextCursorID());
    EXPECT_EQ(3u, database.GetNextCursorID());

    // IDs 1 to 3 are taken already, so this uses up all the rest. ASSERT stops at the first wrong
    // ID instead of reporting tens of thousands of them.
    for (uint32_t id = 4; id <= zsql::SqlDatabase::kMaxCursorID; ++id)
        ASSERT_EQ(id, database.GetNextCursorID());
    EXPECT_THROW(database.GetNextCursorID(), zsql::xCursorError);
    database.FreeCursorID(65535);
    EXPECT_EQ(65535u, database.GetNextCursorID());
    // Freed IDs on both sides of a 64-ID boundary come back lowest first.
    for (const uint16_t id : {uint16_t(200), uint16_t(65), uint16_t(64)})
        database.FreeCursorID(id);
    // Freed as 200, 65, 64 and handed out as 64, 65, 200: the order of freeing does not count.
    for (const uint32_t id : {64u, 65u, 200u})
        EXPECT_EQ(id, database.GetNextCursorID());
    // The three freed IDs are taken again, so the range is full once more and the call throws as
    // before.
    EXPECT_THROW(database.GetNextCursorID(), zsql::xCursorError);
}

TEST_F(SqlDatabaseTest, TheRegistryKeepsCursorsInOrderWithoutReferences)
{
    zsql::SqlDatabase& database = *mDatabase;
    std::vector<std::string> told;
    const smart_ptr<WatchingCursor> a(new WatchingCursor(u"a", told));
    const smart_ptr<WatchingCursor> b(new WatchingCursor(u"b", told));
    const smart_ptr<WatchingCursor> c(new WatchingCursor(u"c", told));
    const smart_ptr<WatchingCursor> stranger(new WatchingCursor(u"x", told));
    // The count before the cursor is registered, to compare with the count after.
    const int32_t references = a->AddRef() - 1;
    a->Release();

    EXPECT_EQ(1u, database.AddCursor(*a));
    EXPECT_EQ(2u, database.AddCursor(*b));
    EXPECT_EQ(3u, database.AddCursor(*c));
    // Registering added no reference: the count rises only by this AddRef. The registry therefore
    // keeps nothing alive, and a cursor must be removed before it goes.
    EXPECT_EQ(references + 1, a->AddRef());
    a->Release();
    // Removing a cursor that was never added changes nothing.
    database.RemoveCursor(*stranger);
    EXPECT_EQ(3u, database.get_CursorCount());
    // Positions run from 1 to the count; 0 and 4, just outside the three cursors, answer null.
    EXPECT_EQ(b.get(), database.get_Cursor(2));
    EXPECT_EQ(nullptr, database.get_Cursor(0));
    EXPECT_EQ(nullptr, database.get_Cursor(4));

    // The cursors behind a removed one move up, so c takes position 2. Adding b again puts it at
    // the end, and the order becomes a, c, b.
    database.RemoveCursor(*b);
    EXPECT_EQ(c.get(), database.get_Cursor(2));
    database.AddCursor(*b);

    StatementLog log;
    test::CachePlan(database, "COMMIT", log, {nullptr});
    database.Close();
    // Close tells the cursors from last to first: a, c, b is told as b, c, a. It also leaves the
    // registry and the plan pool empty, as the next two lines check.
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), told);
    EXPECT_EQ(0u, database.get_CursorCount());
    EXPECT_EQ(0u, database.get_PlansPool()->get_Count());
}

TEST_F(SqlDatabaseTest, DestroyingTheActiveDatabaseLeavesTheLocalConnectionWithoutOne)
{
    const smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
    smart_ptr<zsql::SqlDatabase> other = test::NewSqlDatabase();

    connection->put_ActiveDatabase(smart_ptr<zsql::I_SqlDatabase>(mDatabase.get()));
    // The database that goes here is not the active one, so the connection must keep the one it
    // has.
    other = nullptr;
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(mDatabase.get()), connection->get_ActiveDatabase().get());
    // The connection holds no counted reference: if it did, the database would live on past this
    // line and would still be the active one.
    mDatabase = nullptr;
    EXPECT_FALSE(connection->get_ActiveDatabase());
}

TEST_F(SqlDatabaseTest, BatchColumnsRunTheTextOncePerRow)
{
    const smart_ptr<I_Value> none;
    // Each inner list holds one parameter's values for all rows, so row n takes item n of every
    // list. The columns {1, 2, 3} and {4, 5, 6} make the rows (1, 4), (2, 5) and (3, 6).
    struct Case
    {
        const char* name;
        std::vector<std::vector<int32_t>> columns; // empty: a null array of columns
        bool nullColumns;
        uint32_t sum;
        std::vector<std::string> events;
        bool refused; // xDynamicSQLError 0x7001 before any row runs
    } cases[] = {
        {"unequal columns", {{1, 2, 3}, {4, 5}}, false, 0, {}, true},
        {"null array", {}, true, 0, {}, false},
        {"empty array", {}, false, 0, {}, false},
        {"two columns of three", {{1, 2, 3}, {4, 5, 6}}, false, 6, {"execute 1 1", "execute 1 2", "execute 1 3"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StatementLog log;
        std::vector<int32_t> seconds;
        test::CachePlan(*mDatabase, "COMMIT", log,
                        {[&](SqlEnvironment& environment)
                         {
                             // Each row reports two affected records and the batch answers their
                             // sum, so three rows give 6.
                             environment.mAffectedRecords = 2;
                             // The second value of each row is noted, to show that it comes from
                             // the second column at the same position.
                             seconds.push_back(environment.mBoundValues->get_ItemAt(2)->get_Long());
                         }});
        smart_ptr<zsql::ValueLists> columns;
        // A null array stays a null pointer here, while the empty array becomes a list without
        // columns; both run nothing and answer 0.
        if (!c.nullColumns)
        {
            columns = new zsql::ValueLists(10, true);
            for (const std::vector<int32_t>& column : c.columns)
            {
                const smart_ptr<zsql::ValueList> values(new zsql::ValueList(10, true));
                for (int32_t n : column)
                    values->AddItem(test::Longs(*mDatabase, {n})->get_ItemAt(1));
                columns->AddItem(values);
            }
        }
        if (c.refused)
        {
            try
            {
                mDatabase->SqlExecute(String("COMMIT"), columns);
                ADD_FAILURE() << "no error";
            }
            catch (const zsql::xDynamicSQLError& error)
            {
                EXPECT_EQ(ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION, error.get_ErrorCode());
                // The message counts the lists from 1 and measures each later list against the
                // first one.
                EXPECT_EQ("list 2 of the batch holds 2 values, list 1 holds 3", test::Narrow(error.get_Param(1)));
            }
        }
        else
            EXPECT_EQ(c.sum, mDatabase->SqlExecute(String("COMMIT"), columns));
        // For the refused case the expected log is empty, which shows that the lengths are
        // compared before the first row runs.
        EXPECT_EQ(c.events, log.events);
        if (c.sum > 0)
        {
            EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), seconds);
        }
        // The cached plan refers to log and seconds, which end with this pass of the loop, so it
        // is dropped before they go.
        mDatabase->get_PlansPool()->InvalidateAllPlans();
    }
}

TEST_F(SqlDatabaseTest, AFailingRowEndsTheBatchAndEarlierRowsStayDone)
{
    StatementLog log;
    test::CachePlan(*mDatabase, "COMMIT", log,
                    {[](SqlEnvironment& environment)
                     {
                         // Fails on the row whose value is 2, the second of three.
                         if (environment.mBoundValues->get_ItemAt(1)->get_Long() == 2)
                             throw xDBError(0x51508);
                     }});
    const smart_ptr<zsql::ValueLists> columns(new zsql::ValueLists(10, true));
    const smart_ptr<zsql::ValueList> column(new zsql::ValueList(10, true));
    for (int32_t n : {1, 2, 3})
        column->AddItem(test::Longs(*mDatabase, {n})->get_ItemAt(1));
    columns->AddItem(column);

    EXPECT_THROW(mDatabase->SqlExecute(String("COMMIT"), columns), xDBError);
    // Row 2 is in the log because the run is noted before the action throws; row 3 is missing
    // because the error leaves the batch at once.
    EXPECT_EQ((std::vector<std::string>{"execute 1 1", "execute 1 2"}), log.events);
}

TEST_F(SqlDatabaseTest, SchemaChangesThroughTheDatabaseEmptyItsPool)
{
    StatementLog log;
    test::CachePlan(*mDatabase, "COMMIT", log, {nullptr});
    const smart_ptr<I_Table> table = mDatabase->CreateTable(String("t"), kTblPermanent, kStorage_RAM, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());

    // Creating the table emptied the pool, so a plan is put back; without it the check after
    // DropTable would pass for nothing.
    test::CachePlan(*mDatabase, "COMMIT", log, {nullptr});
    mDatabase->DropTable(table);
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());

    // The tables a statement makes for its results are no schema objects.
    test::CachePlan(*mDatabase, "COMMIT", log, {nullptr});
    const smart_ptr<I_Table> result = mDatabase->CreateTable(String(), kTblResultTable, kStorage_RAM, 1);
    ASSERT_TRUE(result);
    // The plan survives both the making and the dropping of a result table, unlike with the
    // permanent table above.
    EXPECT_EQ(1u, mDatabase->get_PlansPool()->get_Count());
    mDatabase->DropTable(result);
    EXPECT_EQ(1u, mDatabase->get_PlansPool()->get_Count());
}

// A literal of two million bytes, a doubled quote in its middle, comes back whole.
TEST_F(SqlDatabaseTest, ALongLiteralComesBackWhole)
{
    // Each half is 1,048,576 characters. The doubled quote in the text stands for one quote in the
    // value, so 2,097,153 characters must come back.
    const std::string half(1 << 20, 'q');
    const std::string text = "SELECT '" + half + "''" + half + "'";
    const smart_ptr<zsql::I_Cursor> cursor =
        mDatabase->SqlSelect(String(text.c_str()), zsql::kCursorLocation_Server,
                             zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->FirstRecord());
    ASSERT_EQ(1u, cursor->get_FieldCount());
    // Compared inside EXPECT_TRUE, so that a failure does not print both strings of two million
    // characters.
    EXPECT_TRUE(test::Narrow(cursor->get_Field(1)->get_Value()->get_String(-1)) == half + "'" + half);
}

TEST_F(SqlDatabaseTest, TheFreeFunctionsBesideTheDatabase)
{
    EXPECT_FALSE(zsql::CreateSqlTrigger(nullptr));
    // Any address that is not null will do: it is only stored and compared here, and the test
    // calls nothing through it.
    zsql::I_Server* const server = reinterpret_cast<zsql::I_Server*>(this);
    zsql::SetServer(server);
    EXPECT_EQ(server, zsql::gpServer);
    // The global pointer is set back to null, or it would still point at this test object after
    // its end.
    zsql::SetServer(nullptr);
    EXPECT_EQ(nullptr, zsql::gpServer);
}

// The SQL database is told by its exact type, any other engine database by a cast:
// both must land on the same engine object that a plain cast would give.
TEST_F(SqlDatabaseTest, TheEngineDatabaseOfEachKindIsItsOwnEngineObject)
{
    const smart_ptr<Database> plain(new Database(kStorage_RAM));
    // Both pointers of a case name the same object through different bases, whose addresses may
    // differ. The expected one comes from the compiler's own cast, so a result that kept the
    // interface's address unadjusted would fail. Null must give null.
    struct Case
    {
        I_DatabaseEx* database;
        Database_imp* engine;
    } cases[] = {
        {static_cast<I_DatabaseEx*>(mDatabase.get()), static_cast<Database_imp*>(mDatabase.get())},
        {static_cast<I_DatabaseEx*>(plain.get()), static_cast<Database_imp*>(plain.get())},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.engine, zsql::EngineDatabaseOf(c.database));
}

} // namespace
} // namespace qmx
