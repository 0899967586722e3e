// The name rules of schema objects: well-formed names and unique table, field and
// link names.
#include <gtest/gtest.h>

#include <string>

#include "base/errors/xException.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/schema/tables/Table.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/StoredProcedureStubs.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/ViewStubs.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

TEST(SchemaNamesTest, AWellFormedNameStartsWithALetterOrUnderscoreAndHasAtMost128Units)
{
    test::InstallTestServices();
    // The longest name allowed; the row with one more 'a' has 129 units and is refused.
    const std::u16string letters128(128, u'a');
    const struct
    {
        std::u16string name;
        bool wellFormed;
    } cases[] = {{u"_x", true},           {u"Ab1", true},         {letters128, true},
                 {letters128 + u"a", false}, {u"", false},         {u"1abc", false},
                 {u" abc", false},        {u"a !?-", true}};
    // Beyond the first character and the length, these rows show no limit on the characters: "a
    // !?-" passes with its space and punctuation, while a leading space or digit fails.
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedName(reinterpret_cast<const UChar*>(c.name.c_str())), c.wellFormed)
            << c.name.size() << " units";
    // A null pointer is answered with false, like the empty name.
    EXPECT_FALSE(isWellFormedName(nullptr));
}

TEST(SchemaNamesTest, ATableNameTakenByATableOrALinkIsRefusedWithWarningsOff)
{
    test::InstallTestServices();
    // The warnings mode is a global that outlives the test, so it is kept here and put back at the
    // end.
    const int32_t saved = gWarningsMode;
    // A nonzero mode is needed to see the restoring: if the check left its own 0 behind, the
    // comparison with 1 below would fail.
    gWarningsMode = 1;
    smart_ptr<test::FakeDatabaseEx> database(new test::FakeDatabaseEx());
    database->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"Orders")));
    database->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"OrderLines")));
    const smart_ptr<I_DatabaseEx> ex(database.get());
    // Tables and links share one set of names, so "orders" clashes with the table Orders and
    // "ORDERLINES" with the link OrderLines; letter case makes no difference.
    for (const char16_t* taken : {u"orders", u"ORDERLINES"})
    {
        try
        {
            CheckTableNameIsUnique(ex, String(taken));
            // ADD_FAILURE records the failure and carries on, so the mode is still checked and
            // restored afterwards.
            ADD_FAILURE() << "accepted";
        }
        catch (const xTableError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x70506u);
            // The error carries the name as the caller spelled it, not as the database stores it.
            EXPECT_TRUE(e.get_Param(1) == String(taken));
        }
        EXPECT_EQ(gWarningsMode, 1) << "restored after the error";
    }
    EXPECT_NO_THROW(CheckTableNameIsUnique(ex, String(u"Customers")));
    gWarningsMode = saved;
}

TEST(SchemaNamesTest, AFieldNameTakenInAnyCaseIsRefusedWithWarningsOff)
{
    test::InstallTestServices();
    internal::RegisterStandardValues();
    const smart_ptr<test::FakeTableEx> table(new test::FakeTableEx(u"T"));
    table->AddField(smart_ptr<I_FieldEx>(new test::FakeFieldEx(String("Price"), 8, nullptr)));
    const int32_t saved = gWarningsMode;
    gWarningsMode = 1;

    EXPECT_NO_THROW(CheckFieldNameIsUnique(smart_ptr<I_Table>(table.get()), String("Cost")));
    // The fake table notes the mode in force while it is searched. The mode is 1 before and after
    // the call, so a 0 here proves that warnings are off just during the lookup.
    EXPECT_EQ(table->get_WarningsModeAtLookup(), 0);
    EXPECT_EQ(gWarningsMode, 1);
    try
    {
        CheckFieldNameIsUnique(smart_ptr<I_Table>(table.get()), String("PRICE"));
        ADD_FAILURE() << "accepted";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x80501u);
        EXPECT_TRUE(e.get_Param(1) == String("PRICE"));
    }
    // The mode has to come back on the error path too, where the check leaves by an exception.
    EXPECT_EQ(gWarningsMode, 1);
    gWarningsMode = saved;
}

