/*
 * Checks how a search condition becomes a plan: most tests run a whole Query, compare the ids it
 * answers and then inspect the class, fields or dump of the plan's root node. The ids and the node
 * are checked separately because a scan and a field search can give the same answer, and only the
 * node tells which one was used. The cases cover comparisons that become one field search, the
 * merging done for OR, the order kept for AND, and the conditions that must stay a scan because of
 * NULL or because no search fits. The last test calls the Planer directly for missing input.
 */
#include "engine/search/plan/Planer.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Str.h"
#include "engine/search/Query.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Pred.h"
#include "engine/search/plan/Plan.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_Like.h"
#include "tests/engine/search/TableSearchKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Narrow;
using test::TypedCondition;
using Ids = std::vector<uint32_t>;

// Adds to the table search fixture the helpers that run a condition through a Query and the
// builders for BETWEEN, IN and NULL operands. The fields f and g hold the values listed above the
// first test, and the expected ids follow from them.
class PlanerTest : public test::TableSearchFixture
{
protected:
    // The plan a table search builds for the condition, and its answer.
    smart_ptr<Plan> Planned(const smart_ptr<I_ENode>& where, Ids& answer)
    {
        const smart_ptr<Query> query(new Query(TableEx(), where, false));
        answer = IdsOf(query->Execute(nullptr));
        // The plan is taken from the query that has just run, so the answer and the plan belong to
        // the same execution.
        return query->get_Plan();
    }

    // The first line of the plan's dump: the root node's class.
    static std::string RootName(const smart_ptr<Plan>& plan)
    {
        const std::string dump = test::DumpOf(*plan->get_Root());
        // If the dump has no line end, find gives npos and substr returns the whole text.
        return dump.substr(0, dump.find('\n'));
    }

    static smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }
    // Both bounds belong to the range: f BETWEEN 1 AND 1 finds the records where f is 1.
    static smart_ptr<I_ENode> Between(const smart_ptr<I_ENode>& tested, int64_t low, int64_t high, bool isNot)
    {
        return smart_ptr<I_ENode>(new ENode_Pred_Between(tested, Int(low), Int(high), isNot));
    }
    // The items go into the array in the order given. They may be any expressions, not just
    // constants, which the case f IN (1, g) depends on.
    static smart_ptr<I_ENode> In(const smart_ptr<I_ENode>& tested, const Children& items, bool isNot)
    {
        const smart_ptr<ENode_Func::ArgArray> array(new ENode_Func::ArgArray(10, true));
        for (const smart_ptr<I_ENode>& item : items)
            array->AddItem(item);
        return smart_ptr<I_ENode>(new ENode_Pred_In(tested, array, isNot));
    }
};

