// qmx::BitSet: one bit per possible record id 1..MaxValue.
//
// Bit layout: id r is bit (r - 1) mod 8 of byte (r - 1) div 8, bit 0 the least
// significant. The byte length for MaxValue n is 0 for n = 0, otherwise
// b = ((n - 1) >> 3) + 1 rounded down to a multiple of 4, plus 4: whole 32-bit
// words and at least one byte more than the bits need (n = 1: 4, 32: 8, 33: 8,
// 64: 12). The algebra works on the buffer as 32-bit words.
//
// Bits for ids above MaxValue ("stray bits") are never members. SetAll, Invert,
// SetAllBytes, put_MaxValue (lowering) and operator= may leave them set; the raw
// views (get_ArrayPtr, get_NonZeroBounds, IsEqual, the stream and packet forms)
// show them, every operation on members leaves them out.
//
// Invariant: MaxValue <= 8 x byte length for every set with a buffer, so every
// member lies inside the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "base/sets/Set.h"

namespace qmx
{

class ArraySet;
class BitSet_01;

namespace internal
{
class FormReader;
class FormWriter;
class MemberWords;
} // namespace internal

class BitSet : public Set
{
public:
    // The masks 1, 2, 4, ..., 128 of the bits of a byte.
    static const uint8_t sMasks[8];
    // The number of 1 bits of each byte value.
    static const uint32_t sBitsCount[256];

    // The byte length of the buffer for `maxValue`.
    static uint32_t BytesInArrayFor(uint32_t maxValue);
    // Byte index and bit mask of the 0-based bit index `i` (id i + 1).
    static uint32_t Loc(uint32_t i) { return i >> 3; }
    static uint8_t Mask(uint32_t i) { return static_cast<uint8_t>(1u << (i & 7)); }

    // No members, a zeroed buffer of the rule's length (none for 0).
    explicit BitSet(uint32_t maxValue);
    // The same MaxValue and bits; from a constant set, a buffer holding its members.
    BitSet(const BitSet& other);
    // Every id of `ids` within 1..maxValue; 0 and larger ids are skipped.
    BitSet(uint32_t maxValue, const smart_ptr<const ArraySet>& ids);
    ~BitSet() override;

    // A copy (plain even for a constant set), or an empty set of the same MaxValue.
    BitSet* Clone(bool withContent) const override;
    uint32_t get_Count() const override { return get_Bits_1_Count(); }
    // True without a buffer or without a member.
    bool get_IsEmpty() const override;
    // A new qmx::BitSetIterator.
    smart_ptr<SetIterator> get_Iterator() const override;
    // A bit set is always in id order.
    bool get_IsSorted() const override { return true; }
    void put_IsSorted(bool) override {}
    // Set or clear the id's bit; 0 and ids above MaxValue are ignored.
    void Append(uint32_t id) override;
    void Remove(uint32_t id) override;
    // False for 0 and ids above MaxValue.
    bool Include(uint32_t id) const override;
    void Sort() override {}

    // With null: a copy for the union, difference and symmetric difference, null
    // for the intersection. With a bit set of either kind: the free function of
    // the same name. With an array set: null. An empty result is an empty set.
    smart_ptr<Set> Union(const smart_ptr<Set>& other) override;
    smart_ptr<Set> Intersection(const smart_ptr<Set>& other) override;
    smart_ptr<Set> Difference(const smart_ptr<Set>& other) override;
    smart_ptr<Set> SymmetricDifference(const smart_ptr<Set>& other) override;

    // The forms of base/sets/SetForms.h, without the kind byte when reading. A
    // constant set writes the form of a plain set holding its members (the short
    // form when it has none); From replaces the content.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;
    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;

