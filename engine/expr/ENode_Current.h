// CURRENT_DATE, CURRENT_TIMESTAMP and CURRENT_TIME. Constant for the tree (is_const),
// yet the first two read the clock afresh at every evaluation through the CURDATE
// or NOW function node they hold: nothing is cached per statement.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_Current_Date : public ENode_Const
{
public:
    // Node type 0; makes and holds its CURDATE node.
    ENode_Current_Date();

    // Today's date, encoded, read at this call.
    int32_t long_val(uint32_t recId) override;
    // "Current_Date".
    void DumpSelf(I_OStream& stream) override;

private:
    const smart_ptr<I_ENode> mClock;
};

class ENode_Current_TimeStamp : public ENode_Const
{
public:
    ENode_Current_TimeStamp();

    // The current date-time, encoded, read at this call.
    int64_t llong_val(uint32_t recId) override;
    // "Current_Date", the word of the current-date leaf.
    void DumpSelf(I_OStream& stream) override;

private:
    const smart_ptr<I_ENode> mClock;
};

// Holds no clock node: its value accessors are those of ENode (NULL).
class ENode_Current_Time : public ENode_Const
{
public:
    ENode_Current_Time() : ENode_Const(kNode_Other) {}

    // "CurrentTime".
    void DumpSelf(I_OStream& stream) override;
};

} // namespace qmx
