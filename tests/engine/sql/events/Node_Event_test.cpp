// CREATE, ALTER and DROP EVENT run from SQL text through the SQL database, over the
// event tables as the host makes them: the rows and links they write, the values of
// the schedules, the action text, and the refusals of preparation and execution.
#include "engine/sql/events/Node_Event.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/expr/ENode_Current.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/engine/sql/events/EventTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace
{

// Runs CREATE, ALTER and DROP EVENT and compares what they leave behind with what they were told.
// A statement's text goes through Run, or through CodeOf when a refusal is expected, to
// SqlExecute; the stored row is then read back by event name with EventValue, and the link by its
// pairs. Set-up makes the tables anew for each test, with an empty sysevent and the databases
// "other" (row 1) and "sales" (row 2), so row numbers can be written into the expectations. The
// last test works below SqlExecute, on parsed statements and an environment of its own.
constexpr int64_t kEndOfTime = static_cast<int64_t>((uint64_t{0x004E1F9F} << 32) | uint64_t{0xBF7D8000});

using Params = std::vector<std::string>;

// Gets its expected stamps from the engine's own expression nodes, so they compare as 64-bit
// numbers with what get_LLong reads from a column.
class EventStatementsTest : public test::EventTablesTest
{
protected:
    // The stamp a statement stores can't be known exactly. A call before and one after the
    // statement give the bounds it must lie between.
    static int64_t Now() { return ENode_Current_TimeStamp().llong_val(0); }

    // The text is written year first with '-' between the parts, the date form that set-up gives
    // mDatabase.
    int64_t Stamp(const char* text) const
    {
        return ENode_DateTime(text, smart_ptr<I_Database>(mDatabase->get_BaseDatabase().get())).llong_val(0);
    }

    // The event must exist, since EventValue gives null for a name it does not find.
    std::string Text(const std::string& event, const char* column) const
    {
        return test::Narrow(EventValue(event, column)->get_String(-1));
    }

    uint32_t EventCount() const { return Table("sysevent")->get_RecordCount(); }
};

// Leaves out STARTS, ENDS, the flags and the comment, so a row made from it shows the defaults.
const std::string kEveryDay = "CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY DO DELETE FROM t";

TEST_F(EventStatementsTest, CreateStoresTheEventAndLinksItToItsDatabase)
{
    const int64_t before = Now();
    EXPECT_EQ(1u, Run(kEveryDay));
    const int64_t after = Now();

    // Stops the test when the row is missing, because the checks below use the values without
    // testing for null.
    ASSERT_TRUE(EventValue("e", "name"));
    EXPECT_TRUE(EventValue("e", "enabled")->get_Boolean());
    EXPECT_FALSE(EventValue("e", "preserve_on_completion")->get_Boolean());
    // The action starts directly behind the DO keyword, so the blank before DELETE belongs to it.
    EXPECT_EQ(" DELETE FROM t", Text("e", "action"));
    EXPECT_TRUE(EventValue("e", "comment")->get_IsNull());
    for (const char* column : {"created", "starts"})
    {
        SCOPED_TRACE(column);
        EXPECT_LE(before, EventValue("e", column)->get_LLong());
        EXPECT_GE(after, EventValue("e", column)->get_LLong());
    }
    // Without ENDS the column is not left null but gets this fixed last stamp.
    EXPECT_EQ(kEndOfTime, EventValue("e", "ends")->get_LLong());
    EXPECT_TRUE(EventValue("e", "execute_at")->get_IsNull());
    EXPECT_TRUE(EventValue("e", "modified")->get_IsNull());
    EXPECT_EQ(1, EventValue("e", "interval_value")->get_UShort());
    // The unit is stored as a number: DAY is 4 here, and HOUR is 5 in the AT test below.
    EXPECT_EQ(4, EventValue("e", "interval_unit")->get_UShort());
    // sysdatabase row 2 is "sales".
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}), mLink->mPairs);

    // The database is found by its lower-cased name; the flags and the comment as written.
    EXPECT_EQ(1u, Run("CREATE EVENT f FOR DATABASE Sales ON SCHEDULE EVERY 2 HOUR ON COMPLETION PRESERVE "
                      "DISABLED COMMENT 'nightly' DO DELETE FROM t"));
    EXPECT_FALSE(EventValue("f", "enabled")->get_Boolean());
    EXPECT_TRUE(EventValue("f", "preserve_on_completion")->get_Boolean());
    EXPECT_EQ("nightly", Text("f", "comment"));
    // Pairs are (database row, event row): "Sales" led to row 2 again, and f is the second event
    // row.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}, {2, 2}}), mLink->mPairs);
}

