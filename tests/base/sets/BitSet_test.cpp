/*
 * Checks BitSet, a set of ids from 1 to MaxValue kept as a bit array in which id n is bit n - 1.
 * The buffer is longer than MaxValue needs, so it can hold stray bits above MaxValue; many tests
 * plant such bits and require that they never appear as members. After storage and queries come
 * the algebra, in place, as free functions and through the Set interface, then the search for runs
 * of ids, and last the stream and packet forms. Tables hold the edge cases, while random sets are
 * compared with the standard library's sorted-range algorithms.
 */
#include "base/sets/BitSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet_01.h"
#include "base/text/String.h"
#include "tests/base/sets/SetTestKit.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Ids;
using test::MakeBits;
using test::Members;
using test::Range;

class BitSetTest : public ::testing::Test
{
protected:
    // Installed once before the suite's first test; the tests share nothing else.
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

// Appends the parts in the order given without sorting, so callers must list the runs in ascending
// order to match what Members returns.
Ids Join(std::initializer_list<Ids> parts)
{
    Ids all;
    for (const Ids& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ---- storage ---------------------------------------------------------------

TEST_F(BitSetTest, ByteLengthIsWholeWordsWithAtLeastOneSpareByte)
{
    // The length is the bytes needed for the ids plus one, rounded up to a multiple of 4. 24 ids
    // need 3 + 1 = 4 bytes, but 25 need 4 + 1 = 5 and so take 8. The last row shows that the sum
    // must not overflow at the largest MaxValue.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},  {1, 4},  {24, 4},  {25, 8},
                                                   {32, 8}, {33, 8}, {64, 12}, {0xFFFFFFFF, 0x20000004}};
    for (const auto& [maxValue, bytes] : cases)
        EXPECT_EQ(bytes, BitSet::BytesInArrayFor(maxValue)) << maxValue;
    for (uint32_t maxValue : {1u, 32u, 33u, 64u})
        EXPECT_EQ(BitSet::BytesInArrayFor(maxValue), BitSet(maxValue).get_BytesInArray());

    // MaxValue 0 means no buffer at all, so the queries must cope with a null array pointer.
    smart_ptr<BitSet> none(new BitSet(0));
    EXPECT_EQ(nullptr, none->get_ArrayPtr());
    EXPECT_EQ(0u, none->get_Count());
    EXPECT_TRUE(none->get_IsEmpty());
    EXPECT_EQ((Bytes{0x02, 0, 0, 0, 0}), test::StreamForm(*none));

    // Loc and Mask take a zero-based bit index, not an id: 17 / 8 is byte 2 and 17 % 8 is bit 1,
    // mask 0x02. That position belongs to id 18.
    EXPECT_EQ(2u, BitSet::Loc(17));
    EXPECT_EQ(0x02, BitSet::Mask(17));
    EXPECT_EQ(0x80, BitSet::sMasks[7]);
    EXPECT_EQ(8u, BitSet::sBitsCount[0xFF]);
    EXPECT_EQ(5u, BitSet::sBitsCount[0xF8]);
}

TEST_F(BitSetTest, IdsOutsideOneToMaxValueAreIgnored)
{
    smart_ptr<BitSet> set = MakeBits(10, {0, 11, 10, 1});
    EXPECT_EQ((Ids{1, 10}), Members(*set));
    EXPECT_FALSE(set->Include(0));
    EXPECT_FALSE(set->Include(11));
    EXPECT_EQ(0u, set->FindNth_1_Bit(0));
    set->Remove(0);
    set->Remove(11);
    EXPECT_EQ(2u, set->get_Count());
    EXPECT_TRUE(set->get_IsSorted());
    // Id 1 is the lowest bit of byte 0. Id 10 is bit 9, which is bit 1 of byte 1, hence 0x02.
    EXPECT_EQ((Bytes{0x01, 0x02, 0, 0}), Bytes(set->get_ArrayPtr(), set->get_ArrayPtr() + 4));

    // The duplicate 7 sets the same bit twice, and 0, 11 and 0xFFFFFFFF fall outside 1..10 and are
    // dropped.
    smart_ptr<ArraySet> ids = test::MakeArray({0, 7, 3, 7, 11, 0xFFFFFFFF});
    EXPECT_EQ((Ids{3, 7}), Members(BitSet(10, ids.get())));
    EXPECT_TRUE(BitSet(10, nullptr).get_IsEmpty());
}

TEST_F(BitSetTest, StrayBitsAreShownRawButNeverCountAsMembers)
{
    smart_ptr<BitSet> set(new BitSet(10));
    // SetAll fills whole bytes, so ids 11..32 become stray bits in the 4-byte buffer. Removing id
    // 1 then leaves 0xFE in the first byte and 9 members.
    set->SetAll();
    set->Remove(1);
    EXPECT_EQ(9u, set->get_Count());
    EXPECT_EQ(1u, set->get_Bits_0_Count());
    EXPECT_EQ(2u, set->FindNth_1_Bit(1));
    EXPECT_EQ(0u, set->FindNth_1_Bit(10)); // the 10th set bit is the stray id 11
    EXPECT_EQ((Bytes{0x02, 4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0}), test::StreamForm(*set));
    uint32_t first = 9, last = 9;
    set->get_NonZeroBounds(first, last);
    // These are word indices. The only word is word 0, and it is not zero.
    EXPECT_EQ(0u, first);
    EXPECT_EQ(0u, last);

    smart_ptr<BitSet> inverted(new BitSet(10));
    inverted->Invert();
    EXPECT_EQ(10u, inverted->get_Count());
    EXPECT_EQ(Range(1, 10), Members(*inverted));
}

TEST_F(BitSetTest, NonZeroBoundsCountWords)
{
    uint32_t first = 0, last = 0;
    BitSet(0).get_NonZeroBounds(first, last);
    EXPECT_EQ(0u, first);
    // With no words the last index is 0 - 1, which wraps to 0xFFFFFFFF. Callers must therefore not
    // take last as a valid index before checking for an empty set.
    EXPECT_EQ(0xFFFFFFFFu, last);
    BitSet(64).get_NonZeroBounds(first, last); // three zero words: an empty interval
    EXPECT_EQ(3u, first);
    EXPECT_EQ(2u, last);
    // Id 40 is bit 39 in word 1, and id 70 is bit 69 in word 2.
    MakeBits(100, {40, 70})->get_NonZeroBounds(first, last);
    EXPECT_EQ(1u, first);
    EXPECT_EQ(2u, last);
}

TEST_F(BitSetTest, SetBitsAndClearBitsCutToTheSet)
{
    struct Case
    {
        uint32_t maxValue, from, to;
        Ids set;
    };
    // A range is cut to 1..MaxValue, and a 0 at either end counts as 1, so 0..0 sets id 1.
    // Reversed ranges and ranges wholly above MaxValue do nothing. 33..64 is exactly one word,
    // while 30..70 touches three.
    const Case cases[] = {
        {16, 3, 20, Range(3, 16)},
        {16, 5, 4, {}},
        {16, 0, 2, {1, 2}},
        {16, 0, 0, {1}},
        {16, 17, 20, {}},
        {100, 30, 70, Range(30, 70)},
        {100, 33, 64, Range(33, 64)},
        {0, 1, 5, {}},
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet> set(new BitSet(c.maxValue));
        set->SetBits(c.from, c.to);
        EXPECT_EQ(c.set, Members(*set)) << c.maxValue << ": " << c.from << ".." << c.to;

        smart_ptr<BitSet> full(new BitSet(c.maxValue));
        // Fills by SetBits rather than SetAll to avoid stray bits. ClearBits must then remove
        // exactly the ids that SetBits added for the same range: clearing 3..20 of 16 leaves {1,
        // 2}.
        full->SetBits(1, c.maxValue);
        full->ClearBits(c.from, c.to);
        const Ids all = Range(1, c.maxValue);
        Ids rest;
        std::set_difference(all.begin(), all.end(), c.set.begin(), c.set.end(), std::back_inserter(rest));
        EXPECT_EQ(rest, Members(*full)) << c.maxValue << ": clear " << c.from << ".." << c.to;
    }
}

TEST_F(BitSetTest, SetAllBytesFromAnIndex)
{
    smart_ptr<BitSet> set(new BitSet(64));
    // Writes 0x0F to bytes 6 to 11 of the 12. Bytes 6 and 7 hold ids 49..56 and 57..64, so the low
    // halves give four members each; bytes 8 to 11 lie above MaxValue.
    set->SetAllBytes(0x0F, 6);
    EXPECT_EQ((Ids{49, 50, 51, 52, 57, 58, 59, 60}), Members(*set));
    EXPECT_EQ(0x0F, set->get_ArrayPtr()[11]); // the stray bytes are written too
    set->SetAllBytes(0xFF, 12);               // at the length: nothing
    EXPECT_EQ(8u, set->get_Count());
}

TEST_F(BitSetTest, FindNthSkipsWholeBytes)
{
    // Byte 0 holds five members, 4..8. The search for the 6th can pass over it by its bit count,
    // and over the empty byte 1, to find id 20 in byte 2.
    smart_ptr<BitSet> set = MakeBits(40, {4, 5, 6, 7, 8, 20});
    EXPECT_EQ(20u, set->FindNth_1_Bit(6));
    EXPECT_EQ(8u, set->FindNth_1_Bit(5));
    EXPECT_EQ(0u, set->FindNth_1_Bit(7));

    // The fixed seed gives the same sequence on each run, so a failure can be repeated. Draws of 0
    // are ignored and repeats add nothing, so the set may have fewer than 700 members.
    std::mt19937 random(3);
    smart_ptr<BitSet> big(new BitSet(5000));
    for (int i = 0; i < 700; ++i)
        big->Append(random() % 5001);
    const Ids members = Members(*big);
    EXPECT_EQ(members.size(), big->get_Count());
    // FindNth_1_Bit counts from 1 while the vector counts from 0, hence n + 1.
    for (size_t n = 0; n < members.size(); ++n)
        ASSERT_EQ(members[n], big->FindNth_1_Bit(static_cast<uint32_t>(n + 1))) << n;
}

TEST_F(BitSetTest, FindMemberFromGivesTheLowestMemberAtOrAboveTheId)
{
    // Members on both sides of word and byte borders, and stray bits past MaxValue.
    smart_ptr<BitSet> set = MakeBits(70, {3, 32, 33, 64, 70});
    const struct
    {
        uint32_t from;
        uint32_t found;
    } cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 32}, {32, 32}, {33, 33}, {34, 64}, {65, 70}, {70, 70}, {71, 0}, {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.found, set->FindMemberFrom(c.from)) << c.from;

    smart_ptr<BitSet> strays(new BitSet(40));
    strays->SetAll();
    // Clears the members and leaves bits 41..64 of the 8-byte buffer set. A search that didn't
    // stop at MaxValue would return 41.
    strays->ClearBits(1, 40);
    EXPECT_EQ(0u, strays->FindMemberFrom(1));
    EXPECT_EQ(0u, BitSet(0).FindMemberFrom(1));

    std::mt19937 random(5);
    smart_ptr<BitSet> big(new BitSet(3000));
    for (int i = 0; i < 200; ++i)
        big->Append(random() % 3001);
    const Ids members = Members(*big);
    // Goes one past MaxValue, so the loop also covers a start where no member can follow.
    for (uint32_t from = 1; from <= 3001; ++from)
    {
        const auto next = std::lower_bound(members.begin(), members.end(), from);
        ASSERT_EQ(next == members.end() ? 0u : *next, big->FindMemberFrom(from)) << from;
    }
}

TEST_F(BitSetTest, PutMaxValueGrowsTheBufferWhenRaisedPastIt)
{
    smart_ptr<BitSet> set = MakeBits(10, {3});
    // 10 ids fit in 4 bytes, so raising MaxValue to 1000 must enlarge the buffer to 128 and keep
    // id 3.
    set->put_MaxValue(1000);
    EXPECT_EQ(128u, set->get_BytesInArray());
    EXPECT_EQ((Ids{3}), Members(*set));
    set->Append(1000);
    EXPECT_TRUE(set->Include(1000));
    EXPECT_EQ(2u, set->get_Count());

    set->put_MaxValue(5); // lowering keeps the buffer and hides the ids above
    EXPECT_EQ(128u, set->get_BytesInArray());
    EXPECT_EQ((Ids{3}), Members(*set));
    // Id 1000 comes back because lowering MaxValue cleared nothing; its bit was only a stray one
    // meanwhile.
    set->put_MaxValue(1000);
    EXPECT_EQ((Ids{3, 1000}), Members(*set));

    smart_ptr<BitSet> none(new BitSet(0));
    none->put_MaxValue(33);
    EXPECT_EQ(8u, none->get_BytesInArray());
    none->Append(33);
    EXPECT_EQ((Ids{33}), Members(*none));
}

TEST_F(BitSetTest, AssignmentCopiesTheCommonBytesOnly)
{
    smart_ptr<BitSet> big = MakeBits(100, {1, 99});
    // The small set has 4 bytes, so only ids 1..32 of the big one are copied. Id 99 lies beyond
    // them and MaxValue stays 10.
    smart_ptr<BitSet> small = MakeBits(10, {5});
    *small = *big;
    EXPECT_EQ(10u, small->get_MaxValue());
    EXPECT_EQ((Ids{1}), Members(*small));

    // The other direction: the first 4 bytes are replaced, so 2 gives way to 3, while 99 lies past
    // the source's buffer and survives.
    smart_ptr<BitSet> target = MakeBits(100, {2, 99});
    *target = *MakeBits(10, {3});
    EXPECT_EQ((Ids{3, 99}), Members(*target));

    // The nth character stands for id n. A '0' leaves the bit alone, so 2 stays; the 'x' sets 5
    // just as '1' would; the last '1' is id 7, above MaxValue. A null text changes nothing.
    smart_ptr<BitSet> text = MakeBits(5, {2});
    *text = "1010x01";
    EXPECT_EQ((Ids{1, 2, 3, 5}), Members(*text));
    *text = static_cast<const char*>(nullptr);
    EXPECT_EQ(4u, text->get_Count());
}

TEST_F(BitSetTest, IsEqualComparesMaxValueAndEveryByte)
{
    smart_ptr<BitSet> a = MakeBits(10, {1});
    EXPECT_TRUE(a->IsEqual(*MakeBits(10, {1})));
    EXPECT_FALSE(a->IsEqual(*MakeBits(11, {1})));
    EXPECT_FALSE(a->IsEqual(*MakeBits(10, {2})));
    smart_ptr<BitSet> stray = MakeBits(10, {1});
    stray->SetBits(1, 10);
    stray->ClearBits(2, 10);
    stray->SetAllBytes(0x80, 3); // id 32, above MaxValue
    EXPECT_EQ((Ids{1}), Members(*stray));
    // Both sets have the single member 1, but bytes are compared without masking, so a stray bit
    // makes them unequal. Compare Members when only the ids matter.
    EXPECT_FALSE(a->IsEqual(*stray));
    EXPECT_TRUE(BitSet(0).IsEqual(BitSet(0)));
}

TEST_F(BitSetTest, CopiesAndClones)
{
    smart_ptr<BitSet> set = MakeBits(50, {7, 50});
    smart_ptr<BitSet> copy(set->Clone(true));
    EXPECT_TRUE(copy->IsEqual(*set));
    smart_ptr<BitSet> blank(set->Clone(false));
    EXPECT_EQ(50u, blank->get_MaxValue());
    EXPECT_TRUE(blank->get_IsEmpty());
}

// ---- algebra ---------------------------------------------------------------

TEST_F(BitSetTest, InPlaceAlgebraKeepsThisSetsBufferAndMaxValue)
{
    struct Case
    {
        SetOperation op;
        Ids expected;
    };
    // A = {1, 5, 40} of MaxValue 64 (12 bytes); B = {5, 6} of MaxValue 10 (4 bytes)
    // with its stray bits 11..32 set, which must count as clear.
    const Case cases[] = {
        {kSetUnion, {1, 5, 6, 40}},
        {kSetIntersection, {5}}, // also clears A beyond B's 4 bytes
        {kSetDifference, {1, 40}},
        {kSetSymmetricDifference, {1, 6, 40}},
    };
    for (const Case& c : cases)
    {
        // The operations change A, so each row needs a new pair.
        smart_ptr<BitSet> a = MakeBits(64, {1, 5, 40});
        smart_ptr<BitSet> b = MakeBits(10, {5, 6});
        // Fills bytes 2 and 3, ids 17..32, all above B's MaxValue of 10 but inside A's 64. If the
        // operations didn't mask them, they would turn up as members of A.
        b->SetAllBytes(0xFF, 2);
        b->ClearBits(7, 10);
        b->SetBits(6, 6);
        b->SetBits(5, 5);
        switch (c.op)
        {
        case kSetUnion:
            a->Union(*b);
            break;
        case kSetIntersection:
            a->Intersection(*b);
            break;
        case kSetDifference:
            a->Difference(*b);
            break;
        case kSetSymmetricDifference:
            a->SymmetricDifference(*b);
            break;
        }
        EXPECT_EQ(64u, a->get_MaxValue()) << c.op;
        // 12 bytes is A's own length; the shorter B must not shrink it.
        EXPECT_EQ(12u, a->get_BytesInArray()) << c.op;
        EXPECT_EQ(c.expected, Members(*a)) << c.op;
    }
}

// One row for the free functions: each operand as its MaxValue and ids, then what the result must
// be.
struct FreeCase
{
    SetOperation op;
    uint32_t maxA;
    Ids a;
    uint32_t maxB;
    Ids b;
    uint32_t maxResult;
    Ids result;
    bool constantResult; // a BitSet_01(false, 0)
};

// Lets the tables name an operation by value. The null at the end is returned only for a value
// outside the four cases, and the table test's ASSERT_NE would stop there.
smart_ptr<BitSet> Apply(SetOperation op, const BitSet& a, const BitSet& b)
{
    switch (op)
    {
    case kSetUnion:
        return Union(a, b);
    case kSetIntersection:
        return Intersection(a, b);
    case kSetDifference:
        return Difference(a, b);
    case kSetSymmetricDifference:
        return SymmetricDifference(a, b);
    }
    return nullptr;
}

// Append silently drops ids outside 1..maxValue, so a row's ids must fit its own MaxValue.
smart_ptr<BitSet> FromIds(uint32_t maxValue, const Ids& ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (uint32_t id : ids)
        set->Append(id);
    return set;
}

TEST_F(BitSetTest, FreeAlgebraIncludingTheMaxValueZeroTable)
{
    // The result takes the larger MaxValue of the two operands, except that subtracting from a set
    // of MaxValue 0 gives 0. Only that difference, and the symmetric difference of two such sets,
    // return the constant empty set.
    const FreeCase cases[] = {
        {kSetUnion, 10, {1, 10}, 100, {50}, 100, {1, 10, 50}, false},
        {kSetIntersection, 100, {2, 50, 99}, 60, {50, 2}, 100, {2, 50}, false},
        {kSetDifference, 100, {1, 99}, 10, {1}, 100, {99}, false},
        {kSetSymmetricDifference, 100, {1}, 100, {100}, 100, {1, 100}, false},
        {kSetIntersection, 100, {1}, 100, {2}, 100, {}, false}, // an empty result is an empty set
        // MaxValue 0 on either side
        {kSetUnion, 0, {}, 20, {4}, 20, {4}, false},
        {kSetUnion, 20, {4}, 0, {}, 20, {4}, false},
        {kSetUnion, 0, {}, 0, {}, 0, {}, false},
        {kSetIntersection, 0, {}, 20, {4}, 20, {}, false},
        {kSetIntersection, 20, {4}, 0, {}, 20, {}, false},
        {kSetIntersection, 0, {}, 0, {}, 0, {}, false},
        {kSetDifference, 0, {}, 20, {4}, 0, {}, true},
        {kSetDifference, 20, {4}, 0, {}, 20, {4}, false},
        {kSetDifference, 0, {}, 0, {}, 0, {}, true},
        {kSetSymmetricDifference, 0, {}, 20, {4}, 20, {4}, false},
        {kSetSymmetricDifference, 20, {4}, 0, {}, 20, {4}, false},
        {kSetSymmetricDifference, 0, {}, 0, {}, 0, {}, true},
    };
    for (const FreeCase& c : cases)
    {
        smart_ptr<BitSet> result = Apply(c.op, *FromIds(c.maxA, c.a), *FromIds(c.maxB, c.b));
        ASSERT_NE(nullptr, result);
        // Callers that want to change a result must know its kind, since a BitSet_01 refuses
        // changes.
        EXPECT_EQ(c.constantResult, dynamic_cast<BitSet_01*>(result.get()) != nullptr)
            << c.op << " " << c.maxA << "/" << c.maxB;
        EXPECT_EQ(c.maxResult, result->get_MaxValue()) << c.op << " " << c.maxA << "/" << c.maxB;
        EXPECT_EQ(c.result, Members(*result)) << c.op << " " << c.maxA << "/" << c.maxB;
    }
}

TEST_F(BitSetTest, CopiesOfAnOperandKeepItsBytesUnionNeverPromotesStrayBits)
{
    // A = {1} of MaxValue 10 whose ids 11..32 are stray bits.
    smart_ptr<BitSet> a(new BitSet(10));
    a->SetAll();
    // Leaves id 1 and the stray ids 11..32. In a union of MaxValue 100 those would fall into
    // range, so their bits must be masked before they are copied.
    a->ClearBits(2, 10);
    smart_ptr<BitSet> united = Union(*a, BitSet(100));
    EXPECT_EQ(100u, united->get_MaxValue());
    EXPECT_EQ((Ids{1}), Members(*united));

    smart_ptr<BitSet> copy = Difference(*a, BitSet(0)); // a copy of A, stray bits and all
    EXPECT_TRUE(copy->IsEqual(*a));
    // Even when nothing is subtracted, the result is a separate object, so changing it can't alter
    // the operand.
    EXPECT_NE(a.get(), copy.get());
}

TEST_F(BitSetTest, FreeAlgebraMatchesTheMembersOfRandomSets)
{
    std::mt19937 random(12);
    for (int round = 0; round < 150; ++round)
    {
        // MaxValue lies in 0..299 while the ids drawn below run from 0 to 300, so the ignored ids
        // are exercised as well.
        const uint32_t maxA = random() % 300, maxB = random() % 300;
        smart_ptr<BitSet> a(new BitSet(maxA)), b(new BitSet(maxB));
        for (smart_ptr<BitSet>* s : {&a, &b})
        {
            if (random() % 3 == 0)
                (*s)->SetAll(); // many stray bits
            for (int i = 0; i < 60; ++i)
                (*s)->Remove(random() % 301);
            for (int i = 0; i < 20; ++i)
                (*s)->Append(random() % 301);
        }
        // The std algorithms need sorted input, which Members supplies in ascending order.
        const Ids ma = Members(*a), mb = Members(*b);
        Ids expected[4];
        std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(expected[0]));
        std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(expected[1]));
        std::set_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(expected[2]));
        std::set_symmetric_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(expected[3]));
        // Must keep the same order as the four expected results above, since k indexes both.
        const SetOperation ops[] = {kSetUnion, kSetIntersection, kSetDifference, kSetSymmetricDifference};
        for (int k = 0; k < 4; ++k)
        {
            smart_ptr<BitSet> result = Apply(ops[k], *a, *b);
            // A copy of an operand (the MaxValue-0 rows) keeps its own bytes; the
            // members are what counts.
            EXPECT_EQ(expected[k], Members(*result)) << "round " << round << " op " << ops[k];
            // get_Count must agree with the listed members, so a result with stray bits can't
            // report too many.
            EXPECT_EQ(expected[k].size(), result->get_Count());
        }
    }
}

