/*
 * Moves a 1-based id position over a BitSet, either bit by bit or to the nearest set or clear bit.
 * It reads the set's own words and limit at each call rather than a snapshot, so changes to the
 * set show at once. A failed search or step leaves the position where it was, except in GoTo.
 */
#include "base/sets/BitSetIterator.h"

#include <algorithm>

#include "base/sets/BitSet.h"
#include "base/sets/BitWords.h"

namespace qmx
{

BitSetIterator::BitSetIterator(const BitSet& set) : mSet(&set) {}

BitSetIterator::~BitSetIterator() = default;

uint32_t BitSetIterator::get_MaxValue() const
{
    return mSet->get_MaxValue();
}

template <bool kOnes> bool BitSetIterator::SearchForward(uint32_t from)
{
    const uint32_t limit = mSet->get_MemberLimit();
    // Rejecting 0 keeps from - 1 from wrapping, and a start above the limit has no bits to search.
    if (from == 0 || from > limit)
        return false;
    const uint32_t found = internal::FindForward<kOnes>(mSet->mWords.data(), from - 1, limit - 1);
    if (found == internal::kNoBit)
        return false;
    mPosition = found + 1;
    return true;
}

template <bool kOnes> bool BitSetIterator::SearchBackward(uint32_t from)
{
    // A start past the limit is lowered, not rejected, since the last bit in range is still a
    // valid answer.
    from = std::min(from, mSet->get_MemberLimit());
    if (from == 0)
        return false;
    const uint32_t found = internal::FindBackward<kOnes>(mSet->mWords.data(), from - 1, 0);
    if (found == internal::kNoBit)
        return false;
    mPosition = found + 1;
    return true;
}

bool BitSetIterator::GoTo(uint32_t n)
{
    // Here n counts members, while GoToBit takes an id: with members 3, 8 and 9, GoTo(2) lands on
    // 8. Failure sets the position to 0.
    mPosition = mSet->FindNth_1_Bit(n);
    return mPosition != 0;
}

bool BitSetIterator::FirstBit_1()
{
    return SearchForward<true>(1);
}

bool BitSetIterator::FirstBit_0()
{
    return SearchForward<false>(1);
}

bool BitSetIterator::LastBit_1()
{
    return SearchBackward<true>(get_MaxValue());
}

bool BitSetIterator::LastBit_0()
{
    return SearchBackward<false>(get_MaxValue());
}

bool BitSetIterator::NextBit_1()
{
    // The first test keeps mPosition + 1 from wrapping. From position 0 this finds the same bit as
    // FirstBit_1.
    return mPosition < get_MaxValue() && SearchForward<true>(mPosition + 1);
}

bool BitSetIterator::NextBit_0()
{
    return mPosition < get_MaxValue() && SearchForward<false>(mPosition + 1);
}

bool BitSetIterator::PrevBit_1()
{
    return mPosition > 1 && SearchBackward<true>(mPosition - 1);
}

bool BitSetIterator::PrevBit_0()
{
    return mPosition > 1 && SearchBackward<false>(mPosition - 1);
}

void BitSetIterator::FirstBit()
{
    mPosition = get_MaxValue() ? 1 : 0;
}

void BitSetIterator::LastBit()
{
    mPosition = get_MaxValue();
}

bool BitSetIterator::NextBit()
{
    // Uses >= because the set's MaxValue may have been lowered below the current position.
    if (mPosition >= get_MaxValue())
        return false;
    ++mPosition;
    return true;
}

bool BitSetIterator::PrevBit()
{
    // The second test matters when MaxValue has dropped to 0 while the position is still above 1.
    if (mPosition <= 1 || get_MaxValue() == 0)
        return false;
    --mPosition;
    return true;
}

bool BitSetIterator::GoToBit(uint32_t id)
{
    if (id == 0 || id > get_MaxValue())
        return false;
    mPosition = id;
    return true;
}

} // namespace qmx
