// dateadd, datediff, dateround and datetrunc: each unit word, NULLs, and the
// refusals of preparation in their order.
#include "engine/expr/functions/ENode_Func_DateArith.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/functions/DateTimeFuncTestKit.h"

namespace qmx
{
namespace
{

using test::Date;
using test::DateTime;
using test::Int;
using test::Str;

// Adds nothing to the shared fixture, whose Prepared, Text and RefusalOf carry the tests.
// mDatabase holds the format that one test changes.
class DateArithTest : public test::DateTimeFuncTest
{
};

// The argument order is date, unit, count. Month, quarter and year steps keep the day where they
// can and otherwise fall back to the last day of the month reached: 31 January plus one month is
// 28 February.
TEST_F(DateArithTest, DateAddMovesByTheUnitThroughTheCalendar)
{
    struct Case
    {
        smart_ptr<I_ENode> date;
        const char* unit;
        int64_t count;
        const char* text;
    };
    // A step of one second from 23:59:59.500 lands on 00:00:00:000, so the milliseconds are
    // dropped and not carried along. weekday and dayofyear move by plain days, like day. The last
    // count is 4294967297, whose low 32 bits are 1, so the date moves one day.
    const Case cases[] = {
        {Date(2005, 1, 31), "month", 1, "2005-02-28 00:00:00:000"},
        {Date(2005, 1, 31), "quarter", 1, "2005-04-30 00:00:00:000"},
        {Date(2004, 2, 29), "year", 1, "2005-02-28 00:00:00:000"},
        {DateTime(2005, 12, 31, 23, 59, 59, 500), "second", 1, "2006-01-01 00:00:00:000"},
        {DateTime(2005, 3, 1, 10, 0, 0), "minute", 90, "2005-03-01 11:30:00:000"},
        {DateTime(2005, 3, 1, 10, 0, 0), "hour", -11, "2005-02-28 23:00:00:000"},
        {Date(2005, 3, 1), "day", 3, "2005-03-04 00:00:00:000"},
        {Date(2005, 3, 1), "weekday", 3, "2005-03-04 00:00:00:000"},
        {Date(2005, 3, 1), "dayofyear", -1, "2005-02-28 00:00:00:000"},
        {Date(2005, 3, 1), "week", 2, "2005-03-15 00:00:00:000"},
        {Str("2005-03-01 10:11:12"), "day", 1, "2005-03-02 10:11:12:000"},
        {Date(2005, 3, 1), "day", (int64_t{1} << 32) + 1, "2005-03-02 00:00:00:000"}, // low 32 bits
    };
    for (const Case& c : cases)
    {
        // The unit alone would not tell the rows apart, as "day" occurs in three of them; the
        // count is added to the failure message for that.
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.count));
        const smart_ptr<ENode_Func> node = Prepared("dateadd", {c.date, Str(c.unit), Int(c.count)});
        EXPECT_EQ(I_ENode::kResult_DateTime, node->get_ResultType());
        EXPECT_EQ(c.text, Text(*node));
    }
    // The count node carries 1 but is NULL, and that is enough to make the result NULL, just as a
    // NULL date is.
    EXPECT_EQ("<null>", Text(*Prepared("dateadd", {Date(2005, 3, 1), Str("day"), smart_ptr<I_ENode>(new test::CountingInt(1, true))})));
    EXPECT_EQ("<null>", Text(*Prepared("dateadd", {test::NullDate(), Str("day"), Int(1)})));
}

// The result is the first date minus the second, so swapping them turns the sign. Month, quarter
// and year compare calendar positions and ignore the days: 1 January 2005 less 31 December 2004 is
// one year, while 1 March less 1 January is no quarter.
TEST_F(DateArithTest, DateDiffInEachUnit)
{
    struct Case
    {
        smart_ptr<I_ENode> first, second;
        const char* unit;
        int64_t value;
    };
    // The time units count a begun unit as a whole one, away from zero: the 90 seconds from
    // 23:59:00 to 00:00:30 are 2 minutes or 1 hour, and -2 minutes the other way round. Eight days
    // are 2 weeks, seven are 1.
    const Case cases[] = {
        {Date(2005, 1, 9), Date(2005, 1, 1), "week", 2},
        {Date(2005, 1, 8), Date(2005, 1, 1), "week", 1},
        {Date(2005, 1, 1), Date(2005, 1, 9), "week", -2},
        {Date(2005, 1, 9), Date(2005, 1, 1), "day", 8},
        {Date(2005, 1, 9), Date(2005, 1, 1), "weekday", 8},
        {Date(2005, 3, 31), Date(2005, 2, 1), "month", 1},
        {Date(2005, 3, 1), Date(2005, 1, 1), "quarter", 0},
        {Date(2005, 4, 1), Date(2005, 1, 1), "quarter", 1},
        {Date(2005, 1, 1), Date(2004, 12, 31), "year", 1},
        {DateTime(2005, 1, 2, 0, 0, 30), DateTime(2005, 1, 1, 23, 59, 0), "minute", 2},
        {DateTime(2005, 1, 2, 0, 0, 30), DateTime(2005, 1, 1, 23, 59, 0), "second", 90},
        {DateTime(2005, 1, 2, 0, 0, 30), DateTime(2005, 1, 1, 23, 59, 0), "hour", 1},
        {DateTime(2005, 1, 1, 23, 59, 0), DateTime(2005, 1, 2, 0, 0, 30), "minute", -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.value));
        const smart_ptr<ENode_Func> node = Prepared("datediff", {c.first, c.second, Str(c.unit)});
        EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
        EXPECT_EQ(c.value, node->llong_val(0));
        EXPECT_FALSE(node->is_null());
    }
    const smart_ptr<ENode_Func> nullSecond = Prepared("datediff", {Date(2005, 1, 1), test::NullDate(), Str("month")});
    // A NULL date reads as 0, which is also a valid difference; only is_null, asked after the
    // read, tells the two apart.
    EXPECT_EQ(0, nullSecond->llong_val(0));
    EXPECT_TRUE(nullSecond->is_null());
}

