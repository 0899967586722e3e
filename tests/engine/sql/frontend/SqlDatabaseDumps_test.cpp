// The dump and load entries of an SQL database on disk, in both kinds (1 SQL, 2 XML),
// with arguments they cannot work on: a closed database, a null table, a null
// location. Each is refused with an error before any dump file is made, and the
// database keeps its records.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/io/I_Location.h"
#include "base/object/I_Table.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/engine/sql/dump/SqlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

// The codes that the refusals must carry: the first for a closed database, the second for a null
// table or location.
constexpr uint32_t kErrFileNotOpen = 0x59505;
constexpr uint32_t kErrInvalidParameter = 0x99513;
constexpr OS_Type kUnix = static_cast<OS_Type>(0);

// Each test starts with an open database named shop, whose table t holds two records, and with one
// dump of that table in each kind. The table pointer is kept as a member so that a test can still
// pass it after closing the database.
class SqlDatabaseDumpsTest : public test::SqlDumpTest
{
protected:
    void SetUp() override
    {
        SqlDumpTest::SetUp();
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(Location("shop"));
        mDatabase->Create();
        Run(*mDatabase, "CREATE TABLE t (k LONG, s VARCHAR(20))");
        Run(*mDatabase, "INSERT INTO t (k, s) VALUES (1, 'one')");
        Run(*mDatabase, "INSERT INTO t (k, s) VALUES (2, 'two')");
        mTable = smart_ptr<I_TableEx>(mDatabase->get_TableEx(String("t")));
        // A dump of the table, for the loads.
        mDatabase->DumpTable(mTable, Location("t.xml"), 2, kDumpStructureAndData, false, kUnix, "UTF-8");
        // With real dump files in place, a load into no table can only be refused for its table
        // and not for a missing file.
        mDatabase->DumpTable(mTable, Location("t.sql"), 1, kDumpStructureAndData, false, kUnix, "UTF-8");
    }
    void TearDown() override
    {
        // The table is let go before its database is closed and released.
        mTable = nullptr;
        // The closed database test leaves the database closed, so Close is called only when it is
        // open.
        if (mDatabase->get_IsOpen())
            mDatabase->Close();
        mDatabase = nullptr;
        SqlDumpTest::TearDown();
    }

    bool Exists(const char* name) const
    {
        struct stat info;
        return stat(PathOf(name).c_str(), &info) == 0;
    }

