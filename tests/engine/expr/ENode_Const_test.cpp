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
    EXPECT_TRUE(node->is_null());
    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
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
    EXPECT_EQ("TimeInterval\n  5\n  EnumTimeType = 4\n", DumpOf(*interval));
    EXPECT_EQ(5, interval->get_IntervalValue());
    EXPECT_EQ(kInterval_Day, interval->get_IntervalUnit());
    for (ENode_Const* node : std::initializer_list<ENode_Const*>{today.get(), now.get(), time.get(), interval.get()})
    {
        EXPECT_TRUE(node->is_const());
        EXPECT_EQ(I_ENode::kNode_Other, node->get_Type());
        EXPECT_EQ(I_ENode::kResult_Unknown, node->get_ResultType());
    }
}

TEST_F(ENodeConstTest, CurrentDateReadsTodayAtEachCall)
{
    smart_ptr<ENode_Current_Date> node(new ENode_Current_Date());
    const DateEncoded before = GetCurrentDate();
    const int32_t today = node->long_val(3);
    const DateEncoded after = GetCurrentDate();
    EXPECT_TRUE(today == before || today == after);
    EXPECT_GE(DateYear(today), 2024);
    EXPECT_EQ(0, node->llong_val(3)); // the default accessor
    EXPECT_TRUE(node->is_null());
}

TEST_F(ENodeConstTest, CurrentTimestampReadsTheClockAtEachCall)
{
    smart_ptr<ENode_Current_TimeStamp> node(new ENode_Current_TimeStamp());
    const DateTimeEncoded first = node->llong_val(0);
    EXPECT_GE(DateYear(DateOf(first)), 2024);
    const int64_t clock = GetCurrentDateTime();
    EXPECT_LE(GetDateTimeDifference(clock, first), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_NE(first, node->llong_val(0));
}

TEST_F(ENodeConstTest, CurrentTimeHasNoValue)
{
    smart_ptr<ENode_Current_Time> node(new ENode_Current_Time());
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_TRUE(node->is_null());
}

} // namespace
} // namespace qmx