TEST_F(EventStatementsTest, AtSchedulesStoreTheStampAsGivenAndTheIntervalBesideIt)
{
    // The interval is not added to the stamp: execute_at holds 03:04:05, not 05:04:05, and the 2
    // hours stand beside it as value 2 and unit 5.
    EXPECT_EQ(1u, Run("CREATE EVENT a FOR sales ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05' + INTERVAL 2 HOUR "
                      "DO DELETE FROM t"));
    EXPECT_EQ(Stamp("2030-01-02 03:04:05"), EventValue("a", "execute_at")->get_LLong());
    // The comparison above would also hold if both sides read 0, so a real stamp is asked for as
    // well.
    EXPECT_NE(0, EventValue("a", "execute_at")->get_LLong());
    EXPECT_EQ(2, EventValue("a", "interval_value")->get_UShort());
    EXPECT_EQ(5, EventValue("a", "interval_unit")->get_UShort());
    EXPECT_TRUE(EventValue("a", "starts")->get_IsNull());

    EXPECT_EQ(1u, Run("CREATE EVENT b FOR sales ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05' DO DELETE FROM t"));
    // An AT schedule without INTERVAL stores zeros, not nulls, in both interval columns.
    EXPECT_EQ(0, EventValue("b", "interval_value")->get_UShort());
    EXPECT_EQ(0, EventValue("b", "interval_unit")->get_UShort());
    // An interval of 0 is accepted after AT, whereas EVERY 0 is refused with 0x65504 in the
    // preparation test.
    EXPECT_EQ(1u, Run("CREATE EVENT c FOR sales ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 0 DAY DO DELETE FROM t"));
}

TEST_F(EventStatementsTest, TheActionIsTheTextAfterTheStatementsDoKeyword)
{
    // Neither the letters DO inside the name nor the statements after it reach the
    // action, and the text keeps its letter case.
    Run("CREATE EVENT backup_doc FOR sales ON SCHEDULE EVERY 1 DAY COMMENT 'do it' "
        "DO delete from t where c1 = 'a'; DROP EVENT IF EXISTS zz");
    // The quoted 'do it' is not taken for the keyword either, and the action ends before the
    // semicolon.
    EXPECT_EQ(" delete from t where c1 = 'a'", Text("backup_doc", "action"));

    // A text beyond ASCII is cut at the same place of its UTF-8 bytes.
    const std::string utf8 = "ALTER EVENT backup_doc DO INSERT INTO t (c1) VALUES ('\xC3\xA9t\xC3\xA9')";
    // Calls SqlExecute itself because the text's encoding must be named. The accented word has 3
    // characters in 5 bytes, so a length counted in characters and used on bytes would cut the
    // action two bytes short.
    ASSERT_EQ(1u, mDatabase->SqlExecute(String(utf8.c_str(), -1, "UTF-8"), smart_ptr<zsql::ValueList>()));
    EXPECT_EQ(String(" INSERT INTO t (c1) VALUES ('\xC3\xA9t\xC3\xA9')", -1, "UTF-8"),
              EventValue("backup_doc", "action")->get_String(-1));

    // Here the second "Do" stands inside the action, after the keyword, and must not move the cut.
    EXPECT_EQ(1u, Run("ALTER EVENT backup_doc DO INSERT INTO t (c1) VALUES ('Do')"));
    EXPECT_EQ(" INSERT INTO t (c1) VALUES ('Do')", Text("backup_doc", "action"));
}