TEST_F(BitSetTest, VirtualAlgebraByKindOfArgument)
{
    smart_ptr<BitSet> bits = MakeBits(10, {1, 2});
    smart_ptr<Set> self(bits.get());
    // The temporary smart_ptr dies at the end of this statement, so other must take its own
    // reference while it is constructed.
    smart_ptr<Set> other(MakeBits(20, {2, 15}).get());

    const auto members = [](const smart_ptr<Set>& s) { return Members(*dynamic_cast<const BitSet*>(s.get())); };
    EXPECT_EQ((Ids{1, 2, 15}), members(self->Union(other)));
    EXPECT_EQ((Ids{2}), members(self->Intersection(other)));
    EXPECT_EQ((Ids{1}), members(self->Difference(other)));
    EXPECT_EQ((Ids{1, 15}), members(self->SymmetricDifference(other)));
    smart_ptr<Set> none = self->Intersection(smart_ptr<Set>(MakeBits(10, {5}).get()));
    // An empty intersection is still a set. Null is kept for a missing argument or one of another
    // kind, so callers must test the two separately.
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(none->get_IsEmpty());

    EXPECT_EQ(nullptr, self->Intersection(smart_ptr<Set>()));
    // A null argument acts as an empty set for these three and gives a copy, not self, so the
    // result can be changed freely.
    for (const smart_ptr<Set>& copy : {self->Union(smart_ptr<Set>()), self->Difference(smart_ptr<Set>()),
                                       self->SymmetricDifference(smart_ptr<Set>())})
    {
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(self, copy);
        EXPECT_EQ((Ids{1, 2}), members(copy));
    }

    // An ArraySet argument gives null from all four operations, even though it holds ids too.
    smart_ptr<Set> array(test::MakeArray({1}).get());
    EXPECT_EQ(nullptr, self->Union(array));
    EXPECT_EQ(nullptr, self->Intersection(array));
    EXPECT_EQ(nullptr, self->Difference(array));
    EXPECT_EQ(nullptr, self->SymmetricDifference(array));
}