TEST(SchemaNamesTest, ALinkNameMayNotBeTakenByATableOrALinkWhateverTheCase)
{
    test::InstallTestServices();
    const smart_ptr<test::LinkTestDatabase> database(new test::LinkTestDatabase());
    database->AddTable(smart_ptr<I_Table>(new test::LinkTestTable(u"Persons", 1, 0)));
    database->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"Owns")));
    // This check takes the database by its I_Database interface, while the table, view, trigger
    // and procedure checks take I_DatabaseEx.
    const smart_ptr<I_Database> asDatabase(static_cast<I_Database*>(database.get()));

    const int32_t saved = gWarningsMode;
    gWarningsMode = 1;
    // "PERSONS" clashes with a table and "owns" with a link, the same shared set of names that the
    // table check uses, but the error is a link error.
    for (const char16_t* taken : {u"PERSONS", u"owns"})
    {
        try
        {
            CheckLinkNameIsUnique(asDatabase, String(taken));
            ADD_FAILURE() << "a taken name passed";
        }
        catch (const xLinkError& e)
        {
            EXPECT_EQ(0x81501u, e.get_ErrorCode());
            EXPECT_TRUE(e.get_Param(1) == String(taken));
        }
        EXPECT_EQ(1, gWarningsMode);
    }
    EXPECT_NO_THROW(CheckLinkNameIsUnique(asDatabase, String(u"Calls")));
    EXPECT_EQ(1, gWarningsMode);
    gWarningsMode = saved;
}

// Named stand-ins for the schema objects a database finds by name.
class NamedView : public test::ViewStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The list is built on the first call and then shared, which works because a base class
        // lies at the same offset in each NamedView. The {0, 0} entry ends the list and has to
        // stay last.
        static const INTERFACE_ITEM table[] = {{IID_I_View, OffsetOf<I_View>(this)}, {0, 0}};
        return table;
    }
};

class NamedProcedure : public test::StoredProcedureStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_StoredProcedure, OffsetOf<I_StoredProcedure>(this)}, {0, 0}};
        return table;
    }
};

// Unlike the view and the procedure above, which have no name of their own here, a trigger answers
// get_Name, so it stores the name it is made with.
class NamedTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit NamedTrigger(const char* name) : mName(name) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }
    const String& get_Name() const override { return mName; }
    // The value-returning functions from here on have no return statement, so they rely on
    // UnexpectedCall not coming back. A check that starts to use one of them makes its test fail
    // with the function's name.
    bool get_ForEachRow() const override { test::UnexpectedCall("NamedTrigger::get_ForEachRow"); }
    uint32_t get_TriggerTime() const override { test::UnexpectedCall("NamedTrigger::get_TriggerTime"); }
    uint32_t get_TriggerEvents() const override { test::UnexpectedCall("NamedTrigger::get_TriggerEvents"); }
    smart_ptr<I_Table> get_TriggeringTable() const override { test::UnexpectedCall("NamedTrigger::get_Table"); }
    void EraseTree() override { test::UnexpectedCall("NamedTrigger::EraseTree"); }
    void Execute(uint32_t) override { test::UnexpectedCall("NamedTrigger::Execute"); }

private:
    String mName;
};

// Gives each test a database with one table, one link, two views, one trigger and one stored
// procedure. The names overlap in part so that the tests can tell which kinds of object block each
// other: Customers is both a table and a view, while Sales is a view and nothing else.
class SchemaNamesOfDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        mSavedMode = gWarningsMode;
        mDatabase = new test::FakeDatabaseEx();
        mDatabase->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"Customers")));
        mDatabase->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"Link_7")));
        mDatabase->AddView(String("Sales"), smart_ptr<I_View>(new NamedView()));
        // Same name as the table above. Together they show that a trigger may be called Customers
        // although a table and a view already are.
        mDatabase->AddView(String("Customers"), smart_ptr<I_View>(new NamedView()));
        mDatabase->AddTrigger(String("OnSale"), smart_ptr<I_Trigger>(new NamedTrigger("OnSale")));
        mDatabase->AddStoredProcedure(String("Restock"), smart_ptr<I_StoredProcedure>(new NamedProcedure()));
        // A second reference to the same database, typed as the interface the checks ask for.
        // Objects added through mDatabase later in a test are therefore seen through mEx.
        mEx = mDatabase.get();
    }
    // Runs after a failed test as well, so a changed mode cannot leak into the next one.
    void TearDown() override { gWarningsMode = mSavedMode; }

    // The counter is shared by the whole process and is not reset here, so tests compare it with a
    // value read beforehand.
    static int64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }

    int32_t mSavedMode = 0;
    smart_ptr<test::FakeDatabaseEx> mDatabase;
    smart_ptr<I_DatabaseEx> mEx;
};

