#include <string>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/search/Query.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_CmpOp_Desc.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/engine/search/TableSearchKit.h"

namespace qmx
{
namespace
{

using Items = ENode_Func::ArgArray;

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}

smart_ptr<I_ENode> Double(double value)
{
    return smart_ptr<I_ENode>(new ENode_Double(value));
}

// A value of the type that is known only for each record.
smart_ptr<I_ENode> Variable(I_ENode::ResultType type)
{
    return smart_ptr<I_ENode>(new test::ScriptedOperand(type));
}

smart_ptr<Items> List(std::initializer_list<smart_ptr<I_ENode>> items)
{
    const smart_ptr<Items> list(new Items(4, true));
    for (const smart_ptr<I_ENode>& item : items)
        list->AddItem(item);
    return list;
}

// The integer constant a folding answered; -1 for another answer, -2 for none.
int64_t Folded(const smart_ptr<I_ENode>& answer)
{
    if (!answer)
        return -2;
    return dynamic_cast<ENode_Int*>(answer.get()) ? answer->llong_val(0) : -1;
}

using RangeFolding = test::PredTest;

// IN folds when the tested constant is among the items, and otherwise drops the
// items that repeat an earlier one, compared in the earlier one's domain.
TEST_F(RangeFolding, InFoldsAFoundValueAndDropsRepeatedItems)
{
    EXPECT_EQ(1, Folded(ENode_Pred_In(Int(5), List({Int(7), Int(5)}), false).OptimiseSelf()));
    EXPECT_EQ(0, Folded(ENode_Pred_In(Int(5), List({Int(7), Int(5)}), true).OptimiseSelf()));

    ENode_Pred_In repeated(Variable(I_ENode::kResult_Int), List({Int(1), Int(2), Int(1), Double(2.0)}), false);
    EXPECT_EQ(-2, Folded(repeated.OptimiseSelf()));
    ASSERT_EQ(2u, repeated.get_ChildCount());
    EXPECT_EQ(1, repeated.get_Child(1)->llong_val(0));
    EXPECT_EQ(2, repeated.get_Child(2)->llong_val(0));

    ENode_Pred_In doubles(Variable(I_ENode::kResult_Double), List({Double(1.5), Double(2.5), Double(1.5)}), false);
    doubles.OptimiseSelf();
    ASSERT_EQ(2u, doubles.get_ChildCount());
    EXPECT_EQ(2.5, doubles.get_Child(2)->double_val(0));
}

// BETWEEN folds what its constants decide and keeps what they do not.
TEST_F(RangeFolding, BetweenFoldsWhatItsConstantsDecide)
{
    const auto x = [] { return Variable(I_ENode::kResult_Int); };
    const struct
    {
        const char* form;
        smart_ptr<I_ENode> value, low, high;
        bool isNot;
        int64_t folded;
    } cases[] = {
        {"x BETWEEN 5 AND 3", x(), Int(5), Int(3), false, 0},
        {"x NOT BETWEEN 5 AND 3", x(), Int(5), Int(3), true, 1},
        {"7 BETWEEN 9 AND y", Int(7), Int(9), x(), false, 0},
        {"7 BETWEEN y AND 5", Int(7), x(), Int(5), false, 0},
        {"7 NOT BETWEEN y AND 5", Int(7), x(), Int(5), true, 1},
        {"4 BETWEEN y AND 5", Int(4), x(), Int(5), false, -2},
        {"x BETWEEN 1 AND 5", x(), Int(1), Int(5), false, -2},
        {"3 BETWEEN 1 AND 5", Int(3), Int(1), Int(5), false, 1},
        {"6 NOT BETWEEN 1 AND 5", Int(6), Int(1), Int(5), true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.folded, Folded(ENode_Pred_Between(c.value, c.low, c.high, c.isNot).OptimiseSelf()));
    }
    for (const bool isNot : {false, true})
    {
        const smart_ptr<I_ENode> equality = ENode_Pred_Between(x(), Int(3), Int(3), isNot).OptimiseSelf();
        const auto* comparison = dynamic_cast<ENode_Pred*>(equality.get());
        ASSERT_NE(nullptr, comparison);
        EXPECT_EQ(isNot ? kPred_NotEqual : kPred_Equal, comparison->get_PredType());
    }
}

// Over the fields of table T: f (1, NULL, 1, 2, NULL) and g (1, 1, 0, 1, 0).
class RangeOverFields : public test::TableSearchFixture
{
protected:
    std::vector<uint32_t> Selected(I_ENode* where)
    {
        const smart_ptr<Query> query(new Query(TableEx(), smart_ptr<I_ENode>(where), false));
        return test::IdsOf(query->Execute(nullptr));
    }
};

// A scan selects the records the predicates are true for; a NULL value selects
// none, for IN and NOT IN, BETWEEN and NOT BETWEEN alike.
TEST_F(RangeOverFields, ScansSelectWhereTheValueIsKnownAndInRange)
{
    using Ids = std::vector<uint32_t>;
    EXPECT_EQ((Ids{1, 3, 4}), Selected(new ENode_Pred_In(Leaf(mF), List({Int(1), Int(2)}), false)));
    EXPECT_EQ((Ids{4}), Selected(new ENode_Pred_In(Leaf(mF), List({Int(1)}), true)));
    EXPECT_EQ((Ids{4}), Selected(new ENode_Pred_Between(Leaf(mF), Int(2), Int(5), false)));
    EXPECT_EQ((Ids{1, 3}), Selected(new ENode_Pred_Between(Leaf(mF), Int(2), Int(5), true)));
    EXPECT_EQ((Ids{1, 3, 4}), Selected(new ENode_Pred_Between(Leaf(mF), Leaf(mG), Int(2), false)));
}

// The field an IN is about is its tested expression's, only while every item is
// constant; leaves of one field fold as known equal.
TEST_F(RangeOverFields, InAnswersItsTestedFieldAndFoldsLeavesOfOneField)
{
    ENode_Pred_In constants(Leaf(mF), List({Int(1), Int(2)}), false);
    EXPECT_EQ(static_cast<I_FieldEx*>(mF.get()), constants.DefineUsedField());
    EXPECT_EQ(static_cast<I_Field*>(mF.get()), constants.GetSingleField());
    ENode_Pred_In mixed(Leaf(mF), List({Int(1), Leaf(mG)}), false);
    EXPECT_EQ(nullptr, mixed.DefineUsedField());

    EXPECT_EQ(1, Folded(ENode_Pred_In(Leaf(mF), List({Leaf(mG), Leaf(mF)}), false).OptimiseSelf()));
    EXPECT_EQ(-2, Folded(ENode_Pred_In(Leaf(mF), List({Leaf(mG)}), false).OptimiseSelf()));
    EXPECT_EQ(1, Folded(ENode_Pred_Between(Leaf(mF), Leaf(mF), Leaf(mF), false).OptimiseSelf()));
    EXPECT_EQ(0, Folded(ENode_Pred_Between(Leaf(mF), Leaf(mF), Leaf(mF), true).OptimiseSelf()));
}

} // namespace
} // namespace qmx
