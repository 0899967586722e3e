/*
 * Stores ids in one owned buffer with a count, a capacity and a sorted flag, and builds the set
 * algebra on merging. Operate sorts both operands in place, bounds the result size and lets Merge
 * fill a new set in one pass; the virtual overloads reach it through OperateOnSet, which first
 * obtains an array set from the operand. Searches go by the flag to choose binary or linear
 * search, so code that fills the buffer directly must keep the flag true to the order. Streams and
 * packets share ReadForm and WriteForm, whose branches must match.
 */
#include "base/sets/ArraySet.h"

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "base/sets/ArraySetIterator.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/sets/BitWords.h"
#include "base/sets/SetForms.h"
#include "base/text/SortIds.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrSetError = 0x89000;           // ERR_SET_ERROR
constexpr uint32_t kFirstGrowth = 100;               // capacity of the first buffer Append makes
constexpr uint32_t kFirstTune = 10;                  // Tune's target for an empty full set
// The room beyond its ids that a read form is given at most: no byte of the form
// backs it, and the set grows on demand anyway.
constexpr uint32_t kMostUnbackedCapacity = 1u << 20;

// One merge pass over two ascending arrays into `out`, which has room for the
// result; returns the number of ids written. Repeats count as in a multiset.
uint32_t Merge(SetOperation op, const uint32_t* a, const uint32_t* aEnd, const uint32_t* b, const uint32_t* bEnd,
               uint32_t* out)
{
    // With A = 1 2 2 5 and B = 2 3 the union is 1 2 2 3 5, the intersection 2, the difference 1 2
    // 5 and the symmetric difference 1 2 3 5: each equal pair uses up one id on both sides.
    uint32_t* o = out;
    const bool keepA = op != kSetIntersection;                           // ids of A alone
    const bool keepB = op == kSetUnion || op == kSetSymmetricDifference; // ids of B alone
    const bool keepBoth = op == kSetUnion || op == kSetIntersection;     // a common id, once
    while (a != aEnd && b != bEnd)
    {
        if (*a < *b)
        {
            if (keepA)
                *o++ = *a;
            ++a;
        }
        else if (*b < *a)
        {
            if (keepB)
                *o++ = *b;
            ++b;
        }
        else
        {
            if (keepBoth)
                *o++ = *a;
            ++a;
            ++b;
        }
    }
    // At most one input still has ids here, and they are all above what was compared, so the tail
    // can be copied without breaking the order.
    if (keepA)
        o = std::copy(a, aEnd, o);
    if (keepB)
        o = std::copy(b, bEnd, o);
    return static_cast<uint32_t>(o - out);
}

uint32_t CheckedCapacity(uint64_t ids)
{
    if (ids > UINT32_MAX)
        throw xInsufficientError(kErrInsufficientMemory, "ArraySet");
    return static_cast<uint32_t>(ids);
}

} // namespace

ArraySet::ArraySet(uint32_t capacity)
{
    InitSelf(capacity);
}

ArraySet::ArraySet(const ArraySet& other) : Set(), mSorted(other.mSorted)
{
    // mCount is still 0, so this only allocates; the count is set after the ids are in place.
    Resize(other.mCount);
    std::copy(other.get_Begin(), other.get_End(), mItems.get());
    mCount = other.mCount;
}

ArraySet::ArraySet(const BitSet& bits, uint32_t limit) : ArraySet(bits.get_Count())
{
    // Computed in 64 bits: the usual limit 0xFFFFFFFF asks for 2^32 ids.
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(mCapacity, uint64_t(limit) + 1));
    uint32_t* out = mItems.get();
    if (const BitSet_01* constant = bits.AsConstant())
    {
        if (constant->get_Value())
        {
            for (uint32_t id = 1; id <= take; ++id)
                out[mCount++] = id;
        }
    }
    else
    {
        const internal::MemberWords members = bits.Members();
        const uint32_t full = members.get_Full();
        const uint32_t end = members.get_End();
        // Up to `full` the scan jumps over zero words; from there to `end` it goes word by word
        // through members[i].
        for (uint32_t i = internal::SkipZeroWords(members.get_Words(), 0, full); i < end && mCount < take;
             i = i + 1 < full ? internal::SkipZeroWords(members.get_Words(), i + 1, full) : i + 1)
        {
            // w &= w - 1 clears the lowest set bit, so the ids come out ascending. Bit 0 of word 0
            // is id 1; word 2 holding 0x9 gives 65 and 68.
            for (uint32_t w = members[i]; w && mCount < take; w &= w - 1)
                out[mCount++] = (i << 5) + static_cast<uint32_t>(__builtin_ctz(w)) + 1;
        }
    }
    mSorted = mCount > 0;
}

