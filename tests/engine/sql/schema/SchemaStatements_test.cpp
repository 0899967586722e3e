// Schema statements run from SQL text through the SQL database: CREATE TABLE with
// columns and constraints, CREATE TABLE ... AS a query (names, types, flags and
// records copied; a failing copy leaves no table behind), CREATE and DROP INDEX,
// CREATE BINARY LINK and DROP LINK.
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Node_TabledDef_FromSelect.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// Cursor settings shared by the fixture's Select and by SourceQuery, so both kinds of cursor
// behave alike.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr EValueAccess kChange = kValueAccess_Completion;

// Runs statements against a database in the file schema.db, which each test creates anew. Tests
// look at the resulting tables directly instead of querying them, so they see field flags and
// record counts too.
class SchemaStatementsTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        // Each volume under its own name: without extensions they would share one file.
        SetDefaultExtentions();
        // The base class's SetUp comes first because mDatabase is used here. Schema and location
        // are both given before Create.
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("schema.db")));
        mDatabase->Create();
    }

    void Execute(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    // Returns the cursor that the statement leaves, also for CREATE TABLE ... AS, where it is the
    // cursor of the inner query.
    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
    }
    // Walks the table list and compares names exactly, case included. A missing table gives null
    // and no error, so a test can check that a table is absent.
    smart_ptr<I_TableEx> Find(const char* name) const
    {
        // A named object, so that warnings stay off until the function returns.
        const WarningsOff quiet;
        for (uint32_t i = 1; i <= mDatabase->get_Tables()->get_Count(); ++i)
            if (test::Narrow(mDatabase->get_Tables()->get_ItemAt(i)->get_Name()) == name)
                return mDatabase->get_Tables()->get_ItemAt(i);
        return nullptr;
    }
    // The long values of one column, record by record.
    static std::vector<int64_t> Longs(I_Table& table, uint16_t column)
    {
        // Moves the table's own record position and leaves it after the last record. A caller that
        // wants field values afterwards has to call FirstRecord again.
        std::vector<int64_t> values;
        for (bool more = table.FirstRecord(); more; more = table.NextRecord())
            values.push_back(table.get_Field(column)->get_Value()->get_Long());
        return values;
    }
    // The source table s(a LONG NOT NULL, b VARCHAR(12) INDEXED, c DOUBLE) of three rows.
    void MakeSource()
    {
        // The rows go in as 3, 1, 2, so a copy made with ORDER BY a differs from the stored order
        // and shows that the sorting took effect.
        Execute("CREATE TABLE s (a LONG NOT NULL, b VARCHAR(12) INDEXED, c DOUBLE)");
        Execute("INSERT INTO s (a, b, c) VALUES (3, 'three', 3.5)");
        Execute("INSERT INTO s (a, b, c) VALUES (1, 'one', 1.5)");
        Execute("INSERT INTO s (a, b, c) VALUES (2, 'two', 2.5)");
    }

    // As a member it is made before SetUp runs and destroyed after TearDown, so the folder is
    // there as long as the database is in use.
    test::ScratchFolder mFolder{"schemastatements"};
    smart_ptr<test::MemorySchema> mSchema;
};

// Checks the class of the error as well as its code: an exception of an unrelated class is not
// caught here and fails the test on its own. A run without an error is reported as a failure.
template <class Error> void ExpectCode(uint32_t code, const std::function<void()>& run)
{
    try
    {
        run();
        ADD_FAILURE() << "no error";
    }
    catch (const Error& error)
    {
        EXPECT_EQ(code, error.get_ErrorCode());
    }
}

TEST_F(SchemaStatementsTest, CreateTableMakesFieldsAndConstraintsInOrder)
{
    Execute("CREATE TABLE t (id LONG PRIMARY KEY, name VARCHAR(20) NOT NULL, note DOUBLE, UNIQUE (name))");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(3u, t->get_FieldCount());
    EXPECT_EQ("id", test::Narrow(t->get_Field(1)->get_Name()));
    EXPECT_EQ(kTypeVarChar, t->get_Field(2)->get_Type());
    EXPECT_EQ(20u, t->get_Field(2)->get_MaxLength());
    EXPECT_FALSE(t->get_Field(2)->get_Nullable());
    // UNIQUE (name) is written as a table constraint after the columns, yet it shows in the flag
    // of the field it names.
    EXPECT_TRUE(t->get_Field(2)->get_Unique());
    EXPECT_EQ(kTypeDouble, t->get_Field(3)->get_Type());

    // A second primary key fails when it is appended; the table goes again.
    ExpectCode<xConstraintError>(0x23509, [&] { Execute("CREATE TABLE u (a LONG PRIMARY KEY, b LONG, PRIMARY KEY (b))"); });
    // The first primary key was already accepted when the second one failed, so the table has to
    // be removed as a whole.
    EXPECT_FALSE(Find("u"));
}

