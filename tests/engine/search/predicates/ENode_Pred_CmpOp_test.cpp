/*
 * Checks which class New_Pred_CmpOp makes for an operator and two operands, and what preparation
 * does with comparisons that cannot be typed yet. The operands' result types choose among the
 * integer, double, buffered string and text classes. While an operand, or something below it, is
 * unresolved, the factory gives an ENode_Pred_CmpOp_Desc placeholder, and Preprocess later answers
 * the typed node, which the parent has to put in the placeholder's place. A NULL literal as an
 * operand gives the same placeholder, but its preparation throws a warning.
 */
#include "engine/search/predicates/ENode_Pred_CmpOp.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/search/predicates/ENode_Pred_CmpOp_Desc.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/search/predicates/xWarning.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTable.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::ScriptedOperand;

constexpr uint32_t kErrWarningNullCompare = 0x1501;

// A column reference not resolved yet: result type 0 until Preprocess answers the
// leaf it stands for.
class Unresolved : public ENode
{
public:
    explicit Unresolved(const smart_ptr<I_ENode>& resolved) : ENode(kNode_Other), mResolved(resolved) {}
    // A non-null answer from Preprocess is a replacement that the caller must store in place of
    // this node; a null answer, as in the last test, means the node stays.
    smart_ptr<I_ENode> Preprocess(Environment*) override { return mResolved; }

private:
    smart_ptr<I_ENode> mResolved;
};

class CmpOpFactoryTest : public test::PredTest
{
protected:
    void SetUp() override
    {
        PredTest::SetUp();
        mTable = new test::FakeTable(u"T");
    }

    // The field leaf of a new nullable field of the type (strings of 20 characters).
    smart_ptr<I_ENode> FieldLeaf(uint32_t type)
    {
        // Only the String type is given a length; the others, Text included, are created without
        // one.
        const int32_t chars = 20;
        smart_ptr<I_Value> value(internal::CreateValue(type, 1, type == kTypeString ? &chars : nullptr));
        smart_ptr<FakeFieldEx> field(new FakeFieldEx(String("f"), type, value, mTable.get()));
        mFields.push_back(field);
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, field, kTriggerRef_None));
    }

    static smart_ptr<ENode_Pred> Make(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right, EPredType type)
    {
        return smart_ptr<ENode_Pred>(ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type));
    }

    smart_ptr<test::FakeTable> mTable;
    std::vector<smart_ptr<FakeFieldEx>> mFields;
};

// In these cases double wins over integer and string, and a date is compared with an integer as an
// integer. Two strings use _Str only when both have a fixed length: a Text field or a text of
// variable length on either side gives _Text.
TEST_F(CmpOpFactoryTest, ResultTypesChooseTheTypedClass)
{
    // put_Text answers a reference to the operand, so & turns it back into the pointer that the
    // smart pointer takes over. No fixed length is set, which makes this a variable text.
    const smart_ptr<I_ENode> text(&(new ScriptedOperand(I_ENode::kResult_String))->put_Text(0, u"x"));
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> left;
        smart_ptr<I_ENode> right;
        EPredType type;
        const std::type_info& made;
    } cases[] = {
        {"integer field = double constant", FieldLeaf(kTypeLong), new ENode_Double(2.5), kPred_Equal,
         typeid(ENode_Pred_Equal_Double)},
        {"date field < integer constant", FieldLeaf(kTypeDate), new ENode_Int(7), kPred_Less,
         typeid(ENode_Pred_Less_Int)},
        {"two String fields", FieldLeaf(kTypeString), FieldLeaf(kTypeString), kPred_GreaterEqual,
         typeid(ENode_Pred_GreaterEqual_Str)},
        {"String field <> Text field", FieldLeaf(kTypeString), FieldLeaf(kTypeText), kPred_NotEqual,
         typeid(ENode_Pred_NotEqual_Text)},
        {"variable text <= String field", text, FieldLeaf(kTypeString), kPred_LessEqual,
         typeid(ENode_Pred_LessEqual_Text)},
        {"double field > string", FieldLeaf(kTypeDouble), FieldLeaf(kTypeString), kPred_Greater,
         typeid(ENode_Pred_Greater_Double)},
        {"type 0", FieldLeaf(kTypeLong), new ENode_Int(1), kPred_None, typeid(ENode_Pred)},
        {"type 10", FieldLeaf(kTypeLong), new ENode_Int(1), kPred_And, typeid(ENode_Pred)},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<ENode_Pred> node = Make(item.left, item.right, item.type);
        ASSERT_TRUE(node) << item.label;
        // Compares the exact class: a dynamic_cast would also accept a class derived from the
        // expected one.
        EXPECT_EQ(std::string(item.made.name()), typeid(*node).name()) << item.label;
        // kPred_None and kPred_And are not comparison operators. The factory still returns a node,
        // but it has dropped the operands and answers UNKNOWN, so the checks on the children below
        // do not apply.
        if (item.made == typeid(ENode_Pred))
        {
            EXPECT_EQ(0u, node->get_ChildCount()) << item.label;
            EXPECT_EQ(0, node->long_val(1));
            EXPECT_TRUE(node->is_null()) << item.label << " is UNKNOWN";
            continue;
        }
        EXPECT_EQ(item.type, node->get_PredType()) << item.label;
        EXPECT_EQ(item.left.get(), node->get_Child(1).get()) << item.label;
        EXPECT_EQ(item.right.get(), node->get_Child(2).get()) << item.label;
    }
}