TEST_F(EventStatementsTest, PreparationRefusesBadSchedulesAndMissingObjectsBeforeWriting)
{
    const std::string head = "CREATE EVENT e FOR sales ON SCHEDULE ";
    // The ENDS of 2001 lies before the STARTS that defaults to the current time. Equal STARTS and
    // ENDS are refused with the same code, so ENDS must be later than STARTS.
    const struct
    {
        std::string text;
        uint32_t code;
        Params params;
    } cases[] = {
        {head + "EVERY 0 MINUTE DO DELETE FROM t", 0x65504, {"e"}},
        {head + "EVERY 1 DAY ENDS TIMESTAMP '2001-01-01 00:00:00' DO DELETE FROM t", 0x65500, {"e"}},
        {head + "EVERY 1 DAY STARTS TIMESTAMP '2031-01-01 00:00:00' ENDS TIMESTAMP '2031-01-01 00:00:00' "
                "DO DELETE FROM t",
         0x65500,
         {"e"}},
        {"ALTER EVENT missing", 0x65505, {"missing"}},
        {"DROP EVENT missing", 0x65505, {"missing"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // New for each case, because CodeOf appends to the vector it is given.
        Params params;
        EXPECT_EQ(c.code, CodeOf(c.text, &params));
        EXPECT_EQ(c.params, params);
    }
    // The database name as written, with its capitals.
    Params params;
    EXPECT_EQ(0x65501u, CodeOf("CREATE EVENT e FOR Nobody ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", &params));
    EXPECT_EQ((Params{"e", "Nobody"}), params);
    // Checked once after all the refusals: a row or link left by any of them would still be here.
    EXPECT_EQ(0u, EventCount());
    EXPECT_TRUE(mLink->mPairs.empty());
}

// The objects go one at a time, and each statement is run when the thing it is to name is the one
// it misses. ALTER does not complain of the dropped sysdatabase.
TEST_F(EventStatementsTest, MissingTablesAndColumnsAreNamed)
{
    const smart_ptr<I_Database> base = mDatabase->get_BaseDatabase();
    Params params;
    base->DropTable(Table("sysdatabase"));
    EXPECT_EQ(0x70503u, CodeOf(kEveryDay, &params));
    EXPECT_EQ((Params{"sysdatabase"}), params);
    const smart_ptr<I_Table> events = Table("sysevent");
    events->DropField(events->get_Field(String("ends")));
    params.clear();
    // No event e exists, as the CREATE above failed, yet the missing column is reported and not
    // 0x65505: the columns are looked at before the event is.
    EXPECT_EQ(0x8050Bu, CodeOf("ALTER EVENT e", &params));
    EXPECT_EQ((Params{"ends"}), params);
    base->DropTable(events);
    params.clear();
    EXPECT_EQ(0x70503u, CodeOf("DROP EVENT e", &params));
    EXPECT_EQ((Params{"sysevent"}), params);
}

// The flag is cleared in the constructor because GoogleTest constructs the fixture before it calls
// SetUp, which reads the flag when it decides whether to add the link.
class EventsWithoutLinkTest : public EventStatementsTest
{
protected:
    EventsWithoutLinkTest() { mWithLink = false; }
};

TEST_F(EventsWithoutLinkTest, CreateFailsBeforeWritingAnything)
{
    Params params;
    // The tables and the "sales" row are there, so the link is the only thing lacking. The count
    // below shows that it is missed before the event row is added.
    EXPECT_EQ(0x81502u, CodeOf(kEveryDay, &params));
    EXPECT_EQ((Params{"Lnk_sysevent_sysdatabase"}), params);
    EXPECT_EQ(0u, EventCount());
}

TEST_F(EventStatementsTest, IfNotExistsKeepsTheStoredEvent)
{
    ASSERT_EQ(1u, Run(kEveryDay));
    // Gives 0 changed rows. The schedule differs from the stored one, so an overwritten event
    // would show an interval of 5.
    EXPECT_EQ(0u, Run("CREATE EVENT IF NOT EXISTS e FOR sales ON SCHEDULE EVERY 5 HOUR DO DELETE FROM u"));
    EXPECT_EQ(1u, EventCount());
    EXPECT_EQ(1, EventValue("e", "interval_value")->get_UShort());
    // Without it, the event table's own refusal of a second name passes on.
    EXPECT_NE(0u, CodeOf(kEveryDay));
    // The refused second e leaves neither a row nor a link behind.
    EXPECT_EQ(1u, EventCount());
    EXPECT_EQ(1u, mLink->mPairs.size());
}

TEST_F(EventStatementsTest, AlterWritesWhatIsWrittenAndKeepsTheRest)
{
    // Both flags are set against their defaults, so an ALTER that reset what it does not mention
    // would be noticed.
    ASSERT_EQ(1u, Run("CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE DISABLED "
                      "COMMENT 'c' DO DELETE FROM t"));
    const int64_t starts = EventValue("e", "starts")->get_LLong();
    // Taken after the CREATE, so a modified stamp not below it must come from the ALTER.
    const int64_t before = Now();

    EXPECT_EQ(1u, Run("ALTER EVENT e RENAME TO f"));
    // The old name finds no row any more, which with the single row counted at the end shows that
    // renaming changes the row in place.
    EXPECT_FALSE(EventValue("e", "name"));
    EXPECT_FALSE(EventValue("f", "enabled")->get_Boolean());
    EXPECT_TRUE(EventValue("f", "preserve_on_completion")->get_Boolean());
    EXPECT_EQ("c", Text("f", "comment"));
    EXPECT_EQ(" DELETE FROM t", Text("f", "action"));
    EXPECT_LE(before, EventValue("f", "modified")->get_LLong());

    EXPECT_EQ(1u, Run("ALTER EVENT f ON COMPLETION NOT PRESERVE COMMENT 'd' ENABLED"));
    EXPECT_TRUE(EventValue("f", "enabled")->get_Boolean());
    EXPECT_FALSE(EventValue("f", "preserve_on_completion")->get_Boolean());
    EXPECT_EQ("d", Text("f", "comment"));

    // An AT schedule on an EVERY event: the AT columns and the interval, STARTS and
    // ENDS as they were.
    EXPECT_EQ(1u, Run("ALTER EVENT f ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05'"));
    EXPECT_EQ(Stamp("2030-01-02 03:04:05"), EventValue("f", "execute_at")->get_LLong());
    // The unit goes from 4 (DAY) to 0, since the new schedule has no INTERVAL.
    EXPECT_EQ(0, EventValue("f", "interval_unit")->get_UShort());
    // Unlike a new AT event, whose starts is null, an altered one keeps the stamp of its earlier
    // schedule.
    EXPECT_EQ(starts, EventValue("f", "starts")->get_LLong());
    EXPECT_EQ(kEndOfTime, EventValue("f", "ends")->get_LLong());
    EXPECT_EQ(1u, EventCount());
}

TEST_F(EventStatementsTest, DropDeletesTheRowAndIfExistsToleratesNone)
{
    ASSERT_EQ(1u, Run(kEveryDay));
    // "other" names a database but no event, so nothing is deleted and the result is 0.
    EXPECT_EQ(0u, Run("DROP EVENT IF EXISTS other"));
    EXPECT_EQ(1u, Run("DROP EVENT e"));
    EXPECT_EQ(0u, EventCount());
    Params params;
    EXPECT_EQ(0x65505u, CodeOf("DROP EVENT e", &params));
    EXPECT_EQ((Params{"e"}), params);
}

// Every event statement that does not throw sets the schema-changed flag, whether
// or not it changed a row.
TEST_F(EventStatementsTest, EveryStatementThatRunsSetsQueryFlagOne)
{
    // The ALTER below needs a stored event e, and the CREATE IF NOT EXISTS must find one so that
    // it changes nothing.
    ASSERT_EQ(1u, Run(kEveryDay));
    for (const char* text : {"DROP EVENT IF EXISTS absent", "ALTER EVENT e DISABLED",
                             "CREATE EVENT IF NOT EXISTS e FOR sales ON SCHEDULE EVERY 1 DAY DO DELETE FROM t"})
    {
        SCOPED_TRACE(text);
        // The statement is parsed and run by hand because the flags are kept in the environment,
        // which SqlExecute does not hand back.
        test::TextRecognisers recognisers(text);
        const zsql::StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        // A new environment for each text, so a flag set by one statement can't pass for that of
        // the next.
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(text), nullptr);
        // Items count from 1. Preparation comes before execution, on the same environment.
        statements->get_ItemAt(1)->PreprocessSql(environment);
        statements->get_ItemAt(1)->ExecuteSql(environment, nullptr);
        EXPECT_EQ(1, environment.mQueryFlags);
    }
    // An empty name is refused before anything else is looked at.
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(kEveryDay.c_str()),
                                     nullptr);
    try
    {
        // The node is built directly, not parsed. The environment's text belongs to another
        // statement, which has no bearing on this refusal.
        zsql::make_event_drop("", false)->PreprocessSql(environment);
        ADD_FAILURE() << "prepared";
    }
    catch (const zsql::xScheduleError& error)
    {
        EXPECT_EQ(0x65502u, error.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