// f holds 1, NULL, 1, 2, NULL and g holds 1, 1, 0, 1, 0. Every answer is the one a
// record-by-record evaluation gives; the node says which search answered it.
TEST_F(PlanerTest, FieldComparedWithConstantsPlansToOneFieldSearch)
{
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> where;
        const char* root;
        Ids expected;
    } cases[] = {
        {"f = 1", Equals(mF, 1), "PNode_Field_Value", {1, 3}},
        {"1 = f", Compare(Int(1), kPred_Equal, Leaf(mF)), "PNode_Scan", {1, 3}},
        {"f <> 1", Compare(Leaf(mF), kPred_NotEqual, Int(1)), "PNode_Field_NotValue", {4}},
        {"f < 2", Compare(Leaf(mF), kPred_Less, Int(2)), "PNode_Field_Range", {1, 3}},
        {"f >= 2", Compare(Leaf(mF), kPred_GreaterEqual, Int(2)), "PNode_Field_Range", {4}},
        {"f BETWEEN 1 AND 1", Between(Leaf(mF), 1, 1, false), "PNode_Field_Range", {1, 3}},
        {"f NOT BETWEEN 1 AND 1", Between(Leaf(mF), 1, 1, true), "PNode_Not", {4}},
        {"f IS NULL", IsNull(Leaf(mF), false), "PNode_Field_IsNull", {2, 5}},
        {"f IS NOT NULL", IsNull(Leaf(mF), true), "PNode_Field_IsNull", {1, 3, 4}},
        {"f IN (2, 1)", In(Leaf(mF), {Int(2), Int(1)}, false), "PNode_Field_AV", {1, 3, 4}},
        {"f NOT IN (2)", In(Leaf(mF), {Int(2)}, true), "PNode_Not", {1, 3}},
        {"f IN (1, g)", In(Leaf(mF), {Int(1), Leaf(mG)}, false), "PNode_Scan", {1, 3}},
        {"f = g", Compare(Leaf(mF), kPred_Equal, Leaf(mG)), "PNode_Scan", {1}},
        // A comparison with NULL selects nothing: no search of the value NULL.
        {"f = NULL", Compare(Leaf(mF), kPred_Equal, Null()), "PNode_Scan", {}},
        {"f <> NULL", Compare(Leaf(mF), kPred_NotEqual, Null()), "PNode_Scan", {}},
        {"f > NULL", Compare(Leaf(mF), kPred_Greater, Null()), "PNode_Scan", {}},
        {"NOT f = 1", Not(Equals(mF, 1)), "PNode_Not", {4}},
    };
    for (const auto& item : cases)
    {
        Ids answer;
        const smart_ptr<Plan> plan = Planned(item.where, answer);
        // The answer must be right whichever node was chosen; the class of the node is checked
        // after it.
        EXPECT_EQ(item.expected, answer) << item.label;
        EXPECT_EQ(item.root, RootName(plan)) << item.label;
    }
}

TEST_F(PlanerTest, LikeOnAStringFieldIsOneSearchWithItsEscape)
{
    // With "!" as escape, the pattern ab!%% means the text "ab%" followed by anything. That fits
    // "ab%x" in record 1 and "ab%" in record 5, where the last wildcard matches nothing, but not
    // "abc".
    const smart_ptr<test::SearchTestField> s = StringField("s", true, {"ab%x", "abc", "", "xab", "ab%"});
    const smart_ptr<I_ENode> like(
        new ENode_Pred_Like(Leaf(s), smart_ptr<I_ENode>(new ENode_Str(String("ab!%%"))),
                            smart_ptr<I_ENode>(new ENode_Str(String("!"))), false));
    Ids answer;
    const smart_ptr<Plan> plan = Planned(like, answer);
    EXPECT_EQ((Ids{1, 5}), answer);
    EXPECT_EQ("PNode_Field_Like", RootName(plan));
    // Guards the call to back() below, which needs at least one recorded search.
    ASSERT_FALSE(s->get_Calls().empty());
    EXPECT_EQ("FindLike", Narrow(s->get_Calls().back().search));

    // An escape of two units cannot be handed to the search: the LIKE is evaluated.
    const smart_ptr<I_ENode> wide(new ENode_Pred_Like(Leaf(s), smart_ptr<I_ENode>(new ENode_Str(String("ab%"))),
                                                      smart_ptr<I_ENode>(new ENode_Str(String("!!"))), false));
    // Only the choice of node is checked here; the ids written to answer are not compared.
    EXPECT_EQ("PNode_Scan", RootName(Planned(wide, answer)));
}

