// The name rules of schema objects: well-formed names and unique table, field and
// link names.
#include <gtest/gtest.h>

#include <string>

#include "base/errors/xException.h"
#include "base/values/ValueFactory.h"
#include "engine/database/WarningLog.h"
#include "engine/startup/EngineErrors.h"
#include "engine/startup/SchemaNames.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The length limit is inclusive: 128 units pass and 129 fail. The character rule is tested on the
// first unit, so "1abc" and " abc" fail, while "a !?-" passes although a space and punctuation
// follow the letter.
TEST(SchemaNamesTest, AWellFormedNameStartsWithALetterOrUnderscoreAndHasAtMost128Units)
{
    test::InstallTestServices();
    const std::u16string letters128(128, u'a');
    const struct
    {
        std::u16string name;
        bool wellFormed;
    } cases[] = {{u"_x", true},           {u"Ab1", true},         {letters128, true},
                 {letters128 + u"a", false}, {u"", false},         {u"1abc", false},
                 {u" abc", false},        {u"a !?-", true}};
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedName(reinterpret_cast<const UChar*>(c.name.c_str())), c.wellFormed)
            << c.name.size() << " units";
    // A null pointer is answered with false, like the empty name, and is not read as a string.
    EXPECT_FALSE(isWellFormedName(nullptr));
}

// Tables and links share one set of names here: "orders" collides with the table "Orders" and
// "ORDERLINES" with the link "OrderLines", both differing in case alone and both giving the same
// error code.
TEST(SchemaNamesTest, ATableNameTakenByATableOrALinkIsRefusedWithWarningsOff)
{
    test::InstallTestServices();
    const int32_t saved = gWarningsMode;
    // The mode is a global, so it is set to a known 1 before the check and put back at the end. A
    // check that left warnings at 0 on its way out through the exception would fail the comparison
    // in the loop.
    gWarningsMode = 1;
    smart_ptr<test::FakeDatabaseEx> database(new test::FakeDatabaseEx());
    database->AddTable(smart_ptr<I_Table>(new test::FakeTableEx(u"Orders")));
    database->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"OrderLines")));
    const smart_ptr<I_DatabaseEx> ex(database.get());
    for (const char16_t* taken : {u"orders", u"ORDERLINES"})
    {
        try
        {
            CheckTableNameIsUnique(ex, String(taken));
            // Reached when the check returns without throwing; without this line an accepted
            // duplicate would pass unnoticed, since the expectations on the error sit in the
            // handler.
            ADD_FAILURE() << "accepted";
        }
        catch (const xTableError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x70506u);
            EXPECT_TRUE(e.get_Param(1) == String(taken));
        }
        EXPECT_EQ(gWarningsMode, 1) << "restored after the error";
    }
    EXPECT_NO_THROW(CheckTableNameIsUnique(ex, String(u"Customers")));
    gWarningsMode = saved;
}

// Runs the free name first and the taken one second, so that the warnings mode is seen to come
// back to 1 both after a normal return and after an exception.
TEST(SchemaNamesTest, AFieldNameTakenInAnyCaseIsRefusedWithWarningsOff)
{
    test::InstallTestServices();
    internal::RegisterStandardValues();
    const smart_ptr<test::FakeTableEx> table(new test::FakeTableEx(u"T"));
    table->AddField(smart_ptr<I_FieldEx>(new test::FakeFieldEx(String("Price"), 8, nullptr)));
    const int32_t saved = gWarningsMode;
    gWarningsMode = 1;

    EXPECT_NO_THROW(CheckFieldNameIsUnique(smart_ptr<I_Table>(table.get()), String("Cost")));
    // The fake table notes the mode in force while it is searched. The 0 here and the 1 on the
    // next line together show that warnings are off during the lookup alone.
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
    EXPECT_EQ(gWarningsMode, 1);
    gWarningsMode = saved;
}

// "PERSONS" meets the table and "owns" meets the link, so each pass of the loop covers one of the
// two lookups. Both must end in the same xLinkError code, with the refused name as its first
// parameter.
TEST(SchemaNamesTest, ALinkNameMayNotBeTakenByATableOrALinkWhateverTheCase)
{
    test::InstallTestServices();
    const smart_ptr<test::LinkTestDatabase> database(new test::LinkTestDatabase());
    database->AddTable(smart_ptr<I_Table>(new test::LinkTestTable(u"Persons", 1, 0)));
    database->AddLink(smart_ptr<I_Link>(new test::FakeLink(u"Owns")));
    const smart_ptr<I_Database> asDatabase(static_cast<I_Database*>(database.get()));

    const int32_t saved = gWarningsMode;
    gWarningsMode = 1;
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

} // namespace
} // namespace qmx
