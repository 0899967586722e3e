/*
 * Checks how FindTableEx looks up a name in a list of table entries. The fixture builds a list
 * with Customers under the alias c at place 1 and Orders without an alias at place 2. Each lookup
 * returns the table and writes its 1-based place to the last argument, or returns null and writes
 * 0 when nothing matches.
 */
#include "engine/startup/FindTableEx.h"

#include <gtest/gtest.h>

#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The entries of "FROM Customers c, Orders".
class FindTableExTest : public ::testing::Test
{
protected:
    FindTableExTest()
    {
        mEntries->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mCustomers, String(u"c"))));
        mEntries->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mOrders)));
    }

    // Installed before the members below are made.
    const bool mServices = (test::InstallTestServices(), true);
    smart_ptr<I_TableEx> mCustomers{new test::FakeTableEx(u"Customers")};
    smart_ptr<I_TableEx> mOrders{new test::FakeTableEx(u"Orders")};
    smart_ptr<TableOrAliasArray> mEntries{new TableOrAliasArray(10, true)};
};

TEST_F(FindTableExTest, MatchesTheAliasOrElseTheTablesNameIgnoringCase)
{
    struct Case
    {
        const char16_t* name;
        I_TableEx* table;
        uint32_t place;
    } cases[] = {
        {u"C", mCustomers.get(), 1},   {u"c", mCustomers.get(), 1},   {u"customers", nullptr, 0}, // hidden by its alias
        {u"ORDERS", mOrders.get(), 2}, {u"Orders", mOrders.get(), 2}, {u"o", nullptr, 0},         {u"", nullptr, 0},
    };
    for (const Case& c : cases)
    {
        // 99 is no expected place, so a lookup that leaves the argument unwritten fails, on a miss
        // as well.
        uint32_t place = 99;
        const smart_ptr<I_TableEx> found = FindTableEx(mEntries, String(c.name), place);
        EXPECT_EQ(c.table, found.get()) << String(c.name).getBufferA(nullptr);
        EXPECT_EQ(c.place, place) << String(c.name).getBufferA(nullptr);
    }
}

TEST_F(FindTableExTest, TheFirstMatchingEntryWins)
{
    smart_ptr<I_TableEx> other(new test::FakeTableEx(u"Other"));
    // The alias of this third entry equals the second entry's table name when case is ignored, so
    // "orders" fits places 2 and 3.
    mEntries->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(other, String(u"orders"))));
    uint32_t place = 0;
    EXPECT_EQ(mOrders.get(), FindTableEx(mEntries, String(u"orders"), place).get());
    EXPECT_EQ(2u, place);
}

TEST_F(FindTableExTest, NoEntriesFindNothing)
{
    uint32_t place = 5;
    EXPECT_EQ(nullptr, FindTableEx(nullptr, String(u"c"), place).get());
    EXPECT_EQ(0u, place);
    // The lookup above left 0 here, which would hide a call that writes nothing.
    place = 5;
    EXPECT_EQ(nullptr,
              FindTableEx(smart_ptr<TableOrAliasArray>(new TableOrAliasArray(0, true)), String(u"c"), place).get());
    EXPECT_EQ(0u, place);
}

} // namespace
} // namespace qmx
