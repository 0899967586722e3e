/*
 * Evaluates the current date, time and timestamp leaves. Each constructor supplies a new function
 * node and a fixed result type; long_val and double_val both go through llong_val, which uses that
 * type to pick the accessor to call on the function node.
 */
#include "engine/expr/ENode_Current.h"

#include "engine/expr/functions/ENode_Func_DateConvert.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

ENode_Current_Clock::ENode_Current_Clock(I_ENode* clock, ResultType resultType)
    : ENode_Const(kNode_Other), mClock(clock)
{
    mResultType = resultType;
}

int32_t ENode_Current_Clock::long_val(uint32_t recId)
{
    // For a timestamp this keeps only the low 32 bits, the time part; the date is lost.
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Current_Clock::llong_val(uint32_t recId)
{
    mIsNull = false;
    switch (mResultType)
    {
    case kResult_DateTime:
        return mClock->llong_val(recId);
    // A time word of 0x80000000 widens to 2147483648; without the unsigned cast it would become
    // -2147483648.
    case kResult_Time:
        // Hours from 16 on set the top bit of the time word: it is a count, not a sign.
        return static_cast<uint32_t>(mClock->long_val(recId));
    default:
        return mClock->long_val(recId);
    }
}

double ENode_Current_Clock::double_val(uint32_t recId)
{
    return static_cast<double>(llong_val(recId));
}

ENode_Current_Date::ENode_Current_Date() : ENode_Current_Clock(new ENode_Func_CurrDate, kResult_Date) {}

void ENode_Current_Date::DumpSelf(I_OStream& stream)
{
    print(stream, "Current_Date");
}

ENode_Current_TimeStamp::ENode_Current_TimeStamp() : ENode_Current_Clock(new ENode_Func_Now, kResult_DateTime) {}

void ENode_Current_TimeStamp::DumpSelf(I_OStream& stream)
{
    print(stream, "Current_Date");
}

ENode_Current_Time::ENode_Current_Time() : ENode_Current_Clock(new ENode_Func_CurrTime, kResult_Time) {}

void ENode_Current_Time::DumpSelf(I_OStream& stream)
{
    print(stream, "CurrentTime");
}

} // namespace qmx
