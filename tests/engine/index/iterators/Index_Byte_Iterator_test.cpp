/*
 * Checks how an iterator walks an index keyed by one byte: forward and backward, across the pages
 * of one group, past values that have no group, and after the index was used or changed in
 * between. The tests fill the fixture's index first, then make an iterator from it and move it.
 * Next and Prev make one move and hand the RecID to Taken, which reads the value and count at the
 * new position, so that one Step comparison covers the whole result of a move.
 */
#include "engine/index/iterators/Index_Byte_Iterator.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/Index_Unique.h"
#include "tests/engine/index/ByteIndexKit.h"
#include "tests/engine/index/IndexTestKit.h"

namespace qmx
{
namespace
{

using test::Byte;
using test::IdsOf;
using test::Span;

// One step of an iterator: the RecID reached, whether it starts a new value, and
// the value and its count then.
struct Step
{
    uint32_t recID;
    bool newValue;
    uint8_t b;
    // Counts the whole group, not the page: 1024 on both pages of value 7.
    uint32_t count;
    bool operator==(const Step& other) const
    {
        return recID == other.recID && newValue == other.newValue && b == other.b && count == other.count;
    }
};

// Lets gtest print a failed comparison; the cast to int shows the byte as a number instead of a
// character.
std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << "{" << step.recID << (step.newValue ? " new " : " ") << int(step.b) << " x" << step.count << "}";
}

class ByteIndexIterator : public test::ByteIndexFixture
{
protected:
    // Groups 5 {3, 9}, 7 {1 .. 1024} over two pages (511 and 513), 200 {6}.
    void AddGroups()
    {
        // 9 goes in before 3, so a walk that gives 3 first shows that the index sorts the RecIDs
        // of a group.
        index->AddPair(Byte(5), 9);
        index->AddPair(Byte(5), 3);
        AddRun(7, 1, 1024);
        index->AddPair(Byte(200), 6);
        // The walks rely on this layout: 511 + 513 = 1024, so the step from RecID 511 to 512
        // crosses a page inside one group.
        ASSERT_EQ((std::vector<uint32_t>{2, 511, 513, 1}), PageCounts());
    }

    // Checks that get_RecID agrees with the RecID the move returned, then reads the rest from the
    // iterator. It does not suit a move that returns 0 at an end, because the iterator then still
    // reports its last pair.
    Step Taken(I_IndexIterator& it, uint32_t recID, bool newValue)
    {
        const smart_ptr<I_Value> value = it.get_BaseValue();
        it.get_Value(*value);
        EXPECT_EQ(recID, it.get_RecID());
        return {recID, newValue, value->get_Byte(), it.get_ValueCount()};
    }

    Step Next(I_IndexIterator& it)
    {
        bool newValue = false;
        const uint32_t recID = it.NextPair(&newValue);
        return Taken(it, recID, newValue);
    }