// Comparisons of one field are collected into one node, whose class tells what it holds: several
// values, several ranges, or values and ranges together. If one field search is all that remains,
// it becomes the root without an OR node. In "f = 1 OR g = 0 OR f = 2" both values of f move into
// the first child although g stands between them: f gives 1, 3 and 4, g gives 3 and 5. Comparisons
// with NULL or with another field are not merged and stay scans.
TEST_F(PlanerTest, OrMergesTheComparisonsOfEachField)
{
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> where;
        std::string dump; // the node lines of the plan, children one level deeper
        Ids expected;
    } cases[] = {
        {"f = 1 OR f = 2", Or({Equals(mF, 1), Equals(mF, 2)}), "PNode_Field_AV", {1, 3, 4}},
        {"f = 1", Or({Equals(mF, 1)}), "PNode_Field_Value", {1, 3}},
        {"f = 1 OR f > 1", Or({Equals(mF, 1), Compare(Leaf(mF), kPred_Greater, Int(1))}), "PNode_Field_AVR",
         {1, 3, 4}},
        {"f < 1 OR f > 1",
         Or({Compare(Leaf(mF), kPred_Less, Int(1)), Compare(Leaf(mF), kPred_Greater, Int(1))}), "PNode_Field_AR",
         {4}},
        {"f = 1 OR g = 0 OR f = 2", Or({Equals(mF, 1), Equals(mG, 0), Equals(mF, 2)}),
         "PNode_Or\n  PNode_Field_AV\n  PNode_Field_Value", {1, 3, 4, 5}},
        {"f = 1 OR f = NULL", Or({Equals(mF, 1), Compare(Leaf(mF), kPred_Equal, Null())}),
         "PNode_Or\n  PNode_Scan\n  PNode_Field_Value", {1, 3}},
        {"f = 1 OR f = g", Or({Equals(mF, 1), Compare(Leaf(mF), kPred_Equal, Leaf(mG))}),
         "PNode_Or\n  PNode_Field_Value\n  PNode_Scan", {1, 3}},
    };
    for (const auto& item : cases)
    {
        Ids answer;
        const smart_ptr<Plan> plan = Planned(item.where, answer);
        EXPECT_EQ(item.expected, answer) << item.label;
        std::string lines;
        std::string dump = test::DumpOf(*plan->get_Root());
        // Keeps just the lines that name a plan node, with their indentation, so the text of
        // scanned conditions does not enter the comparison while the depth of each node does.
        for (size_t at = 0; at < dump.size();)
        {
            const size_t end = dump.find('\n', at);
            // Without a further line end the length is larger than what is left, and substr stops
            // at the end of the text.
            const std::string line = dump.substr(at, end - at);
            if (line.find("PNode") != std::string::npos)
                lines += (lines.empty() ? "" : "\n") + line;
            // A last line without a line end moves the position to the end of the dump, which ends
            // the loop.
            at = end == std::string::npos ? dump.size() : end + 1;
        }
        EXPECT_EQ(item.dump, lines) << item.label;
    }

    // The OR keeps its operands, so planning it again gives the same plan.
    const smart_ptr<I_ENode> where = Or({Equals(mF, 1), Equals(mG, 0), Equals(mF, 2)});
    Ids first;
    Ids second;
    // Both runs use the same condition object. If merging took operands out of the OR, the second
    // plan would differ from the first.
    const std::string once = test::DumpOf(*Planned(where, first)->get_Root());
    EXPECT_EQ(once, test::DumpOf(*Planned(where, second)->get_Root()));
    EXPECT_EQ(first, second);
    // All three operands are still there, though two of them shared one node in the plan.
    EXPECT_EQ(3u, where->get_ChildCount());
}

// Unlike OR, AND does not merge the two comparisons of f: each operand gets its own child, in the
// order written. The searches find {1, 3}, {1, 2, 4} and {1, 3, 4}, and only record 1 is in all
// three.
TEST_F(PlanerTest, AndPlansOneNodeWithItsOperandsInOrder)
{
    const std::vector<smart_ptr<I_ENode>> operands = {Equals(mF, 1), Equals(mG, 1),
                                                      Compare(Leaf(mF), kPred_Less, Int(3))};
    Ids answer;
    const smart_ptr<Plan> plan = Planned(And(operands), answer);
    EXPECT_EQ((Ids{1}), answer);

    const auto* node = dynamic_cast<const PNode_Pred_And*>(plan->get_Root().get());
    ASSERT_TRUE(node);
    // The node dumps under a name that differs from its class name, and that name has to open the
    // text, hence position 0.
    EXPECT_EQ(0u, test::DumpOf(*plan->get_Root()).find("PNode_And\n"));
    ASSERT_EQ(3u, node->get_Children()->get_Count());
    // The expected fields by operand. The array counts from 0 while the child list counts from 1,
    // which explains the i - 1 below.
    const I_FieldEx* searched[] = {mF.get(), mG.get(), mF.get()};
    for (uint32_t i = 1; i <= 3; ++i)
    {
        const smart_ptr<PNode>& child = node->get_Children()->get_ItemAt(i);
        const auto* search = dynamic_cast<const PNode_Field*>(child.get());
        ASSERT_TRUE(search) << "operand " << i << " is one search of its field";
        EXPECT_EQ(searched[i - 1], search->get_FieldEx().get()) << "operand " << i;
        // The children belong to the same plan as the root.
        EXPECT_EQ(plan.get(), child->get_Plan()) << "operand " << i;
    }
    EXPECT_EQ(plan.get(), plan->get_Root()->get_Plan());
}

