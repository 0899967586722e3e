/*
 * Builds plan nodes by hand over a six-slot test table and checks what each one hands back: the
 * set of record ids, the explain entry it writes and its dump text. A node gets its table through
 * the Plan it is built with, takes an optional selection (null stands for the whole table) and
 * answers a BitSet or null. Two helpers stand in for real parts: a condition that logs each
 * evaluation, so a test can see which records a scan visited, and a field node that compares
 * stored numbers. The fixture prepares the table, plan and explain root before each test, and
 * loops that check entries replace the root for every case.
 */
#include "engine/search/plan/PNode.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Not.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/PNode_Select.h"
#include "engine/search/plan/Plan.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/SearchTestTable.h"
#include "tests/support/SetIds.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Narrow;
using test::SearchTestField;
using test::SearchTestTable;
using Ids = std::vector<uint32_t>;

// The maximum is given apart from the ids, so a set can span every slot of the table, 6 here, even
// when its largest id is smaller. Ids are appended as listed, and the callers list them in
// ascending order.
smart_ptr<BitSet> SetOf(uint32_t maxValue, const Ids& ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

// A fresh stream starts without indentation, so the expected texts begin at the left edge and
// include the line end of each line.
std::string DumpOf(I_Node& node)
{
    test::RecordingTextStream stream;
    node.Dump(stream);
    return stream.get_Text();
}

// A condition true for the records given; it logs every evaluation (the RecID it
// was given and the table's current record) and throws at the record it is told to.
class LoggedCondition : public ENode
{
public:
    // Record slots count from 1, so the default throwAt of 0 matches no record and the condition
    // does not throw.
    LoggedCondition(const I_Table& table, std::set<uint32_t> trueFor, uint32_t throwAt = 0)
        : ENode(kNode_Other), mTable(table), mTrueFor(std::move(trueFor)), mThrowAt(throwAt)
    {
    }

    int32_t long_val(uint32_t recId) override
    {
        const uint32_t current = mTable.get_RecID();
        // Both logs are written before the throw below, so the failing record is the last one
        // logged.
        mGiven.push_back(recId);
        mCurrent.push_back(current);
        // RecID 0 means "the table's current record". A join mode scan passes 0, and the answer
        // then depends on where the table stands.
        const uint32_t record = recId != 0 ? recId : current;
        if (record == mThrowAt)
            throw std::runtime_error("condition failed");
        // A result of 0 must count as false and not as NULL.
        mIsNull = false;
        return mTrueFor.count(record) ? 1 : 0;
    }

    // The two logs run in parallel: the same index in each belongs to the same evaluation.
    Ids mGiven;
    Ids mCurrent;

private:
    // Held by reference, so the table must outlive the condition.
    const I_Table& mTable;
    std::set<uint32_t> mTrueFor;
    uint32_t mThrowAt;
};

// A field node for the tests: the records of the selection (all without one) whose
// value of the field equals the number.
class FieldEqualsNode : public PNode_Field
{
public:
    FieldEqualsNode(const smart_ptr<Plan>& plan, const smart_ptr<SearchTestField>& field, int32_t number)
        : PNode_Field(plan, smart_ptr<I_FieldEx>(field.get())), mNumber(number)
    {
    }

    void DumpSelf(I_OStream& stream) override { print(stream, "FieldEqualsNode"); }
    // Collects the matches in a new set and leaves the selection as it was. The explain argument
    // is ignored, so an entry found around this node in a test was written by another node.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>&) override
    {
        const smart_ptr<BitSet> source = selection ? selection : Table().SelectAllRecords();
        // The answer takes over the source's maximum, so it spans the same slots as the selection
        // or the table it came from.
        smart_ptr<BitSet> answer(new BitSet(source->get_MaxValue()));
        // The records are read into a clone, not into the value object that the field itself hands
        // out.
        const smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
        for (const uint32_t id : IdsOf(source))
        {
            mField->ReadValue(id, value);
            // NULL is tested first, so a record without a value cannot match on whatever number
            // the value object reports.
            if (!value->get_IsNull() && value->get_Long() == mNumber)
                answer->Append(id);
        }
        return answer;
    }

private:
    int32_t mNumber;
};

// Gives each test the same table, two number fields, a plan over the table and an empty explain
// root. The expected ids in the tests are worked out from the values stored in SetUp, so changing
// those values changes the expectations too.
class PlanNodeTest : public test::PredTest
{
protected:
    // T: record slots 1..6, record 6 deleted; f holds 1, NULL, 1, 2, NULL and g
    // holds 1 in records 2 and 4, 0 elsewhere.
    void SetUp() override
    {
        PredTest::SetUp();
        // Slot 6 exists but holds no live record. A complement taken over the slots instead of the
        // live records would wrongly contain 6.
        mTable = new SearchTestTable(u"T", 6, {1, 2, 3, 4, 5});
        mF = MakeField("f");
        mG = MakeField("g");
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
        // A negative number marks NULL: nothing is stored for records 2 and 5, which leaves them
        // without a value of f.
        const int32_t f[] = {1, -1, 1, 2, -1};
        for (uint32_t r = 1; r <= 5; ++r)
        {
            if (f[r - 1] >= 0)
            {
                value->put_Long(f[r - 1]);
                mF->put_Stored(r, *value);
            }
            value->put_Long(r == 2 || r == 4 ? 1 : 0);
            mG->put_Stored(r, *value);
        }
        mPlan = new Plan(smart_ptr<I_TableEx>(mTable.get()));
        mExplain = new Node_Explain();
    }

    // The new field is also added to the table. It has no stored values until a test puts them.
    smart_ptr<SearchTestField> MakeField(const char* name)
    {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
        smart_ptr<SearchTestField> field(new SearchTestField(String(name), kTypeLong, value, *mTable));
        mTable->AddSearchField(field.get());
        return field;
    }

    // The field goes on the left and the constant on the right.
    smart_ptr<I_ENode> Equals(const smart_ptr<SearchTestField>& field, int64_t number)
    {
        smart_ptr<I_ENode> leaf(ENode_Field::Factory(nullptr, smart_ptr<I_FieldEx>(field.get()), kTriggerRef_None));
        return smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(leaf, new ENode_Int(number), kPred_Equal));
    }

    // The only entry under the explain root.
    Node_Explain& Entry() const
    {
        EXPECT_TRUE(mExplain->mChildren);
        EXPECT_EQ(1u, mExplain->mChildren->get_Count());
        // Positions in the child list count from 1, so this is the first entry.
        return static_cast<Node_Explain&>(*mExplain->mChildren->get_ItemAt(1));
    }

    // The position counts from 1, so the child count itself is the position of the last entry.
    static Node_Explain& ChildOf(const Node_Explain& entry, uint32_t position)
    {
        return static_cast<Node_Explain&>(*entry.mChildren->get_ItemAt(position));
    }

    smart_ptr<SearchTestTable> mTable;
    smart_ptr<SearchTestField> mF;
    smart_ptr<SearchTestField> mG;
    smart_ptr<Plan> mPlan;
    smart_ptr<Node_Explain> mExplain;
};