// ---- runs ------------------------------------------------------------------

smart_ptr<BitSet> Runs()
{
    // Runs of 2, 6 and 5 ids, 13 in total, with gaps between them. The cases below depend on these
    // lengths.
    smart_ptr<BitSet> set(new BitSet(30));
    set->SetBits(2, 3);
    set->SetBits(10, 15);
    set->SetBits(20, 24);
    return set;
}

TEST_F(BitSetTest, FindContinuousGathersBestFitRuns)
{
    struct Case
    {
        uint32_t n;
        bool found;
        Ids out;
    };
    // For 10 no run is long enough, so 10..15 gives 6 and the remaining 4 come from the start of
    // 20..24. For 13 the runs of 6, 5 and 2 are all used up, and 20 is more than the set holds.
    const Case cases[] = {
        {4, true, Range(20, 23)},                         // shortest run longer than 4
        {10, true, Join({Range(10, 15), Range(20, 23)})}, // longest shorter run, then a longer one
        {2, true, {2, 3}},                                // a run of exactly 2
        {5, true, Range(20, 24)},                         // exactly, and before the longer 10..15
        {13, true, Join({{2, 3}, Range(10, 15), Range(20, 24)})},
        {20, false, {}}, // not enough: out is cleared
        {0, true, {40}}, // nothing to gather
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet> set = Runs();
        smart_ptr<BitSet> before(set->Clone(true));
        smart_ptr<BitSet> out = MakeBits(40, {40}); // ids already there stay on success
        EXPECT_EQ(c.found, set->FindContinuous(c.n, *out)) << c.n;
        Ids expected = c.out;
        // 40 was in out beforehand and is the highest id, so adding it last keeps the list sorted.
        // The row for 0 already lists it, and a failed search clears it.
        if (c.found && c.n)
            expected.push_back(40);
        EXPECT_EQ(expected, Members(*out)) << c.n;
        // The search must leave the source set unchanged byte for byte, whether it succeeds or
        // fails.
        EXPECT_TRUE(set->IsEqual(*before)) << c.n;
    }

    smart_ptr<BitSet> tail(new BitSet(24)); // a run that ends at MaxValue
    // Bits 25..32 stay set, so the run ends at 24 because of MaxValue and not because of a clear
    // bit.
    tail->SetAll();
    tail->ClearBits(1, 19);
    smart_ptr<BitSet> out(new BitSet(24));
    EXPECT_TRUE(tail->FindContinuous(5, *out));
    EXPECT_EQ(Range(20, 24), Members(*out));
    EXPECT_FALSE(BitSet(0).FindContinuous(1, *out));
}

