#include "engine/expr/ENode_Current.h"

#include "engine/expr/functions/ENode_Func_DateConvert.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

ENode_Current_Date::ENode_Current_Date() : ENode_Const(kNode_Other), mClock(new ENode_Func_CurrDate) {}

int32_t ENode_Current_Date::long_val(uint32_t recId)
{
    return mClock->long_val(recId);
}

void ENode_Current_Date::DumpSelf(I_OStream& stream)
{
    print(stream, "Current_Date");
}

ENode_Current_TimeStamp::ENode_Current_TimeStamp()
    : ENode_Const(kNode_Other), mClock(new ENode_Func_Now)
{
}

int64_t ENode_Current_TimeStamp::llong_val(uint32_t)
{
    return mClock->llong_val(0);
}

void ENode_Current_TimeStamp::DumpSelf(I_OStream& stream)
{
    print(stream, "Current_Date");
}

void ENode_Current_Time::DumpSelf(I_OStream& stream)
{
    print(stream, "CurrentTime");
}

} // namespace qmx