TEST_F(SchemaStatementsTest, CreateTableAsCopiesNamesTypesFlagsAndRecords)
{
    MakeSource();
    // The condition leaves the rows 3 and 2, and the sorting turns them into 2, 3.
    Execute("CREATE TABLE t AS SELECT a, b, c FROM s WHERE a > 1 ORDER BY a");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(3u, t->get_FieldCount());
    EXPECT_EQ("a", test::Narrow(t->get_Field(1)->get_Name()));
    EXPECT_EQ("b", test::Narrow(t->get_Field(2)->get_Name()));
    EXPECT_EQ(kTypeLong, t->get_Field(1)->get_Type());
    EXPECT_EQ(kTypeVarChar, t->get_Field(2)->get_Type());
    EXPECT_EQ(12u, t->get_Field(2)->get_MaxLength());
    EXPECT_EQ(kTypeDouble, t->get_Field(3)->get_Type());
    // The new statement declares no flags; NOT NULL and INDEXED come from the source table's
    // columns.
    EXPECT_FALSE(t->get_Field(1)->get_Nullable());
    EXPECT_TRUE(t->get_Field(2)->get_Indexed());

    EXPECT_EQ(std::vector<int64_t>({2, 3}), Longs(*t, 1));
    // Longs has run to the end of the table, so the position goes back to the first record, the
    // one with a = 2.
    t->FirstRecord();
    EXPECT_EQ("two", test::Narrow(t->get_Field(2)->get_Value()->get_String(-1)));
    EXPECT_EQ(2.5, t->get_Field(3)->get_Value()->get_Double());

    // The copy ran with index upkeep off; it is back on and the index knows the
    // copied records.
    EXPECT_TRUE(t->get_IndexChanges());
    // The source was read by force during the copy, and that switch must be off again afterwards.
    EXPECT_FALSE(Find("s")->get_ForceRead());
    // The clone gives a search key of the column's own type. Writing the text into the field's
    // value itself would change the current record's value.
    smart_ptr<I_Value> three = t->get_Field(2)->get_Value()->Clone(false);
    three->put_String(String("three"));
    uint32_t count = 0;
    // The search goes through the index and not over the records, so it finds "three" only if the
    // index was brought up to date after the copy. The count of 1 also rules out a double entry.
    EXPECT_TRUE(t->get_Field(2)->ValueExists(smart_ptr<const I_Value>(three.get()), nullptr, &count,
                                             kSearch_Indexed));
    EXPECT_EQ(1u, count);
}

TEST_F(SchemaStatementsTest, CreateTableAsOverAnEmptyResultGivesTheFieldsAndTheQuerysCursor)
{
    MakeSource();
    // Select is used here because the cursor is wanted as well as the table. No row has a > 10, so
    // the fields must come from the result's columns and not from a first record.
    const smart_ptr<zsql::I_Cursor> cursor = Select("CREATE TABLE t AS SELECT a, b FROM s WHERE a > 10");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(2u, t->get_FieldCount());
    EXPECT_EQ(0u, t->get_RecordCount());
    ASSERT_TRUE(cursor);
    EXPECT_EQ(2u, cursor->get_FieldCount());
    EXPECT_EQ(0u, cursor->get_RecordCount());
}

TEST_F(SchemaStatementsTest, CreateTableAsHonoursTemporaryRamAndIfNotExists)
{
    MakeSource();
    Execute("CREATE TEMPORARY RAM TABLE t AS SELECT a FROM s");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->get_IsTemporary());
    EXPECT_EQ(3u, t->get_RecordCount());

    // IF NOT EXISTS leaves the table as it was; without it the name is refused.
    Execute("CREATE TABLE IF NOT EXISTS t AS SELECT a, b FROM s WHERE a = 1");
    // The second query would have given two fields and one record. One field and three records
    // show that the existing table was neither replaced nor added to.
    EXPECT_EQ(1u, Find("t")->get_FieldCount());
    EXPECT_EQ(3u, Find("t")->get_RecordCount());
    EXPECT_THROW(Execute("CREATE TABLE t AS SELECT a FROM s"), xException);
    // A failing copy drops the table it made itself. Here the name was refused, so the table that
    // was there before must not be dropped.
    EXPECT_EQ(3u, Find("t")->get_RecordCount());
}

