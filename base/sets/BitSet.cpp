/*
 * Implements set algebra over 32-bit words in which record id r is bit (r - 1) & 31 of word (r -
 * 1) >> 5. A constant set has no buffer, so operations that combine, compare or write sets first
 * pass it through Plain, which builds a temporary buffer for it. Algebra that yields a new set
 * goes through Combine, which finds each operand's span of non-zero words and writes into a fresh
 * zeroed buffer. The in-place forms go through InPlace and keep the receiver's size. Single-id
 * access and searches are cut at get_MemberLimit, so bits above MaxValue do not count as members.
 */
#include "base/sets/BitSet.h"

#include <algorithm>
#include <cstring>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSetIterator.h"
#include "base/sets/BitSet_01.h"
#include "base/sets/BitWords.h"
#include "base/sets/SetForms.h"

namespace qmx
{

using internal::FindForward;
using internal::kNoBit;
using internal::MemberWords;

const uint8_t BitSet::sMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

const uint32_t BitSet::sBitsCount[256] = {
    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 1, 2, 2, 3, 2,
    3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3,
    3, 4, 3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5,
    6, 3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 2, 3, 3, 4,
    3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6, 3, 4, 4, 5, 4, 5, 5, 6, 4,
    5, 5, 6, 5, 6, 6, 7, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6, 3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6,
    6, 7, 3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7, 4, 5, 5, 6, 5, 6, 6, 7, 5, 6, 6, 7, 6, 7, 7, 8,
};

namespace
{

// The first and last word of `m` that holds a member; false when none does.
bool MemberSpan(const MemberWords& m, uint32_t& first, uint32_t& last)
{
    // get_End bounds the scan to words that can hold members, so a stray bit cannot widen the
    // span. On false, first and last are left as the caller set them.
    uint32_t end = m.get_End();
    uint32_t begin = 0;
    while (begin < end && m[begin] == 0)
        ++begin;
    if (begin == end)
        return false;
    // Needs no lower bound: the word at begin is non-zero, so the loop stops there at the latest.
    while (m[end - 1] == 0)
        --end;
    first = begin;
    last = end - 1;
    return true;
}

// out[i] = op(a[i], b[i]) for the words first..last; the words that hold only
// members in both operands go without masking.
template <class Op>
void CombineWords(uint32_t* out, const MemberWords& a, const MemberWords& b, uint32_t first, uint32_t last, Op op)
{
    const uint32_t end = last + 1;
    // Below this index neither operand needs its stray bits masked. With MaxValue 40 and 100, only
    // word 0 is full in both, so words from 1 on go through operator[]. A union may run past the
    // shorter operand's last word, so that operator has to yield 0 there.
    const uint32_t plain = std::min({end, a.get_Full(), b.get_Full()});
    const uint32_t* wa = a.get_Words();
    const uint32_t* wb = b.get_Words();
    uint32_t i = first;
    for (; i < plain; ++i)
        out[i] = op(wa[i], wb[i]);
    for (; i < end; ++i)
        out[i] = op(a[i], b[i]);
}

// words[i] = op(words[i], other[i]) for the words 0..count - 1.
template <class Op> void CombineInPlace(uint32_t* words, const MemberWords& other, uint32_t count, Op op)
{
    const uint32_t plain = std::min(count, other.get_Full());
    const uint32_t* wo = other.get_Words();
    uint32_t i = 0;
    for (; i < plain; ++i)
        words[i] = op(words[i], wo[i]);
    for (; i < count; ++i)
        words[i] = op(words[i], other[i]);
}

// The word operations, as types of their own so that each loop inlines its own.
struct Or
{
    uint32_t operator()(uint32_t x, uint32_t y) const { return x | y; }
};

struct And
{
    uint32_t operator()(uint32_t x, uint32_t y) const { return x & y; }
};

// The only operation here whose operand order matters: x is the set that keeps its members, y the
// one taken away.
struct AndNot
{
    uint32_t operator()(uint32_t x, uint32_t y) const { return x & ~y; }
};

struct Xor
{
    uint32_t operator()(uint32_t x, uint32_t y) const { return x ^ y; }
};

} // namespace

// The added 4 comes after rounding down, so a byte count that is already a multiple of 4 still
// gains a word. MaxValue 24 needs 3 bytes and gets 4; MaxValue 25 needs 4 and gets 8. The early
// return keeps maxValue - 1 from wrapping.
uint32_t BitSet::BytesInArrayFor(uint32_t maxValue)
{
    if (maxValue == 0)
        return 0;
    const uint32_t bytes = ((maxValue - 1) >> 3) + 1;
    return (bytes & ~3u) + 4;
}

// mWords is declared before mMaxValue and so is initialised first; its size must come from the
// parameter, not from the member.
BitSet::BitSet(uint32_t maxValue) : mWords(BytesInArrayFor(maxValue) / 4, 0), mMaxValue(maxValue) {}

BitSet::BitSet(const BitSet& other) : Set(), mMaxValue(other.mMaxValue)
{
    // mIsConstant is not copied and stays false, so the copy of a constant set is a plain set that
    // needs a real buffer. The test of mMaxValue keeps mMaxValue - 1 from wrapping to a huge last
    // index.
    if (const BitSet_01* constant = other.AsConstant())
    {
        mWords.assign(BytesInArrayFor(mMaxValue) / 4, 0);
        if (constant->get_Value() && mMaxValue)
            internal::FillBits<true>(mWords.data(), 0, mMaxValue - 1);
    }
    else
    {
        mWords = other.mWords;
    }
}

BitSet::BitSet(uint32_t maxValue, const smart_ptr<const ArraySet>& ids) : BitSet(maxValue)
{
    if (!ids)
        return;
    for (const uint32_t* id = ids->get_Begin(); id != ids->get_End(); ++id)
    {
        // The test also protects the index: id 0 would wrap, and an id above maxValue could lie
        // past the buffer. Id 33 becomes bit 0 of word 1.
        if (*id >= 1 && *id <= maxValue)
            mWords[(*id - 1) >> 5] |= 1u << ((*id - 1) & 31);
    }
}

BitSet::BitSet(ConstantTag, uint32_t maxValue) : mMaxValue(maxValue), mIsConstant(true) {}

BitSet::~BitSet() = default;

// The downcast is unchecked and relies on the ConstantTag constructor being used by BitSet_01
// alone, since that is what sets mIsConstant.
const BitSet_01* BitSet::AsConstant() const
{
    return mIsConstant ? static_cast<const BitSet_01*>(this) : nullptr;
}

// The reference may point to the object that holder owns, so the caller must keep holder alive for
// as long as it uses the result. A plain set is returned without copying.
const BitSet& BitSet::Plain(const BitSet& set, smart_ptr<BitSet>& holder)
{
    if (!set.mIsConstant)
        return set;
    holder = new BitSet(set);
    return *holder;
}

MemberWords BitSet::Members() const
{
    return MemberWords(mWords.data(), get_WordCount(), mMaxValue);
}

uint32_t BitSet::get_MemberLimit() const
{
    // Multiplied in 64 bits because the buffer for a MaxValue near 2^32 has more than 2^32 bits.
    // Without a buffer the limit is 0, which makes the methods that test against it reject every
    // id before they index mWords.
    return static_cast<uint32_t>(std::min<uint64_t>(mMaxValue, uint64_t(get_WordCount()) * 32));
}

BitSet* BitSet::Clone(bool withContent) const
{
    return withContent ? new BitSet(*this) : new BitSet(mMaxValue);
}

bool BitSet::get_IsEmpty() const
{
    const uint32_t limit = get_MemberLimit();
    // The zero test must come first, as limit - 1 would wrap. Ending the search at limit - 1 keeps
    // stray bits from making an empty set look filled.
    return limit == 0 || FindForward<true>(mWords.data(), 0, limit - 1) == kNoBit;
}

uint32_t BitSet::FindMemberFrom(uint32_t id) const
{
    const uint32_t limit = get_MemberLimit();
    // Ids are 1-based and bit indices 0-based, so the search starts at id - 1 and adds 1 to what
    // it finds. That leaves 0 free to mean no member.
    const uint32_t from = id == 0 ? 0 : id - 1;
    if (from >= limit)
        return 0;
    const uint32_t bit = FindForward<true>(mWords.data(), from, limit - 1);
    return bit == kNoBit ? 0 : bit + 1;
}

smart_ptr<SetIterator> BitSet::get_Iterator() const
{
    return smart_ptr<SetIterator>(new BitSetIterator(*this));
}

void BitSet::Append(uint32_t id)
{
    // Id 40 passes when MaxValue is at least 40 and sets bit 7 of word 1, as 39 >> 5 is 1 and 39 &
    // 31 is 7.
    if (id >= 1 && id <= get_MemberLimit())
        mWords[(id - 1) >> 5] |= 1u << ((id - 1) & 31);
}

void BitSet::Remove(uint32_t id)
{
    if (id >= 1 && id <= get_MemberLimit())
        mWords[(id - 1) >> 5] &= ~(1u << ((id - 1) & 31));
}

bool BitSet::Include(uint32_t id) const
{
    return id >= 1 && id <= get_MemberLimit() && (mWords[(id - 1) >> 5] >> ((id - 1) & 31)) & 1;
}

smart_ptr<Set> BitSet::OperateOnSet(SetOperation op, const smart_ptr<Set>& other)
{
    if (!other)
        return op == kSetIntersection ? nullptr : smart_ptr<Set>(Clone(true));
    // The cast also accepts constant sets, since BitSet_01 derives from BitSet; Combine expands
    // them.
    const BitSet* bits = dynamic_cast<const BitSet*>(other.get());
    if (!bits)
        return nullptr;
    return Combine(op, *this, *bits);
}

smart_ptr<Set> BitSet::Union(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetUnion, other);
}

