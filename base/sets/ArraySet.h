// qmx::ArraySet: record ids in a growable array, in any order, repeats allowed,
// with a flag that tells whether the array is known to be ascending.
//
// Join code also keeps rows of several ids in one array set (one id per joined
// table); qmx::ArraySetIterator steps by rows.
#pragma once

#include <cstdint>
#include <memory>

#include "base/sets/Set.h"

namespace qmx
{

class BitSet;

namespace internal
{
class FormReader;
class FormWriter;
} // namespace internal

class ArraySet final : public Set
{
public:
    // Empty, with room for `capacity` ids (no buffer for 0), not sorted.
    explicit ArraySet(uint32_t capacity);
    // Capacity equal to the source's count, the same ids in the same order and the
    // same sorted flag.
    ArraySet(const ArraySet& other);
    // The members of `bits` in increasing order, at most limit + 1 of them (the
    // limit 0xFFFFFFFF takes all); capacity = the member count; sorted when at
    // least one id was taken.
    ArraySet(const BitSet& bits, uint32_t limit);
    ~ArraySet() override;

    ArraySet& operator=(const ArraySet&) = delete;

    // The id array, which engine code may read and fill directly: the start of the
    // buffer, the end of the used ids and the end of the buffer (all null without
    // a buffer). After filling it, SetItemsCount states how much is used.
    uint32_t* get_Begin() const { return mItems.get(); }
    uint32_t* get_End() const { return mItems.get() + mCount; }
    uint32_t* get_BufferEnd() const { return mItems.get() + mCapacity; }
    uint32_t get_Capacity() const { return mCapacity; }

    // Discards content and storage; starts empty with room for `capacity` ids
    // (no buffer for 0) and the sorted flag clear.
    void InitSelf(uint32_t capacity);
    // 0 releases the buffer and empties the set. Otherwise a new buffer of
    // `capacity` ids takes the first min(count, capacity) ids. The flag stays.
    void Resize(uint32_t capacity);
    // Only when the set is full: resizes to min(2 x count (10 for 0), limit).
    void Tune(uint32_t limit);
    // Count = min(count, capacity); the ids and the flag are not touched.
    void SetItemsCount(uint32_t count);

    // Append `count` ids read forward from `ids`, or backward (ids[0], ids[-1],
    // ...). When count + n reaches or passes the capacity the capacity first
    // doubles (100 from 0) until it no longer does. Both clear the sorted flag,
    // also for a count of 0.
    void AppendItems(const uint32_t* ids, uint32_t count);
    void AppendItemsReverse(const uint32_t* ids, uint32_t count);
    // Inserts `id` after the first `after` ids (0: at the front; beyond the count:
    // at the end); grows like Append; clears the sorted flag.
    void InsertItem(uint32_t after, uint32_t id);
    // Removes `n` ids from the 1-based `position` on; the part of the window that
    // lies beyond the count is ignored, position 0 removes nothing. The flag stays.
    void RemoveAt(uint32_t position, uint32_t n);
    // The position of `id` in positions first..last (1-based, inclusive; first 0
    // means 1, last 0 or beyond the count means the count), counted from `first`
    // (a hit at `first` itself is 1); 0 when absent or when the window is empty.
    // Binary search when sorted, linear otherwise.
    uint32_t FindIndex(uint32_t id, uint32_t first, uint32_t last) const;

    ArraySet* Clone(bool withContent) const override;
    uint32_t get_Count() const override { return mCount; }
    bool get_IsEmpty() const override { return mCount == 0; }
    smart_ptr<SetIterator> get_Iterator() const override;
    bool get_IsSorted() const override { return mSorted; }
    void put_IsSorted(bool sorted) override { mSorted = sorted; }
    // Appends at the end (0 and repeats too); a full array first doubles its
    // capacity (100 from 0); clears the sorted flag.
    void Append(uint32_t id) override;
    // Removes one occurrence: when sorted the first element not below `id` if it
    // equals `id`, else the first equal one from the front. The flag stays.
    void Remove(uint32_t id) override;
    bool Include(uint32_t id) const override;
    // Ascending in place, repeats kept; skipped while the flag is set. An empty
    // set keeps its flag clear.
    void Sort() override;

    // The typed algebra, this set A and `other` B, both treated as multisets: an id
    // m times in A and n times in B is min(m, n) times in the intersection,
    // max(m, n) in the union, max(m - n, 0) in the difference and |m - n| in the
    // symmetric difference. Both operands are sorted in place first. The result is
    // a new sorted set, or null when it is empty. With a null B the intersection
    // is null and the other three are a copy of A (even an empty one).
    smart_ptr<ArraySet> Union(const smart_ptr<ArraySet>& other);
    smart_ptr<ArraySet> Intersection(const smart_ptr<ArraySet>& other);
    smart_ptr<ArraySet> Difference(const smart_ptr<ArraySet>& other);
    smart_ptr<ArraySet> SymmetricDifference(const smart_ptr<ArraySet>& other);

    // With an array set (or null) as the typed operations. The intersection with a
    // bit set of either kind intersects with the bit set's members as a sorted
    // array set; the other three give null for any bit set.
    smart_ptr<Set> Union(const smart_ptr<Set>& other) override;
    smart_ptr<Set> Intersection(const smart_ptr<Set>& other) override;
    smart_ptr<Set> Difference(const smart_ptr<Set>& other) override;
    smart_ptr<Set> SymmetricDifference(const smart_ptr<Set>& other) override;

    // The typed operation `op` of `a` and `b`; null for an unknown code.
    static smart_ptr<ArraySet> MakeOperation(const smart_ptr<ArraySet>& a, SetOperation op,
                                             const smart_ptr<ArraySet>& b);

    // The forms of base/sets/SetForms.h, without the kind byte when reading. From
    // replaces the content, and restores the flag and the capacity the form gives,
    // the capacity cut to the larger of the count and 2^20 ids.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;
    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;

private:
    // The typed operation `op` (a valid code) of this set and `other`.
    smart_ptr<ArraySet> Operate(SetOperation op, const smart_ptr<ArraySet>& other);
    // The virtual operation `op`: an array set or null as Operate, a bit set for
    // the intersection through its members, anything else null.
    smart_ptr<Set> OperateOnSet(SetOperation op, const smart_ptr<Set>& other);
    // Makes room for `extra` more ids, doubling the capacity (100 from 0) while
    // count + extra reaches or passes it (`fill` true) or passes it (false).
    void Grow(uint32_t extra, bool fill);
    void ReadForm(internal::FormReader& reader);
    void WriteForm(internal::FormWriter& writer) const;

    std::unique_ptr<uint32_t[]> mItems;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
    bool mSorted = false;
};

} // namespace qmx