ArraySet::~ArraySet() = default;

void ArraySet::InitSelf(uint32_t capacity)
{
    // The new ids are uninitialized; only those below mCount may be read.
    mItems.reset(capacity ? new uint32_t[capacity] : nullptr);
    mCapacity = capacity;
    mCount = 0;
    mSorted = false;
}

void ArraySet::Resize(uint32_t capacity)
{
    if (capacity == 0)
    {
        mItems.reset();
        mCapacity = 0;
        mCount = 0;
        return;
    }
    // Allocated before any member changes, so a failed allocation leaves the set as it was.
    std::unique_ptr<uint32_t[]> items(new uint32_t[capacity]);
    // The count is cut first because get_End depends on it: shrinking 8 ids to 5 must copy only 5.
    mCount = std::min(mCount, capacity);
    std::copy(get_Begin(), get_End(), items.get());
    mItems = std::move(items);
    mCapacity = capacity;
}

void ArraySet::Tune(uint32_t limit)
{
    if (mCount != mCapacity)
        return;
    const uint64_t target = mCount ? uint64_t(mCount) * 2 : kFirstTune;
    // A full set of 100 ids grows to 200, but a limit of 60 cuts it to its first 60 ids.
    Resize(static_cast<uint32_t>(std::min<uint64_t>(target, limit)));
}

void ArraySet::SetItemsCount(uint32_t count)
{
    // Raising the count exposes whatever the buffer holds there, so the caller has to fill those
    // places first.
    mCount = std::min(count, mCapacity);
}

void ArraySet::Grow(uint32_t extra, bool fill)
{
    const uint64_t needed = uint64_t(mCount) + extra;
    // With 60 ids and capacity 100, adding 40 fits when `fill` is false, but grows the buffer to
    // 200 when it is true.
    const auto tooSmall = [&](uint64_t capacity) { return fill ? needed >= capacity : needed > capacity; };
    if (!tooSmall(mCapacity))
        return;
    uint64_t capacity = mCapacity;
    do
        capacity = capacity ? capacity * 2 : kFirstGrowth;
    while (tooSmall(capacity));
    // Doubling 2^31 gives 2^32, which is cut to UINT32_MAX. Only when the ids needed exceed that
    // does the larger value get through, and CheckedCapacity then throws instead of truncating it.
    Resize(CheckedCapacity(std::min<uint64_t>(capacity, std::max<uint64_t>(needed, UINT32_MAX))));
}

void ArraySet::Append(uint32_t id)
{
    if (mCount == mCapacity)
        Grow(1, false);
    mItems[mCount++] = id;
    // Cleared even if the id keeps the order; a later Sort notices that with one scan and only
    // sets the flag again.
    mSorted = false;
}

void ArraySet::AppendItems(const uint32_t* ids, uint32_t count)
{
    mSorted = false;
    if (count == 0)
        return;
    // Grow may replace the buffer, so `ids` must not point into this set, and get_End is read only
    // afterwards.
    Grow(count, true);
    std::copy(ids, ids + count, get_End());
    mCount += count;
}

void ArraySet::AppendItemsReverse(const uint32_t* ids, uint32_t count)
{
    mSorted = false;
    if (count == 0)
        return;
    Grow(count, true);
    // `ids` addresses the last id of the run: pointing at the 9 of 7 8 9 with count 3 appends 9 8
    // 7.
    uint32_t* out = get_End();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = *(ids - i);
    mCount += count;
}

void ArraySet::InsertItem(uint32_t after, uint32_t id)
{
    after = std::min(after, mCount);
    if (mCount == mCapacity)
        Grow(1, false);
    // Taken after Grow, which may have moved the buffer. The ranges overlap, hence memmove;
    // inserting at the end moves nothing.
    uint32_t* place = get_Begin() + after;
    std::memmove(place + 1, place, (mCount - after) * sizeof(uint32_t));
    *place = id;
    ++mCount;
    mSorted = false;
}