smart_ptr<Set> BitSet::Intersection(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetIntersection, other);
}

smart_ptr<Set> BitSet::Difference(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetDifference, other);
}

smart_ptr<Set> BitSet::SymmetricDifference(const smart_ptr<Set>& other)
{
    return OperateOnSet(kSetSymmetricDifference, other);
}

smart_ptr<BitSet> BitSet::Combine(SetOperation op, const BitSet& a0, const BitSet& b0)
{
    smart_ptr<BitSet> holdA;
    smart_ptr<BitSet> holdB;
    const BitSet& a = Plain(a0, holdA);
    const BitSet& b = Plain(b0, holdB);

    // Stands apart from the block below because an empty left side decides a difference whatever b
    // is. From here on a difference has a non-zero a.mMaxValue, so the both-zero and copy-of-b
    // cases below are reached only by the symmetric difference.
    if (op == kSetDifference && a.mMaxValue == 0)
        return smart_ptr<BitSet>(new BitSet_01(false, 0));
    if (op == kSetDifference || op == kSetSymmetricDifference)
    {
        if (a.mMaxValue == 0 && b.mMaxValue == 0)
            return smart_ptr<BitSet>(new BitSet_01(false, 0));
        // Copying takes the buffer as it is, stray bits included, while the general path below
        // writes member bits only.
        if (b.mMaxValue == 0)
            return smart_ptr<BitSet>(new BitSet(a));
        if (a.mMaxValue == 0)
            return smart_ptr<BitSet>(new BitSet(b));
    }

    // The new buffer starts zeroed and covers the larger operand, so words outside the span chosen
    // below need no writing.
    smart_ptr<BitSet> result(new BitSet(std::max(a.mMaxValue, b.mMaxValue)));
    const MemberWords ma = a.Members();
    const MemberWords mb = b.Members();
    uint32_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
    const bool hasA = MemberSpan(ma, firstA, lastA);
    const bool hasB = MemberSpan(mb, firstB, lastB);
    uint32_t* out = result->mWords.data();
    switch (op)
    {
    case kSetIntersection:
        // A common member can lie only where the spans overlap: words 2..5 and 4..9 leave 4..5 to
        // combine.
        if (hasA && hasB && std::max(firstA, firstB) <= std::min(lastA, lastB))
            CombineWords(out, ma, mb, std::max(firstA, firstB), std::min(lastA, lastB), And());
        break;
    case kSetDifference:
        // Words outside a's span have nothing to remove from, so b's span does not matter.
        if (hasA)
            CombineWords(out, ma, mb, firstA, lastA, AndNot());
        break;
    case kSetUnion:
    case kSetSymmetricDifference:
        if (hasA || hasB)
        {
            // An operand without members still has its span at 0..0, which says nothing about it,
            // so the other's span is used alone.
            const uint32_t first = !hasA ? firstB : !hasB ? firstA : std::min(firstA, firstB);
            const uint32_t last = !hasA ? lastB : !hasB ? lastA : std::max(lastA, lastB);
            if (op == kSetUnion)
                CombineWords(out, ma, mb, first, last, Or());
            else
                CombineWords(out, ma, mb, first, last, Xor());
        }
        break;
    }
    return result;
}

