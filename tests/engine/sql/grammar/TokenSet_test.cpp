#include <vector>

#include <antlr/BitSet.hpp>
#include <gtest/gtest.h>

#include "engine/sql/grammar/TokenSet.h"

namespace qmx
{
namespace zsql
{
namespace
{

// A TokenSet answers every type as the runtime's BitSet made from the same words:
// 32 bits a word also where unsigned long is wider, nothing beyond the last word.
TEST(TokenSetTest, AnswersAsTheRuntimesBitSetOfTheSameWords)
{
    const std::vector<std::vector<unsigned long>> cases = {
        {0UL},
        {1UL, 0x80000000UL},                             // the first and the last bit of a word
        {0UL, 0UL, 18088064UL, 1073741824UL, 9UL},       // a generated set's words
        {0xFFFFFFFFUL, 0x5555AAAAUL, 0UL, 0x00010000UL}, // every bit of a word, then bits at random
    };
    for (const std::vector<unsigned long>& words : cases)
    {
        const unsigned int count = static_cast<unsigned int>(words.size());
        const antlr::BitSet expected(words.data(), count);
        const TokenSet set(words.data(), count);
        for (unsigned int type = 0; type < 32 * count + 64; ++type)
            EXPECT_EQ(expected.member(type), set.member(type)) << "words " << count << ", type " << type;
        // A negative type from the token stream converts to a huge one.
        EXPECT_FALSE(set.member(static_cast<unsigned int>(-1)));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
