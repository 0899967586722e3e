/*
 * Steps through an array set in rows of mRowWidth ids. Moves check the set's current count and
 * change only mPosition; operator* and ReadRow check it again when reading. The methods returning
 * an item combine a move and a read, so their 0 can mean a failed move or a stored id 0.
 */
#include "base/sets/ArraySetIterator.h"

#include "base/sets/ArraySet.h"

namespace qmx
{

ArraySetIterator::ArraySetIterator() = default;

ArraySetIterator::ArraySetIterator(const ArraySet& set) : mSet(&set), mPosition(0) {}

ArraySetIterator::~ArraySetIterator() = default;

uint32_t ArraySetIterator::get_SetCount() const
{
    return mSet ? mSet->get_Count() : 0;
}

uint32_t ArraySetIterator::operator*() const
{
    return mPosition < get_SetCount() ? mSet->get_Begin()[mPosition] : 0;
}

bool ArraySetIterator::First()
{
    if (get_SetCount() == 0)
        return false;
    mPosition = 0;
    return true;
}

bool ArraySetIterator::Last()
{
    const uint32_t count = get_SetCount();
    if (count == 0 || count < mRowWidth)
        return false;
    // Aligned to the end, not to row starts: 7 ids of width 3 give position 4, while GoTo(2) gives
    // 3.
    mPosition = count - mRowWidth;
    return true;
}

bool ArraySetIterator::Next()
{
    // Added in 64 bits so that a position near the 32-bit limit cannot wrap and pass the check.
    if (mPosition == kNoPosition || uint64_t(mPosition) + mRowWidth >= get_SetCount())
        return false;
    mPosition += mRowWidth;
    return true;
}

bool ArraySetIterator::Prev()
{
    if (mPosition == kNoPosition || mPosition < mRowWidth)
        return false;
    mPosition -= mRowWidth;
    return true;
}

bool ArraySetIterator::GoTo(uint32_t n)
{
    // Only complete rows count: 7 ids of width 3 have 2, so row 3 is refused.
    if (n == 0 || get_SetCount() / mRowWidth < n)
    {
        mPosition = kNoPosition;
        return false;
    }
    mPosition = (n - 1) * mRowWidth;
    return true;
}

uint32_t ArraySetIterator::FirstItem()
{
    return First() ? **this : 0;
}

uint32_t ArraySetIterator::LastItem()
{
    return Last() ? **this : 0;
}

uint32_t ArraySetIterator::NextItem()
{
    return Next() ? **this : 0;
}

uint32_t ArraySetIterator::PrevItem()
{
    return Prev() ? **this : 0;
}

void ArraySetIterator::ReadRow(uint32_t* row) const
{
    const uint32_t count = get_SetCount();
    for (uint32_t i = 0; i < mRowWidth; ++i)
    {
        const uint64_t index = uint64_t(mPosition) + i;
        row[i] = mPosition != kNoPosition && index < count ? mSet->get_Begin()[index] : 0;
    }
}

} // namespace qmx
