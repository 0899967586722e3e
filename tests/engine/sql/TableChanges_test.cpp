// DROP TABLE and ALTER TABLE run from SQL text through the SQL database: tables and
// their dependent foreign keys dropped, RESTRICT refused, columns added, converted
// with their data, renamed and dropped, defaults set and dropped, constraints added
// and dropped, tables renamed; the errors of each; the changes kept by a disk
// database that is closed and opened again; role and privilege statements.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace
{

// Cursor settings that Reader::Query passes to SqlQuery: a server-side cursor, no locks, forward
// reading. The tests take flags and counts from its results, so nothing here needs to step back or
// edit through a cursor.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// Turns a thrown xException into its error code and a normal return into 0. A check against a
// fixed code therefore also fails when the statement wrongly succeeds, and a check against "not 0"
// accepts whichever engine error comes. Exceptions of other types pass through to the test
// framework.
uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

// What the tests read of a database, RAM or disk.
struct Reader
{
    // Borrowed, not owned: the database must outlive the Reader.
    zsql::SqlDatabase& database;

    // The empty list pointer means the text carries no parameter values. Engine errors leave as
    // exceptions, which is what CodeOf relies on.
    void Run(const std::string& text) const
    {
        database.SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>());
    }
    // For statements whose result matters: the tests read bit 0 of its flags, which reports a
    // schema change, and the record count from get_AsULong.
    smart_ptr<zsql::QueryResult> Query(const std::string& text) const
    {
        return database.SqlQuery(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
    }
    // Looks the table up anew on each call, so a check after a DROP or RENAME sees the current
    // catalogue. The tests read a null result as "no such table".
    smart_ptr<I_Table> Table(const char* name) const { return database.get_Table(String(name)); }
    // Null when the table is missing as well as when the column is, so a null result alone does
    // not tell which of the two is gone.
    smart_ptr<I_Field> Field(const char* table, const char* name) const
    {
        const smart_ptr<I_Table> t = Table(table);
        return t ? t->get_Field(String(name)) : nullptr;
    }
    // The column over the table's records in RecID order as text; "NULL" for NULL.
    std::vector<std::string> Texts(const char* table, const char* column) const
    {
        const smart_ptr<I_Table> t = Table(table);
        std::vector<std::string> values;
        // Walks the table's own record position, so a call moves it. The table must exist, because
        // the pointer is used without a check; an empty table gives an empty list.
        for (bool more = t->FirstRecord(); more; more = t->NextRecord())
        {
            const smart_ptr<I_Value> value = t->get_Field(String(column))->get_Value();
            values.push_back(value->get_IsNull() ? "NULL" : test::Narrow(value->get_String(-1)));
        }
        return values;
    }
    // Counts constraints by kind, whatever their names: a table whose one column has a REFERENCES
    // clause gives 1 for kConstraint_ForeignKey.
    int32_t CountOf(const char* table, EConstraintKind kind) const
    {
        const std::vector<EConstraintKind> kinds = ConstraintKinds(table);
        return static_cast<int32_t>(std::count(kinds.begin(), kinds.end(), kind));
    }
    std::vector<EConstraintKind> ConstraintKinds(const char* table) const
    {
        const I_Constrainable& constraints =
            *static_cast<I_Constrainable*>(Table(table)->QueryInterface(IID_I_Constrainable));
        std::vector<EConstraintKind> kinds;
        // Constraints are numbered from 1, so the loop runs up to and including the count.
        for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
            kinds.push_back(constraints.get_Constraint(i)->get_Kind());
        return kinds;
    }
};

// Fixture over a RAM database with an empty schema; the tests create the tables they need, and
// MakeT gives the common one. Database work goes through a Reader, the same helper that the disk
// test below uses.
class TableChangesTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        // A RAM database keeps nothing at its location, but needs one to be created.
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("tablechanges.db")));
        mDatabase->Create();
    }

    void Run(const std::string& text) const { Db().Run(text); }
    // Builds a fresh Reader on each call; it holds just a reference, so there is no state to keep
    // in step with mDatabase.
    Reader Db() const { return Reader{*mDatabase}; }
    // t (a LONG, s VARCHAR(10)) holding (1, '10'), (2, '25').
    void MakeT() const
    {
        // The texts of s are digits on purpose: the tests that change s to LONG expect '10' and
        // '25' to convert to 10 and 25.
        Run("CREATE TABLE t (a LONG, s VARCHAR(10))");
        Run("INSERT INTO t (a, s) VALUES (1, '10')");
        Run("INSERT INTO t (a, s) VALUES (2, '25')");
    }
};

