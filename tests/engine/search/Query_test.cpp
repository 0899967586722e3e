/*
 * Runs whole queries against the five-record table T and checks the records they answer, the plan
 * they keep and the explain entries they write. Each test wraps a condition in a Query. The first
 * Execute plans that condition and later runs use the stored plan, until Assign or OptimiseQuery
 * drops it. Scripted conditions make this visible: they count DefineUsedField calls, which stand
 * for planning attempts, and can throw on demand. The explain tests rely on the fixture's counting
 * clock, so times compare exactly.
 */
#include "engine/search/Query.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/Optimiser.h"
#include "engine/search/plan/PNode_Pred.h"
#include "engine/search/plan/Plan.h"
#include "tests/engine/search/TableSearchKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Narrow;
using test::ScriptedCondition;
using Ids = std::vector<uint32_t>;

// The ids expected below follow from the fixture's fields: f holds 1, NULL, 1, 2, NULL for records
// 1 to 5, so f = 1 answers records 1 and 3.
class TableSearchTest : public test::TableSearchFixture
{
protected:
    smart_ptr<Query> NewQuery(const smart_ptr<I_ENode>& where, bool flag = false)
    {
        return smart_ptr<Query>(new Query(TableEx(), where, flag));
    }
    static smart_ptr<I_ENode> Truth(ETruthValue value) { return smart_ptr<I_ENode>(new ENode_Truth_Value(value)); }
};

TEST_F(TableSearchTest, ConstantConditionsSelectAllRecordsOrNone)
{
    // UNKNOWN and NOT UNKNOWN both select nothing: negation leaves UNKNOWN as it is, and only a
    // true condition selects a record. The last case has an empty set of ids, yet selects
    // everything because a constant ScriptedCondition is true for every record.
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> where;
        bool all;
    } cases[] = {
        {"1 = 1", Compare(Int(1), kPred_Equal, Int(1)), true},
        {"1 = 2", Compare(Int(1), kPred_Equal, Int(2)), false},
        {"2 > 1", Compare(Int(2), kPred_Greater, Int(1)), true},
        {"1 <> 1", Compare(Int(1), kPred_NotEqual, Int(1)), false},
        {"TRUE", Truth(kTruth_True), true},
        {"FALSE", Truth(kTruth_False), false},
        {"UNKNOWN", Truth(kTruth_Unknown), false},
        {"NOT FALSE", Not(Truth(kTruth_False)), true},
        {"NOT UNKNOWN", Not(Truth(kTruth_Unknown)), false},
        {"1 = 1 AND 2 > 1", And({Compare(Int(1), kPred_Equal, Int(1)), Compare(Int(2), kPred_Greater, Int(1))}), true},
        {"1 = 2 OR 1 = 3", Or({Compare(Int(1), kPred_Equal, Int(2)), Compare(Int(1), kPred_Equal, Int(3))}), false},
        {"constant of type 0", new ScriptedCondition({}, true), true},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<Query> query = NewQuery(item.where);
        const smart_ptr<BitSet> answer = query->Execute(nullptr);
        // Must stop the test here, as the next check dereferences the plan.
        ASSERT_TRUE(query->get_Plan()) << item.label;
        EXPECT_EQ(item.all ? "PNode_Select_All\n" : "PNode_Select_None\n", test::DumpOf(*query->get_Plan()->get_Root()))
            << item.label;
        if (item.all)
        {
            EXPECT_EQ(IdsOf(mTable->SelectAllRecords()), IdsOf(answer)) << item.label;
        }
        else
        {
            // A condition that can match nothing answers a null set, not an empty one, so callers
            // have to test the pointer before using it.
            EXPECT_FALSE(answer) << item.label;
        }
    }
}

