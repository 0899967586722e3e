/*
 * Checks the predicate node that tells whether an operand is NULL, in its plain and its negated
 * form. Scripted operands give a known value or NULL for a chosen record, and the node is
 * evaluated on those records. Leaves over fields of settable nullability then drive OptimiseSelf,
 * which answers a constant node when the field rules NULL out and a null pointer when nothing
 * folds. The last test builds the node through its factory function.
 */
#include "engine/search/predicates/ENode_Pred_IsNull.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/support/FakeFieldEx.h"

namespace qmx
{
namespace
{

using test::ScriptedOperand;

// A field whose nullability the test sets.
class NullableField : public test::FakeFieldEx
{
public:
    explicit NullableField(bool nullable)
        : FakeFieldEx(String("f"), kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1))),
          mNullable(nullable)
    {
    }
    bool get_Nullable() const override { return mNullable; }

private:
    bool mNullable;
};

class IsNullTest : public test::PredTest
{
};

TEST_F(IsNullTest, AnswersWhetherTheValueIsNullAndIsNeverUnknown)
{
    // Record 1 holds 0, record 2 is NULL.
    const smart_ptr<ScriptedOperand> operand(new ScriptedOperand(I_ENode::kResult_Int));
    // Zero is a value, so a node that confused 0 with NULL would fail the cases of record 1.
    operand->put_Number(1, 0);
    const struct
    {
        bool notNull;
        uint32_t recId;
        int32_t expected;
    } cases[] = {{false, 1, 0}, {false, 2, 1}, {true, 1, 1}, {true, 2, 0}};
    for (const auto& item : cases)
    {
        const smart_ptr<ENode_Pred_IsNull> node(new ENode_Pred_IsNull(smart_ptr<I_ENode>(operand), item.notNull));
        EXPECT_EQ(item.expected, node->long_val(item.recId)) << item.notNull << " " << item.recId;
        // Read after long_val, so in the cases of record 2 the operand has just been NULL, yet the
        // predicate's own answer is known.
        EXPECT_FALSE(node->is_null()) << item.notNull << " " << item.recId;
        EXPECT_EQ(kPred_IsNull, node->get_PredType());
        EXPECT_EQ(item.notNull, node->get_NotFlag());
        EXPECT_EQ(std::string(item.notNull ? "IS NOT NUL" : "IS NULL"), node->get_NodeName());
    }
}

TEST_F(IsNullTest, OverAFieldThatCannotBeNullOptimisesToItsConstant)
{
    const smart_ptr<NullableField> required(new NullableField(false));
    const smart_ptr<NullableField> nullable(new NullableField(true));
    const auto leafOf = [](const smart_ptr<NullableField>& field)
    { return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, smart_ptr<I_FieldEx>(field.get()), kTriggerRef_None)); };
    for (const bool notNull : {false, true})
    {
        const smart_ptr<I_ENode> folded = ENode_Pred_IsNull(leafOf(required), notNull).OptimiseSelf();
        const auto* constant = dynamic_cast<const ENode_Int*>(folded.get());
        ASSERT_TRUE(constant) << notNull;
        // The field cannot hold NULL, so IS NULL folds to 0 and the negated form to 1.
        EXPECT_EQ(notNull ? 1 : 0, const_cast<ENode_Int*>(constant)->long_val(0)) << notNull;

        EXPECT_FALSE(ENode_Pred_IsNull(leafOf(nullable), notNull).OptimiseSelf()) << notNull;
        // A scripted operand is not a field leaf, so nothing proves that it cannot be NULL and no
        // folding is expected.
        const smart_ptr<I_ENode> other(new ScriptedOperand(I_ENode::kResult_Int));
        EXPECT_FALSE(ENode_Pred_IsNull(other, notNull).OptimiseSelf()) << notNull;
    }
}

TEST_F(IsNullTest, TheFactoryMakesIt)
{
    const smart_ptr<I_ENode> operand(new ScriptedOperand(I_ENode::kResult_Int));
    const smart_ptr<I_ENode> node(make_enode_pred_isnull(operand, true));
    const auto* test = dynamic_cast<const ENode_Pred_IsNull*>(node.get());
    ASSERT_TRUE(test);
    EXPECT_TRUE(test->get_NotFlag());
    // Children count from 1, and the node must hold the very operand that was passed in.
    EXPECT_EQ(operand, node->get_Child(1));
}

} // namespace
} // namespace qmx
