/*
 * Checks the constant leaves that have no literal text to parse: the null, the clock readers and
 * the time interval. The null leaf is tested for its flags and the value it makes, the others for
 * their dump and constant flag. Clock leaves are compared with readings of the system clock taken
 * around the call, so the tests allow for a minute or a day turning over in between. They need no
 * preparation before they are read.
 */
#include "engine/expr/ENode_Const.h"

#include <chrono>
#include <thread>

#include "base/text/DateTimeHelpers.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Current.h"
#include "engine/expr/ENode_TimeInterval.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using ENodeConstTest = test::ExprTest;

TEST_F(ENodeConstTest, NullIsRecognisedByItsFunctionKindAndMakesANullLong)
{
    smart_ptr<ENode_Null> node(new ENode_Null());
    EXPECT_EQ(I_ENode::kFunc_Null, node->get_FuncType());
    EXPECT_EQ(I_ENode::kNode_Other, node->get_Type());
    EXPECT_TRUE(node->is_const());
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(0, node->long_val(0));
    // Asked again because reading a number must not clear the null state.
    EXPECT_TRUE(node->is_null());
    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    // A null has no type of its own to pass on, so its value is a nullable Long.
    EXPECT_EQ(kTypeLong, value->get_Type());
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_TRUE(value->get_IsNull());
    EXPECT_EQ("ENode_Null\n", DumpOf(*node));
}

TEST_F(ENodeConstTest, DumpLinesOfTheOtherLeaves)
{
    smart_ptr<ENode_Current_Date> today(new ENode_Current_Date());
    smart_ptr<ENode_Current_TimeStamp> now(new ENode_Current_TimeStamp());
    smart_ptr<ENode_Current_Time> time(new ENode_Current_Time());
    smart_ptr<ENode_TimeInterval> interval(new ENode_TimeInterval(5, kInterval_Day));
    EXPECT_EQ("Current_Date\n", DumpOf(*today));
    EXPECT_EQ("Current_Date\n", DumpOf(*now));
    EXPECT_EQ("CurrentTime\n", DumpOf(*time));
    // The second number in the dump is the numeric value of kInterval_Day, so renumbering that
    // enumeration changes this text.
    EXPECT_EQ("TimeInterval\n  5\n  EnumTimeType = 4\n", DumpOf(*interval));
    EXPECT_EQ(5, interval->get_IntervalValue());
    EXPECT_EQ(kInterval_Day, interval->get_IntervalUnit());
    // The list holds plain pointers; the smart pointers above own the nodes.
    for (ENode_Const* node : std::initializer_list<ENode_Const*>{today.get(), now.get(), time.get(), interval.get()})
    {
        EXPECT_TRUE(node->is_const());
        EXPECT_EQ(I_ENode::kNode_Other, node->get_Type());
    }
    EXPECT_EQ(I_ENode::kResult_Unknown, interval->get_ResultType());
}

// Each clock leaf has its result type before any preparation, since a column default
// is read straight from the tree, and every number accessor gives the clock's value.
TEST_F(ENodeConstTest, ClockLeavesReadTheClockInEveryAccessor)
{
    smart_ptr<ENode_Current_Date> today(new ENode_Current_Date());
    EXPECT_EQ(I_ENode::kResult_Date, today->get_ResultType());
    // Midnight may fall between the readings, so the node's date has to equal the one taken before
    // it or the one taken after it.
    const DateEncoded before = GetCurrentDate();
    const int64_t date = today->llong_val(3);
    const DateEncoded after = GetCurrentDate();
    EXPECT_TRUE(date == before || date == after);
    // A plausible year rules out a zero result, which would otherwise depend on the helper being
    // right.
    EXPECT_GE(DateYear(static_cast<DateEncoded>(date)), 2024);
    EXPECT_FALSE(today->is_null());
    const int32_t again = today->long_val(3);
    EXPECT_TRUE(again == date || again == GetCurrentDate());

    smart_ptr<ENode_Current_Time> time(new ENode_Current_Time());
    EXPECT_EQ(I_ENode::kResult_Time, time->get_ResultType());
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    // Taken before the node is read, so the node can be ahead by a minute but not behind, except
    // across midnight.
    GetCurrTime(hours, minutes, seconds, milliseconds);
    const int64_t clock = time->llong_val(0);
    EXPECT_FALSE(time->is_null());
    // The time word is unsigned: hours from 16 on must not make it negative.
    ASSERT_GE(clock, 0);
    const TimeEncoded read = static_cast<TimeEncoded>(clock);
    const int32_t apart = (TimeHours(read) * 60 + TimeMinutes(read)) - (hours * 60 + minutes);
    // From 23:59 to 00:00 the difference is 0 - 1439, hence the third accepted value.
    EXPECT_TRUE(apart == 0 || apart == 1 || apart == -1439) << apart;

    smart_ptr<ENode_Current_TimeStamp> now(new ENode_Current_TimeStamp());
    EXPECT_EQ(I_ENode::kResult_DateTime, now->get_ResultType());
    EXPECT_LE(GetDateTimeDifference(GetCurrentDateTime(), now->llong_val(0)), 2);
}

TEST_F(ENodeConstTest, CurrentTimestampReadsTheClockAtEachCall)
{
    smart_ptr<ENode_Current_TimeStamp> node(new ENode_Current_TimeStamp());
    const DateTimeEncoded first = node->llong_val(0);
    EXPECT_GE(DateYear(DateOf(first)), 2024);
    const int64_t clock = GetCurrentDateTime();
    EXPECT_LE(GetDateTimeDifference(clock, first), 2);
    // More than a full second passes, so the two stamps differ even if the clock is read in whole
    // seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_NE(first, node->llong_val(0));
}

} // namespace
} // namespace qmx