TEST_F(PlanNodeTest, ConstantNodesAnswerTheSelectionOrAllRecordsOrNothing)
{
    const smart_ptr<PNode> all(new PNode_Select_All(mPlan));
    const smart_ptr<PNode> none(new PNode_Select_None(mPlan));
    const smart_ptr<BitSet> selection = SetOf(6, {2, 5});

    // With a selection the node answers the same object, not an equal copy, which is why the
    // pointers are compared.
    EXPECT_EQ(selection.get(), all->Execute(selection, mExplain).get());
    EXPECT_EQ((Ids{1, 2, 3, 4, 5}), IdsOf(all->Execute(nullptr, mExplain)));
    // "Nothing" is a null answer here, not an empty set, so callers of a node have to expect null.
    EXPECT_FALSE(none->Execute(selection, mExplain));
    EXPECT_FALSE(none->Execute(nullptr, mExplain));
    EXPECT_FALSE(mExplain->mChildren) << "constant nodes record no explain entry";
    EXPECT_EQ((Ids{2, 5}), IdsOf(selection));

    EXPECT_EQ("PNode_Select_All\n", DumpOf(*all));
    EXPECT_EQ("PNode_Select_None\n", DumpOf(*none));
}

TEST_F(PlanNodeTest, PlanRunsItsRootOverTheWholeTable)
{
    // A plan without a root answers null instead of failing.
    EXPECT_FALSE(mPlan->Execute(nullptr)) << "no root yet";
    mPlan->put_Root(new PNode_Scan(mPlan, Equals(mF, 1), false));
    EXPECT_EQ((Ids{1, 3}), IdsOf(mPlan->Execute(mExplain)));
    EXPECT_EQ("EXPR", Narrow(Entry().mKind));
    EXPECT_EQ(mPlan.get(), mPlan->get_Root()->get_Plan());
}

