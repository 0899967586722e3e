// The walks of CREATE, ALTER and DROP EVENT: the statement and schedule nodes and
// what they hold, and what the walk refuses.
#include <antlr/NoViableAltException.hpp>

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/expr/ENode_Current.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_TimeInterval.h"
#include "engine/sql/events/Node_Event.h"
#include "engine/sql/events/Node_EventSchedule.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using EventWalk = test::ExprTest;

// Parses and walks a text that must hold exactly one statement. The result is null when the
// statement node is no SqlNode.
smart_ptr<SqlNode> WalkOne(const std::string& text)
{
    test::TextRecognisers recognisers(text);
    const StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
    EXPECT_EQ(1u, statements->get_Count());
    return smart_ptr<SqlNode>(dynamic_cast<SqlNode*>(statements->get_ItemAt(1).get()));
}

// Walks a text and narrows its node to T. On another type the expectation fails with the text in
// its message and the result is null, so callers that read several fields assert on it first.
template <class T> smart_ptr<T> WalkAs(const std::string& text)
{
    const smart_ptr<SqlNode> node = WalkOne(text);
    T* typed = dynamic_cast<T*>(node.get());
    EXPECT_NE(nullptr, typed) << text;
    return smart_ptr<T>(typed);
}

// Ends right after ON SCHEDULE, so a test appends the schedule and then the DO action. It is a
// std::string so that + can join it to a literal.
const std::string kHead = "CREATE EVENT e FOR db ON SCHEDULE ";

// The schedule of CREATE EVENT with the given ON SCHEDULE clause, held.
template <class T> smart_ptr<T> ScheduleOf(const std::string& schedule)
{
    // The grammar wants an action, so a fixed DELETE completes the text. The event node dies with
    // this function; the returned pointer keeps the schedule alive on its own.
    const smart_ptr<Node_EventCreateDef> node = WalkAs<Node_EventCreateDef>(kHead + schedule + " DO DELETE FROM t");
    // WalkAs may have returned null. The check turns that into a failed expectation below instead
    // of a null dereference.
    T* typed = node ? dynamic_cast<T*>(node->mSchedule.get()) : nullptr;
    EXPECT_NE(nullptr, typed) << schedule;
    return smart_ptr<T>(typed);
}

