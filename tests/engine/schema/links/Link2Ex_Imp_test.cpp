/*
 * Exercises a link between two tables when the caller names the tables rather than the sides.
 * SetUp makes one link between different tables and one from a table to itself, and the tests read
 * partners through them, first by single record, then by set. Other tests follow the statistics
 * counters, the refusal of null tables, the copy of pairs through a middle table and the deletion
 * of records. The fixture is built anew for each test, so counters, pairs and record counts start
 * from SetUp, but within a test the expected counts build on the calls before them.
 */
#include "engine/schema/links/Link2Ex_Imp.h"

#include <string>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using test::LinkTestDatabase;
using test::LinkTestTable;
using test::PairsLink;
using Ids = std::vector<uint32_t>;
using Table = smart_ptr<const I_Table>;

// Turns engine text into a std::string, so names and error parameters can be compared with plain
// literals and printed in failure messages.
std::string Narrow(const String& text)
{
    return test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
}

// The members in stored order; "null" stands apart from an empty set.
std::string Members(const smart_ptr<Set>& set)
{
    if (!set)
        return "null";
    std::string text = "{";
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    // A zero id ends the walk, so zero can never show up as a member. The comma is added once the
    // text is longer than its opening brace: 10 and then 11 give "{10,11}".
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

class Link2ExImpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mDatabase = new LinkTestDatabase();
        // The last argument is the record count. Expected values rest on it: the 12 phones give
        // the bit set its maximum of 12, and after the 4 cars the next new record is 5.
        mLeft = new LinkTestTable(u"Persons", 1, 6);
        mRight = new LinkTestTable(u"Phones", 2, 12);
        mOther = new LinkTestTable(u"Cars", 3, 4);
        mSelf = new LinkTestTable(u"Staff", 4, 9);
        // Person 1 has phones 10 and 11, person 2 shares phone 10, person 3 has 12.
        mLink = new PairsLink(mDatabase, u"Owns", mLeft, mRight);
        // The order of these pairs matters: CopyLinksTo hands out middle records in this order, so
        // moving a pair changes the numbers expected there.
        for (const auto& [left, right] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}, {1, 11}, {2, 10}, {3, 12}})
            mLink->LinkRecords(left, right);
        // Staff 1 manages 2 and 3 and is managed by 4.
        mSelfLink = new PairsLink(mDatabase, u"Manages", mSelf, mSelf);
        for (const auto& [left, right] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {1, 3}, {4, 1}})
            mSelfLink->LinkRecords(left, right);
    }

    int64_t Counter(const PairsLink& link, uint32_t index) const { return link.get_Statistics()->Get(index); }

    smart_ptr<LinkTestDatabase> mDatabase;
    smart_ptr<LinkTestTable> mLeft;
    smart_ptr<LinkTestTable> mRight;
    smart_ptr<LinkTestTable> mOther;
    smart_ptr<LinkTestTable> mSelf;
    smart_ptr<PairsLink> mLink;
    smart_ptr<PairsLink> mSelfLink;
};