TEST_F(SchemaStatementsTest, CreateTableAsTakesComputedAndRenamedColumns)
{
    MakeSource();
    Execute("CREATE TABLE t AS SELECT a * 10 AS tens, b AS name, a FROM s ORDER BY a");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(3u, t->get_FieldCount());
    EXPECT_EQ("tens", test::Narrow(t->get_Field(1)->get_Name()));
    EXPECT_EQ("name", test::Narrow(t->get_Field(2)->get_Name()));
    // The calculated column becomes an ordinary stored field of the new table; the expression is
    // not carried over.
    EXPECT_FALSE(t->get_Field(1)->get_IsMethod());
    // The values 1, 2, 3 times 10, in the order of the query.
    EXPECT_EQ(std::vector<int64_t>({10, 20, 30}), Longs(*t, 1));
    EXPECT_EQ(std::vector<int64_t>({1, 2, 3}), Longs(*t, 3));
}

// A result column that the new table refuses (a second "a") is left out; the
// columns after it still get their own values.
TEST_F(SchemaStatementsTest, CreateTableAsLeavesOutARefusedColumnWithoutShiftingTheOthers)
{
    MakeSource();
    // The result has three columns and the table only two fields, so c moves from column 3 of the
    // result to field 2. A copy that went by equal positions would put the second a there and give
    // 1, 2, 3 in place of 1.5, 2.5, 3.5.
    Execute("CREATE TABLE t AS SELECT a, a, c FROM s ORDER BY a");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(2u, t->get_FieldCount());
    EXPECT_EQ("c", test::Narrow(t->get_Field(2)->get_Name()));
    EXPECT_EQ(std::vector<int64_t>({1, 2, 3}), Longs(*t, 1));
    std::vector<double> c;
    for (bool more = t->FirstRecord(); more; more = t->NextRecord())
        c.push_back(t->get_Field(2)->get_Value()->get_Double());
    EXPECT_EQ(std::vector<double>({1.5, 2.5, 3.5}), c);
}

// A stored table that records its forced-read switches and, when told to, fails
// when it is asked for its second record.
class ScriptedSource : public Table
{
public:
    using Table::Table;
    // The first record comes from FirstRecord, which is not changed, so the error strikes when the
    // copy is already under way and the new table exists.
    bool NextRecord() override
    {
        if (mFail)
            throw xTableError(0x70505, "s");
        return Table::NextRecord();
    }
    // Notes the switch and passes it on, so the table still behaves as a real one.
    void put_ForceRead(bool force) override
    {
        mForceReads.push_back(force);
        Table::put_ForceRead(force);
    }

    bool mFail = false;
    // The switches in the order they came; {true, false} means turned on once and then off once.
    std::vector<bool> mForceReads;
};

// A query that leaves a cursor over a table of its own.
class SourceQuery : public zsql::SqlNode
{
public:
    explicit SourceQuery(const smart_ptr<I_TableEx>& table) : mTable(table) {}
    // Leaves a new cursor over the table in the environment, where the node that runs this query
    // finds its result. The plan argument is not used.
    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        environment.mCursor = smart_ptr<zsql::I_Cursor>(
            new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(environment.mSqlDatabase), mTable, kLocation,
                             kLock, kDirection));
    }

    smart_ptr<I_TableEx> mTable;
};

// Builds the CREATE TABLE ... AS node by hand instead of from SQL text, so that its query can be a
// SourceQuery over the scripted table.
class CopyFromSourceTest : public SchemaStatementsTest
{
protected:
    void SetUp() override
    {
        SchemaStatementsTest::SetUp();
        mSource = smart_ptr<ScriptedSource>(
            new ScriptedSource(mDatabase.get(), String("s"), 900, kTblPermanent, kStorage_RAM, 1));
        // The storage is created before the first field and the first record go in.
        mSource->get_Storage()->Create();
        const smart_ptr<I_Field> a = mSource->CreateField(String("a"), kTypeLong, 0, nullptr);
        for (int32_t v = 1; v <= 3; ++v)
        {
            // Each record is built in three steps: a blank one, the value put into it, then the
            // adding. The value is set through the same access mode with which the blank record
            // was begun.
            mSource->SetBlank(kChange);
            a->get_Value(kChange)->put_Long(v);
            mSource->AddRecord();
        }
        mNode = smart_ptr<zsql::Node_TabledDef_FromSelect>(new zsql::Node_TabledDef_FromSelect(
            "t", zsql::kTmpLocation_None, false, false,
            smart_ptr<zsql::SqlNode>(new SourceQuery(smart_ptr<I_TableEx>(mSource.get())))));
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(""), nullptr));
    }
    void TearDown() override
    {
        // The environment refers to the database and may still hold the cursor over the source, so
        // it goes before the base class takes the database down.
        mEnvironment.reset();
        SchemaStatementsTest::TearDown();
    }

    smart_ptr<ScriptedSource> mSource;
    smart_ptr<zsql::Node_TabledDef_FromSelect> mNode;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
};