TEST_F(EventWalk, CreateEventHandsTheFlagsWithTheirDefaults)
{
    // With no clause written an event is not preserved, is enabled and has an empty comment. The
    // last case shows three more rules: FOR DATABASE db names the same database as FOR db, ENABLED
    // may be spelled out, and adjacent literals 'ab' 'cd' join into "abcd".
    const struct
    {
        std::string text;
        bool ifNotExists, notPreserve, enabled;
        const char* comment;
    } cases[] = {
        {kHead + "EVERY 1 DAY DO DELETE FROM t", false, true, true, ""},
        {kHead + "EVERY 1 DAY ON COMPLETION PRESERVE DO DELETE FROM t", false, false, true, ""},
        {kHead + "EVERY 1 DAY ON COMPLETION NOT PRESERVE DISABLED DO DELETE FROM t", false, true, false, ""},
        {"CREATE EVENT IF NOT EXISTS e FOR DATABASE db ON SCHEDULE EVERY 1 DAY ENABLED COMMENT 'ab' 'cd' "
         "DO DELETE FROM t",
         true, true, true, "abcd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<Node_EventCreateDef> node = WalkAs<Node_EventCreateDef>(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ("e", node->mName);
        EXPECT_EQ("db", node->mDatabase);
        EXPECT_EQ(c.ifNotExists, node->mIfNotExists);
        EXPECT_EQ(c.notPreserve, node->mNotPreserve);
        EXPECT_EQ(c.enabled, node->mEnabled);
        EXPECT_EQ(c.comment, node->mComment);
        EXPECT_NE(nullptr, dynamic_cast<Node_ScheduleEveryDef*>(node->mSchedule.get()));
        EXPECT_TRUE(node->mAction);
    }
    // A bracketed name loses its brackets and keeps its space.
    EXPECT_EQ("my event", WalkAs<Node_EventCreateDef>("CREATE EVENT [my event] FOR db ON SCHEDULE EVERY 1 DAY "
                                                      "DO DELETE FROM t")
                              ->mName);
}

TEST_F(EventWalk, SchedulesHoldTheirStampsAndIntervals)
{
    // The base stamp and the interval are stored apart: the literal keeps its written text,
    // 03:04:05, and the 2 hours are not added to it by the walk.
    const auto at = ScheduleOf<Node_ScheduleAtDef>("AT TIMESTAMP '2030-01-02 03:04:05' + INTERVAL 2 HOUR");
    ASSERT_TRUE(at);
    const auto* literal = dynamic_cast<ENode_DateTime*>(at->mStamp.get());
    ASSERT_NE(nullptr, literal);
    EXPECT_EQ("2030-01-02 03:04:05", test::Narrow(literal->get_Text()));
    EXPECT_EQ(2, at->get_IntervalValue());
    EXPECT_EQ(kInterval_Hour, at->get_IntervalUnit());

    // Without + INTERVAL the interval is null, and the unit getter answers 0 instead of reading
    // through it.
    const auto now = ScheduleOf<Node_ScheduleAtDef>("AT CURRENT_TIMESTAMP(3)");
    ASSERT_TRUE(now);
    EXPECT_NE(nullptr, dynamic_cast<ENode_Current_TimeStamp*>(now->mStamp.get()));
    EXPECT_FALSE(now->mInterval);
    EXPECT_EQ(0, now->get_IntervalUnit());

    // ENDS may stand without STARTS. The text 'x' is no date, yet the walk builds the node, so a
    // literal's content is not checked at this stage. With no start written, get_AtStamp gives 0.
    const auto ends = ScheduleOf<Node_ScheduleEveryDef>("EVERY 1 HOUR ENDS TIMESTAMP 'x'");
    ASSERT_TRUE(ends);
    EXPECT_FALSE(ends->mStarts);
    EXPECT_TRUE(ends->mEnds);
    EXPECT_EQ(0, ends->get_AtStamp());

    // Units match in any letter case. The counts include both ends of the 16-bit range, 0 and
    // 65535, and an interval of 0 is accepted by the walk.
    const struct
    {
        const char* every;
        uint16_t count;
        ETimeIntervalType unit;
    } units[] = {
        {"1 YEAR", 1, kInterval_Year}, {"2 month", 2, kInterval_Month},   {"3 Week", 3, kInterval_Week},
        {"1 DAY", 1, kInterval_Day},   {"1 day", 1, kInterval_Day},       {"1 Day", 1, kInterval_Day},
        {"4 hour", 4, kInterval_Hour}, {"0 MINUTE", 0, kInterval_Minute}, {"65535 second", 65535, kInterval_Second},
    };
    for (const auto& u : units)
    {
        SCOPED_TRACE(u.every);
        const auto every = ScheduleOf<Node_ScheduleEveryDef>(std::string("EVERY ") + u.every);
        ASSERT_TRUE(every);
        EXPECT_EQ(u.count, every->get_IntervalValue());
        EXPECT_EQ(u.unit, every->get_IntervalUnit());
        EXPECT_FALSE(every->mStarts);
        EXPECT_FALSE(every->mEnds);
    }
}

TEST_F(EventWalk, UnknownUnitsAndCountsBeyondSixteenBitsAreRefused)
{
    for (const char* unit : {"DAYS", "fortnight"})
    {
        SCOPED_TRACE(unit);
        // Parsing stays outside EXPECT_THROW: the parser lets these words through as units, and it
        // is the walk that finds no alternative for them. A plural such as DAYS is no unit.
        test::TextRecognisers recognisers(kHead + "EVERY 1 " + unit + " DO DELETE FROM t");
        const antlr::RefAST tree = recognisers.ParseStatements();
        EXPECT_THROW(recognisers.TreeParser().sql(tree), antlr::NoViableAltException);
    }
    // A count that 16 bits cannot hold would become another interval.
    for (const char* count : {"65536", "70000", "4294967297"})
    {
        // Cut to 16 bits these counts would turn into 0, 4464 and 1 seconds, each a plausible
        // schedule, hence the error.
        SCOPED_TRACE(count);
        test::TextRecognisers recognisers(kHead + "EVERY " + count + " SECOND DO DELETE FROM t");
        const antlr::RefAST tree = recognisers.ParseStatements();
        try
        {
            recognisers.TreeParser().sql(tree);
            // Reached only when the walk accepts the count. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "walked";
        }
        catch (const xScheduleError& error)
        {
            EXPECT_EQ(0x65504u, error.get_ErrorCode());
            // The error carries the count as it was written, even 4294967297, which is beyond 32
            // bits.
            EXPECT_EQ(count, test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(EventWalk, AlterEventHandsOnlyTheClausesWritten)
{
    // With no clause written, the schedule and the action are null and both Given flags are false.
    // The new name and the comment have only the empty string to show that they are absent.
    const smart_ptr<Node_EventAlterDef> bare = WalkAs<Node_EventAlterDef>("ALTER EVENT e");
    ASSERT_TRUE(bare);
    EXPECT_EQ("e", bare->mName);
    EXPECT_EQ("", bare->mNewName);
    EXPECT_FALSE(bare->mSchedule);
    EXPECT_FALSE(bare->mAction);
    EXPECT_FALSE(bare->mCompletionGiven);
    EXPECT_FALSE(bare->mEnabledGiven);
    EXPECT_EQ("", bare->mComment);

    const smart_ptr<Node_EventAlterDef> full = WalkAs<Node_EventAlterDef>(
        "ALTER EVENT e ON SCHEDULE EVERY 2 HOUR RENAME TO f ON COMPLETION PRESERVE COMMENT 'c' DISABLED "
        "DO DELETE FROM t");
    ASSERT_TRUE(full);
    EXPECT_EQ("f", full->mNewName);
    EXPECT_NE(nullptr, dynamic_cast<Node_ScheduleEveryDef*>(full->mSchedule.get()));
    EXPECT_TRUE(full->mCompletionGiven);
    // This false means PRESERVE only together with mCompletionGiven; the bare statement leaves
    // that flag false, so whoever applies the change has to read the flag before the value.
    EXPECT_FALSE(full->mNotPreserve);
    EXPECT_TRUE(full->mEnabledGiven);
    EXPECT_FALSE(full->mEnabled);
    EXPECT_EQ("c", full->mComment);
    EXPECT_TRUE(full->mAction);

    // Clauses are independent: a completion clause alone sets its flag and leaves the schedule
    // null.
    const smart_ptr<Node_EventAlterDef> notPreserve =
        WalkAs<Node_EventAlterDef>("ALTER EVENT e ON COMPLETION NOT PRESERVE");
    EXPECT_TRUE(notPreserve->mNotPreserve);
    EXPECT_TRUE(notPreserve->mCompletionGiven);
    EXPECT_FALSE(notPreserve->mSchedule);
    EXPECT_TRUE(WalkAs<Node_EventAlterDef>("ALTER EVENT e ENABLED")->mEnabled);
    // The event node is a temporary that lives to the end of the full expression, so the schedule
    // is still there when the cast reads it.
    EXPECT_NE(nullptr,
              dynamic_cast<Node_ScheduleAtDef*>(
                  WalkAs<Node_EventAlterDef>("ALTER EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP")->mSchedule.get()));
}

TEST_F(EventWalk, DropEventHandsTheNameAndTheFlag)
{
    // Without IF EXISTS the flag is false, so a missing event is not excused by default.
    const smart_ptr<Node_EventDropDef> plain = WalkAs<Node_EventDropDef>("DROP EVENT e");
    EXPECT_EQ("e", plain->mName);
    EXPECT_FALSE(plain->mIfExists);
    EXPECT_TRUE(WalkAs<Node_EventDropDef>("DROP EVENT IF EXISTS e")->mIfExists);
}

TEST_F(EventWalk, DumpsListTheirPartsOneStepDeeper)
{
    // Only the schedule comes from a walk. The statement nodes are made directly by the make
    // functions, which fixes their values without a text.
    const smart_ptr<Node_ScheduleEveryDef> schedule = ScheduleOf<Node_ScheduleEveryDef>("EVERY 1 DAY");
    // Each level indents by two spaces, so the schedule's interval stands two levels below the
    // event. The three flags print as 1, 0, 1 in argument order, and the unit prints as a number,
    // 4 for DAY. The empty comment and the null action add no line.
    EXPECT_EQ(
        "EventCreateDef\n  e\n  db\n  ScheduleEveryDef\n    TimeInterval\n      1\n      EnumTimeType = 4\n"
        "  1\n  0\n  1\n",
        DumpOf(*make_event_create("e", "db", smart_ptr<SqlNode>(schedule.get()), true, false, true, "", nullptr)));
    // The null schedule and null action leave no gap: the two flags follow the new name directly.
    EXPECT_EQ("EventAlterDef\n  e\n  f\n  1\n  1\n  c\n",
              DumpOf(*make_event_alter("e", "f", nullptr, true, true, "c", nullptr)));
    EXPECT_EQ("EventDropDef\n  e\n  1\n", DumpOf(*make_event_drop("e", true)));
}

} // namespace
} // namespace zsql
} // namespace qmx