// A predicate type the planner has no rule for must still be answered, so the whole predicate goes
// into a scan. The expected ids are the records where g is not 0.
TEST_F(PlanerTest, PredicateTypesWithoutARulePlanToAScanOfThePredicate)
{
    for (const int32_t type : {0, 7, 8, 9, 42})
    {
        const smart_ptr<I_ENode> where(new TypedCondition(type, Leaf(mG)));
        Ids answer;
        const smart_ptr<Plan> plan = Planned(where, answer);
        const auto* scan = dynamic_cast<const PNode_Scan*>(plan->get_Root().get());
        ASSERT_TRUE(scan) << "type " << type;
        EXPECT_EQ(where, scan->get_Condition()) << "type " << type;
        // A search of a single table runs its scans in ordinary mode, which hands each record id
        // to the condition.
        EXPECT_FALSE(scan->get_JoinMode()) << "type " << type;
        EXPECT_EQ((Ids{1, 2, 4}), answer) << "type " << type;
    }
}

// f holds 1, NULL, 1, 2, NULL and g holds 1, 1, 0, 1, 0: f = 1 is UNKNOWN for
// records 2 and 5, which no NOT may select.
TEST_F(PlanerTest, NotNeverSelectsTheRecordsWhereItsOperandIsUnknown)
{
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> where;
        Ids expected;
    } cases[] = {
        {"NOT (f = 1 AND g = 1)", Not(And({Equals(mF, 1), Equals(mG, 1)})), {3, 4, 5}},
        {"NOT (f = 2 OR g = 1)", Not(Or({Equals(mF, 2), Equals(mG, 1)})), {3}},
        {"NOT NOT f = 1", Not(Not(Equals(mF, 1))), {1, 3}},
        {"NOT g", Not(Leaf(mG)), {3, 5}},
    };
    for (const auto& item : cases)
    {
        Ids answer;
        const smart_ptr<Plan> plan = Planned(item.where, answer);
        EXPECT_EQ(item.expected, answer) << item.label;
        // The scan must hold the outer NOT itself, so that the three-valued result is worked out
        // for each record.
        EXPECT_EQ(item.where.get(), ScannedCondition(plan->get_Root())) << item.label << ": the NOT is scanned whole";
    }
}

