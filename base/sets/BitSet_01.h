// qmx::BitSet_01: a constant bit set whose members are either all ids
// 1..MaxValue or none, without bit storage: all records or no records of a table
// of any size without allocating.
//
// Its byte length is the one the bit-set rule gives for its MaxValue, but it has
// no buffer. The operations that would change bits or hand out the buffer refuse
// to run: they throw qmx::xInternalError ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED
// (0x99514) with "BitSet_01::<operation>" as the parameter. Copies, the algebra
// and FindContinuous see its members.
#pragma once

#include <cstdint>

#include "base/sets/BitSet.h"

namespace qmx
{

class BitSet_01 : public BitSet
{
public:
    // The constant set of `value` (true: all ids) and `maxValue`.
    BitSet_01(bool value, uint32_t maxValue);
    // `value`, then this set's operator= with `source`.
    BitSet_01(bool value, const BitSet& source);
    // Always throws ("BitSet_01 copy constructor"): a constant set is not made
    // from bits.
    explicit BitSet_01(const BitSet& other);
    BitSet_01(const BitSet_01&) = delete;
    BitSet_01& operator=(const BitSet_01&) = delete;

    bool get_Value() const { return mValue; }

    bool get_IsEmpty() const override { return !mValue || get_MaxValue() == 0; }
    // A new qmx::BitSetIterator_01.
    smart_ptr<SetIterator> get_Iterator() const override;
    void Append(uint32_t id) override;
    void Remove(uint32_t id) override;
    bool Include(uint32_t id) const override { return mValue && id >= 1 && id <= get_MaxValue(); }

    // Refused: a constant set cannot take the bits of a form. A reader makes a
    // plain qmx::BitSet for every bit-set form.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;

    uint8_t* get_ArrayPtr() const override;
    uint32_t get_Bits_1_Count() const override { return mValue ? get_MaxValue() : 0; }
    // Ids, not word indices: 1 and MaxValue when the value is true, else 0 and 0.
    void get_NonZeroBounds(uint32_t& first, uint32_t& last) const override;
    // Keeps the value. MaxValue becomes the source's when the value is true, the
    // source's non-zero bounds are 1 and its MaxValue and it has a member;
    // otherwise 0.
    BitSet& operator=(const BitSet& source) override;
    BitSet& operator=(const char* text) override;
    // The same MaxValue and a member count of MaxValue (value true) or 0.
    bool IsEqual(const BitSet& other) const override;
    void Invert() override;
    using BitSet::Difference;
    using BitSet::Intersection;
    using BitSet::SymmetricDifference;
    using BitSet::Union;
    void Union(const BitSet& other) override;
    void Intersection(const BitSet& other) override;
    void Difference(const BitSet& other) override;
    void SymmetricDifference(const BitSet& other) override;
    // n itself when the value is true and 1 <= n <= MaxValue, else 0.
    uint32_t FindNth_1_Bit(uint32_t n) const override;
    void ClearAll() override;
    void SetAll() override;
    void SetBits(uint32_t from, uint32_t to) override;
    void ClearBits(uint32_t from, uint32_t to) override;
    void SetAllBytes(uint8_t value, uint32_t from) override;
    // MaxValue and the rule's byte length; never a buffer.
    void InitSelf(uint32_t maxValue) override;

private:
    const bool mValue;
};

} // namespace qmx
