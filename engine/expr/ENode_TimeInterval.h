// qmx::ENode_TimeInterval: an INTERVAL count and its unit, read by the SQL schedule
// statements through get_IntervalValue and get_IntervalUnit. It has no value of its
// own: its accessors are those of ENode (NULL).
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Const.h"

namespace qmx
{

enum ETimeIntervalType : int32_t
{
    kInterval_Year = 1,
    kInterval_Month = 2,
    kInterval_Week = 3,
    kInterval_Day = 4,
    kInterval_Hour = 5,
    kInterval_Minute = 6,
    kInterval_Second = 7
};

class ENode_TimeInterval : public ENode_Const
{
public:
    // Node type 0.
    ENode_TimeInterval(uint16_t value, ETimeIntervalType unit);

    uint16_t get_IntervalValue() const { return mValue; }
    ETimeIntervalType get_IntervalUnit() const { return mUnit; }

    // "TimeInterval", then one step deeper the value and "EnumTimeType = <unit>".
    void DumpSelf(I_OStream& stream) override;

private:
    const uint16_t mValue;
    const ETimeIntervalType mUnit;
};

} // namespace qmx