// A null test is either true or false and never UNKNOWN, so its NOT can be planned as the opposite
// test without losing or adding records. Two NOTs cancel each other out, which the third case
// shows.
TEST_F(PlanerTest, NotOverANullTestPlansTheOppositeTest)
{
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> where;
        bool notNull;
        Ids expected;
    } cases[] = {
        {"NOT f IS NULL", Not(IsNull(Leaf(mF), false)), true, {1, 3, 4}},
        {"NOT f IS NOT NULL", Not(IsNull(Leaf(mF), true)), false, {2, 5}},
        {"NOT NOT f IS NOT NULL", Not(Not(IsNull(Leaf(mF), true))), true, {1, 3, 4}},
    };
    for (const auto& item : cases)
    {
        Ids answer;
        const smart_ptr<Plan> plan = Planned(item.where, answer);
        EXPECT_EQ(item.expected, answer) << item.label;
        const auto* test = dynamic_cast<const PNode_Field_IsNull*>(plan->get_Root().get());
        ASSERT_TRUE(test) << item.label;
        EXPECT_EQ(item.notNull, test->get_NotNull()) << item.label;
        EXPECT_EQ(static_cast<I_FieldEx*>(mF.get()), test->get_FieldEx().get()) << item.label;
        // The field keeps its calls across the cases of the loop, so only the last one belongs to
        // the current case.
        const std::vector<test::SearchCall>& calls = mF->get_Calls();
        ASSERT_FALSE(calls.empty()) << item.label;
        EXPECT_EQ(item.notNull ? "FindNotNulls" : "FindNulls", Narrow(calls.back().search)) << item.label;
    }

    // IS NULL over an expression that is no field is evaluated.
    const smart_ptr<test::ScriptedOperand> operand(new test::ScriptedOperand(I_ENode::kResult_Int));
    // Only records 1 and 4 get a number. The 0 in record 4 is a value and not NULL, so NOT IS NULL
    // selects both.
    operand->put_Number(1, 7).put_Number(4, 0);
    const smart_ptr<I_ENode> where = Not(IsNull(smart_ptr<I_ENode>(operand), false));
    Ids answer;
    const smart_ptr<Plan> plan = Planned(where, answer);
    EXPECT_EQ((Ids{1, 4}), answer);
    EXPECT_EQ(where.get(), ScannedCondition(plan->get_Root()));
}

// A bare field used as a condition selects the records where it is not 0. Inside an AND or an OR
// it has to become a scan of its own next to the field searches, since leaving it out would change
// the answer.
TEST_F(PlanerTest, AnExpressionThatIsNoPredicateIsScannedNeverDropped)
{
    const smart_ptr<I_ENode> leaf = Leaf(mG);
    Ids answer;
    smart_ptr<Plan> plan = Planned(leaf, answer);
    EXPECT_EQ((Ids{1, 2, 4}), answer);
    EXPECT_EQ(leaf.get(), ScannedCondition(plan->get_Root()));

    const smart_ptr<I_ENode> equals = Equals(mF, 1);
    plan = Planned(And({equals, leaf}), answer);
    EXPECT_EQ((Ids{1}), answer) << "without g the AND would answer 1 and 3";
    const auto* node = dynamic_cast<const PNode_Pred_And*>(plan->get_Root().get());
    ASSERT_TRUE(node);
    ASSERT_EQ(2u, node->get_Children()->get_Count());
    // The scan of g stands second, where the operand was written.
    EXPECT_EQ(leaf.get(), ScannedCondition(node->get_Children()->get_ItemAt(2)));

    plan = Planned(Or({Equals(mF, 2), leaf}), answer);
    // f = 2 alone finds only record 4; records 1 and 2 are there because of g.
    EXPECT_EQ((Ids{1, 2, 4}), answer);
}

TEST_F(PlanerTest, MissingConditionsAndOperands)
{
    Planer empty(TableEx(), nullptr);
    // No condition is not an error: Build answers null.
    EXPECT_FALSE(empty.Build());

    // The condition given here is not what is tested; this planer serves the two direct calls
    // below.
    Planer planer(TableEx(), Equals(mF, 1));
    try
    {
        planer.ScanQueryTree(nullptr);
        // Reached only if nothing was thrown. FAIL also returns from the test, so the check of the
        // bare NOT would not run.
        FAIL() << "a missing node was planned";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        // Parameters of the exception count from 1, and the first one names the method that
        // refused the node.
        EXPECT_EQ("Planer::ScanQueryTree", Narrow(error.get_Param(1)));
    }

    // A NOT never given its operand is UNKNOWN: it is evaluated, not complemented.
    const smart_ptr<ENode_Pred> bare(new ENode_Pred_Not());
    // The node is passed without any child, and the plan has to be a scan that holds this same
    // NOT.
    EXPECT_EQ(static_cast<I_ENode*>(bare.get()), ScannedCondition(planer.Process_Not(bare)));
}

} // namespace
} // namespace qmx
