/*
 * Checks that a database, table, link or index style pointer counts as valid only while its
 * database is registered with the DatabaseManager. SetUp registers two fake databases, and the
 * tests then unregister one, pass in strangers or make a lookup fail. The manager is shared by the
 * whole process, so the tests depend on starting with no database registered.
 */
#include "base/loader/PointerChecks.h"

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/loader/DatabaseManager.h"
#include "base/object/smart_ptr.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FakeDatabase;
using test::FakeIndexStyle;
using test::FakeLink;
using test::FakeTable;

// Two registered databases; the objects under test belong to the second.
class PointerChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // A database left over from another test would be searched as well and could change the
        // answers.
        ASSERT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), 0u);

        mTable = new FakeTable(u"Items");
        mLink = new FakeLink(u"itemLink");
        mStyle = new FakeIndexStyle(u"itemStyle", 2);
        mFirst = new FakeDatabase(u"first.zdb");
        // The first database and the second each hold a table that is not under test, so finding
        // mTable takes a search beyond the first database and beyond the first table.
        mFirst->AddTable(smart_ptr<I_Table>(new FakeTable(u"Other")));
        mFirst->AddLink(smart_ptr<I_Link>(new FakeLink(u"otherLink")));
        mFirst->AddIndexStyle(smart_ptr<I_IndexStyle>(new FakeIndexStyle(u"otherStyle", 1)));
        mSecond = new FakeDatabase(u"second.zdb", true);
        mSecond->AddTable(smart_ptr<I_Table>(new FakeTable(u"Spare")));
        mSecond->AddTable(mTable);
        mSecond->AddLink(mLink);
        mSecond->AddIndexStyle(mStyle);
        mFirst->Register();
        mSecond->Register();
    }

    // These references keep the objects alive after their database is unregistered, so the tests
    // can still pass the pointers.
    smart_ptr<I_Table> mTable;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_IndexStyle> mStyle;
    smart_ptr<FakeDatabase> mFirst;
    smart_ptr<FakeDatabase> mSecond;
};

TEST_F(PointerChecksTest, ADatabaseIsValidWhileRegistered)
{
    EXPECT_TRUE(IsValidDbPointer(mFirst.get()));
    EXPECT_TRUE(IsValidDbPointer(mSecond.get()));
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(mFirst.get());
    // The object still exists here; it is the registration that decides, not the lifetime.
    EXPECT_FALSE(IsValidDbPointer(mFirst.get()));
    EXPECT_TRUE(IsValidDbPointer(mSecond.get()));
    EXPECT_FALSE(IsValidDbPointer(nullptr));
}

TEST_F(PointerChecksTest, ObjectsOfARegisteredDatabaseAreValid)
{
    EXPECT_TRUE(IsValidTablePointer(mTable.get()));
    EXPECT_TRUE(IsValidLinkPointer(mLink.get()));
    EXPECT_TRUE(IsValidIndexStylePointer(mStyle.get()));

    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(mSecond.get());
    EXPECT_FALSE(IsValidTablePointer(mTable.get()));
    EXPECT_FALSE(IsValidLinkPointer(mLink.get()));
    EXPECT_FALSE(IsValidIndexStylePointer(mStyle.get()));
}

TEST_F(PointerChecksTest, UnknownAndNullObjectsAreNotValid)
{
    // These carry the same names as the registered objects, so a comparison by name would wrongly
    // accept them. Only the identical object counts.
    smart_ptr<I_Table> table(new FakeTable(u"Items"));
    smart_ptr<I_Link> link(new FakeLink(u"itemLink"));
    smart_ptr<I_IndexStyle> style(new FakeIndexStyle(u"itemStyle", 2));
    EXPECT_FALSE(IsValidTablePointer(table.get()));
    EXPECT_FALSE(IsValidLinkPointer(link.get()));
    EXPECT_FALSE(IsValidIndexStylePointer(style.get()));

    EXPECT_FALSE(IsValidTablePointer(nullptr));
    EXPECT_FALSE(IsValidLinkPointer(nullptr));
    EXPECT_FALSE(IsValidIndexStylePointer(nullptr));
}

TEST_F(PointerChecksTest, ErrorsOfADatabasePassThrough)
{
    mFirst->set_GetTableThrows(true);
    // The search asks mFirst before it reaches mTable in mSecond, so the error comes out instead
    // of an answer. The link check below does not run into it.
    EXPECT_THROW(IsValidTablePointer(mTable.get()), xInternalError);
    EXPECT_TRUE(IsValidLinkPointer(mLink.get()));
}

} // namespace
} // namespace qmx