smart_ptr<BitSet> Union(const BitSet& a, const BitSet& b)
{
    return BitSet::Combine(kSetUnion, a, b);
}

smart_ptr<BitSet> Intersection(const BitSet& a, const BitSet& b)
{
    return BitSet::Combine(kSetIntersection, a, b);
}

smart_ptr<BitSet> Difference(const BitSet& a, const BitSet& b)
{
    return BitSet::Combine(kSetDifference, a, b);
}

smart_ptr<BitSet> SymmetricDifference(const BitSet& a, const BitSet& b)
{
    return BitSet::Combine(kSetSymmetricDifference, a, b);
}

// Only the other set's words are masked, and this set's MaxValue is not consulted. With MaxValue
// 40 here and a member 50 in the other, a union sets bit 17 of word 1, which stays a stray bit
// here. The union, difference and symmetric difference leave words past the common length alone,
// as the other set has nothing there.
void BitSet::InPlace(SetOperation op, const BitSet& other0)
{
    smart_ptr<BitSet> hold;
    const BitSet& other = Plain(other0, hold);
    const MemberWords members = other.Members();
    const uint32_t common = std::min(get_WordCount(), other.get_WordCount());
    uint32_t* words = mWords.data();
    switch (op)
    {
    case kSetUnion:
        CombineInPlace(words, members, common, Or());
        break;
    case kSetIntersection:
        CombineInPlace(words, members, common, And());
        // Ids past the other's buffer cannot be in both sets, so the remaining words must be
        // cleared explicitly.
        std::fill(mWords.begin() + common, mWords.end(), 0);
        break;
    case kSetDifference:
        CombineInPlace(words, members, common, AndNot());
        break;
    case kSetSymmetricDifference:
        CombineInPlace(words, members, common, Xor());
        break;
    }
}

