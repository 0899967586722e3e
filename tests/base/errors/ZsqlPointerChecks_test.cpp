/*
 * Checks the functions that tell whether a field or cursor pointer belongs to a registered
 * database. They are tested by taking things out of the lists: a pointer is valid while its
 * database is registered and lists it, and invalid afterwards, although the object itself still
 * lives. The general field check covers tables and open cursors, while the narrower forms search
 * one table, the tables of one database or the cursors of one database. All tests share the
 * process-wide DatabaseManager, which the fixture fills anew each time.
 */
#include "base/errors/ZsqlPointerChecks.h"

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/loader/DatabaseManager.h"
#include "base/values/TypeCodes.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeSqlDatabase.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FakeCursor;
using test::FakeDatabase;
using test::FakeField;
using test::FakeSqlDatabase;
using test::FakeTable;

// Three registered databases: a plain one first, then two SQL databases. The field
// under test sits in a table of the third; the second has an open cursor.
class ZsqlPointerChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The manager outlives a single test, so a database left registered by an earlier one
        // would change what the searches see.
        ASSERT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), 0u);

        mPlainTable = new FakeTable(u"Plain");
        mPlainField = mPlainTable->CreateField(String("p"), kTypeLong, 0, nullptr);
        mPlain = new FakeDatabase(u"plain.zdb");
        mPlain->AddTable(mPlainTable);

        mCursorField = new FakeField(String("total"), kTypeLong);
        mCursor = new FakeCursor(u"SELECT total");
        // Put ahead of the field under test, so that the search has to go past the first field of
        // the cursor. The spare table and the "name" field below do the same for the table search.
        mCursor->AddField(new FakeField(String("id"), kTypeLong));
        mCursor->AddField(mCursorField);
        mWithCursor = new FakeSqlDatabase(u"sales.zdb");
        mWithCursor->AddCursor(mCursor.get());

        smart_ptr<FakeTable> spare(new FakeTable(u"Spare"));
        spare->CreateField(String("s"), kTypeLong, 0, nullptr);
        smart_ptr<FakeTable> items(new FakeTable(u"Items"));
        items->CreateField(String("name"), kTypeString, 0, nullptr);
        mTableField = items->CreateField(String("price"), kTypeLong, 0, nullptr);
        mWithTable = new FakeSqlDatabase(u"shop.zdb", true);
        mWithTable->AddTable(spare);
        mWithTable->AddTable(items);

        // The order matters: the plain database comes first, and the last test needs the search to
        // meet it before the database that holds the field.
        mPlain->Register();
        mWithCursor->Register();
        mWithTable->Register();
    }

    // These references keep fields and cursors alive after they are taken off a list. A false
    // answer then comes from the search and not from a destroyed object.
    smart_ptr<FakeTable> mPlainTable;
    smart_ptr<I_Field> mPlainField;
    smart_ptr<I_Field> mCursorField;
    smart_ptr<I_Field> mTableField;
    smart_ptr<FakeCursor> mCursor;
    smart_ptr<FakeDatabase> mPlain;
    smart_ptr<FakeSqlDatabase> mWithCursor;
    smart_ptr<FakeSqlDatabase> mWithTable;
};

TEST_F(ZsqlPointerChecksTest, FieldsOfTablesAndOpenCursorsOfRegisteredDatabasesAreValid)
{
    EXPECT_TRUE(zsql::IsValidFieldPointer(mTableField.get()));
    EXPECT_TRUE(zsql::IsValidFieldPointer(mCursorField.get()));
    EXPECT_TRUE(zsql::IsValidFieldPointer(mPlainField.get()));

    // Has the same name and type as mTableField, so the check must go by address and not by
    // content.
    smart_ptr<I_Field> stranger(new FakeField(String("price"), kTypeLong));
    EXPECT_FALSE(zsql::IsValidFieldPointer(stranger.get()));
    EXPECT_FALSE(zsql::IsValidFieldPointer(nullptr));

    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(mWithTable.get());
    EXPECT_FALSE(zsql::IsValidFieldPointer(mTableField.get()));
    mWithCursor->RemoveCursor(*mCursor);
    EXPECT_FALSE(zsql::IsValidFieldPointer(mCursorField.get()));
}

TEST_F(ZsqlPointerChecksTest, EachFormLooksOnlyWhereItsNameSays)
{
    EXPECT_TRUE(zsql::FieldExist(mPlainTable, mPlainField.get()));
    EXPECT_FALSE(zsql::FieldExist(mPlainTable, mTableField.get()));
    EXPECT_FALSE(zsql::FieldExist(nullptr, mPlainField.get()));

    // Each form is tried on a field it should find and on one that its database holds in the other
    // place: the QMX form sees tables but no cursors, the ZSQL form cursors but no tables.
    EXPECT_TRUE(zsql::IsValidFieldPointer_QMX(mWithTable.get(), mTableField.get()));
    EXPECT_FALSE(zsql::IsValidFieldPointer_QMX(mWithCursor.get(), mCursorField.get()));
    EXPECT_TRUE(zsql::IsValidFieldPointer_ZSQL(mWithCursor.get(), mCursorField.get()));
    EXPECT_FALSE(zsql::IsValidFieldPointer_ZSQL(mWithTable.get(), mTableField.get()));

    EXPECT_FALSE(zsql::IsValidFieldPointer_QMX(nullptr, mTableField.get()));
    EXPECT_FALSE(zsql::IsValidFieldPointer_ZSQL(nullptr, mCursorField.get()));
    EXPECT_FALSE(zsql::IsValidFieldPointer_QMX(mWithTable.get(), nullptr));
}

TEST_F(ZsqlPointerChecksTest, ACursorIsValidOnlyWhileItsDatabaseListsIt)
{
    EXPECT_TRUE(zsql::IsValidCursorPointer(mCursor.get()));

    // Carries the same statement text as the listed cursor, so equal text is not enough to be
    // valid.
    smart_ptr<FakeCursor> unlisted(new FakeCursor(u"SELECT total"));
    EXPECT_FALSE(zsql::IsValidCursorPointer(unlisted.get()));
    EXPECT_FALSE(zsql::IsValidCursorPointer(nullptr));

    mWithCursor->RemoveCursor(*mCursor);
    EXPECT_FALSE(zsql::IsValidCursorPointer(mCursor.get()));
}

TEST_F(ZsqlPointerChecksTest, ErrorsOfADatabasePassThrough)
{
    // The search for the field meets the failing plain database before it gets to the third, and
    // the error reaches the caller instead of turning into false. The cursor check still answers
    // true with the same failure switched on.
    mPlain->set_GetTableThrows(true);
    EXPECT_THROW(zsql::IsValidFieldPointer(mTableField.get()), xInternalError);
    EXPECT_TRUE(zsql::IsValidCursorPointer(mCursor.get()));
}

} // namespace
} // namespace qmx