TEST_F(SchemaNamesOfDatabaseTest, EachCheckRefusesATakenNameInAnyCaseAndRestoresTheWarningsMode)
{
    using Check = void (*)(const smart_ptr<I_DatabaseEx>&, const String&);
    // These checks share one signature, so a single loop can drive them. The table check has two
    // rows because a table as well as a link can block it.
    const struct
    {
        Check check;
        const char* taken;
        // Must pass the check in the same row. For triggers and procedures it is a name that
        // another kind of object already has, which must not matter.
        const char* free;
        uint32_t code;
    } cases[] = {
        {CheckTableNameIsUnique, "CUSTOMERS", "Orders", 0x70506},
        {CheckTableNameIsUnique, "link_7", "Orders", 0x70506},
        {CheckViewNameIsUnique, "sales", "Orders", 0x88502},
        {CheckTriggerNameIsUnique, "ONSALE", "Customers", 0x91502},
        {CheckStoredProcedureNameIsUnique, "restock", "Sales", 0x92502},
    };
    // Running with both modes shows that the caller's mode is put back, rather than some fixed
    // value.
    for (int32_t mode : {0, 1})
    {
        for (const auto& c : cases)
        {
            gWarningsMode = mode;
            try
            {
                c.check(mEx, String(c.taken));
                ADD_FAILURE() << c.taken << " accepted";
            }
            catch (const xException& e)
            {
                EXPECT_EQ(e.get_ErrorCode(), c.code) << c.taken;
                EXPECT_TRUE(e.get_Param(1) == String(c.taken)) << c.taken;
            }
            EXPECT_EQ(gWarningsMode, mode) << "restored after the error, " << c.taken;
            // Follows a refused call on the same database, so it also shows that the refusal left
            // nothing behind that blocks a free name.
            EXPECT_NO_THROW(c.check(mEx, String(c.free))) << c.free;
            EXPECT_EQ(gWarningsMode, mode) << c.free;
        }
    }
}

TEST_F(SchemaNamesOfDatabaseTest, TheErrorsAreOfTheirAreasClass)
{
    EXPECT_THROW(CheckTableNameIsUnique(mEx, String("customers")), xTableError);
    EXPECT_THROW(CheckViewNameIsUnique(mEx, String("Sales")), xViewError);
    EXPECT_THROW(CheckTriggerNameIsUnique(mEx, String("OnSale")), xTriggerError);
    EXPECT_THROW(CheckStoredProcedureNameIsUnique(mEx, String("Restock")), xStoredProcedureError);
}

TEST_F(SchemaNamesOfDatabaseTest, ANameCarriedOnlyByAViewIsFreeForATableButWarnedAboutInMode1Only)
{
    for (int32_t mode : {0, 1})
    {
        gWarningsMode = mode;
        const int64_t before = Warnings();
        EXPECT_NO_THROW(CheckTableNameIsUnique(mEx, String("sales")));
        // The mode doubles as the number of warnings expected: 0 adds none, 1 adds one.
        EXPECT_EQ(Warnings(), before + mode) << "mode " << mode;
        EXPECT_EQ(gWarningsMode, mode);
    }
}

TEST_F(SchemaNamesOfDatabaseTest, AViewNameOfATableIsFreeButWarnedAboutInMode1Only)
{
    // The fixture's table Customers will not do here, since a view has that name too and the check
    // would refuse it. Stock is a table and nothing else.
    mDatabase->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"Stock")));
    for (int32_t mode : {0, 1})
    {
        gWarningsMode = mode;
        const int64_t before = Warnings();
        EXPECT_NO_THROW(CheckViewNameIsUnique(mEx, String("STOCK")));
        EXPECT_EQ(Warnings(), before + mode) << "mode " << mode;
        EXPECT_EQ(gWarningsMode, mode);
    }
}

