// qmx::Clocks: the tick counter of a database, a 64-bit count kept as two 32-bit
// halves that starts at 0.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"

namespace qmx
{

class Clocks : public noncopyable
{
public:
    Clocks() = default;
    // Goes on from `count`.
    explicit Clocks(uint64_t count) : mLow(static_cast<uint32_t>(count)), mHigh(static_cast<uint32_t>(count >> 32)) {}

    // Adds one, carrying from the low half into the high half; the new count.
    uint64_t get_Next()
    {
        if (++mLow == 0)
            ++mHigh;
        return uint64_t(mHigh) << 32 | mLow;
    }

private:
    uint32_t mLow = 0;
    uint32_t mHigh = 0;
};

} // namespace qmx
