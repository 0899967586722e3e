/*
 * Checks how an iterator walks an index in which one value can have many RecIDs, kept in a list on
 * a page or in a run of several pages. The tests fill the fixture's index, make an iterator and
 * compare its moves as Steps; ValueOf reads the value at the current position. The index and its
 * iterators share one page object, so the later tests also use or change the index between moves
 * and check that the iterator finds its place again or gives it up.
 */
#include "engine/index/iterators/Index_NotUnique_Iterator.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/NotUniqueIndexKit.h"

namespace qmx
{
namespace
{

using test::LongValue;
using test::Span;

using NotUniqueIterator = test::NotUniqueIndexFixture;

// One step of an iterator: the RecID reached and the new-value flag.
struct Step
{
    uint32_t recID;
    bool newValue;
    bool operator==(const Step& other) const { return recID == other.recID && newValue == other.newValue; }
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << "{" << step.recID << (step.newValue ? ", new" : ", same") << "}";
}

// At the end of the index the Step is {0, true}: the RecID is 0 and the flag is set as well.
Step Next(I_IndexIterator& iterator)
{
    bool newValue = false;
    const uint32_t recID = iterator.NextPair(&newValue);
    return {recID, newValue};
}

Step Prev(I_IndexIterator& iterator)
{
    bool newValue = false;
    const uint32_t recID = iterator.PrevPair(&newValue);
    return {recID, newValue};
}

int32_t ValueOf(I_IndexIterator& iterator)
{
    // get_Value writes into the value it is given, so a separate Long is made to receive it.
    smart_ptr<I_Value> value(LongValue(0)->Clone(false));
    iterator.get_Value(*value);
    return value->get_Long();
}

TEST_F(NotUniqueIterator, WalksEachListThenTheNextValue)
{
    Add(10, 9);
    Add(10, 3);
    Add(20, 5);
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();

    EXPECT_EQ(3u, it->FirstPair());
    EXPECT_EQ(10, ValueOf(*it));
    EXPECT_EQ(2u, it->get_ValueCount());
    EXPECT_EQ((Step{9, false}), Next(*it));
    EXPECT_EQ((Step{5, true}), Next(*it));
    EXPECT_EQ(20, ValueOf(*it));
    EXPECT_EQ((Step{0, true}), Next(*it));
    EXPECT_EQ(5u, it->get_RecID()) << "the end leaves the iterator on its last pair";

    EXPECT_EQ((Step{9, true}), Prev(*it));
    EXPECT_EQ((Step{3, false}), Prev(*it));
    EXPECT_EQ((Step{0, true}), Prev(*it));
}

TEST_F(NotUniqueIterator, EmptyIndexHasNoPair)
{
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    EXPECT_EQ(0u, it->FirstPair());
    EXPECT_EQ(0u, it->NextPair(nullptr));
    EXPECT_EQ(0u, it->get_RecID());
    smart_ptr<I_Value> value(LongValue(0)->Clone(false));
    // Set to null first, so that the check below shows get_Value clears the null state even when
    // there is no pair.
    value->put_IsNull(true);
    it->get_Value(*value);
    EXPECT_FALSE(value->get_IsNull());
}

TEST_F(NotUniqueIterator, ARunOfBigPagesIsOneValue)
{
    Add(5, 1);
    AddRun(7, 1, 1533); // pages 3 .. 5: a run
    Add(9, 2);
    // Value 7 fills pages 3, 4 and 5 with 511 + 1021 + 1 = 1533 pairs; the single pairs of 5 and 9
    // stand on pages 2 and 6.
    ASSERT_EQ((std::vector<uint32_t>{1, 511, 1021, 1, 1}), PageCounts());
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();

    // With false the iterator starts on the last pair of the page, here 511; with true, as used
    // further down, on the first.
    ASSERT_TRUE(it->AttachToPage(3, false));
    EXPECT_EQ(511u, it->get_RecID());
    EXPECT_EQ((Step{512, false}), Next(*it)) << "into the run's next page";
    EXPECT_EQ((Step{511, false}), Prev(*it)) << "back to the run's first page";

    ASSERT_TRUE(it->AttachToPage(5, false));
    EXPECT_EQ((Step{2, true}), Next(*it)) << "out of the run";

    ASSERT_TRUE(it->AttachToPage(3, true));
    // Values 5 and 7 both hold RecID 1, so the RecID alone would not show that the iterator moved;
    // the flag does.
    EXPECT_EQ((Step{1, true}), Prev(*it)) << "before the run";

    // From inside the run, the next value is the one after the whole run.
    ASSERT_TRUE(it->AttachToPage(4, true));
    EXPECT_EQ(7, ValueOf(*it));
    // Page 5 still belongs to value 7, so a move to merely the next page would give 1533 instead
    // of 2.
    EXPECT_EQ(2u, it->NextDistinctValue());
    EXPECT_EQ(9, ValueOf(*it));
    EXPECT_EQ(0u, it->NextDistinctValue());

    // Every pair once, in index order.
    std::vector<uint32_t> all;
    // RecIDs 1 and 2 each occur twice, under different values, which makes 1 + 1533 + 1 = 1535
    // pairs.
    std::vector<uint32_t> expected{1};
    for (uint32_t r = 1; r <= 1533; ++r)
        expected.push_back(r);
    expected.push_back(2);
    for (uint32_t r = it->FirstPair(); r != 0; r = it->NextPair(nullptr))
        all.push_back(r);
    EXPECT_EQ(expected, all);
}

TEST_F(NotUniqueIterator, CloneAndAssignTakeThePositionOfTheSameIndexOnly)
{
    AddRun(10, 1, 5);
    Add(20, 9);
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    it->FirstPair();
    it->NextPair(nullptr);
    const smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(2u, copy->get_RecID());
    EXPECT_EQ((Step{3, false}), Next(*copy));
    EXPECT_EQ(2u, it->get_RecID());

    smart_ptr<Index_NotUnique> other(
        new Index_NotUnique(LongValue(0), smart_ptr<I_File>(new test::RecordingFile), String("other"), nullptr));
    other->Create();
    other->AddPair(LongValue(1), 77);
    const smart_ptr<I_IndexIterator> foreign = other->MakeNewIndexIterator();
    foreign->FirstPair();
    // A position in another index means nothing here, so Assign refuses it and the iterator keeps
    // RecID 2.
    EXPECT_FALSE(it->Assign(*foreign));
    EXPECT_EQ(2u, it->get_RecID());
    EXPECT_TRUE(it->Assign(*copy));
    EXPECT_EQ(3u, it->get_RecID());
}

TEST_F(NotUniqueIterator, AfterTheIndexMovedItsPageTheIteratorGoesOnOrStops)
{
    for (int32_t v = 1; v <= 1000; ++v)
        Add(v, uint32_t(v) + 100);
    // The search below can move the page object away from the iterator's page only if there is a
    // second page.
    ASSERT_GE(PageCounts().size(), 2u);
    const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    it->FirstPair();
    EXPECT_EQ(102u, it->NextPair(nullptr));

    // A search moves the shared page object to the last page: the iterator goes back.
    EXPECT_TRUE(index->ValueExists(LongValue(1000), nullptr));
    EXPECT_EQ(102u, it->get_RecID());
    EXPECT_EQ(2, ValueOf(*it));
    EXPECT_EQ(103u, it->NextPair(nullptr));

    // Its pair removed, the iterator has no position left instead of reading a
    // changed page.
    index->DeletePair(LongValue(3), 103);
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_EQ(0u, it->NextPair(nullptr));
    // FirstPair needs no earlier position, so it brings the iterator back into use.
    EXPECT_EQ(101u, it->FirstPair());
}

TEST_F(NotUniqueIterator, FindLikeWalksDistinctValuesAcrossRuns)
{
    class Between : public Predicate_Field
    {
    public:
        bool operator()(const I_Value& value) const override
        {
            return value.get_Long() >= 7 && value.get_Long() <= 8;
        }
    };
    Add(5, 1);
    AddRun(7, 10, 1100);
    Add(8, 3);
    Add(9, 2);
    const smart_ptr<BitSet> found = index->FindLike(Between(), 2000);
    // The set lists RecIDs in ascending order, not in index order: 3 of value 8 comes before 10 ..
    // 1100 of value 7. RecIDs 1 and 2 belong to 5 and 9, outside the predicate's range.
    std::vector<uint32_t> expected{3};
    for (uint32_t r = 10; r <= 1100; ++r)
        expected.push_back(r);
    EXPECT_EQ(expected, test::IdsOf(smart_ptr<Set>(found.get())));
}

} // namespace
} // namespace qmx