void ArraySet::RemoveAt(uint32_t position, uint32_t n)
{
    if (position == 0 || position > mCount)
        return;
    const uint32_t start = position - 1;
    // With 5 ids, position 4 and n = 10, start is 3 and n becomes 2, leaving 3 ids.
    n = std::min(n, mCount - start);
    uint32_t* place = get_Begin() + start;
    std::memmove(place, place + n, (mCount - start - n) * sizeof(uint32_t));
    mCount -= n;
}

void ArraySet::Remove(uint32_t id)
{
    uint32_t* end = get_End();
    // lower_bound may stop at a larger id, so the hit is compared with `id` before anything is
    // removed.
    uint32_t* found = mSorted ? std::lower_bound(get_Begin(), end, id) : std::find(get_Begin(), end, id);
    if (found != end && *found == id)
        RemoveAt(static_cast<uint32_t>(found - get_Begin()) + 1, 1);
}

bool ArraySet::Include(uint32_t id) const
{
    if (mCount == 0)
        return false;
    if (mSorted)
        return std::binary_search(get_Begin(), get_End(), id);
    return std::find(get_Begin(), get_End(), id) != get_End();
}

uint32_t ArraySet::FindIndex(uint32_t id, uint32_t first, uint32_t last) const
{
    first = first ? first : 1;
    last = last && last < mCount ? last : mCount;
    if (first > last)
        return 0;
    const uint32_t* from = get_Begin() + (first - 1);
    const uint32_t* to = get_Begin() + last;
    const uint32_t* found = mSorted ? std::lower_bound(from, to, id) : std::find(from, to, id);
    // Counted from the window's start: in 3 5 7 9 with first = 2, id 7 gives 2, not 3.
    return found != to && *found == id ? static_cast<uint32_t>(found - from) + 1 : 0;
}

// qsort_long is given the address of the last id rather than one past it, so an empty set must
// return before that call.
void ArraySet::Sort()
{
    if (mSorted || mCount == 0)
        return;
    // Ids from an index over values that grow with the ids come in order already.
    if (!std::is_sorted(get_Begin(), get_End()))
        qsort_long(get_Begin(), get_End() - 1);
    mSorted = true;
}

ArraySet* ArraySet::Clone(bool withContent) const
{
    // Without content the clone still gets the same capacity, but starts empty and unsorted.
    return withContent ? new ArraySet(*this) : new ArraySet(mCapacity);
}

smart_ptr<SetIterator> ArraySet::get_Iterator() const
{
    return smart_ptr<SetIterator>(new ArraySetIterator(*this));
}

smart_ptr<ArraySet> ArraySet::Operate(SetOperation op, const smart_ptr<ArraySet>& other)
{
    if (!other)
        return op == kSetIntersection ? nullptr : smart_ptr<ArraySet>(Clone(true));
    // An intersection with an empty operand is null anyway, so neither side is sorted for it.
    if (op != kSetIntersection || (mCount && other->mCount))
    {
        Sort();
        other->Sort();
    }
    // An upper bound for what Merge can write, since Merge does no checks itself. The sum is
    // formed in 64 bits so that two large counts cannot wrap.
    uint64_t capacity = 0;
    switch (op)
    {
    case kSetIntersection:
        capacity = std::min(mCount, other->mCount);
        break;
    case kSetDifference:
        capacity = mCount;
        break;
    case kSetUnion:
    case kSetSymmetricDifference:
        capacity = uint64_t(mCount) + other->mCount;
        break;
    }
    if (capacity == 0)
        return nullptr;
    smart_ptr<ArraySet> result(new ArraySet(CheckedCapacity(capacity)));
    result->mCount = Merge(op, get_Begin(), get_End(), other->get_Begin(), other->get_End(), result->get_Begin());
    result->mSorted = true;
    return result->mCount ? result : nullptr;
}

smart_ptr<ArraySet> ArraySet::Union(const smart_ptr<ArraySet>& other)
{
    return Operate(kSetUnion, other);
}

smart_ptr<ArraySet> ArraySet::Intersection(const smart_ptr<ArraySet>& other)
{
    return Operate(kSetIntersection, other);
}

smart_ptr<ArraySet> ArraySet::Difference(const smart_ptr<ArraySet>& other)
{
    return Operate(kSetDifference, other);
}

smart_ptr<ArraySet> ArraySet::SymmetricDifference(const smart_ptr<ArraySet>& other)
{
    return Operate(kSetSymmetricDifference, other);
}

