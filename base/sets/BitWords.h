// Word-at-a-time bit scanning shared by the bit sets, their iterators and the
// conversions between set kinds.
//
// A bit buffer is an array of 32-bit words in machine order. Bit index i
// (0-based; record id i + 1) is bit i & 31 of word i >> 5. On a little-endian
// machine that is bit i & 7 of byte i >> 3, the byte layout of the stream and
// packet forms, so the words can be written out as they lie in memory.
#pragma once

#include <cstdint>

namespace qmx
{
namespace internal
{

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bit-set words must share the byte layout of their forms");

constexpr uint32_t kNoBit = UINT32_MAX;

// Parallel pairwise population count of one word.
inline uint32_t CountBits(uint32_t w)
{
    w = w - ((w >> 1) & 0x55555555u);
    w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
    w = (w + (w >> 4)) & 0x0F0F0F0Fu;
    w = w + (w >> 8);
    w = w + (w >> 16);
    return w & 0x3Fu;
}

// The first index in index..end - 1 whose word is not zero, or end. Runs of zero
// words, the bulk of a sparse set, are read eight words at a time, which the
// compiler turns into vector loads.
inline uint32_t SkipZeroWords(const uint32_t* words, uint32_t index, uint32_t end)
{
    while (index < end && end - index >= 8)
    {
        uint32_t any = 0;
        for (uint32_t k = 0; k < 8; ++k)
            any |= words[index + k];
        if (any)
            break;
        index += 8;
    }
    while (index < end && words[index] == 0)
        ++index;
    return index;
}

// Mask of the bits at and above bit `b` (0..31) of a word.
inline uint32_t MaskFrom(uint32_t b)
{
    return ~0u << b;
}

// Mask of the bits at and below bit `b` (0..31) of a word.
inline uint32_t MaskUpTo(uint32_t b)
{
    return ~0u >> (31 - b);
}

// The lowest bit index in from..to (inclusive, from <= to) whose bit is set
// (kOnes) or clear (!kOnes), or kNoBit. Reads only the words holding from..to;
// whole words of no interest cost one comparison each.
template <bool kOnes> uint32_t FindForward(const uint32_t* words, uint32_t from, uint32_t to)
{
    uint32_t index = from >> 5;
    const uint32_t last = to >> 5;
    uint32_t w = (kOnes ? words[index] : ~words[index]) & MaskFrom(from & 31);
    while (index != last)
    {
        if (w)
            return (index << 5) + static_cast<uint32_t>(__builtin_ctz(w));
        ++index;
        if (kOnes)
            index = SkipZeroWords(words, index, last);
        w = kOnes ? words[index] : ~words[index];
    }
    w &= MaskUpTo(to & 31);
    return w ? (index << 5) + static_cast<uint32_t>(__builtin_ctz(w)) : kNoBit;
}

// The highest bit index in to..from (inclusive, to <= from) whose bit is set
// (kOnes) or clear (!kOnes), or kNoBit.
template <bool kOnes> uint32_t FindBackward(const uint32_t* words, uint32_t from, uint32_t to)
{
    uint32_t index = from >> 5;
    const uint32_t first = to >> 5;
    uint32_t w = (kOnes ? words[index] : ~words[index]) & MaskUpTo(from & 31);
    while (index != first)
    {
        if (w)
            return (index << 5) + 31 - static_cast<uint32_t>(__builtin_clz(w));
        --index;
        w = kOnes ? words[index] : ~words[index];
    }
    w &= MaskFrom(to & 31);
    return w ? (index << 5) + 31 - static_cast<uint32_t>(__builtin_clz(w)) : kNoBit;
}

// Sets (kOnes) or clears the bits from..to (inclusive, from <= to).
template <bool kOnes> void FillBits(uint32_t* words, uint32_t from, uint32_t to)
{
    uint32_t index = from >> 5;
    const uint32_t last = to >> 5;
    uint32_t mask = MaskFrom(from & 31);
    for (; index != last; ++index, mask = ~0u)
    {
        if (kOnes)
            words[index] |= mask;
        else
            words[index] &= ~mask;
    }
    mask &= MaskUpTo(to & 31);
    if (kOnes)
        words[index] |= mask;
    else
        words[index] &= ~mask;
}

// The words of a bit buffer that hold members: those of ids 1..maxValue. Bits
// above maxValue (stray bits) read as clear, and so do words past the buffer.
class MemberWords
{
public:
    MemberWords(const uint32_t* words, uint32_t wordCount, uint32_t maxValue)
        : mWords(words), mFull(maxValue >> 5), mTailMask(maxValue & 31 ? MaskUpTo((maxValue & 31) - 1) : 0)
    {
        // A buffer shorter than its MaxValue asks for (never the case for a bit
        // set, which keeps MaxValue <= 8 x byte length) still reads in bounds.
        if (mFull > wordCount || (mFull == wordCount && mTailMask))
        {
            mFull = wordCount;
            mTailMask = 0;
        }
    }

    // Words that can hold a member: the full ones, then the partial one.
    uint32_t get_End() const { return mFull + (mTailMask ? 1 : 0); }
    uint32_t get_Full() const { return mFull; }
    const uint32_t* get_Words() const { return mWords; }

    uint32_t operator[](uint32_t index) const
    {
        if (index < mFull)
            return mWords[index];
        return index == mFull && mTailMask ? mWords[index] & mTailMask : 0;
    }

private:
    const uint32_t* mWords;
    uint32_t mFull;     // words below this index hold members only
    uint32_t mTailMask; // members in word mFull; 0 when there is no partial word
};

} // namespace internal
} // namespace qmx
