// SHOW EVENTS run from SQL text over the event tables as the host makes them: the
// thirteen columns, the rows of the named database only, the unit words, and the
// refusals.
#include "engine/sql/events/Node_EventsShowDef.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/object/I_Field.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/engine/sql/events/EventTestKit.h"

namespace qmx
{
namespace
{

// Runs SHOW EVENTS through SqlSelect and reads the cursor it gives. Events come into the tables
// either by CREATE EVENT or, for unit codes that SQL text would not write, by PlantEvent, which
// adds the row and its link by hand. The cursor is then read column by column as text, or row by
// row where the type of a value matters. Refusals are caught as exceptions and told apart by their
// code and first parameter.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeUShort = 5;

using Texts = std::vector<std::string>;

class ShowEventsTest : public test::EventTablesTest
{
protected:
    // Preparation and execution both happen within this call, so the refusals of either are thrown
    // from here.
    smart_ptr<zsql::I_Cursor> Show(const char* text)
    {
        return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
    }

    // Walks the whole cursor and leaves it past its last row; go to FirstRecord before reading
    // single values afterwards. A null value comes out as an empty text.
    static Texts Column(zsql::I_Cursor& cursor, const char* name)
    {
        Texts texts;
        for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
            texts.push_back(test::Narrow(cursor.get_Field(String(name))->get_Value()->get_String(-1)));
        return texts;
    }

    // An event row written as the host might leave it, linked to the database row.
    void PlantEvent(const char* name, uint16_t unit, uint32_t databaseRow)
    {
        const smart_ptr<I_Table> events = Table("sysevent");
        // Starts an empty record; the columns not set below stay as this leaves them.
        events->SetBlank(kValueAccess_Completion);
        events->get_Field(String("name"))->get_Value(kValueAccess_Completion)->put_String(String(name));
        const smart_ptr<I_Value> code =
            events->get_Field(String("interval_unit"))->get_Value(kValueAccess_Completion);
        // The value is marked as not null before the number is put into it.
        code->put_IsNull(false);
        code->put_UShort(unit);
        // AddRecord gives the new event row's number. The database row must come first, as
        // EventLink matches on the first of the pair.
        uint32_t pair[2] = {databaseRow, events->AddRecord()};
        mLink->LinkRecords(pair);
    }
};

TEST_F(ShowEventsTest, ListsTheEventsOfTheNamedDatabaseWithTheirValues)
{
    Run("CREATE EVENT daily FOR sales ON SCHEDULE EVERY 1 DAY COMMENT 'c' DO DELETE FROM t");
    // Made between the two events of "sales", so a listing that went by row order and not by the
    // link would show it.
    Run("CREATE EVENT elsewhere FOR other ON SCHEDULE EVERY 1 HOUR DO DELETE FROM t");
    Run("CREATE EVENT once FOR sales ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05' DISABLED DO DELETE FROM t");

    // The capital does not matter: the database is found as "sales".
    const smart_ptr<zsql::I_Cursor> cursor = Show("SHOW EVENTS FROM Sales");
    ASSERT_TRUE(cursor);
    Texts names;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
        names.push_back(test::Narrow(cursor->get_Field(i)->get_Name()));
    EXPECT_EQ((Texts{"name", "enabled", "preserve_on_completion", "action", "comment", "created", "modified",
                     "last_executed", "execute_at", "interval_value", "interval_unit", "starts", "ends"}),
              names);
    // The interval's value keeps its number type, while its unit, a number in the table, is shown
    // as a word.
    EXPECT_EQ(kTypeUShort, cursor->get_Field(String("interval_value"))->get_Type());

    EXPECT_EQ((Texts{"daily", "once"}), Column(*cursor, "name"));
    EXPECT_EQ((Texts{" DELETE FROM t", " DELETE FROM t"}), Column(*cursor, "action"));
    EXPECT_EQ((Texts{"c", ""}), Column(*cursor, "comment"));
    // "once" has no INTERVAL, so its stored unit is 0, which reads "Unknown".
    EXPECT_EQ((Texts{"Day", "Unknown"}), Column(*cursor, "interval_unit"));
    // Column has run the cursor to its end, so it is put back on "daily" first.
    ASSERT_TRUE(cursor->FirstRecord());
    EXPECT_TRUE(cursor->get_Field(String("enabled"))->get_Value()->get_Boolean());
    EXPECT_EQ(1, cursor->get_Field(String("interval_value"))->get_Value()->get_Long());
    EXPECT_EQ(EventValue("daily", "starts")->get_LLong(),
              cursor->get_Field(String("starts"))->get_Value()->get_LLong());
    ASSERT_TRUE(cursor->NextRecord());
    EXPECT_FALSE(cursor->get_Field(String("enabled"))->get_Value()->get_Boolean());
    EXPECT_EQ(EventValue("once", "execute_at")->get_LLong(),
              cursor->get_Field(String("execute_at"))->get_Value()->get_LLong());

    // OF is accepted in place of FROM.
    EXPECT_EQ((Texts{"elsewhere"}), Column(*Show("SHOW EVENTS OF other"), "name"));
}

TEST_F(ShowEventsTest, UnitCodesBeyondTheSevenShowNoWord)
{
    // Database row 1 is "other". Code 9 gives an empty text, not the "Unknown" of code 0, and code
    // 3 gives "Week".
    PlantEvent("odd", 9, 1);
    PlantEvent("week", 3, 1);
    EXPECT_EQ((Texts{"", "Week"}), Column(*Show("SHOW EVENTS FROM other"), "interval_unit"));
}

TEST_F(ShowEventsTest, ADatabaseWithoutEventsGivesNoRowsAndAnUnknownOneFails)
{
    // No events is not an error: the cursor is there with all its columns and no rows.
    const smart_ptr<zsql::I_Cursor> empty = Show("SHOW EVENTS FROM other");
    ASSERT_TRUE(empty);
    EXPECT_EQ(13u, empty->get_FieldCount());
    EXPECT_EQ(0u, empty->get_RecordCount());
    try
    {
        Show("SHOW EVENTS FROM Nowhere");
        ADD_FAILURE() << "shown";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(0x51504u, error.get_ErrorCode());
        // The name is reported as written, with its capital.
        EXPECT_EQ("Nowhere", test::Narrow(error.get_Param(1)));
    }
    // A missing column is named while preparing.
    const smart_ptr<I_Table> events = Table("sysevent");
    // "other" exists and has no events, so the refusal can't come from reading a row; it comes
    // from the look at the columns.
    events->DropField(events->get_Field(String("last_executed")));
    try
    {
        Show("SHOW EVENTS FROM other");
        ADD_FAILURE() << "shown";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(0x8050Bu, error.get_ErrorCode());
        EXPECT_EQ("last_executed", test::Narrow(error.get_Param(1)));
    }
}

TEST_F(ShowEventsTest, DumpNamesTheDatabase)
{
    // The node is dumped as built, neither prepared nor run, so "db" need not exist.
    EXPECT_EQ("Show Events\n  From DB name:\n  db\n", DumpOf(*zsql::make_events_show("db")));
}

// Clears the flag in its constructor, before SetUp reads it, so the tables are made but the link
// is not added.
class ShowEventsWithoutLinkTest : public ShowEventsTest
{
protected:
    ShowEventsWithoutLinkTest() { mWithLink = false; }
};

TEST_F(ShowEventsWithoutLinkTest, FailsBeforeReadingAnything)
{
    try
    {
        // The database and both tables exist, which leaves the link as the only thing to miss.
        Show("SHOW EVENTS FROM sales");
        ADD_FAILURE() << "shown";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(0x81502u, error.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