TEST_F(TableChangesTest, DropTableRemovesTheTableAndReportsTheSchemaChange)
{
    MakeT();
    // Goes through Query instead of Run because the flags of the result are under test.
    const smart_ptr<zsql::QueryResult> result = Db().Query("DROP TABLE t");
    ASSERT_TRUE(result);
    EXPECT_EQ(1, result->get_Flags() & 1);
    EXPECT_FALSE(Db().Table("t"));

    // The table is gone by now, so the same statement fails with the missing-table code. With IF
    // EXISTS it succeeds as a no-op, and bit 0 of the flags stays clear because the schema did not
    // change.
    EXPECT_EQ(0x70503u, CodeOf([&] { Run("DROP TABLE t"); }));
    const smart_ptr<zsql::QueryResult> none = Db().Query("DROP TABLE IF EXISTS t");
    ASSERT_TRUE(none);
    EXPECT_EQ(0, none->get_Flags() & 1);
}

TEST_F(TableChangesTest, DropTableRestrictRefusesAnOwnedLinkAndCascadeDropsTheForeignKeys)
{
    Run("CREATE TABLE a (id LONG PRIMARY KEY)");
    Run("CREATE TABLE b (ref LONG REFERENCES a(id))");
    Run("INSERT INTO a (id) VALUES (1)");
    Run("INSERT INTO b (ref) VALUES (1)");
    // Guards the later check for 0: without a foreign key to begin with, that check would prove
    // nothing.
    ASSERT_EQ(1, Db().CountOf("b", kConstraint_ForeignKey));

    // The reference from b to a is enough for RESTRICT to refuse, and the refusal must leave a in
    // place.
    EXPECT_EQ(0x23001u, CodeOf([&] { Run("DROP TABLE a RESTRICT"); }));
    EXPECT_TRUE(Db().Table("a"));

    // Without a behaviour: CASCADE. The foreign key of b goes first, then a; b keeps
    // its records.
    Run("DROP TABLE a");
    EXPECT_FALSE(Db().Table("a"));
    ASSERT_TRUE(Db().Table("b"));
    EXPECT_EQ(0, Db().CountOf("b", kConstraint_ForeignKey));
    EXPECT_EQ(std::vector<std::string>({"1"}), Db().Texts("b", "ref"));
    // No record of a could match 7, so this insert passes just because the foreign key went with
    // a. It brings b from one record to two.
    Run("INSERT INTO b (ref) VALUES (7)");
    EXPECT_EQ(2u, Db().Table("b")->get_RecordCount());
}

TEST_F(TableChangesTest, ATableAViewReadsIsRefusedBeforeAnyForeignKeyGoes)
{
    Run("CREATE TABLE a (id LONG PRIMARY KEY)");
    Run("CREATE TABLE b (ref LONG REFERENCES a(id))");
    Run("CREATE VIEW v AS SELECT id FROM a");
    // The statement has no behaviour word, so it would cascade to the foreign key of b, yet the
    // view stops it. The key still being counted afterwards shows that the view is checked before
    // anything is dropped; a refusal halfway would leave b without its key.
    EXPECT_EQ(0x70508u, CodeOf([&] { Run("DROP TABLE a"); }));
    EXPECT_TRUE(Db().Table("a"));
    EXPECT_EQ(1, Db().CountOf("b", kConstraint_ForeignKey));

    Run("DROP VIEW v");
    Run("DROP TABLE a");
    EXPECT_FALSE(Db().Table("a"));
}