TEST_F(BitSetTest, FindContinuousCoreTakesOneRunAndRemovesAShorterOne)
{
    smart_ptr<BitSet> set = Runs();
    smart_ptr<BitSet> out(new BitSet(30));
    // Returns how many ids it moved to out: 6 of the 10 wanted. A run used up this way is removed
    // from the set so that a further call can't take it again.
    EXPECT_EQ(6u, set->FindContinuous_Core(10, *out));
    EXPECT_EQ(Range(10, 15), Members(*out));
    EXPECT_EQ(Join({{2, 3}, Range(20, 24)}), Members(*set));
    // Takes 4 ids of the run of 5. The request is met, so the run isn't removed.
    EXPECT_EQ(4u, set->FindContinuous_Core(4, *out));
    EXPECT_EQ(Join({{2, 3}, Range(20, 24)}), Members(*set)); // a longer run stays
    EXPECT_EQ(0u, BitSet(30).FindContinuous_Core(1, *out));
}

// ---- forms -----------------------------------------------------------------

TEST_F(BitSetTest, StreamFormRoundTrip)
{
    smart_ptr<BitSet> set = MakeBits(10, {1, 10});
    const Bytes form = test::StreamForm(*set);
    // Kind byte, length 4, the bits, then MaxValue 10, with both numbers low byte first.
    EXPECT_EQ((Bytes{0x02, 4, 0, 0, 0, 0x01, 0x02, 0, 0, 10, 0, 0, 0}), form);

    smart_ptr<BitSet> lowered = MakeBits(64, {3, 60});
    // Keeps a 12-byte buffer where MaxValue 20 would need 4, and leaves id 60 as a stray bit. The
    // form must carry both for IsEqual to hold.
    lowered->put_MaxValue(20);
    for (const smart_ptr<BitSet>& original : {set, lowered, smart_ptr<BitSet>(new BitSet(0))})
    {
        const Bytes bytes = test::StreamForm(*original);
        // Starts with a member and another MaxValue, so the reading must replace everything.
        smart_ptr<BitSet> read = MakeBits(5, {1});
        read->From(test::Reading(Bytes(bytes.begin() + 1, bytes.end())), true);
        EXPECT_TRUE(read->IsEqual(*original));
        EXPECT_EQ(bytes, test::StreamForm(*read));
    }
}

