// A constant set of token or node types, read straight from its array of words: bit
// n of the whole array stands for type n, each array element holding one 32-bit word
// also where unsigned long is wider (the recognisers' generated form). It answers
// membership as the runtime's BitSet built from the same array does, but it is made
// by constant initialisation: the recognisers' sets cost nothing when the library is
// loaded, where each BitSet was built bit by bit at every load.
#pragma once

namespace qmx
{
namespace zsql
{

class TokenSet
{
public:
    // `words` must outlive the set (the recognisers' arrays are static).
    constexpr TokenSet(const unsigned long* words, unsigned int count) : mWords(words), mCount(count) {}

    // Whether `type` is in the set; a type beyond the words is not.
    constexpr bool member(unsigned int type) const
    {
        return type / 32 < mCount && ((mWords[type / 32] >> (type % 32)) & 1UL) != 0;
    }

private:
    const unsigned long* mWords;
    unsigned int mCount;
};

} // namespace zsql
} // namespace qmx
