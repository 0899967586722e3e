/*
 * Walks array sets, bit sets and constant bit sets through their iterators and checks which ids
 * come back and where the iterator stands afterwards. The Item moves return the id reached, or 0
 * when there is none; the Bit moves and GoTo answer with a bool and leave the id to be read with
 * operator*. Iterator and set share live state, so several tests change the set in the middle of a
 * walk. Expected lists are literals or come from Include, so one iterator is not judged by
 * another.
 */
#include "base/sets/SetIterator.h"

#include <gtest/gtest.h>

#include <random>

#include "base/sets/ArraySetIterator.h"
#include "base/sets/BitSetIterator.h"
#include "base/sets/BitSetIterator_01.h"
#include "base/sets/BitSet_01.h"
#include "tests/base/sets/SetTestKit.h"

namespace qmx
{
namespace
{

using test::Ids;
using test::MakeArray;
using test::MakeBits;
using test::Range;

// The first 0 ends the loop, so this works only because 0 stands for "no item". FirstItem restarts
// the walk, which lets callers pass an iterator that already stands somewhere.
Ids Forward(SetIterator& it)
{
    Ids ids;
    for (uint32_t id = it.FirstItem(); id; id = it.NextItem())
        ids.push_back(id);
    return ids;
}

// Each id goes in at the front, so the result is ascending and compares with the same list as
// Forward.
Ids Backward(SetIterator& it)
{
    Ids ids;
    for (uint32_t id = it.LastItem(); id; id = it.PrevItem())
        ids.insert(ids.begin(), id);
    return ids;
}

// get_Iterator hands out the base type; the cast opens the bit-level moves such as NextBit_0. The
// second smart_ptr is made from a raw pointer while `it` still owns the object, which relies on
// the reference count living in the object itself.
smart_ptr<BitSetIterator> BitIterator(const smart_ptr<BitSet>& set)
{
    smart_ptr<SetIterator> it = set->get_Iterator();
    return smart_ptr<BitSetIterator>(dynamic_cast<BitSetIterator*>(it.get()));
}

// ---- array sets ------------------------------------------------------------

TEST(ArraySetIterator, WalksAndKeepsItsPlaceOnAFailedMove)
{
    smart_ptr<ArraySet> set = MakeArray({10, 20, 30});
    smart_ptr<SetIterator> it = set->get_Iterator();
    ASSERT_NE(nullptr, dynamic_cast<ArraySetIterator*>(it.get()));
    EXPECT_EQ(30u, it->LastItem());
    // The failed move returns 0 but leaves the iterator on 30. That is why the next PrevItem gives
    // 20 and not 30 again.
    EXPECT_EQ(0u, it->NextItem());
    EXPECT_EQ(30u, **it);
    EXPECT_EQ(20u, it->PrevItem());
    EXPECT_EQ(10u, it->PrevItem());
    EXPECT_EQ(0u, it->PrevItem());
    EXPECT_EQ(10u, **it);
    // GoTo counts from 1, so 2 selects the second id.
    EXPECT_TRUE(it->GoTo(2));
    EXPECT_EQ(20u, **it);
    EXPECT_EQ((Ids{10, 20, 30}), Forward(*it));
    EXPECT_EQ((Ids{10, 20, 30}), Backward(*it));

    // Capacity 5 with no ids: moves are bounded by the count of used ids, not by the room in the
    // buffer. The set's own pointer is a temporary, so the iterator has to hold the set.
    smart_ptr<SetIterator> empty = smart_ptr<ArraySet>(new ArraySet(5))->get_Iterator();
    EXPECT_EQ(0u, empty->FirstItem());
    EXPECT_EQ(0u, empty->LastItem());
    EXPECT_FALSE(empty->GoTo(1));

    // Without a set, moves fail and reading gives 0.
    ArraySetIterator detached;
    EXPECT_FALSE(detached.First());
    EXPECT_FALSE(detached.Next());
    EXPECT_EQ(0u, *detached);
}

// With a row width of 2 the six ids form the rows {1,2}, {3,4} and {5,6}. GoTo takes a row number
// from 1, so row 3 starts at index (3 - 1) * 2 = 4, the id 5.
TEST(ArraySetIterator, StepsByRows)
{
    smart_ptr<ArraySet> set = MakeArray({1, 2, 3, 4, 5, 6});
    ArraySetIterator it(*set);
    it.put_RowWidth(2);
    uint32_t row[2] = {};
    ASSERT_TRUE(it.GoTo(3));
    it.ReadRow(row);
    EXPECT_EQ((Ids{5, 6}), Ids(row, row + 2));
    // Only three rows exist, and row numbers start at 1. After these failed seeks the iterator has
    // no position, whereas a failed Next keeps its place.
    EXPECT_FALSE(it.GoTo(4));
    EXPECT_FALSE(it.GoTo(0));
    it.ReadRow(row); // no position: nothing is read from the set
    // The buffer still held 5 and 6 from the first read, so the zeros prove that ReadRow
    // overwrites it even without a position.
    EXPECT_EQ((Ids{0, 0}), Ids(row, row + 2));
    // Last stops on the first id of the last row, hence 5 and not 6.
    ASSERT_TRUE(it.Last());
    EXPECT_EQ(5u, *it);
    ASSERT_TRUE(it.GoTo(2));
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(5u, *it);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(5u, *it);
    // One step back is a whole row: from 5 at index 4 to 3 at index 2.
    EXPECT_EQ(3u, it.PrevItem());

    it.put_RowWidth(4); // 6 ids make one whole row and a partial one
    // Row 2 would need ids 5 to 8, and a partial row cannot be reached.
    EXPECT_FALSE(it.GoTo(2));
    ASSERT_TRUE(it.Last());
    // Last counts back from the end: 6 - 4 = index 2, which holds 3. This row is not aligned with
    // the rows of GoTo, whose first row starts at id 1.
    EXPECT_EQ(3u, *it);
    // A row wider than the whole set leaves nothing to stand on.
    it.put_RowWidth(7);
    EXPECT_FALSE(it.Last());
    // A width of 0 would never advance, so it is taken as 1.
    it.put_RowWidth(0);
    EXPECT_EQ(1u, it.get_RowWidth());
}

// The iterator must find its id through the set at each access. A raw pointer into the array would
// dangle once the set reallocates.
TEST(ArraySetIterator, SurvivesReallocationAndShrinkingOfItsSet)
{
    // Capacity 1 is used up by the 10, so the next Append has to reallocate.
    smart_ptr<ArraySet> set = MakeArray({10}, 1);
    smart_ptr<SetIterator> it = set->get_Iterator();
    ASSERT_EQ(10u, it->FirstItem());
    set->Append(20); // the array moves
    EXPECT_EQ(10u, **it);
    EXPECT_EQ(20u, it->NextItem());
    // This cuts off the 20 on which the iterator stands. The old value may still lie in the
    // buffer, so the count has to be checked on every read.
    set->Resize(1);
    EXPECT_EQ(0u, **it); // beyond the count
    EXPECT_EQ(0u, it->NextItem());
    set->InitSelf(0);
    EXPECT_EQ(0u, **it);
    EXPECT_EQ(0u, it->FirstItem());
    EXPECT_EQ(0u, it->PrevItem());
}

// ---- bit sets --------------------------------------------------------------

TEST(BitSetIterator, WalksMembersBothWays)
{
    smart_ptr<BitSet> set = MakeBits(20, {3, 9, 17});
    smart_ptr<SetIterator> it = set->get_Iterator();
    EXPECT_EQ(3u, it->FirstItem());
    EXPECT_EQ(9u, it->NextItem());
    EXPECT_EQ(17u, it->NextItem());
    EXPECT_EQ(0u, it->NextItem());
    EXPECT_EQ(17u, it->LastItem());
    EXPECT_EQ(9u, it->PrevItem());
    EXPECT_EQ(3u, it->PrevItem());
    EXPECT_EQ(0u, it->PrevItem());
    // GoTo takes the rank among the members, not an id: the second member is 9. GoToBit is the
    // move that takes an id.
    EXPECT_TRUE(it->GoTo(2));
    EXPECT_EQ(9u, **it);
    EXPECT_EQ(17u, it->NextItem());
    // There are three members, so rank 4 fails, and unlike a failed NextItem it drops the
    // position.
    EXPECT_FALSE(it->GoTo(4));
    EXPECT_EQ(0u, **it);
}

// Searches for a clear bit must be bounded by MaxValue and not by the buffer, whose words may be
// longer than the set.
TEST(BitSetIterator, ClearBitSearchesStopAtMaxValue)
{
    struct Case
    {
        uint32_t from, to; // members of BitSet(24)
        uint32_t start;    // GoToBit
        bool next;         // NextBit_0 (else PrevBit_0)
        uint32_t expected; // 0: the search fails
    };
    // In the first case ids 1 to 20 are set, so the search upwards from 3 passes 4 to 20 and stops
    // at 21. In the third, 5 to 24 are set, and going down from 22 ends at 4.
    const Case cases[] = {
        {1, 20, 3, true, 21},
        {1, 24, 3, true, 0}, // bits 25..32 are clear but not ids of the set
        {5, 24, 22, false, 4},
        {1, 24, 22, false, 0},
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet> set(new BitSet(24));
        set->SetBits(c.from, c.to);
        smart_ptr<BitSetIterator> it = BitIterator(set);
        ASSERT_TRUE(it->GoToBit(c.start));
        const bool found = c.next ? it->NextBit_0() : it->PrevBit_0();
        EXPECT_EQ(c.expected != 0, found) << c.from << ".." << c.to << " from " << c.start;
        if (found)
        {
            EXPECT_EQ(c.expected, **it);
        }
    }
    smart_ptr<BitSet> twenty(new BitSet(24));
    twenty->SetBits(1, 20);
    smart_ptr<BitSetIterator> it = BitIterator(twenty);
    // The First and Last searches start at the ends of the set, whatever the current place: 21 is
    // the lowest clear id, 20 the highest set one and 24 the highest clear one.
    ASSERT_TRUE(it->FirstBit_0());
    EXPECT_EQ(21u, **it);
    ASSERT_TRUE(it->LastBit_1());
    EXPECT_EQ(20u, **it);
    ASSERT_TRUE(it->LastBit_0());
    EXPECT_EQ(24u, **it);
    EXPECT_FALSE(it->GoToBit(0));
    EXPECT_FALSE(it->GoToBit(25));
    // Id 24 is clear here, so GoToBit asks only for an id within 1 to MaxValue, not for a member.
    EXPECT_TRUE(it->GoToBit(24));
}

// Ten ids do not fill a 32-bit word, so bits above the tenth may be set after SetAll. With 9 and
// 10 removed, a walk that ran past MaxValue would show such a bit as an extra id after 8.
TEST(BitSetIterator, NeverReportsStrayBits)
{
    smart_ptr<BitSet> set(new BitSet(10));
    set->SetAll();
    set->Remove(9);
    set->Remove(10);
    smart_ptr<SetIterator> it = set->get_Iterator();
    EXPECT_EQ(Range(1, 8), Forward(*it));
    EXPECT_EQ(Range(1, 8), Backward(*it));

    smart_ptr<BitSetIterator> bits = BitIterator(set);
    ASSERT_TRUE(bits->FirstBit_0());
    EXPECT_EQ(9u, **bits);
    // The place is MaxValue itself, so a forward move must fail whichever bit value it looks for.
    ASSERT_TRUE(bits->GoToBit(10));
    EXPECT_FALSE(bits->NextBit());
    EXPECT_FALSE(bits->NextBit_1());
    EXPECT_FALSE(bits->NextBit_0());
}

TEST(BitSetIterator, FailsEveryMoveOnMaxValueZero)
{
    smart_ptr<BitSet> lowered(new BitSet(10));
    lowered->SetAll(); // buffer bits set, but no id exists
    lowered->put_MaxValue(0);
    // One set has leftover bits below a lowered limit, the other never had an id; both must behave
    // alike.
    for (const smart_ptr<BitSet>& set : {lowered, smart_ptr<BitSet>(new BitSet(0))})
    {
        smart_ptr<BitSetIterator> it = BitIterator(set);
        EXPECT_FALSE(it->FirstBit_1());
        EXPECT_FALSE(it->FirstBit_0());
        EXPECT_FALSE(it->LastBit_1());
        EXPECT_FALSE(it->LastBit_0());
        EXPECT_FALSE(it->NextBit_1());
        EXPECT_FALSE(it->NextBit_0());
        EXPECT_FALSE(it->PrevBit_1());
        EXPECT_FALSE(it->PrevBit_0());
        EXPECT_FALSE(it->NextBit());
        EXPECT_FALSE(it->PrevBit());
        EXPECT_FALSE(it->GoToBit(1));
        EXPECT_FALSE(it->GoTo(1));
        // FirstBit and LastBit are judged by the position they leave, which must read as 0.
        it->FirstBit();
        EXPECT_EQ(0u, **it);
        it->LastBit();
        EXPECT_EQ(0u, **it);
        EXPECT_EQ(0u, it->FirstItem());
        EXPECT_EQ(0u, it->LastItem());
    }
}

TEST(BitSetIterator, FollowsChangesOfItsSet)
{
    smart_ptr<BitSet> set = MakeBits(40, {5, 30});
    smart_ptr<SetIterator> it = set->get_Iterator();
    ASSERT_EQ(5u, it->FirstItem());
    set->put_MaxValue(20);
    // 30 is now above the limit, though its bit survives and counts again once the limit is
    // raised. The failed move keeps the place at 5, so the later NextItem still finds 30.
    EXPECT_EQ(0u, it->NextItem());
    set->put_MaxValue(100000); // the buffer is replaced by a larger one
    set->Append(100000);
    EXPECT_EQ(30u, it->NextItem());
    EXPECT_EQ(100000u, it->NextItem());
    set->InitSelf(8);
    EXPECT_EQ(0u, it->PrevItem()); // from beyond MaxValue: searches from 8 down
    set->Append(8);
    set->Append(2);
    // The failed PrevItem left the place above MaxValue, so 8 itself is still ahead of the
    // downward search and is not skipped.
    EXPECT_EQ(8u, it->PrevItem());
    EXPECT_EQ(2u, it->PrevItem());
}

// Compares the iterator's searches with a plain id-by-id check on random sets. The sizes lie on
// and around multiples of 32, where word handling has its edges, and go up to 100000 for long
// runs.
TEST(BitSetIterator, WordSkippingAgreesWithMembership)
{
    // The fixed seed makes a failing set come back on the next run.
    std::mt19937 random(5);
    for (uint32_t maxValue : {1u, 31u, 32u, 33u, 64u, 1000u, 100000u})
    {
        smart_ptr<BitSet> set(new BitSet(maxValue));
        // Starting either full or empty gives long runs of ones or of zeros, so both kinds of
        // search have words to skip.
        if (random() % 2)
            set->SetAll();
        // The remainder runs from 0 to maxValue, so 0, which is no id, is also passed now and
        // then.
        for (int i = 0; i < 50; ++i)
            set->Remove(random() % (maxValue + 1));
        for (int i = 0; i < 20; ++i)
            set->Append(random() % (maxValue + 1));
        Ids members = test::Members(*set), clear;
        for (uint32_t id = 1; id <= maxValue; ++id)
        {
            if (!set->Include(id))
                clear.push_back(id);
        }
        smart_ptr<BitSetIterator> it = BitIterator(set);
        EXPECT_EQ(members, Forward(*it)) << maxValue;
        EXPECT_EQ(members, Backward(*it)) << maxValue;
        Ids forward0, backward0;
        for (bool ok = it->FirstBit_0(); ok; ok = it->NextBit_0())
            forward0.push_back(**it);
        for (bool ok = it->LastBit_0(); ok; ok = it->PrevBit_0())
            backward0.insert(backward0.begin(), **it);
        EXPECT_EQ(clear, forward0) << maxValue;
        EXPECT_EQ(clear, backward0) << maxValue;
    }
}

// ---- constant sets ---------------------------------------------------------

TEST(BitSetIterator_01, ConstantSetsWalkAllOrNothing)
{
    smart_ptr<BitSet_01> all(new BitSet_01(true, 5));
    smart_ptr<SetIterator> it = all->get_Iterator();
    ASSERT_NE(nullptr, dynamic_cast<BitSetIterator_01*>(it.get()));
    EXPECT_EQ(Range(1, 5), Forward(*it));
    // Forward ended on 5, and the failed move that ended it did not wrap round.
    EXPECT_EQ(0u, it->NextItem());
    EXPECT_EQ(5u, it->LastItem());
    EXPECT_EQ(Range(1, 5), Backward(*it));
    EXPECT_TRUE(it->GoTo(3));
    EXPECT_EQ(3u, **it);
    EXPECT_FALSE(it->GoTo(6));

    // Both ways of having no members: all bits zero, or all bits one with no ids at all.
    for (const smart_ptr<BitSet_01>& none :
         {smart_ptr<BitSet_01>(new BitSet_01(false, 5)), smart_ptr<BitSet_01>(new BitSet_01(true, 0))})
        EXPECT_EQ(0u, none->get_Iterator()->FirstItem());

    smart_ptr<BitSet_01> noneOfFive(new BitSet_01(false, 5));
    BitSetIterator_01 zeros(*noneOfFive);
    ASSERT_TRUE(zeros.FirstBit_0());
    EXPECT_EQ(1u, *zeros);
    // Moves from 1 to 2. The search for a set bit that follows fails, as this set has none.
    EXPECT_TRUE(zeros.NextBit_0());
    EXPECT_FALSE(zeros.NextBit_1());
    ASSERT_TRUE(zeros.LastBit_0());
    EXPECT_EQ(5u, *zeros);
    EXPECT_TRUE(zeros.PrevBit_0());
    EXPECT_EQ(4u, *zeros);

    // Shares the iterator that `it` holds. All five bits are one, so each search for a clear bit
    // fails and reading gives 0.
    smart_ptr<BitSetIterator> ones(dynamic_cast<BitSetIterator*>(it.get()));
    EXPECT_FALSE(ones->FirstBit_0());
    EXPECT_EQ(0u, **ones);
    EXPECT_FALSE(ones->LastBit_0());
    EXPECT_FALSE(ones->PrevBit_0());
}

} // namespace
} // namespace qmx