smart_ptr<Set> ArraySet::OperateOnSet(SetOperation op, const smart_ptr<Set>& other)
{
    if (!other)
        return Operate(op, nullptr);
    // Wrapping the raw pointer in a second smart_ptr relies on the reference count living in the
    // set object.
    if (ArraySet* array = dynamic_cast<ArraySet*>(other.get()))
        return Operate(op, smart_ptr<ArraySet>(array));
    const BitSet* bits = dynamic_cast<const BitSet*>(other.get());
    // Null here means that the combination is not supported, the same value that an empty result
    // gives.
    if (op != kSetIntersection || !bits)
        return nullptr;
    return Operate(op, smart_ptr<ArraySet>(new ArraySet(*bits, UINT32_MAX)));
}

smart_ptr<Set> ArraySet::Union(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetUnion, other);
}

smart_ptr<Set> ArraySet::Intersection(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetIntersection, other);
}

smart_ptr<Set> ArraySet::Difference(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetDifference, other);
}

smart_ptr<Set> ArraySet::SymmetricDifference(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetSymmetricDifference, other);
}

smart_ptr<ArraySet> ArraySet::MakeOperation(const smart_ptr<ArraySet>& a, SetOperation op, const smart_ptr<ArraySet>& b)
{
    switch (op)
    {
    case kSetIntersection:
    case kSetUnion:
    case kSetDifference:
    case kSetSymmetricDifference:
        // A null `a` gives null for every operation, even a union with a non-empty `b`.
        return a ? a->Operate(op, b) : nullptr;
    }
    return nullptr;
}

void ArraySet::ReadForm(internal::FormReader& reader)
{
    // Emptied first, and the members are filled only after the whole form is read, so a form that
    // fails by exception leaves an empty set.
    InitSelf(0);
    const uint32_t capacityBytes = reader.GetU32();
    if (capacityBytes == 0)
        return;
    const uint32_t usedBytes = reader.GetU32();
    // Both lengths are in bytes and must be whole ids, and the used part must fit the capacity.
    if (capacityBytes % 4 || usedBytes % 4 || usedBytes > capacityBytes)
        reader.Fail();
    std::vector<uint32_t> ids;
    bool sorted = false;
    if (usedBytes)
    {
        ids = reader.GetWords(usedBytes);
        sorted = reader.GetBool();
    }
    const uint32_t count = static_cast<uint32_t>(ids.size());
    // A form stating 2^28 ids of capacity but carrying 10 gets 2^20; one carrying 3,000,000 gets
    // room for exactly those. The count never exceeds the result, so the copy fits.
    InitSelf(std::min(capacityBytes / 4, std::max(count, kMostUnbackedCapacity)));
    std::copy(ids.begin(), ids.end(), mItems.get());
    mCount = count;
    mSorted = sorted;
}

void ArraySet::WriteForm(internal::FormWriter& writer) const
{
    // Both lengths travel in bytes, so a buffer beyond 2^30 ids has no form.
    if (mCapacity > UINT32_MAX / 4)
        throw xInternalError(kErrSetError, "ArraySet::To");
    writer.PutKind(internal::kArraySetForm);
    writer.PutU32(mCapacity * 4);
    // Each early return mirrors ReadForm: nothing follows a zero capacity, and neither ids nor
    // flag follow a zero used length. An empty set therefore reads back with its flag clear.
    if (mCapacity == 0)
        return;
    writer.PutU32(mCount * 4);
    if (mCount == 0)
        return;
    writer.PutBytes(get_Begin(), mCount * 4);
    writer.PutBool(mSorted);
}

void ArraySet::From(const smart_ptr<I_IStream>& stream, bool)
{
    internal::StreamFormReader reader(*stream, "ArraySet::From");
    ReadForm(reader);
}

void ArraySet::From(I_PacketRcv* packet, bool)
{
    internal::PacketFormReader reader(*packet, "ArraySet::From");
    ReadForm(reader);
}

void ArraySet::To(const smart_ptr<I_OStream>& stream, bool) const
{
    internal::StreamFormWriter writer(*stream);
    WriteForm(writer);
}

void ArraySet::To(I_PacketSnd* packet, bool) const
{
    internal::PacketFormWriter writer(*packet);
    WriteForm(writer);
}

} // namespace qmx