TEST_F(CopyFromSourceTest, TheSourceIsReadByForceForTheWholeCopy)
{
    // Preparation has to come before the run; a statement given as text goes through both without
    // the caller seeing it.
    mNode->PreprocessSql(*mEnvironment);
    mNode->ExecuteSql(*mEnvironment, nullptr);
    ASSERT_TRUE(Find("t"));
    EXPECT_EQ(std::vector<int64_t>({1, 2, 3}), Longs(*Find("t"), 1));
    // The forced read is switched on once for all the records and not again for each one.
    EXPECT_EQ(std::vector<bool>({true, false}), mSource->mForceReads);
    EXPECT_TRUE(Find("t")->get_IndexChanges());
    // The successful copy leaves the value 1 here; the failing copy in the next test leaves 0.
    EXPECT_EQ(1u, mEnvironment->mQueryFlags);
}

TEST_F(CopyFromSourceTest, AFailingCopyDropsTheNewTableAndStopsTheForcedRead)
{
    // Set only now, after SetUp has filled the table, so the error belongs to the copy alone.
    mSource->mFail = true;
    mNode->PreprocessSql(*mEnvironment);
    ExpectCode<xTableError>(0x70505, [&] { mNode->ExecuteSql(*mEnvironment, nullptr); });
    EXPECT_FALSE(Find("t")) << "the half-made table is dropped";
    // The same pair as after a good copy: the switch is turned off on the way out of the error as
    // well. Otherwise the source would stay in forced reading for later users.
    EXPECT_EQ(std::vector<bool>({true, false}), mSource->mForceReads);
    EXPECT_EQ(0u, mEnvironment->mQueryFlags);
}

TEST_F(SchemaStatementsTest, IndexStatementsAddAndDropTheIndexConstraints)
{
    Execute("CREATE TABLE t (a LONG, b LONG)");
    Execute("CREATE UNIQUE INDEX i ON t (a)");
    const smart_ptr<I_TableEx> t = Find("t");
    // A unique index sets both flags of its field, a plain one, as for b below, only the indexed
    // flag.
    EXPECT_TRUE(t->get_Field(1)->get_Unique());
    EXPECT_TRUE(t->get_Field(1)->get_Indexed());
    Execute("CREATE INDEX j ON t (b)");
    EXPECT_TRUE(t->get_Field(2)->get_Indexed());
    EXPECT_FALSE(t->get_Field(2)->get_Unique());

    Execute("DROP INDEX i ON t");
    EXPECT_FALSE(t->get_Field(1)->get_Unique());
    Execute("DROP INDEX j ON t");
    EXPECT_FALSE(t->get_Field(2)->get_Indexed());
    // The index i was dropped above, so a second drop finds the table but not the index.
    ExpectCode<xException>(0x83507, [&] { Execute("DROP INDEX i ON t"); });
    // The table is looked up before the index: with both missing, the error is the one for the
    // table.
    ExpectCode<xTableError>(0x70503, [&] { Execute("DROP INDEX j ON nosuch"); });
}

TEST_F(SchemaStatementsTest, DatabaseStatementsMakeAndRemoveADiskDatabase)
{
    Execute("CREATE DATABASE \"other.db\"");
    // The name is taken as written, its own ending included, and the extension is added after it:
    // other.db becomes other.db.zdb.
    EXPECT_TRUE(std::ifstream("other.db.zdb").good());
    ExpectCode<xDBError>(0x51506, [&] { Execute("CREATE DATABASE \"other.db\""); });
    // With IF NOT EXISTS the existing database is no error. The statement would throw here and
    // fail the test otherwise.
    Execute("CREATE DATABASE IF NOT EXISTS \"other.db\"");

    Execute("DROP DATABASE \"other.db\"");
    EXPECT_FALSE(std::ifstream("other.db.zdb").good());
    ExpectCode<xDBError>(0x51504, [&] { Execute("DROP DATABASE \"other.db\""); });
    // The database is already gone, and IF EXISTS turns the error of the line before into nothing.
    Execute("DROP DATABASE IF EXISTS \"other.db\"");
}