void BitSet::Union(const BitSet& other)
{
    InPlace(kSetUnion, other);
}

void BitSet::Intersection(const BitSet& other)
{
    InPlace(kSetIntersection, other);
}

void BitSet::Difference(const BitSet& other)
{
    InPlace(kSetDifference, other);
}

void BitSet::SymmetricDifference(const BitSet& other)
{
    InPlace(kSetSymmetricDifference, other);
}

uint8_t* BitSet::get_ArrayPtr() const
{
    // The pointer allows writing into the buffer even from a const set, and it dangles once mWords
    // is reallocated, as InitSelf, ReadForm or a growing put_MaxValue may do.
    return mWords.empty() ? nullptr : reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(mWords.data()));
}

uint32_t BitSet::get_BytesInArray() const
{
    // A constant set reports the length its buffer would have, although get_WordCount is 0 for it.
    return mIsConstant ? BytesInArrayFor(mMaxValue) : get_WordCount() * 4;
}

uint32_t BitSet::get_Bits_1_Count() const
{
    const MemberWords members = Members();
    uint32_t count = 0;
    const uint32_t* words = members.get_Words();
    const uint32_t full = members.get_Full();
    // Full words need no masking, and runs of zero words are skipped between counts.
    for (uint32_t i = internal::SkipZeroWords(words, 0, full); i < full; i = internal::SkipZeroWords(words, i + 1, full))
        count += internal::CountBits(words[i]);
    // At most one partly used word follows the full ones. With MaxValue 40 that is word 1, and
    // indexing through members keeps only its low 8 bits.
    if (members.get_End() > full)
        count += internal::CountBits(members[full]);
    return count;
}

void BitSet::get_NonZeroBounds(uint32_t& first, uint32_t& last) const
{
    const uint32_t count = get_WordCount();
    if (count == 0)
    {
        first = 0;
        last = UINT32_MAX;
        return;
    }
    first = 0;
    while (first < count && mWords[first] == 0)
        ++first;
    last = count - 1;
    if (first == count)
        return;
    // Ends at word first at the latest, because that word is known to be non-zero here.
    while (mWords[last] == 0)
        --last;
}

BitSet& BitSet::operator=(const BitSet& other0)
{
    smart_ptr<BitSet> hold;
    const BitSet& other = Plain(other0, hold);
    // Ids of the other set above this MaxValue can arrive as stray bits when they fall inside the
    // shared words.
    if (&other != this)
        std::copy_n(other.mWords.begin(), std::min(get_WordCount(), other.get_WordCount()), mWords.begin());
    return *this;
}

BitSet& BitSet::operator=(const char* text)
{
    if (!text)
        return *this;
    const uint32_t limit = get_MemberLimit();
    // The limit is tested before the character, so a longer text is not read past MaxValue, and a
    // shorter one ends at its terminator. The text "0101" adds ids 2 and 4.
    for (uint32_t id = 1; id <= limit && text[id - 1]; ++id)
    {
        if (text[id - 1] != '0')
            mWords[(id - 1) >> 5] |= 1u << ((id - 1) & 31);
    }
    return *this;
}