TEST_F(TableSearchTest, ExecutingAgainReusesThePlanAndAssignPlansTheNewCondition)
{
    // This condition is not constant, so it has to be evaluated record by record.
    const smart_ptr<ScriptedCondition> first(new ScriptedCondition({2, 4}));
    const smart_ptr<Query> query = NewQuery(smart_ptr<I_ENode>(first));
    EXPECT_FALSE(query->get_Plan()) << "nothing is planned before the first run";

    const Ids once = IdsOf(query->Execute(nullptr));
    const Plan* plan = query->get_Plan().get();
    const Ids twice = IdsOf(query->Execute(nullptr));
    EXPECT_EQ((Ids{2, 4}), once);
    EXPECT_EQ(once, twice);
    EXPECT_EQ(plan, query->get_Plan().get()) << "planned once";
    // Backs up the pointer check: a plan built anew could land at the old address, but it would
    // raise this count to 2.
    EXPECT_EQ(1, first->get_Defines());

    const smart_ptr<ScriptedCondition> second(new ScriptedCondition({1, 5}));
    query->Assign(smart_ptr<I_ENode>(second));
    EXPECT_FALSE(query->get_Plan()) << "Assign drops the plan";
    EXPECT_EQ((Ids{1, 5}), IdsOf(query->Execute(nullptr)));
    EXPECT_EQ(1, second->get_Defines());
    EXPECT_EQ(1, first->get_Defines());
    EXPECT_EQ(second.get(), dynamic_cast<ScriptedCondition*>(query->get_Where().get()));

    // A query whose first use is Assign is a fresh one.
    const smart_ptr<Query> fresh = NewQuery(smart_ptr<I_ENode>(first));
    // The condition given at construction is replaced before any run, so it is never planned and
    // its count stays at the 1 left by the earlier query.
    fresh->Assign(Equals(mF, 1));
    EXPECT_EQ((Ids{1, 3}), IdsOf(fresh->Execute(nullptr)));
    EXPECT_EQ(1, first->get_Defines());
}

TEST_F(TableSearchTest, TheFlagChangesNoResult)
{
    // The AND meets in record 4 alone: g is 1 for records 1, 2 and 4, and f is 2 only for record
    // 4. TRUE and FALSE bring in the two constant plans.
    const smart_ptr<I_ENode> conditions[] = {Equals(mF, 1), Not(Equals(mF, 1)), And({Equals(mG, 1), Equals(mF, 2)}),
                                             Truth(kTruth_True), Truth(kTruth_False)};
    for (const auto& where : conditions)
        EXPECT_EQ(IdsOf(NewQuery(where, false)->Execute(nullptr)), IdsOf(NewQuery(where, true)->Execute(nullptr)));
}

TEST_F(TableSearchTest, ExplainGetsOneEntryPerExecuteAroundThePlansEntries)
{
    const smart_ptr<Query> query = NewQuery(Equals(mF, 1));
    for (uint32_t run = 1; run <= 2; ++run)
    {
        EXPECT_EQ(2u, query->Execute(mExplain)->get_Count());
        ASSERT_EQ(run, ChildCount(*mExplain));
        // Child positions start at 1, so the run number is also the position of the newest entry.
        const Node_Explain& entry = ChildOf(*mExplain, run);
        EXPECT_EQ("Table", Narrow(entry.mKind));
        EXPECT_EQ("T", Narrow(entry.mObject));
        EXPECT_EQ("resolve WHERE statement", Narrow(entry.mAction));
        EXPECT_EQ(2u, entry.mRows);
        EXPECT_TRUE(entry.mRowsShown);
        // Strictly less is sound because each reading of the counting clock is one higher than the
        // last; a real millisecond clock could give equal times.
        EXPECT_LT(entry.mStartTime, entry.mEndTime);
        ASSERT_EQ(1u, ChildCount(entry)) << "the field search's entry goes below";
        EXPECT_EQ("Field", Narrow(ChildOf(entry, 1).mKind));
    }

    // A null answer shows 0 rows.
    mExplain = new Node_Explain();
    EXPECT_FALSE(NewQuery(Truth(kTruth_False))->Execute(mExplain));
    ASSERT_EQ(1u, ChildCount(*mExplain));
    EXPECT_EQ(0u, ChildOf(*mExplain, 1).mRows);
    EXPECT_TRUE(ChildOf(*mExplain, 1).mRowsShown);

    // Clears the readings made by the explained runs above, so that only the next run is counted.
    sClockReads = 0;
    NewQuery(Equals(mF, 1))->Execute(nullptr);
    EXPECT_EQ(0u, sClockReads) << "no explain node, no clock";
}