// NOT treats its child by kind. Over a field node the records whose field is NULL are left out as
// well: within {1, 2, 4} the child finds 1, record 2 is NULL, and only 4 remains. Over other nodes
// it is the plain complement, and a child that answers null, as the "none" node does, yields all
// live records.
TEST_F(PlanNodeTest, NotAnswersTheRecordsOfTheSelectionThatTheChildDidNotFind)
{
    const auto notOver = [this](PNode* child) { return smart_ptr<PNode>(new PNode_Not(mPlan, child)); };
    const struct
    {
        const char* label;
        smart_ptr<PNode> node;
        std::vector<uint32_t> selection; // none when empty
        Ids expected;
    } cases[] = {
        // f = 1 finds 1 and 3; records 2 and 5 are NULL and stay out.
        {"NOT f = 1", notOver(new FieldEqualsNode(mPlan, mF, 1)), {}, {4}},
        {"NOT f = 1 within {1, 2, 4}", notOver(new FieldEqualsNode(mPlan, mF, 1)), {1, 2, 4}, {4}},
        {"NOT f = 1 within {1, 3}", notOver(new FieldEqualsNode(mPlan, mF, 1)), {1, 3}, {}},
        // Over any other node: the plain complement within the table.
        {"NOT scan of g = 1", notOver(new PNode_Scan(mPlan, Equals(mG, 1), false)), {}, {1, 3, 5}},
        {"NOT scan of g = 1 within {2, 3}", notOver(new PNode_Scan(mPlan, Equals(mG, 1), false)), {2, 3}, {3}},
        {"NOT none", notOver(new PNode_Select_None(mPlan)), {}, {1, 2, 3, 4, 5}},
        {"NOT all within {2, 5}", notOver(new PNode_Select_All(mPlan)), {2, 5}, {}},
    };
    for (const auto& item : cases)
    {
        // An empty list in the table means that no selection is passed, which is not the same as
        // passing an empty set.
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(6, item.selection);
        EXPECT_EQ(item.expected, IdsOf(item.node->Execute(selection, nullptr))) << item.label;
        if (selection)
        {
            // The inversion must not be done in place on the set that the caller passed in.
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label << ": the selection is the caller's";
        }
    }
}

// The row counts are those after the inversion: NOT f = 1 leaves record 4, so 1 row, and NOT g = 1
// leaves 1, 3 and 5, so 3 rows. Kind and name depend on the child: the field's name over a field
// node, the table's name over a scan.
TEST_F(PlanNodeTest, NotWritesItsEntryAroundTheInversion)
{
    const struct
    {
        const char* label;
        smart_ptr<PNode> child;
        const char* kind;
        const char* name;
        uint32_t rows;
    } cases[] = {
        {"over a field node", new FieldEqualsNode(mPlan, mF, 1), "Field", "f", 1},
        {"over a scan", new PNode_Scan(mPlan, Equals(mG, 1), false), "Table", "T", 3},
    };
    for (const auto& item : cases)
    {
        // Entry() expects exactly one entry under the root, so every case needs a fresh root.
        mExplain = new Node_Explain();
        const smart_ptr<PNode> node(new PNode_Not(mPlan, item.child));
        node->Execute(nullptr, mExplain);
        const Node_Explain& entry = Entry();
        EXPECT_EQ(item.kind, Narrow(entry.mKind)) << item.label;
        EXPECT_EQ(item.name, Narrow(entry.mObject)) << item.label;
        EXPECT_EQ("Not", Narrow(entry.mAction)) << item.label;
        EXPECT_EQ(item.rows, entry.mRows) << item.label;
        EXPECT_TRUE(entry.mRowsShown) << item.label;
        // The child's entries and the inversion's go under the NOT entry.
        ASSERT_TRUE(entry.mChildren) << item.label;
        // The inversion runs after the child, so its entry is the last one, behind whatever the
        // child has written.
        const Node_Explain& last = ChildOf(entry, entry.mChildren->get_Count());
        EXPECT_EQ(item.kind, Narrow(last.mKind)) << item.label;
        EXPECT_EQ("InvertSelection", Narrow(last.mAction)) << item.label;
    }
}

