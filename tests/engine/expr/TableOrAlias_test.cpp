/*
 * Checks the entry that pairs a table with an optional alias: the name it is known by, the
 * interface it answers to and the reference it holds on its table. Counts are read from what
 * AddRef and Release return, so each probing AddRef needs a matching Release.
 */
#include "engine/expr/TableOrAlias.h"

#include <gtest/gtest.h>

#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class TableOrAliasTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(TableOrAliasTest, StartsUnheldAndAnswersOnlyIUnknown)
{
    smart_ptr<I_TableEx> table(new test::FakeTableEx(u"Customers"));
    TableOrAlias* entry = new TableOrAlias(table, String(u"c"));
    EXPECT_EQ(1, entry->AddRef());
    EXPECT_EQ(static_cast<I_Unknown*>(entry), entry->QueryInterface(IID_I_Unknown));
    // The entry holds a table but is not one itself, so both table interfaces are refused.
    EXPECT_EQ(nullptr, entry->QueryInterface(IID_I_TableEx));
    EXPECT_EQ(nullptr, entry->QueryInterface(IID_I_Table));
    EXPECT_EQ(0, entry->Release());
}

TEST_F(TableOrAliasTest, IsKnownByItsAliasElseByItsTablesName)
{
    smart_ptr<I_TableEx> table(new test::FakeTableEx(u"Customers"));
    smart_ptr<TableOrAlias> aliased(new TableOrAlias(table, String(u"c")));
    smart_ptr<TableOrAlias> plain(new TableOrAlias(table));
    EXPECT_TRUE(aliased->get_Name() == u"c");
    EXPECT_TRUE(plain->get_Name() == u"Customers");
    EXPECT_EQ(table.get(), aliased->get_Table().get());
}

TEST_F(TableOrAliasTest, HoldsOneReferenceToItsTableUntilDestroyed)
{
    test::FakeTableEx* table = new test::FakeTableEx(u"Orders");
    smart_ptr<I_TableEx> holder(table);
    // One reference from holder plus this probe gives 2. While the entry lives the same probe
    // gives 3, and after the inner scope ends it gives 2 again.
    EXPECT_EQ(2, table->AddRef());
    table->Release();
    {
        smart_ptr<TableOrAlias> entry(new TableOrAlias(holder));
        EXPECT_EQ(3, table->AddRef());
        table->Release();
    }
    EXPECT_EQ(2, table->AddRef());
    table->Release();
}

} // namespace
} // namespace qmx