    // Counts the records through a table fetched anew, not through mTable, which may date from
    // before a close. A closed database is opened for the count and closed again, so the caller
    // finds it in the state it was in.
    uint32_t Records()
    {
        const bool wasOpen = mDatabase->get_IsOpen();
        if (!wasOpen)
            mDatabase->Open();
        const uint32_t count = mDatabase->get_Table(String("t"))->get_RecordCount();
        if (!wasOpen)
            mDatabase->Close();
        return count;
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
    smart_ptr<I_TableEx> mTable;
};

// One refused call with the name that its failures are traced under. The lambdas capture by
// reference and run later in the loop, so whatever they use has to live as long as the array.
struct Case
{
    const char* what;
    std::function<void()> call;
};

TEST_F(SqlDatabaseDumpsTest, ADumpOfAClosedDatabaseIsRefusedBeforeAnyFileIsMade)
{
    // mTable stays held over this close, for the two DumpTable cases below.
    mDatabase->Close();
    const Case cases[] = {
        {"Dump XML", [&] { mDatabase->Dump(Location("out"), 2, kDumpStructureAndData, true, kUnix, ""); }},
        {"Dump XML structure", [&] { mDatabase->Dump(Location("out"), 2, kDumpStructure, true, kUnix, ""); }},
        {"Dump SQL", [&] { mDatabase->Dump(Location("out"), 1, kDumpStructureAndData, false, kUnix, ""); }},
        {"Dump SQL data", [&] { mDatabase->Dump(Location("out"), 1, kDumpData, false, kUnix, ""); }},
        {"DumpTable XML of a table held over the close",
         [&] { mDatabase->DumpTable(mTable, Location("out"), 2, kDumpStructureAndData, true, kUnix, ""); }},
        {"DumpTable SQL of a table held over the close",
         [&] { mDatabase->DumpTable(mTable, Location("out"), 1, kDumpStructureAndData, false, kUnix, ""); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const test::ThrownError refused = ErrorOf(c.call);
        EXPECT_EQ(refused.code, kErrFileNotOpen);
        // The error names the database's own path and not the dump's target, out.
        EXPECT_EQ(refused.param, Utf8(*mDatabase->get_Location()->get_Path()));
        EXPECT_FALSE(Exists("out"));
        // A refused dump must not have opened the database on its way.
        EXPECT_FALSE(mDatabase->get_IsOpen());
        // A failed expectation does not stop the loop, so a file that one case wrongly made is
        // removed before it can fail the next. When there is no file, remove just returns an
        // error, which is ignored.
        std::remove(PathOf("out").c_str());
    }
    // Records opens the database itself, which also shows that it can still be opened after the
    // refusals.
    EXPECT_EQ(Records(), 2u);
}

TEST_F(SqlDatabaseDumpsTest, ANullTableOrLocationIsRefusedBeforeAnyFileIsMade)
{
    // Each case below passes exactly one of these two nulls and is otherwise complete, so the
    // refusal can only come from that argument. The database stays open throughout.
    const smart_ptr<I_TableEx> none;
    const smart_ptr<I_Location> nowhere;
    const Case cases[] = {
        {"DumpTable SQL of no table",
         [&] { mDatabase->DumpTable(none, Location("out"), 1, kDumpStructureAndData, false, kUnix, ""); }},
        {"DumpTable XML of no table",
         [&] { mDatabase->DumpTable(none, Location("out"), 2, kDumpStructureAndData, false, kUnix, ""); }},
        {"LoadDumpTable SQL into no table", [&] { mDatabase->LoadDumpTable(none, Location("t.sql"), 1, "UTF-8"); }},
        {"LoadDumpTable XML into no table", [&] { mDatabase->LoadDumpTable(none, Location("t.xml"), 2, "UTF-8"); }},
        {"DumpTable SQL to nowhere",
         [&] { mDatabase->DumpTable(mTable, nowhere, 1, kDumpStructureAndData, false, kUnix, ""); }},
        {"DumpTable XML to nowhere",
         [&] { mDatabase->DumpTable(mTable, nowhere, 2, kDumpStructureAndData, false, kUnix, ""); }},
        {"Dump SQL to nowhere", [&] { mDatabase->Dump(nowhere, 1, kDumpStructureAndData, false, kUnix, ""); }},
        {"Dump XML to nowhere", [&] { mDatabase->Dump(nowhere, 2, kDumpStructureAndData, false, kUnix, ""); }},
        {"LoadDumpTable SQL from nowhere", [&] { mDatabase->LoadDumpTable(mTable, nowhere, 1, "UTF-8"); }},
        {"LoadDumpTable XML from nowhere", [&] { mDatabase->LoadDumpTable(mTable, nowhere, 2, "UTF-8"); }},
        {"LoadDump SQL from nowhere", [&] { mDatabase->LoadDump(nowhere, Location("shop"), 1, "UTF-8"); }},
        {"LoadDump XML from nowhere", [&] { mDatabase->LoadDump(nowhere, Location("shop"), 2, "UTF-8"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.call).code, kErrInvalidParameter);
        EXPECT_FALSE(Exists("out"));
        std::remove(PathOf("out").c_str());
        // Counted after each case, since half of the calls are loads that could change the table
        // before failing. The LoadDump cases even name shop, the path of this very database, as
        // their target.
        EXPECT_EQ(Records(), 2u);
    }
}

} // namespace
} // namespace qmx