// A NOT can use an index exactly when its child can, as the two pairs of cases show. A scan and
// "select all" cannot.
TEST_F(PlanNodeTest, IndexedSearchAndDumpOfNot)
{
    // No values are stored for this field, since the test asks nodes about it but does not execute
    // them.
    const smart_ptr<SearchTestField> indexed = MakeField("i");
    indexed->put_Indexed(true);
    const struct
    {
        const char* label;
        smart_ptr<PNode> node;
        bool expected;
    } cases[] = {
        {"field node on an indexed field", new FieldEqualsNode(mPlan, indexed, 1), true},
        {"field node on a plain field", new FieldEqualsNode(mPlan, mF, 1), false},
        {"NOT over an indexed field node", new PNode_Not(mPlan, new FieldEqualsNode(mPlan, indexed, 1)), true},
        {"NOT over a plain field node", new PNode_Not(mPlan, new FieldEqualsNode(mPlan, mF, 1)), false},
        {"scan", new PNode_Scan(mPlan, Equals(mF, 1), false), false},
        {"select all", new PNode_Select_All(mPlan), false},
    };
    for (const auto& item : cases)
        EXPECT_EQ(item.expected, item.node->CanDoIndexedSearch()) << item.label;

    const smart_ptr<PNode> node(new PNode_Not(mPlan, new FieldEqualsNode(mPlan, indexed, 1)));
    // The dump of a NOT names only the node itself; the child does not appear in it.
    EXPECT_EQ("PNode_Not\n", DumpOf(*node));
    const smart_ptr<PNode_Field> fieldNode(new FieldEqualsNode(mPlan, indexed, 1));
    EXPECT_EQ(static_cast<I_FieldEx*>(indexed.get()), fieldNode->get_FieldEx().get());
}

// A scan evaluates the condition for the records of its source only. In the first case the
// condition holds for 1 and 4, but 1 is outside the selection {2, 4} and is not visited, so the
// answer is 4 alone.
TEST_F(PlanNodeTest, ScanVisitsTheSourceAndTakesTheTrueRecords)
{
    const struct
    {
        const char* label;
        std::vector<uint32_t> selection; // none when empty
        std::set<uint32_t> trueFor;
        Ids visited;
        Ids expected;
    } cases[] = {
        {"selection {2, 4}", {2, 4}, {1, 4}, {2, 4}, {4}},
        {"whole table", {}, {1, 4, 5}, {1, 2, 3, 4, 5}, {1, 4, 5}},
        {"nothing true", {1, 3}, {}, {1, 3}, {}},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        const smart_ptr<LoggedCondition> condition(new LoggedCondition(*mTable, item.trueFor));
        const smart_ptr<PNode> scan(new PNode_Scan(mPlan, condition, false));
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(6, item.selection);
        const smart_ptr<BitSet> answer = scan->Execute(selection, mExplain);
        // Even when no record is true the answer is an empty set, unlike the null of a scan that
        // had nothing to visit.
        ASSERT_TRUE(answer) << item.label << ": a scan that visits records answers a set";
        EXPECT_EQ(6u, answer->get_MaxValue()) << item.label;
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        EXPECT_EQ(item.visited, condition->mGiven) << item.label;
        // The record id is passed to the condition directly, so the table's current record has no
        // part in it.
        EXPECT_EQ(0u, mTable->get_Moves()) << item.label << ": ordinary mode does not move the table";

        const Node_Explain& entry = Entry();
        EXPECT_EQ("EXPR", Narrow(entry.mKind)) << item.label;
        EXPECT_EQ("", Narrow(entry.mObject)) << item.label;
        EXPECT_EQ("Scan of column", Narrow(entry.mAction)) << item.label;
        // Rows to scan counts the records visited, while the row count further down is the number
        // taken.
        EXPECT_EQ(item.visited.size(), entry.mRowsToScan) << item.label;
        EXPECT_TRUE(entry.mRowsToScanShown) << item.label;
        EXPECT_EQ(item.expected.size(), entry.mRows) << item.label;
        EXPECT_TRUE(entry.mRowsShown) << item.label;
    }
}

// With nothing to visit the answer is null and the condition is not evaluated. The explain entry
// is written all the same, with zero for both counts.
TEST_F(PlanNodeTest, ScanOfNoRecordsAnswersNull)
{
    const smart_ptr<SearchTestTable> empty(new SearchTestTable(u"E", 4, {}));
    const smart_ptr<SearchTestTable> unmapped(new SearchTestTable(u"U", 4, {1, 2}));
    // The table still has records 1 and 2, but without a record map the scan finds none to visit.
    unmapped->put_HasRecordMap(false);
    const struct
    {
        const char* label;
        smart_ptr<SearchTestTable> table;
        smart_ptr<BitSet> selection;
    } cases[] = {
        {"empty table", empty, nullptr},
        {"table without a record map", unmapped, nullptr},
        {"empty selection", mTable, SetOf(6, {})},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        // A scan takes its table from the plan, so every case needs a plan over its own table.
        const smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(item.table.get())));
        const smart_ptr<LoggedCondition> condition(new LoggedCondition(*item.table, {1, 2}));
        const smart_ptr<PNode> scan(new PNode_Scan(plan, condition, false));
        EXPECT_FALSE(scan->Execute(item.selection, mExplain)) << item.label;
        EXPECT_TRUE(condition->mGiven.empty()) << item.label;
        EXPECT_EQ(0u, Entry().mRowsToScan) << item.label;
        EXPECT_EQ(0u, Entry().mRows) << item.label;
    }
}