    Step Prev(I_IndexIterator& it)
    {
        bool newValue = false;
        const uint32_t recID = it.PrevPair(&newValue);
        return Taken(it, recID, newValue);
    }
};

TEST_F(ByteIndexIterator, AnEmptyIndexHasNoPair)
{
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    EXPECT_EQ(0u, it->FirstPair());
    EXPECT_EQ(0u, it->NextPair(nullptr));
    EXPECT_EQ(0u, it->PrevPair(nullptr));
    EXPECT_EQ(0u, it->NextDistinctValue());
    EXPECT_EQ(0u, it->get_RecID());
}

TEST_F(ByteIndexIterator, PairsComeGroupByGroupEachAscending)
{
    AddGroups();
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    EXPECT_EQ(it->get_Index().get(), static_cast<I_Index*>(index.get()));
    EXPECT_FALSE(it->get_IsUnique());
    EXPECT_EQ(3u, it->get_DistinctValuesCount());

    ASSERT_EQ(3u, it->FirstPair());
    EXPECT_EQ((Step{3, false, 5, 2}), Taken(*it, 3, false));
    EXPECT_EQ((Step{9, false, 5, 2}), Next(*it));
    EXPECT_EQ((Step{1, true, 7, 1024}), Next(*it)) << "the next group starts a new value";
    for (uint32_t r = 2; r <= 511; ++r)
        ASSERT_EQ((Step{r, false, 7, 1024}), Next(*it));
    EXPECT_EQ((Step{512, false, 7, 1024}), Next(*it)) << "the second page of the same group";
    for (uint32_t r = 513; r <= 1024; ++r)
        ASSERT_EQ((Step{r, false, 7, 1024}), Next(*it));
    EXPECT_EQ((Step{6, true, 200, 1}), Next(*it));
    EXPECT_EQ(0u, it->NextPair(nullptr)) << "the end of the index";
    EXPECT_EQ(6u, it->get_RecID()) << "the iterator stays on its last pair";

    // The failed move left the iterator on RecID 6, so one step back enters group 7 at its
    // greatest RecID and reports a new value.
    EXPECT_EQ((Step{1024, true, 7, 1024}), Prev(*it));
    for (uint32_t r = 1023; r >= 512; --r)
        ASSERT_EQ((Step{r, false, 7, 1024}), Prev(*it));
    EXPECT_EQ((Step{511, false, 7, 1024}), Prev(*it));
    ASSERT_TRUE(it->AttachToPage(4, false));
    EXPECT_EQ((Step{1, false, 7, 1024}), Taken(*it, 1, false));
    EXPECT_EQ((Step{9, true, 5, 2}), Prev(*it));
    EXPECT_EQ((Step{3, false, 5, 2}), Prev(*it));
    EXPECT_EQ(0u, it->PrevPair(nullptr)) << "the first RecID of the first data page";
}

// The values 0, 7 and 255 take in both ends of the byte range and leave gaps between them.
// FirstPair gives 10, the smaller RecID of value 0, although 11 was added first.
TEST_F(ByteIndexIterator, NextDistinctValueSkipsValuesWithoutAGroup)
{
    index->AddPair(Byte(0), 11);
    index->AddPair(Byte(0), 10);
    index->AddPair(Byte(7), 12);
    index->AddPair(Byte(255), 13);
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    ASSERT_EQ(10u, it->FirstPair());
    EXPECT_EQ(12u, it->NextDistinctValue());
    EXPECT_EQ((Step{12, false, 7, 1}), Taken(*it, 12, false));
    EXPECT_EQ(13u, it->NextDistinctValue());
    EXPECT_EQ((Step{13, false, 255, 1}), Taken(*it, 13, false));
    EXPECT_EQ(0u, it->NextDistinctValue()) << "nothing after 255";

    ASSERT_EQ(10u, it->FirstPair());
    bool end = true;
    // Value 6 has no group, so the result is 0. The flag tells this from running off the end:
    // false means a greater value was found, here 7 with RecID 12.
    EXPECT_EQ(0u, it->FindForward(*Byte(6), &end));
    EXPECT_FALSE(end);
    EXPECT_EQ(12u, it->get_RecID()) << "on the first greater value";
    EXPECT_EQ(13u, it->FindForward(*Byte(255), &end));
}

TEST_F(ByteIndexIterator, APredicateOnTheGreatestValueEndsAtTheEndOfTheIndex)
{
    AddGroups();
    struct Is : Predicate_Field
    {
        explicit Is(uint8_t wanted) : b(wanted) {}
        bool operator()(const I_Value& value) const override { return value.get_Byte() == b; }
        uint8_t b;
    };
    EXPECT_EQ(std::vector<uint32_t>{6}, IdsOf(index->FindLike(Is(200), 2000)));
    EXPECT_EQ(Span(1, 1024), IdsOf(index->FindRegEx(Is(7), 2000)));
    // Without a match the result is an empty pointer, not an empty set.
    EXPECT_FALSE(index->FindLike(Is(6), 2000));
}

TEST_F(ByteIndexIterator, ItGoesOnAfterOtherUsesOfThePageObjectUnlessItsPairWent)
{
    AddGroups();
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    ASSERT_EQ(3u, it->FirstPair());
    const smart_ptr<I_IndexIterator> copy = it->Clone();

    EXPECT_EQ(1024u, index->FindAsArraySet(Byte(7), 0xFFFFFFFF)->get_Count()) << "moves the page object away";
    EXPECT_EQ(9u, it->NextPair(nullptr));
    EXPECT_EQ(3u, copy->get_RecID()) << "the clone kept its own position";
    EXPECT_EQ(9u, copy->NextPair(nullptr));

    ASSERT_TRUE(copy->Assign(*it));
    // Both iterators stood on 9, the last pair of group 5, so the next pair is RecID 1 of value 7,
    // which is then deleted under the copy.
    EXPECT_EQ(1u, copy->NextPair(nullptr));
    index->DeletePair(Byte(7), 1);
    EXPECT_EQ(0u, copy->NextPair(nullptr)) << "its pair is gone";

    const smart_ptr<I_Index> unique =
        CreateIndex_Unique(Byte(0), smart_ptr<I_File>(new test::RecordingFile), String("u"));
    unique->Create();
    EXPECT_FALSE(it->Assign(*unique->MakeNewIndexIterator()));
}

} // namespace
} // namespace qmx