TEST_F(Link2ExImpTest, DetectLinkDirectionTellsHowTwoTablesMeetTheLink)
{
    struct Case
    {
        const PairsLink* link;
        const LinkTestTable* first;
        const LinkTestTable* second;
        int32_t code;
    };
    // Code 1 means the tables come in the link's own order, 2 that they are swapped, 4 that the
    // link joins a table to itself, and 5 that they do not fit. For the link on Staff the second
    // table decides: Cars then Staff gives 4, Staff then Cars gives 5.
    const Case cases[] = {
        {mLink.get(), mLeft.get(), mRight.get(), 1},     {mLink.get(), mRight.get(), mLeft.get(), 2},
        {mLink.get(), mLeft.get(), mOther.get(), 5},     {mLink.get(), mOther.get(), mRight.get(), 5},
        {mLink.get(), mLeft.get(), mLeft.get(), 5},      {mSelfLink.get(), mSelf.get(), mSelf.get(), 4},
        {mSelfLink.get(), mOther.get(), mSelf.get(), 4}, {mSelfLink.get(), mSelf.get(), mOther.get(), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.link->DetectLinkDirection(Table(c.first), Table(c.second)))
            << Narrow(c.first->get_Name()) << " " << Narrow(c.second->get_Name());
}

TEST_F(Link2ExImpTest, TableOrientedSearchesFollowTheOrderOfTheTablesGiven)
{
    struct Case
    {
        const PairsLink* link;
        const LinkTestTable* from;
        const LinkTestTable* to;
        ERecursionDirection direction;
        uint32_t recID;
        uint32_t count;
        // The partners of recID alone, while the next field lists the partners of any record on
        // the from side and so does not depend on recID.
        const char* linked;
        const char* all;
    };
    // Person 4 has no phone: the count is 0 and the search gives null, not an empty set. Phone 10
    // belongs to persons 1 and 2, yet it stands once in the full list. On the Staff link the
    // direction picks the side: record 1 leads to 2 and 3 as children and to 4 as parent.
    const Case cases[] = {
        {mLink.get(), mLeft.get(), mRight.get(), kToChild, 1, 2, "{10,11}", "{10,11,12}"},
        // From the right table to the left one (code 2); the direction does not matter.
        {mLink.get(), mRight.get(), mLeft.get(), kToChild, 10, 2, "{1,2}", "{1,2,3}"},
        {mLink.get(), mRight.get(), mLeft.get(), kToParent, 12, 1, "{3}", "{1,2,3}"},
        {mLink.get(), mLeft.get(), mRight.get(), kToChild, 4, 0, "null", "{10,11,12}"},
        // A link of a table to itself: to the children on the right side, or back.
        {mSelfLink.get(), mSelf.get(), mSelf.get(), kToChild, 1, 2, "{2,3}", "{1,2,3}"},
        {mSelfLink.get(), mSelf.get(), mSelf.get(), kToParent, 1, 1, "{4}", "{1,4}"},
    };
    for (const Case& c : cases)
    {
        const std::string what = Narrow(c.from->get_Name()) + " " + std::to_string(c.recID) + " dir " +
                                 std::to_string(static_cast<int>(c.direction));
        EXPECT_EQ(c.count, c.link->CountLinked(c.recID, Table(c.from), Table(c.to), c.direction)) << what;
        EXPECT_EQ(c.linked, Members(c.link->FindLinked(c.recID, Table(c.from), Table(c.to), c.direction))) << what;
        EXPECT_EQ(c.all, Members(c.link->FindAllLinked(Table(c.from), Table(c.to), c.direction))) << what;
    }
}

TEST_F(Link2ExImpTest, TablesOfNeitherSideAnswerNothingAndAreCounted)
{
    const Table left(mLeft), other(mOther);
    // Naming the left table twice is a miss as well, because this link does not join a table to
    // itself.
    EXPECT_EQ(0u, mLink->CountLinked(1, left, left, kToChild));
    EXPECT_EQ(0u, mLink->CountLinked(1, left, other, kToChild));
    // Both calls above missed, hence 2. The counter is read right after them, since later calls
    // add to the same statistics.
    EXPECT_EQ(2, Counter(*mLink, Link_Statistics::kCountLinked));
    EXPECT_EQ(nullptr, mLink->FindLinked(1, left, other, kToChild).get());
    EXPECT_EQ(1, Counter(*mLink, Link_Statistics::kFindLinked));
    EXPECT_EQ(nullptr, mLink->FindAllLinked(other, left, kToChild).get());
    EXPECT_EQ(1, Counter(*mLink, Link_Statistics::kFindAllLinked));

    // Searches that match count their own counter; CountLinked only the misses.
    mLink->CountLinked(1, left, Table(mRight), kToChild);
    mLink->FindLinked(1, left, Table(mRight), kToChild);
    EXPECT_EQ(Members(mLink->FindLinked(1, left, Table(mRight), kToChild)),
              Members(mLink->FindExclusivelyLinked(1, left, Table(mRight), kToChild)));
    EXPECT_EQ(2, Counter(*mLink, Link_Statistics::kCountLinked));
    // One miss, one plain search and the two calls inside the comparison make 4. The exclusive
    // search therefore counts as a FindLinked too, besides raising its own counter to 1.
    EXPECT_EQ(4, Counter(*mLink, Link_Statistics::kFindLinked));
    EXPECT_EQ(1, Counter(*mLink, Link_Statistics::kFindExclusivelyLinked));
}

TEST_F(Link2ExImpTest, ANullTableIsAnInvalidParameter)
{
    const Table left(mLeft), none;
    struct Case
    {
        const char* operation;
        // A plain function pointer is enough because the lambdas capture nothing; the link and
        // both tables arrive as arguments.
        void (*call)(const PairsLink&, const Table&, const Table&);
    };
    const Case cases[] = {
        {"Link2Ex_Imp::CountLinked",
         [](const PairsLink& link, const Table& a, const Table& b) { link.CountLinked(1, a, b, kToChild); }},
        {"Link2Ex_Imp::FindLinked",
         [](const PairsLink& link, const Table& a, const Table& b) { link.FindLinked(1, a, b, kToChild); }},
        {"Link2Ex_Imp::FindAllLinked",
         [](const PairsLink& link, const Table& a, const Table& b) { link.FindAllLinked(a, b, kToChild); }},
        {"Link2Ex_Imp::FindLinkedAsBitSet",
         [](const PairsLink& link, const Table& a, const Table& b) {
             // An empty set is passed instead of a null one, so that the null table is what the
             // call has to refuse. A null set has an answer of its own, tested further down.
             link.FindLinkedAsBitSet(smart_ptr<Set>(new ArraySet(0)), a, b, kToChild);
         }},
    };
    for (const Case& c : cases)
    {
        // The null is tried in both positions, since a check of the first table alone would pass
        // half of these calls.
        for (const auto& [from, to] : {std::make_pair(none, left), std::make_pair(left, none)})
        {
            try
            {
                c.call(*mLink, from, to);
                ADD_FAILURE() << c.operation;
            }
            catch (const xInternalError& e)
            {
                EXPECT_EQ(0x99513u, e.get_ErrorCode());
                // The first error parameter names the operation that refused, so each entry point
                // has to report itself and not a helper it shares with the others.
                EXPECT_EQ(c.operation, Narrow(e.get_Param(1)));
            }
        }
    }
    // Eight calls have thrown by now, four operations with two null positions each, and no counter
    // has moved. The tables are thus checked before anything is counted.
    for (uint32_t counter = 0; counter < Link_Statistics::sElementCount; ++counter)
        EXPECT_EQ(0, Counter(*mLink, counter)) << counter;
}

TEST_F(Link2ExImpTest, FindLinkedAsBitSetGathersThePartnersOfASetInTheDirectionAsked)
{
    const Table left(mLeft), right(mRight), self(mSelf);
    // A null set of records gives a null result, unlike a set whose records have no partners,
    // which gives an empty one.
    EXPECT_EQ(nullptr, mLink->FindLinkedAsBitSet(nullptr, left, right, kToChild).get());

    // Persons 4 and 5 exist but have no phones. The result is a real set with no members, where
    // FindLinked for one such person gives null.
    smart_ptr<ArraySet> lonely(new ArraySet(0));
    lonely->Append(4);
    lonely->Append(5);
    const smart_ptr<BitSet> none = mLink->FindLinkedAsBitSet(lonely, left, right, kToChild);
    ASSERT_NE(nullptr, none.get());
    EXPECT_EQ(0u, none->get_Count());
    // The set is sized by the table searched into, the 12 phones, and not by the 6 persons.
    EXPECT_EQ(12u, none->get_MaxValue());

    // Person 2 adds phone 10 and person 1 adds 10 and 11. The shared phone is kept once, and the
    // bit set walks upward whatever order the persons came in.
    smart_ptr<ArraySet> persons(new ArraySet(0));
    persons->Append(2);
    persons->Append(1);
    EXPECT_EQ("{10,11}", Members(mLink->FindLinkedAsBitSet(persons, left, right, kToChild)));

    // Both table arguments are the same here, so only the direction can tell the two searches
    // apart.
    smart_ptr<ArraySet> boss(new ArraySet(0));
    boss->Append(1);
    EXPECT_EQ("{2,3}", Members(mSelfLink->FindLinkedAsBitSet(boss, self, self, kToChild)));
    EXPECT_EQ("{4}", Members(mSelfLink->FindLinkedAsBitSet(boss, self, self, kToParent)));
}

TEST_F(Link2ExImpTest, SideOperationsOfTheTwoTableInterface)
{
    const Table left(mLeft), right(mRight), other(mOther);
    EXPECT_EQ(2u, mLink->get_BranchCount());
    EXPECT_TRUE(mLink->get_IsBetween(left, right));
    EXPECT_TRUE(mLink->get_IsBetween(right, left));
    EXPECT_FALSE(mLink->get_IsBetween(left, other));
    // The cast brings both sides of the comparison to the same interface pointer type.
    EXPECT_EQ(static_cast<I_Table*>(mRight.get()), mLink->get_OppositeTable(left).get());
    EXPECT_EQ(static_cast<I_Table*>(mLeft.get()), mLink->get_OppositeTable(right).get());
    EXPECT_EQ(nullptr, mLink->get_OppositeTable(other).get());
    // For a link of a table to itself, the opposite table is that same table.
    EXPECT_EQ(static_cast<I_Table*>(mSelf.get()), mSelfLink->get_OppositeTable(Table(mSelf)).get());

    // Counting children goes from a right record to the left table, finding them the other way.
    EXPECT_EQ(2u, mLink->CountLinkedChildren(10));
    // Person 1 has phones 10 and 11. The count above starts from phone 10 and meets persons 1 and
    // 2, so the two results agree by chance of the data although they run in opposite directions.
    EXPECT_EQ(2u, mLink->CountLinkedParents(1));
    EXPECT_EQ("{10,11}", Members(mLink->FindLinkedChildren(1)));
    EXPECT_EQ("{1,2}", Members(mLink->FindLinkedParents(10)));
    EXPECT_EQ("{10,11,12}", Members(mLink->FindAllLinkedChildren()));
    EXPECT_EQ("{1,2,3}", Members(mLink->FindAllLinkedParents()));
    EXPECT_EQ(nullptr, mLink->get_IndexIterator(left, 0).get());

    // Kept at the end of the test because it changes the pairs that the checks above rely on.
    mLink->UnlinkRecords(1, 11);
    EXPECT_EQ("{10}", Members(mLink->FindLinkedChildren(1)));
}

TEST_F(Link2ExImpTest, CopyLinksFromALinkPairIsNotOffered)
{
    // These two links have the same shape as the pair that CopyLinksTo accepts, so the refusal is
    // about the operation and not about its arguments.
    const smart_ptr<PairsLink> first(new PairsLink(mDatabase, u"A", mLeft, mOther));
    const smart_ptr<PairsLink> second(new PairsLink(mDatabase, u"B", mRight, mOther));
    try
    {
        mLink->CopyLinksFrom(smart_ptr<I_Link2>(first), smart_ptr<I_Link2>(second));
        ADD_FAILURE() << "copied from a link pair";
    }
    catch (const xFeatureError& e)
    {
        EXPECT_EQ(0xA000u, e.get_ErrorCode());
        EXPECT_EQ("Convert M::1, 1::M or 1::1 from link-pair", Narrow(e.get_Param(1)));
    }
}

TEST_F(Link2ExImpTest, CopyLinksToSplitsEveryPairThroughANewMiddleRecord)
{
    const smart_ptr<PairsLink> first(new PairsLink(mDatabase, u"A", mLeft, mOther));
    const smart_ptr<PairsLink> second(new PairsLink(mDatabase, u"B", mRight, mOther));
    mLink->CopyLinksTo(smart_ptr<I_Link2>(first), smart_ptr<I_Link2>(second));

    // The middle table had 4 records; each of the 4 pairs got its own, in walk order.
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    // The pair of person 1 and phone 10 becomes 1 with 5 here and 10 with 5 in the second link.
    // Joining both lists on the middle record gives back the original pairs, so the two
    // expectations have to change together.
    EXPECT_EQ((Pairs{{1, 5}, {1, 6}, {2, 7}, {3, 8}}), first->get_Pairs());
    EXPECT_EQ((Pairs{{10, 5}, {11, 6}, {10, 7}, {12, 8}}), second->get_Pairs());
    // Four records were there and one was added per pair, which makes 8.
    EXPECT_EQ(8u, mOther->get_RecordCount());

    struct Case
    {
        smart_ptr<I_Link2> first;
        smart_ptr<I_Link2> second;
        uint32_t error;
    };
    const smart_ptr<PairsLink> empty(new PairsLink(mDatabase, u"C", mLeft, mOther));
    const smart_ptr<PairsLink> elsewhere(new PairsLink(mDatabase, u"D", mRight, mSelf));
    // The rows are, in turn: the source used as its own target, targets with different middle
    // tables (Cars and Staff), a second target still holding the 4 pairs copied above, and a null
    // target. The first row also passes the filled link, yet its own code comes first.
    const Case cases[] = {
        {smart_ptr<I_Link2>(mLink), smart_ptr<I_Link2>(second), 0x81525},
        {smart_ptr<I_Link2>(empty), smart_ptr<I_Link2>(elsewhere), 0x81534},
        {smart_ptr<I_Link2>(empty), smart_ptr<I_Link2>(second), 0x81529},
        {smart_ptr<I_Link2>(empty), nullptr, 0x99513},
    };
    for (const Case& c : cases)
    {
        try
        {
            mLink->CopyLinksTo(c.first, c.second);
            ADD_FAILURE() << std::hex << c.error;
        }
        catch (const xException& e)
        {
            // Caught through the common base class, so the code alone tells the refusals apart.
            EXPECT_EQ(c.error, e.get_ErrorCode());
        }
    }
    // The refused copies wrote nothing into the first target, even where the fault lay with the
    // second, so the checks come before the first write.
    EXPECT_TRUE(empty->get_Pairs().empty());
}

TEST_F(Link2ExImpTest, DeleteRecordsDeletesTheSetInItsOrder)
{
    // A null set means nothing to delete and is no error.
    mLink->DeleteRecords(nullptr, mRight.get());
    EXPECT_TRUE(mRight->get_Deleted().empty());
    smart_ptr<ArraySet> records(new ArraySet(0));
    records->Append(11);
    records->Append(3);
    mLink->DeleteRecords(records, mRight.get());
    // Record 11 goes before 3, the order of appending; a sorted walk would give 3 first.
    EXPECT_EQ((Ids{11, 3}), mRight->get_Deleted());
}

} // namespace
} // namespace qmx
