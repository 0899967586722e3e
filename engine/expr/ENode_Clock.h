// qmx::ENode_Clock: a function node without arguments that reads the local clock at
// every call: today's date (long_val, encoded) or the current date-time (llong_val,
// encoded). The current-date and current-timestamp leaves forward to it.
#pragma once

#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_Clock : public ENode
{
public:
    enum Reading : int32_t
    {
        kToday = 0, // long_val: year << 9 | month << 5 | day
        kNow = 1    // llong_val: date << 32 | time
    };

    explicit ENode_Clock(Reading reading);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    const Reading mReading;
};

} // namespace qmx