TEST_F(SchemaStatementsTest, DropDatabaseDeletesOnlyTheOwnFilesOfADatabase)
{
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before DROP DATABASE looks at it.
    const auto write = [](const char* path, const std::string& text) { std::ofstream(path) << text; };
    // A missing file reads as an empty text, so comparing the contents also shows that the file
    // still exists.
    const auto read = [](const char* path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    // Files named like a database that are none: a short text, and one long enough
    // for the header but without its mark. Nothing is deleted.
    for (const std::string& text : {std::string("not a database\n"), std::string(4096, 'x')})
    {
        write("victim.zdb", text);
        write("victim.dat", "data");
        // IF EXISTS excuses only a missing database. Here a file is found that is no database, and
        // both forms must refuse it with the same error.
        for (const char* drop : {"DROP DATABASE victim", "DROP DATABASE IF EXISTS victim"})
            ExpectCode<xOSFileError>(0x59509, [&] { Execute(drop); });
        EXPECT_EQ(text, read("victim.zdb"));
        EXPECT_EQ("data", read("victim.dat"));
    }

    // A database that keeps everything in its description file owns no other file:
    // files beside it under its names are left.
    {
        // The block ends the life of this second database object before the statement below
        // deletes its file.
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        const smart_ptr<zsql::SqlDatabase> single(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        single->put_Location(smart_ptr<I_Location>(CreateDiskLocation("single")));
        // The mode is set before Create, as it decides which files the database is made of.
        single->put_Mode(kDscDatBlbInd);
        single->Create();
        single->Close();
    }
    // Written after the database was closed. Each file holds its own name as its content, so the
    // check below notices a changed file as well as a deleted one.
    for (const char* other : {"single.dat", "single.blb", "single.ind"})
        write(other, other);
    Execute("DROP DATABASE single");
    EXPECT_FALSE(std::ifstream("single.zdb").good());
    for (const char* other : {"single.dat", "single.blb", "single.ind"})
        EXPECT_EQ(other, read(other));

    // Without a special mode the database consists of four files. All four are its own, so all
    // four have to go with it.
    Execute("CREATE DATABASE whole");
    for (const char* file : {"whole.zdb", "whole.dat", "whole.blb", "whole.ind"})
        EXPECT_TRUE(std::ifstream(file).good()) << file;
    Execute("DROP DATABASE whole");
    for (const char* file : {"whole.zdb", "whole.dat", "whole.blb", "whole.ind"})
        EXPECT_FALSE(std::ifstream(file).good()) << file;
}

// What preparation checks; making the link itself is the database's.
TEST_F(SchemaStatementsTest, BinaryLinkStatementsCheckTheirTablesAndNames)
{
    Execute("CREATE TABLE a (p LONG)");
    Execute("CREATE TABLE b (q LONG)");
    // The owner c is neither of the two tables, which gives a code of its own, different from the
    // one for a table that does not exist.
    ExpectCode<xTableError>(0x70502, [&] { Execute("CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY OWNER c"); });
    // A missing table gives the same code on either side of the link.
    ExpectCode<xTableError>(0x70503, [&] { Execute("CREATE BINARY LINK m ON TABLES (a, nosuch) AS ONE TO MANY"); });
    ExpectCode<xTableError>(0x70503, [&] { Execute("CREATE BINARY LINK m ON TABLES (nosuch, b) AS ONE TO MANY"); });
    // OWNER naming the second table makes it the left one: the missing first table
    // is then the right side.
    ExpectCode<xTableError>(0x70503, [&] {
        Execute("CREATE BINARY LINK m ON TABLES (nosuch, b) AS ONE TO MANY OWNER b");
    });
    // A table's name is taken, also for OR REPLACE and IF NOT EXISTS.
    for (const char* text : {"CREATE BINARY LINK a ON TABLES (a, b) AS ONE TO MANY",
                             "CREATE OR REPLACE BINARY LINK a ON TABLES (a, b) AS ONE TO MANY",
                             "CREATE BINARY LINK IF NOT EXISTS a ON TABLES (a, b) AS ONE TO MANY"})
        ExpectCode<xLinkError>(0x81501, [&] { Execute(text); });
    // No link was ever made under this name, so the drop is refused.
    ExpectCode<xLinkError>(0x81502, [&] { Execute("DROP LINK l"); });
}

} // namespace
} // namespace qmx