// A fixed length whose buffer size is not usable (unbounded, or below the room
// of the zero and one unit) gives the comparison that allocates per record.
TEST_F(CmpOpFactoryTest, TextWithoutAUsableFixedSizeIsComparedAsText)
{
    for (const int32_t bytes : {-1, 0, 1})
    {
        smart_ptr<ScriptedOperand> odd(new ScriptedOperand(I_ENode::kResult_String));
        // The fixed length of 3 alone would allow the _Str class against a String field; only the
        // byte size rules it out.
        odd->put_FixedLength(3).put_Bytes(bytes);
        const smart_ptr<ENode_Pred> node = Make(FieldLeaf(kTypeString), odd, kPred_Equal);
        EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_Equal_Text*>(node.get())) << bytes;
    }
}

// The outer-join comparisons are made for their types whatever the operand types,
// keep both operands for the join construction and select no record.
TEST_F(CmpOpFactoryTest, OuterJoinComparisonsKeepTheirTypeAndSelectNothing)
{
    const struct
    {
        EPredType type;
        const char* name;
    } cases[] = {{kPred_StarEqual, "*="}, {kPred_EqualStar, "=*"}, {kPred_StarEqualStar, "*=*"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<I_ENode> left = FieldLeaf(kTypeLong);
        // The operator alone chooses the class here, so an operand without a known type must not
        // turn the comparison into a placeholder.
        const smart_ptr<I_ENode> right(new ScriptedOperand(I_ENode::kResult_Unknown));
        const smart_ptr<ENode_Pred> node = Make(left, right, c.type);
        EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_CmpOp*>(node.get()));
        EXPECT_EQ(c.type, node->get_PredType());
        EXPECT_STREQ(c.name, node->get_NodeName());
        ASSERT_EQ(2u, node->get_ChildCount());
        EXPECT_EQ(left.get(), node->get_Child(1).get());
        EXPECT_EQ(right.get(), node->get_Child(2).get());
        EXPECT_EQ(0, node->long_val(1));
        EXPECT_EQ(0, Make(FieldLeaf(kTypeLong), new ENode_Int(1), c.type)->long_val(1)) << "typed operands";
    }
}

TEST_F(CmpOpFactoryTest, OneOperandFormGivesABarePredicate)
{
    // The operand is dropped: the node has no children, even though a proper comparison operator
    // was given.
    const smart_ptr<ENode_Pred> node(ENode_Pred_CmpOp::New_Pred_CmpOp(FieldLeaf(kTypeLong), kPred_Equal));
    EXPECT_EQ(typeid(ENode_Pred), typeid(*node));
    EXPECT_EQ(0u, node->get_ChildCount());
}

