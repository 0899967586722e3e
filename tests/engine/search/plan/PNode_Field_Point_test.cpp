/*
 * Tests a plan node that searches a field of one table and answers records of another, reached
 * over a link. The fixture builds both tables and the link afresh for each test, and AgeNode wraps
 * an ordinary value search on the linked field. A run goes through the inner search over the
 * linked table, then over the link, and the result is cut to the caller's selection. The tests
 * check the answered set, the calls the field recorded and the explain entries, and one of them
 * obtains the wrapper from the planner.
 */
#include "engine/search/plan/PNode_Field_Point.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "engine/expr/ENode_Pointed_Field.h"
#include "engine/search/plan/PNode_Not.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/Planer.h"
#include "tests/engine/search/TableSearchKit.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Narrow;
using test::SearchTestField;
using test::SearchTestTable;
using Ids = std::vector<uint32_t>;

// T (records 1..5) is searched through the link Owns from Persons (records 1..4,
// age 30, 30, 40, NULL): person 1 owns records 1 and 2 of T, person 2 record 2,
// person 3 record 4; records 3 and 5 of T have no owner.
class LinkedFieldNodeTest : public test::TableSearchFixture
{
protected:
    void SetUp() override
    {
        TableSearchFixture::SetUp();
        mDatabase = new test::LinkTestDatabase();
        mPersons = new SearchTestTable(u"Persons", 4, {1, 2, 3, 4});
        mAge = new SearchTestField(String("age"), kTypeLong, Value(kTypeLong), *mPersons);
        // Person 4 is left out of this list, so its age stays NULL.
        for (const auto& [record, age] : std::vector<std::pair<uint32_t, int32_t>>{{1, 30}, {2, 30}, {3, 40}})
            mAge->put_Stored(record, *Number(kTypeLong, age));
        mLink = new test::PairsLink(mDatabase, u"Owns", smart_ptr<I_Table>(mPersons.get()),
                                    smart_ptr<I_Table>(mTable.get()));
        // Record 2 is reached from persons 1 and 2, both aged 30, so a search for 30 meets it
        // twice.
        for (const auto& [person, record] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, 2}, {2, 2}, {3, 4}})
            mLink->LinkRecords(person, record);
    }

    // age = number within Persons, wrapped to answer records of T.
    smart_ptr<PNode_Field_Point> AgeNode(int32_t number)
    {
        const smart_ptr<PNode> inner(new PNode_Field_Value(mPlan, AgeEx(), Number(kTypeLong, number)));
        return new PNode_Field_Point(mPlan, AgeEx(), smart_ptr<I_Link>(mLink.get()), smart_ptr<I_Table>(mTable.get()),
                                     inner);
    }
    smart_ptr<I_FieldEx> AgeEx() const { return smart_ptr<I_FieldEx>(mAge.get()); }
    // Persons.age read from a record of T through the link.
    smart_ptr<I_ENode> PointedAge() const
    {
        // Persons, which holds the field, goes before T, the table whose records the link is
        // followed from.
        return smart_ptr<I_ENode>(new ENode_Pointed_Field(
            ENode_Field::Factory(nullptr, AgeEx(), kTriggerRef_None), smart_ptr<I_Table>(mPersons.get()),
            smart_ptr<I_Table>(mTable.get()), smart_ptr<I_Link>(mLink.get())));
    }

    smart_ptr<test::LinkTestDatabase> mDatabase;
    smart_ptr<SearchTestTable> mPersons;
    smart_ptr<SearchTestField> mAge;
    smart_ptr<test::PairsLink> mLink;
};

TEST_F(LinkedFieldNodeTest, AnswersTheSelectedRecordsLinkedToAMatch)
{
    const struct
    {
        const char* label;
        int32_t age;
        Ids selection; // none when empty
        Ids expected;
        // A null answer and an empty set both read as no ids, so this flag is what tells them
        // apart. Age 99 finds no person and answers null; age 30 within {3, 4, 5} finds persons 1
        // and 2, whose records {1, 2} are all cut away, and answers an empty set.
        bool null;
    } cases[] = {
        {"a record linked to two matches comes once", 30, {}, {1, 2}, false},
        {"within the selection", 30, {2, 3}, {2}, false},
        {"a selection without linked matches", 30, {3, 4, 5}, {}, false},
        {"one match", 40, {}, {4}, false},
        {"no person matches", 99, {}, {}, true},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : test::SetOf(5, item.selection);
        const smart_ptr<BitSet> answer = AgeNode(item.age)->Execute(selection, mExplain);
        EXPECT_EQ(item.null, !answer) << item.label;
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        if (answer)
        {
            // Persons has 4 records and T has 5, so the set's upper bound shows which table it was
            // sized for.
            EXPECT_EQ(5u, answer->get_MaxValue()) << item.label << ": a set of T";
        }
        ASSERT_FALSE(mAge->get_Calls().empty()) << item.label;
        // The selection holds record numbers of T. Handed to the inner search it would filter
        // persons by unrelated numbers: {2, 3} would drop person 1.
        EXPECT_EQ(nullptr, mAge->get_Calls().back().selection) << item.label << ": Persons is searched whole";
        if (selection)
        {
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label << ": the selection is the caller's";
        }

        ASSERT_EQ(1u, ChildCount(*mExplain)) << item.label;
        const Node_Explain& entry = ChildOf(*mExplain, 1);
        EXPECT_EQ("Field", Narrow(entry.mKind)) << item.label;
        EXPECT_EQ("age", Narrow(entry.mObject)) << item.label;
        EXPECT_EQ("FindLinkedAsBitSet", Narrow(entry.mAction)) << item.label;
        EXPECT_EQ(item.expected.size(), entry.mRows) << item.label;
        EXPECT_TRUE(entry.mRowsShown) << item.label;
        EXPECT_FALSE(entry.mUsesIndexShown) << item.label;
        EXPECT_EQ(0u, ChildCount(entry)) << item.label << ": the inner node writes nothing";
    }
}