bool BitSet::IsEqual(const BitSet& other0) const
{
    smart_ptr<BitSet> hold;
    const BitSet& other = Plain(other0, hold);
    // The vectors also compare by length. A set lowered from MaxValue 100 to 10 keeps 4 words and
    // differs from a new set of MaxValue 10, which has 1, even when both are empty.
    return mMaxValue == other.mMaxValue && mWords == other.mWords;
}

void BitSet::Invert()
{
    for (uint32_t& w : mWords)
        w = ~w;
}

// Each core step clears a run it uses up, hence the copy. With runs 1..4 and 10..12 and n = 6, the
// first step takes 1..4, leaving 2 missing, and the second takes 10..11 from the longer run. Ids
// are added to what out already holds, and n = 0 leaves out untouched. Give out a MaxValue no
// smaller than this set's, because SetBits drops higher ids while they still count as found.
bool BitSet::FindContinuous(uint32_t n, BitSet& out) const
{
    if (n == 0)
        return true;
    BitSet work(*this);
    for (uint32_t missing = n;;)
    {
        const uint32_t found = work.FindContinuous_Core(missing, out);
        if (found == missing)
            return true;
        if (found == 0)
        {
            out.ClearAll();
            return false;
        }
        missing -= found;
    }
}

uint32_t BitSet::FindContinuous_Core(uint32_t n, BitSet& out)
{
    const uint32_t limit = get_MemberLimit();
    if (limit == 0)
        return 0;
    const uint32_t* words = mWords.data();
    // Runs as 0-based bit indices [start, start + length).
    bool haveLonger = false;
    uint32_t longerStart = 0, longerLength = 0;
    uint32_t shorterStart = 0, shorterLength = 0;
    for (uint32_t start = FindForward<true>(words, 0, limit - 1); start != kNoBit;)
    {
        // Looks for the first clear bit after the run's start. Finding none means the run reaches
        // the limit, so end becomes limit.
        const uint32_t clear = start + 1 < limit ? FindForward<false>(words, start + 1, limit - 1) : kNoBit;
        const uint32_t end = clear == kNoBit ? limit : clear;
        const uint32_t length = end - start;
        if (length == n)
        {
            // The half-open bit range [start, end) is the inclusive id range start + 1..end: bits
            // 4..6 have start 4 and end 7, giving ids 5..7.
            out.SetBits(start + 1, end);
            return n;
        }
        if (length > n)
        {
            // The strict comparison keeps the earliest of equally long runs; the shorter runs
            // below are chosen the same way.
            if (!haveLonger || length < longerLength)
            {
                haveLonger = true;
                longerStart = start;
                longerLength = length;
            }
        }
        else if (length > shorterLength)
        {
            shorterStart = start;
            shorterLength = length;
        }
        start = end < limit ? FindForward<true>(words, end, limit - 1) : kNoBit;
    }
    if (haveLonger)
    {
        out.SetBits(longerStart + 1, longerStart + n);
        return n;
    }
    if (shorterLength)
    {
        out.SetBits(shorterStart + 1, shorterStart + shorterLength);
        // Without clearing, the next step of FindContinuous would pick the same run again and
        // count its ids twice.
        ClearBits(shorterStart + 1, shorterStart + shorterLength);
        return shorterLength;
    }
    return 0;
}

uint32_t BitSet::FindNth_1_Bit(uint32_t n) const
{
    if (n == 0)
        return 0;
    const MemberWords members = Members();
    // Kept in 64 bits so that total + count cannot wrap when n is close to 2^32.
    uint64_t total = 0;
    for (uint32_t i = 0, end = members.get_End(); i < end; ++i)
    {
        const uint32_t w = members[i];
        const uint32_t count = internal::CountBits(w);
        if (total + count < n)
        {
            total += count;
            continue;
        }
        // The member is the k-th set bit of this word: find its byte, then its bit.
        uint32_t k = static_cast<uint32_t>(n - total);
        // Needs no upper bound: k is between 1 and the word's bit count, so the member is found
        // within its four bytes. For bits 0, 2 and 8 and n = 3, byte 0 uses up two, k becomes 1,
        // and bit 0 of byte 1 gives id 9.
        for (uint32_t byte = 0;; ++byte)
        {
            const uint8_t b = static_cast<uint8_t>(w >> (8 * byte));
            if (k > sBitsCount[b])
            {
                k -= sBitsCount[b];
                continue;
            }
            for (uint32_t bit = 0;; ++bit)
            {
                if ((b & sMasks[bit]) && --k == 0)
                    return (i << 5) + 8 * byte + bit + 1;
            }
        }
    }
    return 0;
}