TEST_F(CmpOpFactoryTest, UnresolvedOperandGivesAPlaceholderThatPreprocessTypes)
{
    const smart_ptr<I_ENode> leaf = FieldLeaf(kTypeLong);
    const smart_ptr<ENode_Pred> placeholder = Make(new Unresolved(leaf), new ENode_Int(3), kPred_Greater);
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_CmpOp_Desc*>(placeholder.get()));
    EXPECT_EQ(kPred_Greater, placeholder->get_PredType()) << "the planner sees the type before preparation";
    EXPECT_STREQ("CmpOp_Desc", placeholder->get_NodeName());

    // The parent puts the typed comparison in the placeholder's place.
    smart_ptr<ENode_Pred_Not> parent(new ENode_Pred_Not(placeholder));
    // Preparation has to go through a parent, because the placeholder cannot replace itself. The
    // Unresolved operand answers the integer leaf, the placeholder answers a Greater_Int over that
    // leaf and the constant 3, and the NOT stores it as child 1.
    parent->Preprocess(nullptr);
    const smart_ptr<I_ENode> typed = parent->get_Child(1);
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Greater_Int*>(typed.get()));
    EXPECT_EQ(leaf.get(), typed->get_Child(1).get());
    EXPECT_EQ(kPred_Greater, placeholder->get_PredType()) << "the placeholder itself is left as it was";
}

// balance * 2 = 3 over a DOUBLE column not yet bound: the product's type is not
// known before preparation, so the comparison waits, and compares doubles then.
TEST_F(CmpOpFactoryTest, AnExpressionOverAnUnresolvedColumnWaitsForPreparation)
{
    const smart_ptr<I_ENode> leaf = FieldLeaf(kTypeDouble);
    // The unresolved column sits one level below the operand, so the factory has to look into the
    // expression, not only at the operand itself.
    const smart_ptr<I_ENode> product(new ENode_Func_Arithmetic<MultOperator>(new Unresolved(leaf), new ENode_Int(2)));
    const smart_ptr<ENode_Pred> placeholder = Make(product, new ENode_Int(3), kPred_Equal);
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_CmpOp_Desc*>(placeholder.get()));

    smart_ptr<ENode_Pred_Not> parent(new ENode_Pred_Not(placeholder));
    parent->Preprocess(nullptr);
    // The column is a double, so the product is one too, and the integer 3 on the right does not
    // pull the comparison down to integers.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_Equal_Double*>(parent->get_Child(1).get()));

    // A NULL below an operand is no column to wait for.
    const smart_ptr<ENode_Pred> withNull =
        Make(new ENode_Func_Arithmetic<PlusOperator>(FieldLeaf(kTypeLong), new ENode_Null()), new ENode_Int(3),
             kPred_Equal);
    // The NULL literal does not hold up the typing: the integer field settles the sum, and the
    // integer comparison is made at once.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_Equal_Int*>(withNull.get()));
}

// The literal is recognised when the node is made, on either side, and is_CompareToNull tells so
// before preparation. The warning comes only from Preprocess, so building such a tree does not
// throw.
TEST_F(CmpOpFactoryTest, ComparisonWithTheNullLiteralIsAWarningAtPreparation)
{
    const smart_ptr<I_ENode> x = FieldLeaf(kTypeLong);
    const struct
    {
        const char* label;
        smart_ptr<I_ENode> left;
        smart_ptr<I_ENode> right;
        EPredType type;
    } cases[] = {{"x = NULL", x, new ENode_Null(), kPred_Equal}, {"NULL <> x", new ENode_Null(), x, kPred_NotEqual}};
    for (const auto& item : cases)
    {
        smart_ptr<I_ENode> node(make_enode_pred_cmp(item.left, item.type, item.right));
        ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_CmpOp_Desc*>(node.get())) << item.label;
        EXPECT_TRUE(dynamic_cast<ENode_Pred&>(*node).is_CompareToNull()) << item.label;
        try
        {
            node->Preprocess(nullptr);
            // Reached only when nothing was thrown. FAIL returns from the test, so the remaining
            // cases are not run.
            FAIL() << item.label;
        }
        catch (const xWarning& warning)
        {
            EXPECT_EQ(kErrWarningNullCompare, warning.get_ErrorCode()) << item.label;
            EXPECT_EQ(0, warning.get_Param(1).length()) << item.label;
        }
    }
}

TEST_F(CmpOpFactoryTest, ANullAtRunTimeIsNoCompareToNull)
{
    // y holds NULL for every record, but it is no NULL literal.
    const smart_ptr<I_ENode> y(new ScriptedOperand(I_ENode::kResult_Int));
    const smart_ptr<ENode_Pred> node = Make(FieldLeaf(kTypeLong), y, kPred_Equal);
    EXPECT_FALSE(node->is_CompareToNull());
    // A null answer means there is no replacement: the node is already typed and stays in its
    // place, and no warning is raised.
    EXPECT_EQ(nullptr, node->Preprocess(nullptr));
}

} // namespace
} // namespace qmx