TEST_F(LinkedFieldNodeTest, DumpsItselfOnlyAndIsIndexedWithItsField)
{
    const smart_ptr<PNode_Field_Point> node = AgeNode(30);
    EXPECT_EQ("PNode_Field_Point\n", test::DumpOf(*node));
    // The node asks its field each time instead of storing the flag, so the same node gives the
    // other answer once the field becomes indexed.
    EXPECT_FALSE(node->CanDoIndexedSearch());
    mAge->put_Indexed(true);
    EXPECT_TRUE(node->CanDoIndexedSearch());
    EXPECT_EQ(static_cast<I_Table*>(mPersons.get()), node->get_LinkedTable().get());
}

TEST_F(LinkedFieldNodeTest, ANotAboveIsTakenWithinTheSearchedTable)
{
    const smart_ptr<PNode> node(new PNode_Not(mPlan, smart_ptr<PNode>(AgeNode(30).get())));
    // Age 30 leads to {1, 2}, and the complement is taken in 1..5, so records 3 and 5, which have
    // no owner, are included. A complement taken among persons would be {3, 4}, and over the link
    // only {4}.
    EXPECT_EQ((Ids{3, 4, 5}), IdsOf(node->Execute(nullptr, mExplain)));
    ASSERT_EQ(1u, ChildCount(*mExplain));
    EXPECT_EQ("Table", Narrow(ChildOf(*mExplain, 1).mKind));
    EXPECT_EQ("T", Narrow(ChildOf(*mExplain, 1).mObject));
}

TEST_F(LinkedFieldNodeTest, PlannerWrapsANodeOfTheLinkedFieldForTheTableTheLinkIsFollowedFrom)
{
    // This condition only serves to construct the planner; Build is not called, and the step under
    // test gets its node and expression directly.
    Planer planer(TableEx(), Equals(mF, 1));
    const smart_ptr<PNode> inner(new PNode_Field_Value(mPlan, AgeEx(), Number(kTypeLong, 30)));
    const smart_ptr<PNode> wrap = planer.Process_PointedField(inner, smart_ptr<I_Field>(mAge.get()), PointedAge());
    const auto* node = dynamic_cast<const PNode_Field_Point*>(wrap.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(inner, node->get_Inner());
    EXPECT_EQ(static_cast<I_Link*>(mLink.get()), node->get_Link().get());
    EXPECT_EQ(static_cast<I_Table*>(mTable.get()), node->get_SearchedTable().get());
    EXPECT_EQ(static_cast<I_Table*>(mPersons.get()), node->get_LinkedTable().get());
    EXPECT_EQ(AgeEx(), node->get_FieldEx());
    EXPECT_EQ((Ids{1, 2}), IdsOf(wrap->Execute(nullptr, nullptr)));

    try
    {
        // A leaf on a plain field carries no link to follow, so the call must throw. FAIL leaves
        // the test at once if it does not.
        planer.Process_PointedField(inner, smart_ptr<I_Field>(mAge.get()), Leaf(mF));
        FAIL() << "a plain field was taken for a linked one";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        EXPECT_EQ("Planer::Process_PointedField", Narrow(error.get_Param(1)));
    }
}

TEST_F(LinkedFieldNodeTest, NotOverALinkedNullTestIsScannedWhole)
{
    for (const bool notNull : {false, true})
    {
        const smart_ptr<I_ENode> where = Not(IsNull(PointedAge(), notNull));
        where->DefineUsedField();
        const smart_ptr<Plan> plan = Planer(TableEx(), where).Build();
        // Pointers are compared: the scan must hold the very condition passed in, with its Not,
        // for both forms of the null test.
        EXPECT_EQ(where.get(), ScannedCondition(plan->get_Root())) << (notNull ? "IS NOT NULL" : "IS NULL");
    }
}

} // namespace
} // namespace qmx