// The link joins both tables, but ownership decides: RESTRICT refuses a, the owner, and lets b go.
// The order matters, since the refusal has to be seen while the link still exists, which is before
// b is dropped.
TEST_F(TableChangesTest, OnlyTheOwnerOfABinaryLinkIsRefusedUnderRestrict)
{
    Run("CREATE TABLE a (p LONG)");
    Run("CREATE TABLE b (q LONG)");
    Run("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO ONE OWNER a");
    EXPECT_EQ(0x23001u, CodeOf([&] { Run("DROP TABLE a RESTRICT"); }));
    Run("DROP TABLE b RESTRICT");
    EXPECT_FALSE(Db().Table("b"));
    Run("DROP TABLE a CASCADE");
    EXPECT_FALSE(Db().Table("a"));
}

TEST_F(TableChangesTest, AddColumnChecksNamesAndNotNullAgainstTheRecords)
{
    MakeT();
    EXPECT_EQ(0x80501u, CodeOf([&] { Run("ALTER TABLE t ADD COLUMN a LONG"); }));
    // t holds two records, and a new column without a default would leave them NULL, against NOT
    // NULL. The column must not remain after the refusal.
    EXPECT_EQ(0x23511u, CodeOf([&] { Run("ALTER TABLE t ADD COLUMN c LONG NOT NULL"); }));
    EXPECT_FALSE(Db().Field("t", "c"));

    // The same column with a default is accepted, because the two existing records now have a
    // value to take.
    const smart_ptr<zsql::QueryResult> result = Db().Query("ALTER TABLE t ADD COLUMN c LONG NOT NULL DEFAULT 0");
    ASSERT_TRUE(result);
    // The result counts the records of the table, here two for a single action.
    EXPECT_EQ(2u, result->get_AsULong());
    EXPECT_EQ(1, result->get_Flags() & 1);
    const smart_ptr<I_Field> c = Db().Field("t", "c");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->get_Nullable());
    ASSERT_TRUE(c->get_DefaultValue());
    EXPECT_EQ(0, c->get_DefaultValue()->get_Long());

    // Several at once, with the constraint a column definition carries.
    Run("ALTER TABLE t ADD (d VARCHAR(5) UNIQUE, e DOUBLE)");
    ASSERT_TRUE(Db().Field("t", "d"));
    // The column has no default, so both old records have no value in it; UNIQUE accepts that.
    EXPECT_TRUE(Db().Field("t", "d")->get_Unique());
    EXPECT_EQ(kTypeDouble, Db().Field("t", "e")->get_Type());
    EXPECT_EQ(std::vector<std::string>({"10", "25"}), Db().Texts("t", "s"));

    // On an empty table NOT NULL needs no default.
    Run("CREATE TABLE vacant (p LONG)");
    // The count is 0 because the table has no records, and for the same reason nothing can break
    // NOT NULL. The word COLUMN is optional.
    EXPECT_EQ(0u, Db().Query("ALTER TABLE vacant ADD q LONG NOT NULL")->get_AsULong());
}