TEST_F(BitSetTest, MalformedStreamFormsThrowAndLeaveAnEmptySet)
{
    struct Case
    {
        const char* name;
        Bytes form; // without the kind byte
    };
    // The huge length is a multiple of 4, so it passes that check and has to fail on the missing
    // data instead.
    const Case cases[] = {
        {"length not a multiple of 4", {3, 0, 0, 0, 1, 2, 3, 10, 0, 0, 0}},
        {"MaxValue above 8 x length", {4, 0, 0, 0, 1, 0, 0, 0, 33, 0, 0, 0}},
        {"bits beyond the data", {8, 0, 0, 0, 1, 0, 0, 0}},
        {"huge length, no data", {0xFC, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"MaxValue missing", {4, 0, 0, 0, 1, 0, 0, 0}},
        {"length cut short", {4, 0}},
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet> set = MakeBits(10, {1});
        try
        {
            set->From(test::Reading(c.form), true);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const xExternalError& e)
        {
            EXPECT_EQ(0x89000u, e.get_ErrorCode()) << c.name;
            EXPECT_TRUE(e.get_Param(1) == "BitSet::From") << c.name;
        }
        // The set held {1} before. After a failed reading it must be fully empty, with no
        // half-filled buffer.
        EXPECT_EQ(0u, set->get_MaxValue()) << c.name;
        EXPECT_EQ(nullptr, set->get_ArrayPtr()) << c.name;
    }

    // A form longer than the first piece read still arrives whole.
    smart_ptr<BitSet> big(new BitSet(2000000));
    // Members at both ends make a lost tail visible: id 2000000 sits in byte 249999 of the 250004.
    big->Append(1);
    big->Append(2000000);
    const Bytes bytes = test::StreamForm(*big);
    smart_ptr<BitSet> read(new BitSet(0));
    read->From(test::Reading(Bytes(bytes.begin() + 1, bytes.end())), true);
    EXPECT_TRUE(read->IsEqual(*big));
}

TEST_F(BitSetTest, PacketFormGoldenBytesCountAsOneParameter)
{
    test::TestPacketSnd packet;
    packet.put_ParamCount(1);
    MakeBits(10, {1, 10})->To(&packet, true);
    // The same fields as in the stream form, but length and MaxValue are written high byte first.
    EXPECT_EQ((Bytes{0x02, 0, 0, 0, 4, 0x01, 0x02, 0, 0, 0, 0, 0, 10}), packet.get_Bytes());
    // The count was 1, so the whole set adds one parameter, not one for each field.
    EXPECT_EQ(2, packet.get_ParamCount());

    test::TestPacketRcv in(Bytes(packet.get_Bytes().begin() + 1, packet.get_Bytes().end()));
    smart_ptr<BitSet> read(new BitSet(0));
    read->From(&in, true);
    EXPECT_EQ((Ids{1, 10}), Members(*read));
    EXPECT_EQ(10u, read->get_MaxValue());

    test::TestPacketRcv tooBig(test::Concat({test::BigEndian(4), {0, 0, 0, 0}, test::BigEndian(33)}));
    EXPECT_THROW(read->From(&tooBig, true), xExternalError);
    // The length promises 0x1000 bytes but 4 follow. Here the error is std::out_of_range, not the
    // xExternalError a short stream gives, so code that handles both must catch both.
    test::TestPacketRcv shortBody(test::Concat({test::BigEndian(0x1000), {0, 0, 0, 0}}));
    EXPECT_THROW(read->From(&shortBody, true), std::out_of_range);
    EXPECT_EQ(0u, read->get_MaxValue());
}

} // namespace
} // namespace qmx