TEST_F(SchemaNamesOfDatabaseTest, ChoosersAppendTheNumberAgainUntilNoTableOrLinkHasTheName)
{
    // With 5, "table_5" is taken and so is "table_55", which is stored as "TABLE_55" and matches
    // in any case; appending the number once more gives "table_555".
    mDatabase->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"table_5")));
    mDatabase->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"TABLE_55")));
    mDatabase->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"tmp_table_-1")));
    mDatabase->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"_LNK_2")));
    gWarningsMode = 1;
    const int64_t before = Warnings();
    EXPECT_TRUE(ChooseUniqueTableName(mEx, 5) == String("table_555"));
    EXPECT_TRUE(ChooseUniqueTableName(mEx, 6) == String("table_6"));
    // The link Link_7 does not get in the way, because the prefix is part of the name compared.
    EXPECT_TRUE(ChooseUniqueTableName(mEx, 7) == String("table_7"));
    // The fixture already holds Link_7, so 7 is appended once more.
    EXPECT_TRUE(ChooseUniqueLinkName(mEx, 7) == String("Link_77"));
    // The number is appended as text, sign included: "tmp_table_-1" is taken, so the next try is
    // "tmp_table_-1-1".
    EXPECT_TRUE(ChooseUniqueTmpTableName(mEx, -1) == String("tmp_table_-1-1"));
    EXPECT_TRUE(ChooseUniqueTmpLinkName(mEx, 2) == String("_LNK_22"));
    // The mode is 1 here, so a lookup that finds nothing would be free to warn; trying names must
    // stay silent and leave the mode alone.
    EXPECT_EQ(Warnings(), before) << "the misses log nothing";
    EXPECT_EQ(gWarningsMode, 1);
}

TEST_F(SchemaNamesOfDatabaseTest, PermanentTableListsTakeTheirKindsInPositionOrder)
{
    // A database of its own, because the fixture's already holds a table that would turn up in the
    // lists.
    const smart_ptr<test::FakeDatabaseEx> database(new test::FakeDatabaseEx());
    const struct
    {
        const char* name;
        ETableKind kind;
    } tables[] = {{"P1", ETableKind(0)}, {"Tmp", ETableKind(1)}, {"Sys", kTblSystem},
                  {"Res", kTblResultTable}, {"P2", ETableKind(0)}};
    int32_t id = 1;
    for (const auto& t : tables)
        database->AddTable(
            smart_ptr<I_Table>(new Table(database.get(), String(t.name), id++, t.kind, kStorage_RAM, 1)));
    const smart_ptr<I_DatabaseEx> ex(database.get());
    // Joins the names in list order, each followed by a space, so one comparison covers both
    // content and order. List positions run from 1 up to and including the count.
    const auto names = [](const smart_ptr<TableExArray>& list) {
        String all;
        for (uint32_t i = 1; i <= list->get_Count(); ++i)
        {
            all += list->get_ItemAt(i)->get_Name();
            all += " ";
        }
        return all;
    };
    // Kind 1 and the result table appear in neither list. The system table is what sets the two
    // apart, and it keeps its place between P1 and P2 instead of going to the end.
    EXPECT_TRUE(names(GetPermanentTablesEx(ex)) == String("P1 P2 "));
    EXPECT_TRUE(names(GetPermanentAndSystemTablesEx(ex)) == String("P1 Sys P2 "));
}

TEST(SchemaNamesTest, TheCurrentVersionIs608)
{
    // Pins the number, so changing the version means changing this line as well.
    EXPECT_EQ(GetCurrentVersion(), 608);
}

TEST(SchemaNamesTest, OpenDatabasesAreFoundByNameBeforeTheDotAndByPosition)
{
    test::InstallTestServices();
    const smart_ptr<test::FakeDatabase> shop(new test::FakeDatabase(u"shop.zdb"));
    const smart_ptr<test::FakeDatabase> stock(new test::FakeDatabase(u"stock.zdb"));
    // The positions are taken from Register instead of being assumed, so the test does not depend
    // on how many databases are registered already.
    const uint32_t shopAt = shop->Register();
    const uint32_t stockAt = stock->Register();
    // The name is compared without its extension and in any case: "SHOP" finds shop.zdb, but the
    // full "shop.zdb" finds nothing.
    EXPECT_EQ(get_Database(u"SHOP").get(), shop.get());
    EXPECT_EQ(get_Database(u"stock").get(), stock.get());
    EXPECT_EQ(get_Database(u"shop.zdb").get(), nullptr);
    EXPECT_EQ(get_Database(shopAt).get(), shop.get());
    EXPECT_EQ(get_Database(stockAt).get(), stock.get());
    // Positions start above 0, so 0 finds nothing. The position after stock is free as well, since
    // stock was registered last.
    EXPECT_EQ(get_Database(0u).get(), nullptr);
    EXPECT_EQ(get_Database(stockAt + 1).get(), nullptr);
    shop->Close();
    stock->Close();
}

} // namespace
} // namespace qmx