TEST_F(TableChangesTest, ChangeAndModifyConvertTheColumnAndKeepItsRecords)
{
    MakeT();
    // Gives s a default that differs from the 5 in the next statement, so that the check further
    // down can tell which of them survived. It is set as text and comes back as the number 7 once
    // the column is LONG.
    Run("ALTER TABLE t ALTER COLUMN s SET DEFAULT '7'");
    const smart_ptr<zsql::QueryResult> result = Db().Query("ALTER TABLE t CHANGE s n LONG DEFAULT 5, MODIFY a VARCHAR(40)");
    ASSERT_TRUE(result);
    // Two actions over two records give 2, not 4: records are not counted again for each action.
    EXPECT_EQ(2u, result->get_AsULong());
    EXPECT_FALSE(Db().Field("t", "s"));
    const smart_ptr<I_Field> n = Db().Field("t", "n");
    ASSERT_TRUE(n);
    EXPECT_EQ(kTypeLong, n->get_Type());
    EXPECT_EQ(std::vector<std::string>({"10", "25"}), Db().Texts("t", "n"));
    // The default of the definition plays no part: the column keeps its own.
    ASSERT_TRUE(n->get_DefaultValue());
    EXPECT_EQ(7, n->get_DefaultValue()->get_Long());

    const smart_ptr<I_Field> a = Db().Field("t", "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(kTypeVarChar, a->get_Type());
    EXPECT_EQ(40u, a->get_MaxLength());
    EXPECT_EQ(std::vector<std::string>({"1", "2"}), Db().Texts("t", "a"));
    // The word 'three' would not fit a number column, so this insert shows that a now stores text
    // and not just reports the type.
    Run("INSERT INTO t (a, n) VALUES ('three', 3)");
    EXPECT_EQ(std::vector<std::string>({"1", "2", "three"}), Db().Texts("t", "a"));

    // The new name n is already taken by another column, which gives the same code as adding a
    // duplicate column. An unknown source column has its own code, for MODIFY and CHANGE alike.
    EXPECT_EQ(0x80501u, CodeOf([&] { Run("ALTER TABLE t CHANGE a n LONG"); }));
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t MODIFY nosuch LONG"); }));
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t CHANGE nosuch w LONG"); }));
    // The same name: only the conversion.
    Run("ALTER TABLE t CHANGE n n DOUBLE");
    EXPECT_EQ(kTypeDouble, Db().Field("t", "n")->get_Type());
}

TEST_F(TableChangesTest, DefaultsAreSetReplacedAndDropped)
{
    MakeT();
    Run("ALTER TABLE t ALTER COLUMN a SET DEFAULT 7");
    ASSERT_TRUE(Db().Field("t", "a")->get_DefaultValue());
    EXPECT_EQ(7, Db().Field("t", "a")->get_DefaultValue()->get_Long());
    // A second SET DEFAULT needs no DROP in between: 9 simply takes the place of 7.
    Run("ALTER TABLE t ALTER a SET DEFAULT 9");
    EXPECT_EQ(9, Db().Field("t", "a")->get_DefaultValue()->get_Long());
    const smart_ptr<zsql::QueryResult> dropped = Db().Query("ALTER TABLE t ALTER a DROP DEFAULT");
    ASSERT_TRUE(dropped);
    // Dropping a default touches no stored record, so the count is 0 although t holds two.
    EXPECT_EQ(0u, dropped->get_AsULong());
    EXPECT_FALSE(Db().Field("t", "a")->get_DefaultValue());

    // The column exists but has no default left. That is a different error from a missing column,
    // which the next two checks expect.
    EXPECT_EQ(0x23506u, CodeOf([&] { Run("ALTER TABLE t ALTER a DROP DEFAULT"); }));
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t ALTER nosuch SET DEFAULT 1"); }));
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t ALTER nosuch DROP DEFAULT"); }));
    // A missing column is a field's error, whose message the main table holds, as
    // for every other action on one.
    EXPECT_THROW(Run("ALTER TABLE t ALTER nosuch SET DEFAULT 1"), xFieldError);
    EXPECT_THROW(Run("ALTER TABLE t ALTER nosuch DROP DEFAULT"), xFieldError);
}

TEST_F(TableChangesTest, DropColumnRemovesTheFieldAndKeepsTheOthers)
{
    MakeT();
    // RESTRICT passes because nothing depends on a.
    const smart_ptr<zsql::QueryResult> result = Db().Query("ALTER TABLE t DROP COLUMN a RESTRICT");
    ASSERT_TRUE(result);
    EXPECT_EQ(2u, result->get_AsULong());
    EXPECT_FALSE(Db().Field("t", "a"));
    // Of the two columns s is left, with its values untouched.
    EXPECT_EQ(1u, Db().Table("t")->get_FieldCount());
    EXPECT_EQ(std::vector<std::string>({"10", "25"}), Db().Texts("t", "s"));
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t DROP a"); }));

    // Every action is prepared before the first runs: the column is not there yet.
    EXPECT_EQ(0x8050Bu, CodeOf([&] { Run("ALTER TABLE t ADD COLUMN w LONG, DROP COLUMN w"); }));
    // The failed preparation of the DROP stops the ADD before it as well, so w never appears.
    EXPECT_FALSE(Db().Field("t", "w"));
    // Both pass preparation; the second fails when it is created and the first stays.
    EXPECT_EQ(0x80501u, CodeOf([&] { Run("ALTER TABLE t ADD COLUMN y LONG, ADD COLUMN y LONG"); }));
    // Actions that ran before the failing one are not undone: the first y stays.
    EXPECT_TRUE(Db().Field("t", "y"));
}

TEST_F(TableChangesTest, ConstraintsAreAddedAndDroppedByName)
{
    MakeT();
    // The values of a (1, 2) and of s ('10', '25') are distinct, so both constraints hold on the
    // existing records.
    Run("ALTER TABLE t ADD CONSTRAINT k UNIQUE (a), ADD CONSTRAINT p PRIMARY KEY (s)");
    EXPECT_TRUE(Db().Field("t", "a")->get_Unique());
    // The new name does not help: the column already has a unique constraint.
    EXPECT_EQ(0x2350Eu, CodeOf([&] { Run("ALTER TABLE t ADD CONSTRAINT k2 UNIQUE (a)"); }));
    // UNIQUE over two columns is refused, even though each pair of values in t is distinct.
    EXPECT_EQ(0xA000u, CodeOf([&] { Run("ALTER TABLE t ADD UNIQUE (a, s)"); }));
    // Existing records that break the new constraint.
    Run("INSERT INTO t (a, s) VALUES (3, '-1')");
    // The record just added has a = 3, which fails a < 3, while 1 and 2 would pass. The test asks
    // for an error without fixing its code.
    EXPECT_NE(0u, CodeOf([&] { Run("ALTER TABLE t ADD CONSTRAINT c CHECK (a < 3)"); }));

    Run("ALTER TABLE t DROP CONSTRAINT k");
    EXPECT_FALSE(Db().Field("t", "a")->get_Unique());
    // The name went with the constraint, so a second drop finds nothing. DROP PRIMARY KEY is more
    // lenient: without a key it does nothing.
    EXPECT_EQ(0x2350Bu, CodeOf([&] { Run("ALTER TABLE t DROP CONSTRAINT k"); }));

    ASSERT_EQ(1, Db().CountOf("t", kConstraint_PrimaryKey));
    const smart_ptr<zsql::QueryResult> result = Db().Query("ALTER TABLE t DROP PRIMARY KEY");
    ASSERT_TRUE(result);
    EXPECT_EQ(1, result->get_Flags() & 1);
    EXPECT_EQ(0, Db().CountOf("t", kConstraint_PrimaryKey));
    // A table without a primary key: nothing to do.
    Run("ALTER TABLE t DROP PRIMARY KEY");
}

TEST_F(TableChangesTest, RenameNeedsANameNoTableOrLinkHas)
{
    MakeT();
    Run("CREATE TABLE other (p LONG)");
    Run("CREATE BINARY LINK l ON TABLES (t, other) AS ONE TO ONE");
    // Tables and links share one set of names, so a table and a link both block the rename with
    // the same code.
    EXPECT_EQ(0x70506u, CodeOf([&] { Run("ALTER TABLE t RENAME other"); }));
    EXPECT_EQ(0x70506u, CodeOf([&] { Run("ALTER TABLE t RENAME l"); }));
    EXPECT_EQ(0x70503u, CodeOf([&] { Run("ALTER TABLE nosuch RENAME r"); }));

    // A view of the name only hides the table.
    Run("CREATE VIEW v AS SELECT p FROM other");
    Run("ALTER TABLE t RENAME AS v");
    EXPECT_FALSE(Db().Table("t"));
    // A view named v exists as well, yet the lookup by that name returns the renamed table with
    // its records.
    ASSERT_TRUE(Db().Table("v"));
    EXPECT_EQ(std::vector<std::string>({"10", "25"}), Db().Texts("v", "s"));
    // A view is no table to alter.
    EXPECT_EQ(0x70503u, CodeOf([&] { Run("ALTER TABLE w RENAME z"); }));
}

TEST_F(TableChangesTest, RolesRunNoStatementAndPrivilegesStopTheWholeText)
{
    MakeT();
    // Both role statements fail when run; the test leaves the code open.
    EXPECT_NE(0u, CodeOf([&] { Run("CREATE ROLE r"); }));
    EXPECT_NE(0u, CodeOf([&] { Run("DROP ROLE r"); }));
    // The walk refuses GRANT and REVOKE before any statement of the text has run,
    // with the error of a text that does not parse.
    EXPECT_EQ(0x71000u, CodeOf([&] { Run("DELETE FROM t; GRANT SELECT ON t TO u"); }));
    EXPECT_EQ(0x71000u, CodeOf([&] { Run("DELETE FROM t; REVOKE SELECT ON t FROM u CASCADE"); }));
    EXPECT_EQ(0x71000u, CodeOf([&] { Db().Query("REVOKE SELECT ON t FROM u RESTRICT; DELETE FROM t"); }));
    EXPECT_EQ(0x71000u, CodeOf([&] { Run("DELETE FROM t; REVOKE SELECT ON t FROM u"); }));
    // The DELETE statements stood first in three of the four texts, so two remaining records prove
    // that none of them ran.
    EXPECT_EQ(2u, Db().Table("t")->get_RecordCount());
}

class TableChangesOnDiskTest : public test::SqlServicesFixture
{
protected:
    // One fixed name, so that a second call with false opens the files the first one made.
    smart_ptr<zsql::SqlDatabase> OpenDatabase(bool create) { return DiskSqlDatabase("changes.db", create); }
};

TEST_F(TableChangesOnDiskTest, ChangesSurviveClosingAndReopening)
{
    {
        // The inner scope drops the Reader and the first database object before a second object
        // opens the same files, so what is checked later comes from disk and not from live
        // objects.
        const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(true);
        const Reader db{*database};
        db.Run("CREATE TABLE t (a LONG, s VARCHAR(10), gone LONG)");
        db.Run("CREATE TABLE scrap (p LONG)");
        db.Run("INSERT INTO t (a, s, gone) VALUES (1, '10', 5)");
        db.Run("INSERT INTO t (a, s, gone) VALUES (2, '25', 6)");
        // Seven actions in one statement, some leaning on others: the constraint names n, which s
        // becomes in this same statement, and the default 'z' suits a because MODIFY turns it into
        // text.
        db.Run("ALTER TABLE t ADD COLUMN c LONG DEFAULT 4, CHANGE s n LONG, MODIFY a VARCHAR(8), DROP gone, "
               "ADD CONSTRAINT k UNIQUE (n), ALTER a SET DEFAULT 'z', RENAME u");
        db.Run("DROP TABLE scrap");
        database->Close();
    }
    const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(false);
    const Reader db{*database};
    EXPECT_FALSE(db.Table("t"));
    EXPECT_FALSE(db.Table("scrap"));
    ASSERT_TRUE(db.Table("u"));
    // Three columns at the start, plus c, minus gone: a, n and c remain.
    EXPECT_EQ(3u, db.Table("u")->get_FieldCount());
    EXPECT_FALSE(db.Field("u", "gone"));
    EXPECT_EQ(kTypeVarChar, db.Field("u", "a")->get_Type());
    EXPECT_EQ(8u, db.Field("u", "a")->get_MaxLength());
    EXPECT_EQ(std::vector<std::string>({"1", "2"}), db.Texts("u", "a"));
    EXPECT_EQ(kTypeLong, db.Field("u", "n")->get_Type());
    EXPECT_EQ(std::vector<std::string>({"10", "25"}), db.Texts("u", "n"));
    EXPECT_TRUE(db.Field("u", "n")->get_Unique());
    ASSERT_TRUE(db.Field("u", "c")->get_DefaultValue());
    EXPECT_EQ(4, db.Field("u", "c")->get_DefaultValue()->get_Long());
    ASSERT_TRUE(db.Field("u", "a")->get_DefaultValue());
    EXPECT_EQ("z", test::Narrow(db.Field("u", "a")->get_DefaultValue()->get_String(-1)));
    database->Close();
}

} // namespace
} // namespace qmx