// In join mode the scan moves the table to each record and passes RecID 0, so the condition has to
// read the current record. The first log therefore shows four zeros and the second the real ids.
TEST_F(PlanNodeTest, JoinModeScanReadsTheCurrentRecord)
{
    const smart_ptr<LoggedCondition> condition(new LoggedCondition(*mTable, {2, 3}));
    const smart_ptr<PNode> scan(new PNode_Scan(mPlan, condition, true));
    EXPECT_EQ((Ids{2, 3}), IdsOf(scan->Execute(SetOf(6, {1, 2, 3, 4}), mExplain)));
    EXPECT_EQ((Ids{0, 0, 0, 0}), condition->mGiven);
    EXPECT_EQ((Ids{1, 2, 3, 4}), condition->mCurrent);
    EXPECT_EQ(4u, mTable->get_RecID()) << "the table stays on the last record visited";
    EXPECT_EQ("Scan of Join Table on condition(s) which could not be resolved before join",
              Narrow(Entry().mAction));

    // A field leaf read for RecID 0 follows the table's current record.
    const smart_ptr<PNode> fieldScan(new PNode_Scan(mPlan, Equals(mF, 1), true));
    // Run without a selection or an explain root: both may be null.
    EXPECT_EQ((Ids{1, 3}), IdsOf(fieldScan->Execute(nullptr, nullptr)));
}

TEST_F(PlanNodeTest, ScanOfAnOrTakesARecordWhoseOtherSideIsTrue)
{
    // f = 1 OR g = 1: record 2 has a NULL f and g = 1; record 5 a NULL f and g = 0.
    const smart_ptr<ENode_Pred> condition(new ENode_Pred_Or());
    condition->AddChild(Equals(mF, 1));
    condition->AddChild(Equals(mG, 1));
    const smart_ptr<PNode> scan(new PNode_Scan(mPlan, smart_ptr<I_ENode>(condition.get()), false));
    // UNKNOWN OR true is true, which brings in record 2. UNKNOWN OR false stays UNKNOWN, which
    // keeps 5 out. Record 3 comes in through f alone and record 4 through g alone.
    EXPECT_EQ((Ids{1, 2, 3, 4}), IdsOf(scan->Execute(nullptr, nullptr)));
}

// The entry and its rows to scan, all 5 live records, are written before the first evaluation; the
// action text and the row count only follow a completed scan. An exception at record 3 therefore
// leaves an entry that is half filled.
TEST_F(PlanNodeTest, ScanFailureDropsThePartialAnswer)
{
    const smart_ptr<LoggedCondition> condition(new LoggedCondition(*mTable, {1, 2}, 3));
    const smart_ptr<PNode> scan(new PNode_Scan(mPlan, condition, false));
    EXPECT_THROW(scan->Execute(nullptr, mExplain), std::runtime_error);
    // Records 4 and 5 are not visited after the failure.
    EXPECT_EQ((Ids{1, 2, 3}), condition->mGiven);
    const Node_Explain& entry = Entry();
    EXPECT_EQ("EXPR", Narrow(entry.mKind));
    EXPECT_EQ(5u, entry.mRowsToScan);
    EXPECT_TRUE(entry.mAction.isEmpty()) << "an interrupted scan has no DO text";
    EXPECT_FALSE(entry.mRowsShown);
}

// The expected text comes from dumping the condition itself on a stream indented by one step, so
// the test fixes the nesting and not the wording of the condition's own dump.
TEST_F(PlanNodeTest, ScanDumpShowsTheConditionOneStepDeeper)
{
    const smart_ptr<I_ENode> condition(new ENode_Int(1));
    test::RecordingTextStream deeper;
    deeper.IndentRight();
    smart_ptr<I_Node>(condition)->Dump(deeper);

    const smart_ptr<PNode> scan(new PNode_Scan(mPlan, condition, false));
    EXPECT_EQ("PNode_Scan\n" + deeper.get_Text(), DumpOf(*scan));
    const smart_ptr<PNode> bare(new PNode_Scan(mPlan, nullptr, false));
    // A scan without a condition can still be dumped, with a placeholder line where the condition
    // would be.
    EXPECT_EQ("PNode_Scan\n  NUL\n", DumpOf(*bare));
}

} // namespace
} // namespace qmx