    // The buffer (null without one) and its byte length.
    virtual uint8_t* get_ArrayPtr() const;
    virtual uint32_t get_BytesInArray() const;
    // The number of members (set bits among ids 1..MaxValue).
    virtual uint32_t get_Bits_1_Count() const;
    // 0-based indices of the first and last non-zero 32-bit word, stray bits
    // included. All zero: the word count and the word count - 1; no buffer: 0 and
    // 0xFFFFFFFF.
    virtual void get_NonZeroBounds(uint32_t& first, uint32_t& last) const;
    // Copies the first min(own, other's) bytes of the other's buffer (a constant
    // set: of a buffer holding its members); MaxValue and the bytes beyond stay.
    virtual BitSet& operator=(const BitSet& other);
    // For each character at 1-based position i other than '0', appends id i;
    // nothing is cleared first and positions above MaxValue are ignored.
    virtual BitSet& operator=(const char* text);
    // The same MaxValue and the same buffer byte for byte, stray bits included.
    virtual bool IsEqual(const BitSet& other) const;
    // Complements every byte of the buffer, stray bits included.
    virtual void Invert();
    // In place, over the common length in words: this OR, AND, AND NOT, XOR the
    // other's members (its bits above its MaxValue count as clear). The
    // intersection also clears this buffer beyond the other's. This set keeps its
    // MaxValue and buffer.
    virtual void Union(const BitSet& other);
    virtual void Intersection(const BitSet& other);
    virtual void Difference(const BitSet& other);
    virtual void SymmetricDifference(const BitSet& other);
    // Gathers `n` ids into `out` from the runs of this set, best fit first (see
    // FindContinuous_Core), working on a copy; true when all `n` were found. On
    // failure `out` is cleared entirely. This set never changes.
    virtual bool FindContinuous(uint32_t n, BitSet& out) const;
    // The id of the n-th member (1-based), or 0 (n = 0, fewer members).
    virtual uint32_t FindNth_1_Bit(uint32_t n) const;
    // Every byte of the buffer becomes 0x00, or 0xFF.
    virtual void ClearAll();
    virtual void SetAll();
    // Sets or clears ids from..to inclusive: an id 0 at either end counts as 1,
    // `to` is cut to MaxValue, nothing happens when to < from.
    virtual void SetBits(uint32_t from, uint32_t to);
    virtual void ClearBits(uint32_t from, uint32_t to);
    // The bytes from index `from` to the end of the buffer become `value`.
    virtual void SetAllBytes(uint8_t value, uint32_t from);
    // Starts over as BitSet(maxValue) would.
    virtual void InitSelf(uint32_t maxValue);

    uint32_t get_MaxValue() const { return mMaxValue; }
    // The lowest member at or above `id` (0 counts as 1), or 0 when there is none:
    // a search that starts where the caller knows no member lies below.
    uint32_t FindMemberFrom(uint32_t id) const;
    // Changes MaxValue only. Raising it past 8 x byte length first grows the
    // buffer with zero bytes (new ids are no members) to the rule's length, so
    // every member stays inside the buffer.
    void put_MaxValue(uint32_t maxValue);
    uint32_t get_Bits_0_Count() const { return mMaxValue - get_Bits_1_Count(); }
    // One best-fit step over the runs of this set: a run of exactly `n` ids goes
    // into `out` whole (answer n); else the first n ids of the shortest longer run
    // (answer n); else the longest shorter run, which is also cleared from this
    // set (answer its length); 0 when this set has no member.
    uint32_t FindContinuous_Core(uint32_t n, BitSet& out);

protected:
    struct ConstantTag
    {
    };
    // A constant set: no buffer, the rule's byte length.
    BitSet(ConstantTag, uint32_t maxValue);

private:
    friend class ArraySet;
    friend class BitSetIterator;
    friend smart_ptr<BitSet> Union(const BitSet& a, const BitSet& b);
    friend smart_ptr<BitSet> Intersection(const BitSet& a, const BitSet& b);
    friend smart_ptr<BitSet> Difference(const BitSet& a, const BitSet& b);
    friend smart_ptr<BitSet> SymmetricDifference(const BitSet& a, const BitSet& b);

    // This set as a constant set, or null.
    const BitSet_01* AsConstant() const;
    // `set` itself, or for a constant set a plain copy held by `holder`.
    static const BitSet& Plain(const BitSet& set, smart_ptr<BitSet>& holder);
    // The new-set algebra of the free functions below.
    static smart_ptr<BitSet> Combine(SetOperation op, const BitSet& a, const BitSet& b);

    internal::MemberWords Members() const;
    uint32_t get_WordCount() const { return static_cast<uint32_t>(mWords.size()); }
    void InPlace(SetOperation op, const BitSet& other);
    smart_ptr<Set> OperateOnSet(SetOperation op, const smart_ptr<Set>& other);
    void ReadForm(internal::FormReader& reader);
    void WriteForm(internal::FormWriter& writer) const;
    // min(MaxValue, bits of the buffer): the largest id a member can have.
    uint32_t get_MemberLimit() const;

    std::vector<uint32_t> mWords;
    uint32_t mMaxValue = 0;
    const bool mIsConstant = false;
};

// New sets of MaxValue max(A, B) holding the members of A or B, of both, of A
// and not B, of exactly one. With a MaxValue of 0 (a set that can hold nothing):
//   function             A's is 0            B's is 0         both 0
//   Union                B's members         A's members      BitSet(0)
//   Intersection         empty, B's MaxValue empty, A's       BitSet(0)
//   Difference           BitSet_01(false, 0) copy of A        BitSet_01(false, 0)
//   SymmetricDifference  copy of B           copy of A        BitSet_01(false, 0)
// A constant operand counts with its members (all or none).
smart_ptr<BitSet> Union(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> Intersection(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> Difference(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> SymmetricDifference(const BitSet& a, const BitSet& b);

} // namespace qmx
