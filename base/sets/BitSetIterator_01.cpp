/*
 * Places the position of a constant set's iterator at either end from one flag, since no bits need
 * searching.
 */
#include "base/sets/BitSetIterator_01.h"

#include "base/sets/BitSet_01.h"

namespace qmx
{

BitSetIterator_01::BitSetIterator_01(const BitSet_01& set) : BitSetIterator(set), mValue(set.get_Value()) {}

BitSetIterator_01::~BitSetIterator_01() = default;

bool BitSetIterator_01::ToEnd(bool matches, bool last)
{
    // This failure leaves the position alone.
    if (get_MaxValue() == 0)
        return false;
    if (!matches)
    {
        mPosition = 0;
        return false;
    }
    if (last)
        LastBit();
    else
        FirstBit();
    return true;
}

} // namespace qmx
