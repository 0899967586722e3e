/*
 * Checks how a table is found by name or by identity, both among the entries of a FROM clause and
 * in plain table arrays. The fixture builds two entries, Customers under the alias c and Orders
 * without one, and the tests search them through the FindTableEx and FindTable overloads. Entry
 * positions count from 1, so 0 stands for no match. A name missed in a table array also raises the
 * warning counter, depending on the global warnings mode.
 */
#include "engine/expr/FindTableEx.h"

#include <gtest/gtest.h>

#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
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
        // The order of adding fixes the places the tests expect: Customers is 1 and Orders is 2.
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
        // Starts at a value no entry has, so a miss must be seen to write 0 and not just leave the
        // variable alone.
        uint32_t place = 99;
        const smart_ptr<I_TableEx> found = FindTableEx(mEntries, String(c.name), place);
        EXPECT_EQ(c.table, found.get()) << String(c.name).getBufferA(nullptr);
        EXPECT_EQ(c.place, place) << String(c.name).getBufferA(nullptr);
    }
}

TEST_F(FindTableExTest, TheFirstMatchingEntryWins)
{
    smart_ptr<I_TableEx> other(new test::FakeTableEx(u"Other"));
    // This third entry matches "orders" by its alias while entry 2 matches by its table name, so
    // place 2 shows that the search stops at the earlier one.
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
    place = 5;
    EXPECT_EQ(nullptr,
              FindTableEx(smart_ptr<TableOrAliasArray>(new TableOrAliasArray(0, true)), String(u"c"), place).get());
    EXPECT_EQ(0u, place);
}

TEST_F(FindTableExTest, TheOtherFormsFindTheEntrysTableOrItsPosition)
{
    EXPECT_EQ(mCustomers.get(), FindTable(mEntries, String(u"C")).get());
    EXPECT_EQ(nullptr, FindTable(mEntries, String(u"Customers")).get()) << "hidden by its alias";
    EXPECT_EQ(2u, FindTable(mEntries, smart_ptr<I_Table>(mOrders)));
    EXPECT_EQ(1u, FindTable(mEntries, smart_ptr<I_Table>(mCustomers)));
    // A new table object with the same name is not the one in the entries, so its position is 0.
    EXPECT_EQ(0u, FindTable(mEntries, smart_ptr<I_Table>(new test::FakeTableEx(u"Orders")))) << "by identity only";
    EXPECT_EQ(0u, FindTable(nullptr, smart_ptr<I_Table>(mOrders)));
}

TEST_F(FindTableExTest, TableArraysAreSearchedByNameAndAMissWarnsInModeOneOnly)
{
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Table>>> plain(new ArrayOfSmartPtrs<smart_ptr<I_Table>>(10, true));
    plain->AddItem(smart_ptr<I_Table>(mCustomers));
    smart_ptr<TableExArray> tables(new TableExArray(10, true));
    tables->AddItem(mCustomers);
    EXPECT_EQ(static_cast<I_Table*>(mCustomers.get()), FindTable(plain, String(u"CUSTOMERS")).get());
    EXPECT_EQ(mCustomers.get(), FindTableEx(tables, String(u"customers")).get());
    // The mode is a global, so it is put back at the end for the tests that run later.
    const int32_t saved = gWarningsMode;
    for (int32_t mode : {0, 1})
    {
        gWarningsMode = mode;
        const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        EXPECT_EQ(nullptr, FindTable(plain, String(u"X")).get());
        EXPECT_EQ(nullptr, FindTableEx(tables, String(u"X")).get());
        // Each round misses twice: mode 0 adds 0 warnings and mode 1 adds 2.
        EXPECT_EQ(before + 2 * mode, gKernelStatistics.Get(Kernel_Statistics::kWarnings)) << mode;
    }
    gWarningsMode = saved;
}

} // namespace
} // namespace qmx