// The named unit is itself reset, so the result starts the next larger span: "second" clears the
// seconds and gives 10:20:00, "day" goes back to the first of the month, and "year" to 2000.
// dateround gives the start of the span that follows, here 10:21:00, 1 April and 2100.
TEST_F(DateArithTest, DateTruncGivesTheStartOfTheUnitAndDateRoundTheNextOne)
{
    struct Case
    {
        const char* unit;
        const char* truncated;
        const char* rounded;
    };
    const Case cases[] = {
        {"second", "2005-03-15 10:20:00:000", "2005-03-15 10:21:00:000"},
        {"minute", "2005-03-15 10:00:00:000", "2005-03-15 11:00:00:000"},
        {"hour", "2005-03-15 00:00:00:000", "2005-03-16 00:00:00:000"},
        {"day", "2005-03-01 00:00:00:000", "2005-04-01 00:00:00:000"},
        {"month", "2005-01-01 00:00:00:000", "2006-01-01 00:00:00:000"},
        {"quarter", "2005-01-01 00:00:00:000", "2006-01-01 00:00:00:000"},
        {"dayofyear", "2005-01-01 00:00:00:000", "2006-01-01 00:00:00:000"},
        {"year", "2000-01-01 00:00:00:000", "2100-01-01 00:00:00:000"},
        // 2005-03-15 is a Tuesday of week 12: back twelve weeks, to a Tuesday.
        {"week", "2004-12-21 00:00:00:000", "2004-12-28 00:00:00:000"},
        {"weekday", "2005-03-13 00:00:00:000", "2005-03-20 00:00:00:000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(c.truncated, Text(*Prepared("datetrunc", {DateTime(2005, 3, 15, 10, 20, 30), Str(c.unit)})));
        EXPECT_EQ(c.rounded, Text(*Prepared("dateround", {DateTime(2005, 3, 15, 10, 20, 30), Str(c.unit)})));
    }
    // On a boundary dateround still moves on.
    EXPECT_EQ("2005-03-15 10:21:00:000", Text(*Prepared("dateround", {DateTime(2005, 3, 15, 10, 20, 0), Str("second")})));
    // A Sunday: itself when weeks begin on Sunday, the Monday six days earlier otherwise.
    EXPECT_EQ("2006-01-01 00:00:00:000", Text(*Prepared("datetrunc", {Date(2006, 1, 1), Str("weekday")})));
    // The same date is truncated before and after this change, so the flag alone accounts for the
    // different result. It stays set for the rest of the test, where no later result depends on
    // it.
    mDatabase->get_Format().Reserved = 1;
    EXPECT_EQ("2005-12-26 00:00:00:000", Text(*Prepared("datetrunc", {Date(2006, 1, 1), Str("weekday")})));
    EXPECT_EQ("<null>", Text(*Prepared("datetrunc", {test::NullDate(), Str("day")})));
    // One class serves both names and the flag tells them apart; it is already set when the node
    // is made, before any preparation. The cast to a reference throws if the name yields another
    // class.
    EXPECT_TRUE(dynamic_cast<const ENode_Func_DateRound&>(*test::MakeByName("datetrunc", {Date(2005, 1, 1), Str("day")})).get_Truncate());
    EXPECT_FALSE(dynamic_cast<const ENode_Func_DateRound&>(*test::MakeByName("dateround", {Date(2005, 1, 1), Str("day")})).get_Truncate());
    EXPECT_EQ("DateTrunc", std::string(ENode_Func_DateRound(true).get_NodeName()));
    EXPECT_EQ("DateRound", std::string(ENode_Func_DateRound(false).get_NodeName()));
}

TEST_F(DateArithTest, RefusalsNameTheFirstFailingArgument)
{
    struct Case
    {
        const char* name;
        // An initializer_list does not own its elements. The arrays behind these live as long as
        // cases because the lists are written inside its braces; a list copied out must not
        // outlive it.
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        const char* parameter;
    };
    // The text is a valid unit word, but it comes from a column and is not constant, so
    // preparation has to refuse it.
    const smart_ptr<I_ENode> column(new test::TextColumn("day", I_ENode::kLength_Fixed, 3));
    // Several rows hold more than one bad argument, and the lowest position is the one reported:
    // Int(1), "Day" and 1.5 together give "1". Unit words are matched by case, so "Day" and "YEAR"
    // fail.
    const Case cases[] = {
        {"dateadd", {Date(2005, 1, 1), Str("day"), test::Dbl(1.5)}, "3"},
        {"dateadd", {Date(2005, 1, 1), Str("Day"), Int(1)}, "2"},
        {"dateadd", {Int(1), Str("Day"), test::Dbl(1.5)}, "1"},
        {"dateadd", {Date(2005, 1, 1), column, test::Dbl(1.5)}, "2"},
        {"datediff", {Date(2005, 1, 1), Date(2005, 1, 1), Str("fortnight")}, "3"},
        {"datediff", {Date(2005, 1, 1), Int(1), Str("day")}, "2"},
        {"datetrunc", {Date(2005, 1, 1), column}, "2"},
        {"dateround", {Date(2005, 1, 1), Str("YEAR")}, "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.parameter);
        const Refusal refusal = RefusalOf(c.name, c.arguments);
        EXPECT_EQ(0x9050Bu, refusal.code);
        EXPECT_EQ(c.name, refusal.name);
        EXPECT_EQ(c.parameter, refusal.parameter);
    }
}

} // namespace
} // namespace qmx