TEST_F(TableSearchTest, FailedPlanningLeavesNoPlanAndAFailedRunKeepsIt)
{
    // The state of an entry whose run threw: kind, object and start time are set before the work,
    // while end time, action and rows are filled in only after it succeeds.
    const auto expectUnfinished = [](const Node_Explain& entry)
    {
        EXPECT_EQ("Table", Narrow(entry.mKind));
        EXPECT_EQ("T", Narrow(entry.mObject));
        EXPECT_NE(0u, entry.mStartTime);
        EXPECT_EQ(0u, entry.mEndTime);
        EXPECT_TRUE(Narrow(entry.mAction).empty());
        EXPECT_FALSE(entry.mRowsShown);
    };

    // long_val of a constant fails while planning.
    const smart_ptr<ScriptedCondition> constant(new ScriptedCondition({}, true));
    constant->put_Throws(true);
    const smart_ptr<Query> planning = NewQuery(smart_ptr<I_ENode>(constant));
    EXPECT_THROW(planning->Execute(mExplain), std::runtime_error);
    EXPECT_FALSE(planning->get_Plan());
    ASSERT_EQ(1u, ChildCount(*mExplain));
    expectUnfinished(ChildOf(*mExplain, 1));
    constant->put_Throws(false);
    EXPECT_EQ(5u, planning->Execute(nullptr)->get_Count());
    // One count for each attempt: the failed one had already called DefineUsedField before
    // long_val threw.
    EXPECT_EQ(2, constant->get_Defines()) << "planned again";

    // The scan fails while running.
    mExplain = new Node_Explain();
    const smart_ptr<ScriptedCondition> scanned(new ScriptedCondition({3}));
    scanned->put_Throws(true);
    const smart_ptr<Query> running = NewQuery(smart_ptr<I_ENode>(scanned));
    EXPECT_THROW(running->Execute(mExplain), std::runtime_error);
    // Planning had finished before the scan threw, so the plan is stored and the retry below uses
    // it, leaving the count at 1.
    const Plan* plan = running->get_Plan().get();
    EXPECT_TRUE(plan);
    ASSERT_EQ(1u, ChildCount(*mExplain));
    expectUnfinished(ChildOf(*mExplain, 1));
    scanned->put_Throws(false);
    EXPECT_EQ((Ids{3}), IdsOf(running->Execute(nullptr)));
    EXPECT_EQ(plan, running->get_Plan().get());
    EXPECT_EQ(1, scanned->get_Defines());
}

TEST_F(TableSearchTest, AQueryWithoutConditionIsRefusedBeforeAnyEntry)
{
    try
    {
        NewQuery(nullptr)->Execute(mExplain);
        FAIL() << "a query without condition ran";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        EXPECT_EQ("Query::Execute", Narrow(error.get_Param(1)));
    }
    // The check for a condition comes before the explain entry is added, so a refused query leaves
    // the tree untouched.
    EXPECT_EQ(0u, ChildCount(*mExplain));
}

TEST_F(TableSearchTest, OptimiseQueryPutsTheOptimisedConditionInPlace)
{
    // AND folds its TRUE away and hands over its one remaining operand.
    const smart_ptr<I_ENode> kept = Equals(mF, 1);
    const smart_ptr<Query> folded = NewQuery(And({Truth(kTruth_True), kept}));
    EXPECT_EQ((Ids{1, 3}), IdsOf(folded->Execute(nullptr)));
    folded->OptimiseQuery();
    // Compares pointers: the very node passed in takes the place of the AND, not a copy of it.
    EXPECT_EQ(kept, folded->get_Where());
    EXPECT_FALSE(folded->get_Plan()) << "the optimised condition is planned anew";
    EXPECT_EQ((Ids{1, 3}), IdsOf(folded->Execute(nullptr)));
    const auto* search = dynamic_cast<const PNode_Field_Value*>(folded->get_Plan()->get_Root().get());
    ASSERT_TRUE(search) << "f = 1 alone is one search of f";
    // The cast brings both sides to the same interface pointer before they are compared.
    EXPECT_EQ(static_cast<I_FieldEx*>(mF.get()), search->get_FieldEx().get());

    // A comparison keeps its place: OptimiseSelf answers no replacement.
    const smart_ptr<Query> same = NewQuery(kept);
    // Called before any run here, so optimising does not need an existing plan.
    same->OptimiseQuery();
    EXPECT_EQ(kept, same->get_Where());
    EXPECT_EQ((Ids{1, 3}), IdsOf(same->Execute(nullptr)));

    // With no condition to optimise, the result is null as well.
    EXPECT_FALSE(Optimiser().Execute(nullptr));
}

} // namespace
} // namespace qmx
