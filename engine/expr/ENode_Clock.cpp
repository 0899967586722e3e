/*
 * Reads the clock in the one accessor that fits the chosen reading; the other falls back to the
 * ENode default, which reports NULL.
 */
#include "engine/expr/ENode_Clock.h"

#include "base/text/DateTimeHelpers.h"

namespace qmx
{

ENode_Clock::ENode_Clock(Reading reading) : ENode(kNode_Func), mReading(reading)
{
    mResultType = reading == kToday ? kResult_Date : kResult_DateTime;
}

int32_t ENode_Clock::long_val(uint32_t recId)
{
    if (mReading != kToday)
        return ENode::long_val(recId);
    mIsNull = false;
    // For 2005-12-31 this is 2005 << 9 | 12 << 5 | 31 = 1026975.
    return GetCurrentDate();
}

int64_t ENode_Clock::llong_val(uint32_t recId)
{
    if (mReading != kNow)
        return ENode::llong_val(recId);
    mIsNull = false;
    return GetCurrentDateTime();
}

} // namespace qmx
