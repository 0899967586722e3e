/*
 * Checks how an indirect expression node, which stands in front of another node, decides on
 * assignment between writing into the node it is bound to and binding to the new one. The fixture
 * gives each test a fresh unbound node. The tests then assign constants, a string or an expression
 * that refers back to the node, and compare get_Target with pointers they kept. Because they also
 * hold the bound node themselves, they can tell a value written into it from a changed binding.
 */
#include "engine/expr/ENode_Indirect.h"

#include <gtest/gtest.h>

#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

// Its argument plus one, with a double result type so that only its reference to
// the indirect node can make an assignment write into the bound node.
class AddOne : public ENode_Func
{
public:
    explicit AddOne(const smart_ptr<I_ENode>& arg) : ENode_Func(arg) { InitInfo("addone", 1, 1); }
    void SetResultType() override { mResultType = kResult_Double; }
    int32_t long_val(uint32_t recId) override { return ChildAt(1)->long_val(recId) + 1; }
};

// Counts the put_CurrentRecID calls that reach it.
class RecIdProbe : public ENode_Int
{
public:
    RecIdProbe() : ENode_Int(0) {}
    void put_CurrentRecID(uint32_t) override { ++mCalls; }
    int mCalls = 0;
};

class ENode_IndirectTest : public test::ExprTest
{
protected:
    smart_ptr<ENode_Indirect> mNode{new ENode_Indirect};
};

TEST_F(ENode_IndirectTest, NewNodeReadsTheNullConstant)
{
    EXPECT_FALSE(mNode->get_IsAssigned());
    EXPECT_TRUE(mNode->is_null());
    EXPECT_EQ(I_ENode::kFunc_Null, mNode->get_FuncType());
    EXPECT_EQ(0, mNode->long_val(0));
    EXPECT_EQ("ENode_Indirect\n", DumpOf(*mNode));
}

TEST_F(ENode_IndirectTest, AssignBindsWritesIntoAndRebinds)
{
    smart_ptr<ENode_Int> first(new ENode_Int(5));
    mNode->Assign(smart_ptr<I_ENode>(first.get()));
    EXPECT_TRUE(mNode->get_IsAssigned());
    EXPECT_EQ(first.get(), mNode->get_Target().get());
    EXPECT_EQ(I_ENode::kResult_Int, mNode->get_ResultType());
    EXPECT_FALSE(mNode->is_null());
    EXPECT_EQ(5, mNode->long_val(0));

    // first must take over the 7 in place of its 5; the temporary node only supplies the value and
    // does not become the target.
    mNode->Assign(smart_ptr<I_ENode>(new ENode_Int(7)));
    EXPECT_EQ(first.get(), mNode->get_Target().get()) << "same result type: written into the bound node";
    EXPECT_EQ(7, first->get_Value());

    smart_ptr<I_ENode> text(new ENode_Str(String("12")));
    mNode->Assign(text);
    EXPECT_EQ(text.get(), mNode->get_Target().get()) << "another result type rebinds";
    EXPECT_EQ(7, first->get_Value());
    EXPECT_EQ(I_ENode::kResult_String, mNode->get_ResultType());
}

TEST_F(ENode_IndirectTest, SelfReferencingValueIsCopiedNotBound)
{
    smart_ptr<ENode_Int> bound(new ENode_Int(5));
    mNode->Assign(smart_ptr<I_ENode>(bound.get()));
    // The sum reads through mNode, so binding mNode to it would make long_val call itself without
    // end. The value has to be worked out first, 5 + 1 = 6, and stored in bound.
    smart_ptr<I_ENode> next(new AddOne(smart_ptr<I_ENode>(mNode.get())));
    // Guards the premise: bound has an Int result, and with equal types the value would be written
    // into it even without a self-reference.
    ASSERT_EQ(I_ENode::kResult_Double, next->get_ResultType());
    mNode->Assign(next);
    EXPECT_EQ(bound.get(), mNode->get_Target().get());
    EXPECT_EQ(6, mNode->long_val(0));
}

TEST_F(ENode_IndirectTest, IndirectAssignNeverRebinds)
{
    smart_ptr<ENode_Int> bound(new ENode_Int(1));
    mNode->IndirectAssign(smart_ptr<I_ENode>(bound.get()));
    EXPECT_EQ(bound.get(), mNode->get_Target().get()) << "the first one binds";
    // Assign would rebind here because the result types differ; IndirectAssign converts the text
    // and stores 42 in the Int node.
    mNode->IndirectAssign(smart_ptr<I_ENode>(new ENode_Str(String("42"))));
    EXPECT_EQ(bound.get(), mNode->get_Target().get());
    EXPECT_EQ(42, bound->get_Value());
}

TEST_F(ENode_IndirectTest, CurrentRecIdIsNotForwarded)
{
    smart_ptr<RecIdProbe> probe(new RecIdProbe);
    mNode->Assign(smart_ptr<I_ENode>(probe.get()));
    mNode->put_CurrentRecID(3);
    EXPECT_EQ(0, probe->mCalls);
}

} // namespace
} // namespace qmx
