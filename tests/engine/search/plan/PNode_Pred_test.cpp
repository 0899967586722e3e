/*
 * Tests the AND and OR nodes of a search plan. Such a node runs its indexed children first, each
 * over the whole table, combines their answers with the caller's selection, and then gives the
 * other children a working selection: what is left for AND, what is not yet found for OR. Scripted
 * children with fixed answers log the selection of each run, so a test can compare the answer, the
 * order of the runs and what each child was given. Further tests cover nested nodes, explain
 * entries and sets that must stay unchanged because others hold them.
 */
#include "engine/search/plan/PNode_Pred.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodePrint.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/PNode_Select.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PlanTestKit.h"

namespace qmx
{
namespace
{

using test::DumpOf;
using test::Ids;
using test::IdsOf;
using test::Narrow;
using test::SetOf;

// One run of a scripted child: its name and the selection it was given.
struct ChildRun
{
    std::string name;
    // Kept apart from the ids because a run without a selection covers everything, while a run
    // over an empty set covers nothing; both have no ids to list.
    bool hadSelection;
    Ids selection;

    bool operator==(const ChildRun& other) const
    {
        return name == other.name && hadSelection == other.hadSelection && selection == other.selection;
    }
};

// Lets a failed comparison of runs print readably: All("I1") prints as I1(all) and Within("N1",
// {3, 4}) as N1(3 4 ).
std::ostream& operator<<(std::ostream& out, const ChildRun& run)
{
    out << run.name << "(";
    if (!run.hadSelection)
        return out << "all)";
    for (const uint32_t id : run.selection)
        out << id << " ";
    return out << ")";
}

// A child that answers fixed records (null when told), cut to its selection as a
// plan node's answer is; it logs its runs and writes an entry named after itself.
class ScriptedNode : public PNode
{
public:
    ScriptedNode(const smart_ptr<Plan>& plan, std::string name, bool indexed, bool answersNull, Ids records,
                 std::vector<ChildRun>& log)
        : PNode(plan), mName(std::move(name)), mIndexed(indexed), mAnswersNull(answersNull),
          mRecords(std::move(records)), mLog(log)
    {
    }

    void DumpSelf(I_OStream& stream) override { print(stream, mName.c_str()); }
    bool CanDoIndexedSearch() const override { return mIndexed; }
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override
    {
        // The run is logged before anything is answered, so children answering null appear too,
        // and the ids are copied now because the parent may change its working set later.
        mLog.push_back({mName, static_cast<bool>(selection), IdsOf(selection)});
        if (explain)
            explain->MakeNewChild()->mKind = String(mName.c_str());
        if (mAnswersNull)
            return nullptr;
        smart_ptr<BitSet> answer = SetOf(5, mRecords);
        if (selection)
            answer->Intersection(*selection);
        return answer;
    }

private:
    std::string mName;
    bool mIndexed;
    bool mAnswersNull;
    Ids mRecords;
    // Refers to the fixture's list, which must outlive the node.
    std::vector<ChildRun>& mLog;
};

// A child's script: indexed children are named I..., the others N...; no records
// and `null` set answers null.
struct Child
{
    const char* name;
    Ids records;
    bool null = false;
};

class AndOrNodeTest : public test::PlanTest
{
protected:
    // Children are appended in the order listed, indexed or not, so sorting them into phases is
    // left to the node under test.
    template <class Node> smart_ptr<PNode_Pred> Make(const std::vector<Child>& children)
    {
        smart_ptr<PNode_Pred> node(new Node(mPlan));
        for (const Child& child : children)
            node->AppendPNode(Scripted(child));
        return node;
    }
    smart_ptr<PNode> Scripted(const Child& child)
    {
        // The first letter of the name decides the phase: I1 reports an indexed search, N1 does
        // not.
        return smart_ptr<PNode>(
            new ScriptedNode(mPlan, child.name, child.name[0] == 'I', child.null, child.records, mLog));
    }
    static ChildRun All(const char* name) { return {name, false, {}}; }
    static ChildRun Within(const char* name, const Ids& selection) { return {name, true, selection}; }

