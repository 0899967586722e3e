// qmx::BitSetIterator_01: the iterator of a constant bit set. Every id 1..MaxValue
// is a member when the set's value is true and none is when it is false; only
// the position is kept.
#pragma once

#include <cstdint>

#include "base/sets/BitSetIterator.h"

namespace qmx
{

class BitSet_01;

class BitSetIterator_01 : public BitSetIterator
{
public:
    // Holds a reference to `set` and copies its value.
    explicit BitSetIterator_01(const BitSet_01& set);
    ~BitSetIterator_01() override;

    // Position 1 (or MaxValue) and true when the set's value matches the suffix;
    // position 0 and false otherwise; false for MaxValue 0.
    bool FirstBit_1() override { return ToEnd(mValue, false); }
    bool FirstBit_0() override { return ToEnd(!mValue, false); }
    bool LastBit_1() override { return ToEnd(mValue, true); }
    bool LastBit_0() override { return ToEnd(!mValue, true); }
    // One bit on when the set's value matches the suffix, else false.
    bool NextBit_1() override { return mValue && NextBit(); }
    bool NextBit_0() override { return !mValue && NextBit(); }
    bool PrevBit_1() override { return mValue && PrevBit(); }
    bool PrevBit_0() override { return !mValue && PrevBit(); }

private:
    bool ToEnd(bool matches, bool last);

    const bool mValue;
};

} // namespace qmx