void BitSet::ClearAll()
{
    std::fill(mWords.begin(), mWords.end(), 0);
}

void BitSet::SetAll()
{
    std::fill(mWords.begin(), mWords.end(), ~0u);
}

void BitSet::SetBits(uint32_t from, uint32_t to)
{
    from = std::max(from, 1u);
    // Without a buffer the limit makes `to` 0, which is below `from`, so nothing is filled.
    // SetBits(0, 0) on a set with members possible sets id 1.
    to = std::min(std::max(to, 1u), get_MemberLimit());
    if (to >= from)
        internal::FillBits<true>(mWords.data(), from - 1, to - 1);
}

void BitSet::ClearBits(uint32_t from, uint32_t to)
{
    from = std::max(from, 1u);
    // The cut at the member limit means stray bits are not cleared here; ClearAll reaches them.
    to = std::min(std::max(to, 1u), get_MemberLimit());
    if (to >= from)
        internal::FillBits<false>(mWords.data(), from - 1, to - 1);
}

void BitSet::SetAllBytes(uint8_t value, uint32_t from)
{
    const uint32_t bytes = get_WordCount() * 4;
    // The test keeps bytes - from from wrapping and skips a set without a buffer.
    if (from < bytes)
        std::memset(reinterpret_cast<uint8_t*>(mWords.data()) + from, value, bytes - from);
}

void BitSet::InitSelf(uint32_t maxValue)
{
    // The new buffer is built before the swap, so a failed allocation leaves the old content and
    // MaxValue in place. Swapping also releases the old storage, which assign could keep.
    std::vector<uint32_t>(BytesInArrayFor(maxValue) / 4, 0).swap(mWords);
    mMaxValue = maxValue;
}

void BitSet::put_MaxValue(uint32_t maxValue)
{
    // Grows only when the ids no longer fit: going from MaxValue 30 to 64 keeps the 2 words,
    // although a new set of 64 would get 3. Stray bits at or below the new MaxValue become
    // members.
    if (!mIsConstant && uint64_t(maxValue) > uint64_t(get_WordCount()) * 32)
        mWords.resize(BytesInArrayFor(maxValue) / 4, 0);
    mMaxValue = maxValue;
}

void BitSet::ReadForm(internal::FormReader& reader)
{
    InitSelf(0);
    const uint32_t length = reader.GetU32();
    // Length 0 is the short form: no words and no MaxValue follow, matching the early returns in
    // WriteForm.
    if (length == 0)
        return;
    std::vector<uint32_t> words = reader.GetWords(length);
    const uint32_t maxValue = reader.GetU32();
    // Guards the rule that MaxValue fits the buffer. The length is in bytes, so 8 bytes allow a
    // MaxValue of up to 64. The words stay in a local until this test is done.
    if (uint64_t(maxValue) > uint64_t(length) * 8)
        reader.Fail();
    mWords = std::move(words);
    mMaxValue = maxValue;
}

void BitSet::WriteForm(internal::FormWriter& writer) const
{
    writer.PutKind(internal::kBitSetForm);
    const BitSet_01* constant = AsConstant();
    // Handled before Plain, which would otherwise build a zeroed buffer and write it out in full.
    if (constant && (!constant->get_Value() || mMaxValue == 0))
    {
        writer.PutU32(0);
        return;
    }
    smart_ptr<BitSet> hold;
    const BitSet& plain = Plain(*this, hold);
    const uint32_t length = plain.get_WordCount() * 4;
    writer.PutU32(length);
    if (length == 0)
        return;
    writer.PutBytes(plain.mWords.data(), length);
    writer.PutU32(mMaxValue);
}

void BitSet::From(const smart_ptr<I_IStream>& stream, bool)
{
    internal::StreamFormReader reader(*stream, "BitSet::From");
    ReadForm(reader);
}

void BitSet::From(I_PacketRcv* packet, bool)
{
    internal::PacketFormReader reader(*packet, "BitSet::From");
    ReadForm(reader);
}

void BitSet::To(const smart_ptr<I_OStream>& stream, bool) const
{
    internal::StreamFormWriter writer(*stream);
    WriteForm(writer);
}

void BitSet::To(I_PacketSnd* packet, bool) const
{
    internal::PacketFormWriter writer(*packet);
    WriteForm(writer);
}

} // namespace qmx
