/*
 * Answers for a set of all ids or none from one flag and MaxValue, with no bits stored. The flag
 * is fixed at construction, so assignment and InitSelf can change MaxValue alone. Operations that
 * need real bits end in Refuse, which throws before anything is changed.
 */
#include "base/sets/BitSet_01.h"

#include "base/errors/xException.h"
#include "base/sets/BitSetIterator_01.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFuncMustNotBeCalled = 0x99514; // ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED

// Being noreturn lets functions with a result, such as get_ArrayPtr, end on this call without a
// return statement.
[[noreturn]] void Refuse(const char* operation)
{
    throw xInternalError(kErrFuncMustNotBeCalled, operation);
}

} // namespace

BitSet_01::BitSet_01(bool value, uint32_t maxValue) : BitSet(ConstantTag(), maxValue), mValue(value) {}

BitSet_01::BitSet_01(bool value, const BitSet& source) : BitSet(ConstantTag(), 0), mValue(value)
{
    operator=(source);
}

BitSet_01::BitSet_01(const BitSet&) : BitSet(ConstantTag(), 0), mValue(false)
{
    Refuse("BitSet_01 copy constructor");
}

smart_ptr<SetIterator> BitSet_01::get_Iterator() const
{
    return smart_ptr<SetIterator>(new BitSetIterator_01(*this));
}

void BitSet_01::Append(uint32_t)
{
    Refuse("BitSet_01::Append");
}

void BitSet_01::Remove(uint32_t)
{
    Refuse("BitSet_01::Remove");
}

void BitSet_01::From(const smart_ptr<I_IStream>&, bool)
{
    Refuse("BitSet_01::From");
}

void BitSet_01::From(I_PacketRcv*, bool)
{
    Refuse("BitSet_01::From");
}

uint8_t* BitSet_01::get_ArrayPtr() const
{
    Refuse("BitSet_01::get_ArrayPtr");
}

void BitSet_01::get_NonZeroBounds(uint32_t& first, uint32_t& last) const
{
    first = mValue ? 1 : 0;
    last = mValue ? get_MaxValue() : 0;
}

BitSet& BitSet_01::operator=(const BitSet& source)
{
    uint32_t first = 0;
    uint32_t last = 0;
    source.get_NonZeroBounds(first, last);
    // When this value is true, a constant true source of MaxValue 100 gives bounds 1 and 100, so
    // 100 is taken over; a constant false one gives 0 and 0, and MaxValue becomes 0.
    const bool full = mValue && first == 1 && last == source.get_MaxValue() && !source.get_IsEmpty();
    InitSelf(full ? source.get_MaxValue() : 0);
    return *this;
}

BitSet& BitSet_01::operator=(const char*)
{
    Refuse("BitSet_01::operator=");
}

bool BitSet_01::IsEqual(const BitSet& other) const
{
    // Counts are enough because this side has all ids or none: at MaxValue 100, a count of 100
    // leaves no id out and 0 leaves none in.
    return other.get_MaxValue() == get_MaxValue() && other.get_Bits_1_Count() == get_Bits_1_Count();
}

void BitSet_01::Invert()
{
    Refuse("BitSet_01::Invert");
}

void BitSet_01::Union(const BitSet&)
{
    Refuse("BitSet_01::Union");
}

void BitSet_01::Intersection(const BitSet&)
{
    Refuse("BitSet_01::Intersection");
}

void BitSet_01::Difference(const BitSet&)
{
    Refuse("BitSet_01::Difference");
}

void BitSet_01::SymmetricDifference(const BitSet&)
{
    Refuse("BitSet_01::SymmetricDifference");
}

uint32_t BitSet_01::FindNth_1_Bit(uint32_t n) const
{
    // An n of 0 passes the test and comes back as 0, which already means no such member.
    return mValue && n <= get_MaxValue() ? n : 0;
}

void BitSet_01::ClearAll()
{
    Refuse("BitSet_01::ClearAll");
}

void BitSet_01::SetAll()
{
    Refuse("BitSet_01::SetAll");
}

void BitSet_01::SetBits(uint32_t, uint32_t)
{
    Refuse("BitSet_01::SetBits");
}

void BitSet_01::ClearBits(uint32_t, uint32_t)
{
    Refuse("BitSet_01::ClearBits");
}

void BitSet_01::SetAllBytes(uint8_t, uint32_t)
{
    Refuse("BitSet_01::SetAllBytes");
}

void BitSet_01::InitSelf(uint32_t maxValue)
{
    put_MaxValue(maxValue);
}

} // namespace qmx