    std::vector<ChildRun> mLog;
};

struct Case
{
    const char* label;
    std::vector<Child> children;
    Ids selection; // none when empty
    bool answersNull;
    Ids expected;
    // The complete list of runs: a child that had to be skipped makes the comparison fail by being
    // logged.
    std::vector<ChildRun> runs;
};

// Null from a child stops an AND at once and becomes its answer, but an emptied set does not: I1
// {1, 2} and I2 {3, 4} share nothing, N1 still runs over the empty set, and the answer is an empty
// set. Without children the answer is null.
TEST_F(AndOrNodeTest, AndRunsIndexedChildrenFirstAndTheOthersOverWhatIsLeft)
{
    // In the narrowing case I1's {1, 2, 4, 5} cut to the selection {1, 2, 3, 4} leaves {1, 2, 4};
    // N1 reduces that to {1, 2}, which is all N2 gets, and N2 keeps 2. I1 itself is not given the
    // selection, which is applied to its answer.
    const std::vector<Case> cases = {
        {"no children", {}, {}, true, {}, {}},
        {"first indexed child answers null",
         {{"I1", {}, true}, {"N1", {1}}, {"I2", {1, 2}}},
         {},
         true,
         {},
         {All("I1")}},
        {"all indexed, with a selection",
         {{"I1", {1, 2, 3, 4}}, {"I2", {2, 3, 5}}},
         {1, 2, 3},
         false,
         {2, 3},
         {All("I1"), All("I2")}},
        {"disjoint indexed answers",
         {{"I1", {1, 2}}, {"N1", {1, 2, 3}}, {"I2", {3, 4}}},
         {},
         false,
         {},
         {All("I1"), All("I2"), Within("N1", {})}},
        {"non-indexed children narrow the working selection",
         {{"N1", {1, 2, 3}}, {"I1", {1, 2, 4, 5}}, {"N2", {2, 5}}},
         {1, 2, 3, 4},
         false,
         {2},
         {All("I1"), Within("N1", {1, 2, 4}), Within("N2", {1, 2})}},
        {"a non-indexed child answering null stops the rest",
         {{"N1", {}, true}, {"N2", {1}}},
         {},
         true,
         {},
         {All("N1")}},
    };
    for (const Case& item : cases)
    {
        mLog.clear();
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(5, item.selection);
        const smart_ptr<BitSet> answer = Make<PNode_Pred_And>(item.children)->Execute(selection, nullptr);
        EXPECT_EQ(item.answersNull, !answer) << item.label;
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        EXPECT_EQ(item.runs, mLog) << item.label;
        if (selection)
        {
            EXPECT_NE(selection.get(), answer.get()) << item.label << ": a new set";
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label << ": the selection is the caller's";
        }
    }
}

// Null from a child only means that it adds nothing, so the other children still run; when every
// child answers null, so does the node.
TEST_F(AndOrNodeTest, OrRunsTheOtherChildrenOverTheRecordsNotFoundYet)
{
    // Mixed without a selection: I1 finds {1, 2}, so N1 gets {3, 4, 5} and finds {3, 4}, and N2
    // gets {5}. With the selection {2, 3, 4}, I1's {1, 2} counts only as 2, leaving {3, 4} for N1
    // and {4} for N2. While nothing is found and there is no selection, children get none rather
    // than a full set.
    const std::vector<Case> cases = {
        {"no children", {}, {}, true, {}, {}},
        {"all indexed, all null",
         {{"I1", {}, true}, {"I2", {}, true}},
         {},
         true,
         {},
         {All("I1"), All("I2")}},
        {"mixed, no selection",
         {{"N1", {3, 4}}, {"I1", {1, 2}}, {"N2", {4, 5}}},
         {},
         false,
         {1, 2, 3, 4, 5},
         {All("I1"), Within("N1", {3, 4, 5}), Within("N2", {5})}},
        {"mixed, with a selection",
         {{"I1", {1, 2}}, {"N1", {1, 3, 5}}, {"N2", {1, 2, 3, 4}}},
         {2, 3, 4},
         false,
         {2, 3, 4},
         {All("I1"), Within("N1", {3, 4}), Within("N2", {4})}},
        {"indexed null, with a selection",
         {{"I1", {}, true}, {"N1", {3}}},
         {2, 3},
         false,
         {3},
         {All("I1"), Within("N1", {2, 3})}},
        {"non-indexed only, nothing found",
         {{"N1", {}, true}, {"N2", {}, true}},
         {},
         true,
         {},
         {All("N1"), All("N2")}},
    };
    for (const Case& item : cases)
    {
        mLog.clear();
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(5, item.selection);
        const smart_ptr<BitSet> answer = Make<PNode_Pred_Or>(item.children)->Execute(selection, nullptr);
        EXPECT_EQ(item.answersNull, !answer) << item.label;
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        EXPECT_EQ(item.runs, mLog) << item.label;
        if (selection)
        {
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label << ": the selection is the caller's";
        }
    }
}

TEST_F(AndOrNodeTest, NestedAndOrRunsInTheNonIndexedPhaseWithTheWorkingSelection)
{
    // OR(I1, AND(I2, N1)): the nested AND is never indexed, so it runs after I1 over
    // the records I1 did not find; its own indexed child still searches everything.
    const smart_ptr<PNode_Pred> orNode(new PNode_Pred_Or(mPlan));
    orNode->AppendPNode(Make<PNode_Pred_And>({{"I2", {2, 3, 4}}, {"N1", {3, 4, 5}}}));
    orNode->AppendPNode(Scripted({"I1", {1, 2}}));
    EXPECT_FALSE(orNode->get_Children()->get_ItemAt(1)->CanDoIndexedSearch());
    EXPECT_EQ((Ids{1, 2, 3, 4}), IdsOf(orNode->Execute(nullptr, nullptr)));
    // I1 leaves {3, 4, 5}; I2's {2, 3, 4} cut to that is {3, 4}, which N1 keeps, and joined with
    // {1, 2} the answer is {1, 2, 3, 4}.
    EXPECT_EQ((std::vector<ChildRun>{All("I1"), All("I2"), Within("N1", {3, 4})}), mLog);

    // AND(I1, OR(N1)) within {1, 2, 3}: the OR sees the selected records I1 found.
    mLog.clear();
    const smart_ptr<PNode_Pred> andNode(new PNode_Pred_And(mPlan));
    andNode->AppendPNode(Make<PNode_Pred_Or>({{"N1", {2}}}));
    andNode->AppendPNode(Scripted({"I1", {2, 3, 4}}));
    EXPECT_EQ((Ids{2}), IdsOf(andNode->Execute(SetOf(5, {1, 2, 3}), nullptr)));
    // I1's {2, 3, 4} cut to {1, 2, 3} is {2, 3}; the inner OR has no indexed child and passes that
    // on unchanged.
    EXPECT_EQ((std::vector<ChildRun>{All("I1"), Within("N1", {2, 3})}), mLog);
}

TEST_F(AndOrNodeTest, SetsHandedOutOrSharedAreNeverChanged)
{
    // OR(select all, scan) within {2, 4}: the first child answers the very set it was
    // given, which the node must not then empty while taking its records out.
    const smart_ptr<BitSet> selection = SetOf(5, {2, 4});
    const smart_ptr<PNode_Pred> orAll(new PNode_Pred_Or(mPlan));
    orAll->AppendPNode(new PNode_Select_All(mPlan));
    orAll->AppendPNode(new PNode_Scan(mPlan, new ENode_Int(1), false));
    // Removing the found records in place would empty one set that serves as both answer and
    // selection, and both checks here would see no ids.
    EXPECT_EQ((Ids{2, 4}), IdsOf(orAll->Execute(selection, nullptr)));
    EXPECT_EQ((Ids{2, 4}), IdsOf(selection));

    // AND(select all, N1, select all) within {2, 4}.
    const smart_ptr<PNode_Pred> andAll(new PNode_Pred_And(mPlan));
    andAll->AppendPNode(new PNode_Select_All(mPlan));
    andAll->AppendPNode(Scripted({"N1", {4}}));
    andAll->AppendPNode(new PNode_Select_All(mPlan));
    // Narrowing the first answer in place by N1's {4} would drop record 2 from the caller's set.
    EXPECT_EQ((Ids{4}), IdsOf(andAll->Execute(selection, nullptr)));
    EXPECT_EQ((Ids{2, 4}), IdsOf(selection));

    // A field that answers a set it keeps: the indexed phases combine into a copy.
    const smart_ptr<test::SearchTestField> keeping = LongField("k", true, {});
    const smart_ptr<BitSet> kept = SetOf(5, {1, 2, 3});
    // The field now hands out this one set whatever is searched for, so the 0 passed to its search
    // below has no meaning.
    keeping->put_SharedAnswer(kept);
    const smart_ptr<test::SearchTestField> other = LongField("o", true, {4, 2, -1, 4, 5});
    const struct
    {
        const char* label;
        smart_ptr<PNode_Pred> node;
        // In the second field, 2 stands in record 2 and 4 in records 1 and 4. AND of {1, 2, 3} and
        // {2} gives {2}; OR of {1, 2, 3} and {1, 4} gives {1, 2, 3, 4}.
        int32_t otherValue;
        Ids expected;
    } cases[] = {
        {"AND", new PNode_Pred_And(mPlan), 2, {2}},
        {"OR", new PNode_Pred_Or(mPlan), 4, {1, 2, 3, 4}},
    };
    for (const auto& item : cases)
    {
        item.node->AppendPNode(
            new PNode_Field_Value(mPlan, smart_ptr<I_FieldEx>(keeping.get()), Number(kTypeLong, 0)));
        item.node->AppendPNode(
            new PNode_Field_Value(mPlan, smart_ptr<I_FieldEx>(other.get()), Number(kTypeLong, item.otherValue)));
        EXPECT_EQ(item.expected, IdsOf(item.node->Execute(nullptr, nullptr))) << item.label;
        EXPECT_EQ((Ids{1, 2, 3}), IdsOf(kept)) << item.label << ": the field's set is the field's";
    }
}

TEST_F(AndOrNodeTest, DumpAndExplainShowThePartitionedOrder)
{
    const struct
    {
        const char* label;
        smart_ptr<PNode_Pred> node;
        const char* line;
        const char* bracketed;
        const char* indexedPhase;
        const char* otherPhase;
        // AND keeps records 1 and 2, which are in all four lists; OR joins four single records.
        uint32_t rows;
    } cases[] = {
        {"AND", Make<PNode_Pred_And>({{"N1", {1, 2}}, {"I1", {1, 2, 3}}, {"N2", {1, 2, 5}}, {"I2", {1, 2, 4}}}),
         "PNode_And", "AND", "AND Indexed operands", "AND Non-Indexed operands", 2},
        {"OR", Make<PNode_Pred_Or>({{"N1", {4}}, {"I1", {1}}, {"N2", {5}}, {"I2", {2}}}), "PNode_Or", "OR",
         "OR Indexed operands", "OR Non-Indexed operands", 4},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        mLog.clear();
        sClockReads = 0;
        const smart_ptr<BitSet> answer = item.node->Execute(nullptr, mExplain);
        EXPECT_EQ(item.rows, answer->get_Count()) << item.label;
        // The two-ended exchange swaps N1 and I2 and stops.
        const std::string order[] = {"I2", "I1", "N2", "N1"};
        // The dump follows the run and shows the reordered children. The exchange does not keep
        // the listed order within a phase: from N1, I1, N2, I2 it makes I2, I1, N2, N1, with I2
        // ahead of I1.
        EXPECT_EQ(std::string(item.line) + "\n  I2\n  I1\n  N2\n  N1\n", DumpOf(*item.node)) << item.label;
        ASSERT_EQ(4u, mLog.size()) << item.label;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(order[i], mLog[i].name) << item.label;

        ASSERT_EQ(1u, ChildCount(*mExplain)) << item.label;
        const Node_Explain& entry = ChildOf(*mExplain, 1);
        EXPECT_EQ("Predicate", Narrow(entry.mKind)) << item.label;
        EXPECT_EQ(item.bracketed, Narrow(entry.mObject)) << item.label;
        EXPECT_TRUE(entry.mRowsShown) << item.label;
        EXPECT_EQ(item.rows, entry.mRows) << item.label;
        ASSERT_EQ(2u, ChildCount(entry)) << item.label;
        const char* phases[] = {item.indexedPhase, item.otherPhase};
        for (uint32_t p = 1; p <= 2; ++p)
        {
            const Node_Explain& phase = ChildOf(entry, p);
            EXPECT_EQ(phases[p - 1], Narrow(phase.mAction)) << item.label;
            EXPECT_TRUE(phase.mRowsShown) << item.label;
            ASSERT_EQ(2u, ChildCount(phase)) << item.label;
            EXPECT_EQ(order[2 * (p - 1)], Narrow(ChildOf(phase, 1).mKind)) << item.label;
            EXPECT_EQ(order[2 * (p - 1) + 1], Narrow(ChildOf(phase, 2).mKind)) << item.label;
        }
        // Two readings each for the node and its two phases make six; the scripted children read
        // no clock.
        EXPECT_EQ(6u, sClockReads) << item.label << ": start and end of the node and of each phase";

        sClockReads = 0;
        item.node->Execute(nullptr, nullptr);
        EXPECT_EQ(0u, sClockReads) << item.label << ": no explain node, no clock";
    }
}

TEST_F(AndOrNodeTest, AnAndStoppedByANullAnswerWritesOnlyTheIndexedPhase)
{
    // I1's null ends the run before the second phase begins, so that phase has no entry, while the
    // entries already open are still finished with a row count of 0.
    const smart_ptr<PNode_Pred> node = Make<PNode_Pred_And>({{"I1", {}, true}, {"N1", {1}}});
    EXPECT_FALSE(node->Execute(nullptr, mExplain));
    const Node_Explain& entry = ChildOf(*mExplain, 1);
    EXPECT_TRUE(entry.mRowsShown);
    EXPECT_EQ(0u, entry.mRows);
    ASSERT_EQ(1u, ChildCount(entry));
    EXPECT_EQ("AND Indexed operands", Narrow(ChildOf(entry, 1).mAction));
    EXPECT_EQ(0u, ChildOf(entry, 1).mRows);
}

} // namespace
} // namespace qmx
