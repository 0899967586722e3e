// Objects a database hands out stay usable to release after the database object is
// gone: a link, a table's custom property container and a view, each held while the
// database is closed and its object released (as a reopening through a new object
// does), then released themselves.
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Link.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

// Each test opens a database on disk through Open, takes one object from it, closes the database,
// drops the test's pointer to it and only then sets the held pointer to null. That last release is
// what is being tried: no expectation follows it, so a test passes when the release runs through
// without a crash. CustomOf reaches the property container behind a table's interface.
class HeldObjectsTest : public test::CatalogueFixture
{
protected:
    smart_ptr<zsql::SqlDatabase> Open(bool create) const
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        // The local interface pointer goes when this function returns, so the caller's pointer is
        // the only one the test keeps, and setting it to null later lets the database go.
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("held").c_str())));
        if (create)
            database->Create();
        else
            database->Open();
        return database;
    }

    static void Execute(zsql::SqlDatabase& database, const char* text)
    {
        database.SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    }

    static smart_ptr<I_PropertyContainer> CustomOf(I_Unknown* object)
    {
        // A null answer passes through both casts as null and ends as a null container, which the
        // test's ASSERT_TRUE reports.
        const auto* part =
            dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(object->QueryInterface(1952)));
        return part ? smart_ptr<I_PropertyContainer>(part->GetProperties().get()) : nullptr;
    }
};

TEST_F(HeldObjectsTest, ALinkOutlivesItsDatabase)
{
    smart_ptr<zsql::SqlDatabase> database = Open(true);
    Execute(*database, "CREATE TABLE p (k LONG PRIMARY KEY)");
    Execute(*database, "CREATE TABLE c (a LONG, FOREIGN KEY (a) REFERENCES p (k))");
    ASSERT_EQ(1u, database->get_LinkCount());
    database->Close();
    // Open runs before the assignment lets go of the old object, so the closed first database
    // still exists while the second one opens the same path.
    database = Open(false);
    smart_ptr<I_Link> link = database->get_Link(1);
    ASSERT_TRUE(link);
    database->Close();
    database = nullptr;
    link = nullptr;
}

TEST_F(HeldObjectsTest, AStoredPropertyContainerOutlivesItsDatabase)
{
    smart_ptr<zsql::SqlDatabase> database = Open(true);
    Execute(*database, "CREATE TABLE t (a LONG)");
    Execute(*database, "SET PROPERTY Color OF TABLE t TO 'red'");
    // The table is a temporary that goes at the end of this statement, so the test holds the
    // container alone and not its table.
    smart_ptr<I_PropertyContainer> custom = CustomOf(database->get_Table(String("t")).get());
    ASSERT_TRUE(custom);
    ASSERT_EQ(1u, custom->get_Count());
    database->Close();
    database = nullptr;
    custom = nullptr;
}

TEST_F(HeldObjectsTest, AViewOutlivesItsDatabase)
{
    smart_ptr<zsql::SqlDatabase> database = Open(true);
    Execute(*database, "CREATE TABLE t (a LONG)");
    Execute(*database, "CREATE VIEW v AS SELECT a FROM t");
    smart_ptr<I_View> view = database->get_View(String("v"));
    ASSERT_TRUE(view);
    database->Close();
    database = nullptr;
    view = nullptr;
}

} // namespace
} // namespace qmx
