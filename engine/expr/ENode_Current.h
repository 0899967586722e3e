// CURRENT_DATE, CURRENT_TIMESTAMP and CURRENT_TIME. Constant for the tree (is_const),
// yet each reads the clock afresh at every evaluation through the CURDATE, NOW or
// CURTIME function node it holds: nothing is cached per statement.
//
// The leaves are read without being prepared (a column default is evaluated
// straight from the tree), so each knows its result type from the start and answers
// every number accessor from its clock: the date and the time in their 32-bit
// encodings (llong_val and double_val widen them, the time word unsigned), the
// timestamp in the 64-bit date-time encoding. They are never NULL.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_Current_Clock : public ENode_Const
{
public:
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;

protected:
    // Node type 0; `clock` is the function node read at every call.
    ENode_Current_Clock(I_ENode* clock, ResultType resultType);

private:
    const smart_ptr<I_ENode> mClock;
};

class ENode_Current_Date : public ENode_Current_Clock
{
public:
    ENode_Current_Date();

    // "Current_Date".
    void DumpSelf(I_OStream& stream) override;
};

class ENode_Current_TimeStamp : public ENode_Current_Clock
{
public:
    ENode_Current_TimeStamp();

    // "Current_Date", the word of the current-date leaf.
    void DumpSelf(I_OStream& stream) override;
};

class ENode_Current_Time : public ENode_Current_Clock
{
public:
    ENode_Current_Time();

    // "CurrentTime".
    void DumpSelf(I_OStream& stream) override;
};

} // namespace qmx
