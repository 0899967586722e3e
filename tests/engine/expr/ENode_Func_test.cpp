#include "engine/expr/ENode_Func.h"

#include <memory>
#include <string>
#include <vector>

#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/functions/ENode_Func_Oper.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::FakeTable;
using test::Narrow;
using Args = ENode_Func::ArgArray;

// A function of the given display name and bounds (no value of its own).
class BoundedFunc : public ENode_Func
{
public:
    // A maximum of -1 sets no limit of the function's own; what remains is the 65535 children that
    // a node can hold.
    BoundedFunc(const char* name, uint16_t minArgs, int32_t maxArgs) { InitInfo(name, minArgs, maxArgs); }
    // Hands the argument to the base constructor, and so reaches the path where a null pointer is
    // turned into a child node. The open bounds keep Preprocess from refusing the node.
    BoundedFunc(const char* name, const smart_ptr<I_ENode>& arg) : ENode_Func(arg) { InitInfo(name, 0, -1); }
};

// A non-constant leaf: a value that the test sets, a result type, a join column and
// a collator.
class Var : public ENode
{
public:
    // The type and the collator are stored in inherited members, so the base class getters report
    // what the test sets here.
    explicit Var(int64_t value, ResultType type = kResult_Int) : ENode(kNode_Other), mValue(value)
    {
        mResultType = type;
    }

    int32_t long_val(uint32_t) override { return Read(); }
    int64_t llong_val(uint32_t) override { return Read(); }
    double double_val(uint32_t) override { return static_cast<double>(Read()); }
    uint32_t get_JoinColumnIndex() const override { return mColumn; }

    void put_Value(int64_t value) { mValue = value; }
    void put_Null(bool isNull) { mNull = isNull; }
    void put_ResultType(ResultType type) { mResultType = type; }
    void put_Column(uint32_t column) { mColumn = column; }
    void put_Collator(I_Collator* collator) { mUsedCollator = collator; }

private:
    // Refreshes the inherited null flag on each read, so put_Null shows up in is_null only after
    // the next value call. A NULL returns 0, which the flag alone tells apart from a real 0.
    int64_t Read()
    {
        mIsNull = mNull;
        return mNull ? 0 : mValue;
    }

    int64_t mValue;
    bool mNull = false;
    uint32_t mColumn = 0;
};

// An operator folding its children from left to right (Plus, Minus, Mult, Div;
// NULL gives NULL); Concat has no value.
class TestOper : public ENode_Func_Oper
{
public:
    // The type is fixed at construction, while the bounds ask for at least two operands, which
    // still holds after constants are folded down to one variable and one constant.
    TestOper(EOperType type, const smart_ptr<Args>& args) : ENode_Func_Oper(args), mType(type)
    {
        InitInfo("oper", 2, -1);
    }

    EOperType get_OperType() const override { return mType; }
    // Narrows the 64-bit result, so the null flag is set by the same fold whichever value method
    // is called.
    int32_t long_val(uint32_t recId) override { return static_cast<int32_t>(llong_val(recId)); }
    int64_t llong_val(uint32_t recId) override
    {
        int64_t result = 0;
        for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        {
            const smart_ptr<I_ENode> child = get_Child(i);
            const int64_t value = child->llong_val(recId);
            // Valid only because the child was read just above. The first NULL ends the fold, and
            // later children are not read at all.
            if (child->is_null())
            {
                mIsNull = true;
                return 0;
            }
            // The first operand seeds the result instead of being applied to 0, which would turn
            // every product into 0. Minus(1,10,2) runs 1, then 1-10 = -9, then -9-2 = -11.
            result = i == 1 ? value : Apply(result, value);
        }
        mIsNull = false;
        return result;
    }
    double double_val(uint32_t recId) override { return static_cast<double>(llong_val(recId)); }

private:
    int64_t Apply(int64_t a, int64_t b) const
    {
        switch (mType)
        {
        case kOper_Plus:
            return a + b;
        case kOper_Minus:
            return a - b;
        case kOper_Mult:
            return a * b;
        case kOper_Div:
            // A zero divisor yields 0 and not NULL, which avoids undefined integer division in the
            // test.
            return b == 0 ? 0 : a / b;
        // Concat and Mod end up here, so trees built from them serve for comparing children, not
        // values.
        default:
            return 0;
        }
    }

    const EOperType mType;
};

// Carries a predicate type and nothing more. The bounds are open so that the one class can stand
// for NOT with a single child as well as AND with two.
class TestPred : public ENode_Pred
{
public:
    TestPred(EPredType type, const smart_ptr<Args>& args) : ENode_Pred(args), mType(type) { InitInfo("pred", 0, -1); }
    EPredType get_PredType() const override { return mType; }

private:
    const EPredType mType;
};

// Packs the nodes in the order written, which becomes the child order once AssignArgs takes the
// list.
smart_ptr<Args> ArgsOf(std::initializer_list<smart_ptr<I_ENode>> nodes)
{
    smart_ptr<Args> args(new Args(static_cast<uint32_t>(nodes.size()), true));
    for (const smart_ptr<I_ENode>& node : nodes)
        args->AddItem(node);
    return args;
}

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}

// Returns the general interface, so tests that call the Optimise methods cast back to ENode_Func
// first.
smart_ptr<I_ENode> Oper(EOperType type, std::initializer_list<smart_ptr<I_ENode>> nodes)
{
    return smart_ptr<I_ENode>(new TestOper(type, ArgsOf(nodes)));
}

// Gives identities in child order. The raw pointers own nothing, so they may be dereferenced only
// while the tree or a test variable still holds the nodes; the tests just compare them.
std::vector<I_ENode*> ChildrenOf(const I_ENode& node)
{
    std::vector<I_ENode*> children;
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        children.push_back(node.get_Child(i).get());
    return children;
}

class ENodeFuncTest : public test::ExprTest
{
};

// --- Argument bounds -------------------------------------------------------------

TEST_F(ENodeFuncTest, ArgumentCountOutsideTheBoundsThrowsAndLeavesNoChildren)
{
    struct Case
    {
        uint32_t count;
        uint32_t code;
    };
    // With both bounds at 2, one argument is too few and three are too many, and each side has its
    // own error code.
    const Case cases[] = {{1, 0x9050C}, {3, 0x9050D}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        smart_ptr<BoundedFunc> node(new BoundedFunc("ABS", 2, 2));
        // A child is present beforehand so that the final count of 0 proves the old children are
        // dropped too, not merely that the new ones were refused.
        node->AddChild(Int(9));
        smart_ptr<Args> args(new Args(c.count, true));
        for (uint32_t i = 0; i < c.count; ++i)
            args->AddItem(Int(i));
        // Caught by hand rather than with EXPECT_THROW, because the code and parameters of the
        // error are examined as well.
        try
        {
            node->AssignArgs(args);
            ADD_FAILURE() << "no exception";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            // Parameter 1 is the function name and parameter 2 the bound that was broken. Since
            // minimum and maximum are equal, the same text fits both cases.
            EXPECT_EQ("ABS", Narrow(error.get_Param(1)));
            EXPECT_EQ("2", Narrow(error.get_Param(2)));
        }
        EXPECT_EQ(0u, node->get_ChildCount());
    }
}

TEST_F(ENodeFuncTest, PreprocessChecksTheBoundsButKeepsTheChildren)
{
    smart_ptr<BoundedFunc> strict(new BoundedFunc("ABS", 2, 2));
    // AddChild accepts a node that is still below its minimum; the shortage is reported when
    // Preprocess runs.
    strict->AddChild(Int(1));
    try
    {
        strict->Preprocess(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
    }
    // Unlike a refused AssignArgs, a refused Preprocess leaves the existing child in place.
    EXPECT_EQ(1u, strict->get_ChildCount());

    smart_ptr<BoundedFunc> open(new BoundedFunc("ABS", Int(1)));
    EXPECT_FALSE(open->Preprocess(nullptr));
    EXPECT_EQ(1u, open->get_ChildCount());
}

TEST_F(ENodeFuncTest, DefaultMaximumAcceptsAllTheChildrenANodeCanHold)
{
    const smart_ptr<I_ENode> leaf = Int(1);
    // Sized for 65536 because one more item is added further down, after the first 65535 have been
    // accepted.
    smart_ptr<Args> args(new Args(65536, true));
    // The same leaf is added again and again: a node may hold duplicates, and the test needs no
    // more than one object.
    for (uint32_t i = 0; i < 65535; ++i)
        args->AddItem(leaf);
    smart_ptr<BoundedFunc> node(new BoundedFunc("F", 0, -1));
    EXPECT_EQ(65535u, node->AssignArgs(args));
    EXPECT_EQ(65535u, node->get_ChildCount());

    // One more cannot be held: refused with the bound instead of wrapping the count.
    try
    {
        node->AddChild(leaf);
        ADD_FAILURE() << "no exception";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Du, error.get_ErrorCode());
        EXPECT_EQ("65535", Narrow(error.get_Param(2)));
    }
    // Now the list has 65536 items, a count that would wrap to 0 in 16 bits. AssignArgs must
    // throw, and the 65535 children held before are gone afterwards.
    args->AddItem(leaf);
    EXPECT_THROW(node->AssignArgs(args), xMethodError);
    EXPECT_EQ(0u, node->get_ChildCount());
}

TEST_F(ENodeFuncTest, AbsentArgumentsBecomeNodesThatReadAsNull)
{
    // The null pointer selects the constructor that takes an argument, so the node counts one
    // child rather than none.
    smart_ptr<ENode_Func> node(new BoundedFunc("F", nullptr));
    ASSERT_EQ(1u, node->get_ChildCount());
    const smart_ptr<I_ENode> child = node->get_Child(1);
    ASSERT_TRUE(child);
    EXPECT_EQ(I_ENode::kNode_Other, child->get_Type());
    // This read comes first because it is what sets the null state checked on the next line.
    EXPECT_EQ(0, child->long_val(0));
    EXPECT_TRUE(child->is_null());
}

// --- Result type -----------------------------------------------------------------

TEST_F(ENodeFuncTest, ResultTypeIsThatOfTheLastChildWithAnotherKnownType)
{
    using RT = I_ENode::ResultType;
    struct Case
    {
        std::vector<RT> children;
        RT expected;
    };
    // Int acts as the default: it never displaces a type found earlier, and neither does Unknown.
    // Int, String, Int gives String, while String, Double gives Double because the later of two
    // other types wins. Without children the answer is Int.
    const Case cases[] = {
        {{I_ENode::kResult_Int, I_ENode::kResult_String, I_ENode::kResult_Int}, I_ENode::kResult_String},
        {{I_ENode::kResult_Double, I_ENode::kResult_Int}, I_ENode::kResult_Double},
        {{I_ENode::kResult_Int, I_ENode::kResult_Int}, I_ENode::kResult_Int},
        {{I_ENode::kResult_String, I_ENode::kResult_Double}, I_ENode::kResult_Double},
        {{I_ENode::kResult_Unknown, I_ENode::kResult_Date, I_ENode::kResult_Unknown}, I_ENode::kResult_Date},
        {{}, I_ENode::kResult_Int},
    };
    for (const Case& c : cases)
    {
        smart_ptr<BoundedFunc> node(new BoundedFunc("F", 0, -1));
        for (RT type : c.children)
            node->AddChild(smart_ptr<I_ENode>(new Var(0, type)));
        EXPECT_EQ(c.expected, node->get_ResultType()) << c.children.size() << " children";
    }
}

// A child without a type yet (a column name bound when the statement is prepared)
// leaves nothing kept: once it knows its type, the function's follows.
TEST_F(ENodeFuncTest, ResultTypeIsKeptOnlyOnceEveryChildKnowsItsOwn)
{
    smart_ptr<BoundedFunc> node(new BoundedFunc("F", 0, -1));
    // Held as a Var so that its type can still be changed after the node has taken it as a child.
    smart_ptr<Var> column(new Var(0, I_ENode::kResult_Unknown));
    node->AddChild(smart_ptr<I_ENode>(column.get()));
    node->AddChild(Int(2));
    // Unknown and Int give Int for now, but the answer is not kept because one child has no type
    // yet.
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    column->put_ResultType(I_ENode::kResult_Double);
    // Both children now know their type, so Double is the answer that gets kept; the later change
    // to String no longer reaches the function.
    EXPECT_EQ(I_ENode::kResult_Double, node->get_ResultType());
    column->put_ResultType(I_ENode::kResult_String);
    EXPECT_EQ(I_ENode::kResult_Double, node->get_ResultType()) << "kept once known";
}

TEST_F(ENodeFuncTest, ConstantWhenEveryChildIs)
{
    smart_ptr<BoundedFunc> node(new BoundedFunc("F", 0, -1));
    // A node without children counts as constant, since there is no child that could vary.
    EXPECT_TRUE(node->is_const());
    node->AddChild(Int(1));
    EXPECT_TRUE(node->is_const());
    node->AddChild(smart_ptr<I_ENode>(new Var(2)));
    EXPECT_FALSE(node->is_const());
}

// --- Children --------------------------------------------------------------------

TEST_F(ENodeFuncTest, ChildEditsOutsideTheRangeChangeNothing)
{
    const smart_ptr<I_ENode> a = Int(1), b = Int(2), c = Int(3), other = Int(4);
    smart_ptr<ENode_Func> node(new BoundedFunc("F", 0, -1));
    node->AssignArgs(ArgsOf({a, b, c}));

    // With three children the valid positions are 1 to 3, so 0 and 4 probe both edges. Removing
    // and replacing there do nothing, and get_Child returns an empty pointer.
    node->RemoveChild(0u);
    node->RemoveChild(4u);
    node->ReplaceChild(0, other);
    node->ReplaceChild(4, other);
    EXPECT_EQ((std::vector<I_ENode*>{a.get(), b.get(), c.get()}), ChildrenOf(*node));
    EXPECT_FALSE(node->get_Child(0));
    EXPECT_FALSE(node->get_Child(4));

    // Goes from {a,b,c} to {b,c}, then {b,other} after the replacement, then {other} once b is
    // removed by identity instead of position.
    node->RemoveChild(1u);
    EXPECT_EQ((std::vector<I_ENode*>{b.get(), c.get()}), ChildrenOf(*node));
    node->ReplaceChild(2, other);
    node->RemoveChild(b);
    EXPECT_EQ((std::vector<I_ENode*>{other.get()}), ChildrenOf(*node));
    EXPECT_EQ(1u, node->FindChild(other));
    // Since positions start at 1, FindChild can use 0 for a node that is not a child.
    EXPECT_EQ(0u, node->FindChild(a));
}

TEST_F(ENodeFuncTest, AddChildGrowsToThreeThenDoubles)
{
    smart_ptr<ENode_Func> node(new BoundedFunc("F", 0, -1));
    EXPECT_EQ(0u, node->get_ChildCapacity());
    std::vector<smart_ptr<I_ENode>> added;
    for (int i = 0; i < 4; ++i)
    {
        added.push_back(Int(i));
        node->AddChild(added.back());
        // Capacity goes from 0 to 3 with the first child, stays there through the third, and
        // becomes 6 with the fourth.
        EXPECT_EQ(i < 3 ? 3u : 6u, node->get_ChildCapacity()) << "after child " << i + 1;
    }
    EXPECT_EQ(4u, node->get_ChildCount());
    // The fourth child is the one that forced the growth, so finding it at its position shows that
    // it was stored in the enlarged list.
    EXPECT_EQ(added[3].get(), node->get_Child(4).get());
}

TEST_F(ENodeFuncTest, DumpWritesTheNameAndJoinColumnThenTheChildrenOneLevelDeeper)
{
    smart_ptr<BoundedFunc> node(new BoundedFunc("ABS", Int(5)));
    // The only child is a constant, so the join index is 0. Children are indented two spaces more
    // than their parent.
    EXPECT_EQ("ABS {join_index = 0}\n  ENode_Int( 5 )\n", DumpOf(*node));

    smart_ptr<Var> column(new Var(1));
    column->put_Column(2);
    node->ReplaceChild(1, column);
    test::RecordingTextStream stream;
    // DumpSelf writes the node's own line without its children, and the index now follows the
    // column of the replaced child.
    node->DumpSelf(stream);
    EXPECT_EQ("ABS {join_index = 2}\n", stream.get_Text());

    node->put_NodeName(String("myfunc"));
    EXPECT_STREQ("myfunc", node->get_NodeName());
}

// --- Tree-wide answers -----------------------------------------------------------

TEST_F(ENodeFuncTest, BaseTableFieldAndJoinColumnAreSharedByTheNonConstantChildren)
{
    const smart_ptr<FakeTable> t(new FakeTable(u"T")), u(new FakeTable(u"U"));
    const smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
    const smart_ptr<FakeFieldEx> onT(new FakeFieldEx(String("a"), kTypeLong, value, t.get()));
    const smart_ptr<FakeFieldEx> onU(new FakeFieldEx(String("b"), kTypeLong, value->Clone(false), u.get()));
    // Builds a field leaf that sits in the given join column; the column is set while the concrete
    // type is still at hand.
    const auto leaf = [](const smart_ptr<FakeFieldEx>& field, uint32_t column)
    {
        smart_ptr<ENode_Field> node = ENode_Field::Factory(nullptr, field, kTriggerRef_None);
        node->put_JoinColumnIndex(column);
        return smart_ptr<I_ENode>(node);
    };

    smart_ptr<ENode_Func> overT(new BoundedFunc("F", 0, -1));
    overT->AssignArgs(ArgsOf({Int(1), leaf(onT, 1), leaf(onT, 1)}));
    // The constant in front is passed over, so the two leaves on T agree. The casts bring both
    // pointers to the same interface type before their addresses are compared.
    EXPECT_EQ(static_cast<I_Table*>(t.get()), overT->get_BaseTable().get());
    EXPECT_EQ(1u, overT->get_JoinColumnIndex());
    EXPECT_EQ(static_cast<I_FieldEx*>(onT.get()), overT->DefineUsedField());
    // Reads the field that the DefineUsedField call just before has noted in the node, so the
    // order of these two checks matters.
    EXPECT_EQ(static_cast<I_Field*>(onT.get()), overT->GetSingleField());

    smart_ptr<ENode_Func> overBoth(new BoundedFunc("F", 0, -1));
    overBoth->AssignArgs(ArgsOf({leaf(onT, 1), Int(1), leaf(onU, 2)}));
    EXPECT_FALSE(overBoth->get_BaseTable());
    EXPECT_EQ(0u, overBoth->get_JoinColumnIndex());
    EXPECT_EQ(nullptr, overBoth->DefineUsedField());

    // Children after two that differ still note their own field.
    smart_ptr<ENode_Func> inner(new BoundedFunc("G", 0, -1));
    inner->AssignArgs(ArgsOf({leaf(onT, 1)}));
    smart_ptr<ENode_Func> outer(new BoundedFunc("F", 0, -1));
    outer->AssignArgs(ArgsOf({leaf(onT, 1), leaf(onU, 2), smart_ptr<I_ENode>(inner)}));
    EXPECT_EQ(nullptr, outer->DefineUsedField());
    // DefineUsedField was called on outer alone. That inner has its field shows that the walk went
    // on to the third child although the first two had already settled the result as null.
    EXPECT_EQ(static_cast<I_Field*>(onT.get()), inner->GetSingleField());

    // A non-constant child outside any join column makes the node follow none.
    smart_ptr<ENode_Func> mixed(new BoundedFunc("F", 0, -1));
    // The Var keeps its default column 0, which disagrees with column 1 of the leaf.
    mixed->AssignArgs(ArgsOf({leaf(onT, 1), smart_ptr<I_ENode>(new Var(3))}));
    EXPECT_EQ(0u, mixed->get_JoinColumnIndex());
}

TEST_F(ENodeFuncTest, CollatorIsKeptWhileLaterChildrenCollateAlike)
{
    test::TestCollator first, alike, other;
    int32_t status = 0;
    other.setAttribute(kColAttr_Strength, kColVal_Primary, status);
    struct Case
    {
        I_Collator* second;
        I_Collator* expected;
    };
    // Collators are matched by behaviour, not address: alike is a separate object with the same
    // settings. The result is then the later child's collator, hence &alike and not &first. A
    // different strength leaves none.
    const Case cases[] = {{&first, &first}, {&alike, &alike}, {&other, nullptr}};
    for (const Case& c : cases)
    {
        smart_ptr<Var> a(new Var(1)), b(new Var(2));
        a->put_Collator(&first);
        b->put_Collator(c.second);
        smart_ptr<ENode_Func> node(new BoundedFunc("F", 0, -1));
        node->AssignArgs(ArgsOf({a, Int(0), b}));
        EXPECT_EQ(c.expected, node->DefineUsedCollator());
    }
}

TEST_F(ENodeFuncTest, ToValueHoldsTheNodesValueByResultType)
{
    struct Case
    {
        I_ENode::ResultType type;
        int64_t value;
        bool isNull;
        uint32_t valueType;
    };
    const DateEncoded date = EncodeDate(2024, 2, 29);
    const Case cases[] = {
        {I_ENode::kResult_Int, -42, false, kTypeLLong},   {I_ENode::kResult_Int, 0, true, kTypeLLong},
        {I_ENode::kResult_Double, 7, false, kTypeDouble}, {I_ENode::kResult_Date, date, false, kTypeDate},
        {I_ENode::kResult_Date, 0, true, kTypeDate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.valueType);
        smart_ptr<Var> child(new Var(c.value, c.type));
        child->put_Null(c.isNull);
        // Adding a constant 0 keeps the child's value, and its Int type gives way to Date or
        // Double, so the node takes on both value and type of the child under test.
        smart_ptr<TestOper> node(new TestOper(kOper_Plus, ArgsOf({child, Int(0)})));
        const smart_ptr<I_Value> value = node->toValue();
        ASSERT_TRUE(value);
        EXPECT_EQ(c.valueType, value->get_Type());
        EXPECT_EQ(c.isNull, value->get_IsNull());
        if (!c.isNull)
        {
            EXPECT_EQ(c.value, value->get_LLong());
        }
    }
    // A function without a value of its own reads as NULL.
    smart_ptr<BoundedFunc> timed(new BoundedFunc("F", smart_ptr<I_ENode>(new Var(1, I_ENode::kResult_Time))));
    const smart_ptr<I_Value> time = timed->toValue();
    ASSERT_TRUE(time);
    EXPECT_EQ(kTypeTime, time->get_Type());
    EXPECT_TRUE(time->get_IsNull());
}

// --- Reshaping -------------------------------------------------------------------

TEST_F(ENodeFuncTest, ReshapingMergesOnlyOperatorsWhoseOperandsCommuteAndAssociate)
{
    const smart_ptr<I_ENode> a(new Var(1)), b(new Var(2)), c(new Var(3));
    const auto pred = [](EPredType type, std::initializer_list<smart_ptr<I_ENode>> nodes)
    { return smart_ptr<I_ENode>(new TestPred(type, ArgsOf(nodes))); };
    struct Case
    {
        const char* label;
        smart_ptr<I_ENode> node;
        std::vector<I_ENode*> expected; // empty: unchanged
    };
    // Merged children come out in reverse, {c,b,a}, whichever side the inner node was on. With
    // a=1, b=2, c=3 that would turn a Minus of 1-2-3 = -4 into 3-2-1 = 0, so such operators must
    // stay nested. Merging NOT(NOT(a)) would leave NOT(a), the opposite answer.
    const Case cases[] = {
        {"Plus(Plus(a,b),c)", Oper(kOper_Plus, {Oper(kOper_Plus, {a, b}), c}), {c.get(), b.get(), a.get()}},
        {"Mult(a,Mult(b,c))", Oper(kOper_Mult, {a, Oper(kOper_Mult, {b, c})}), {c.get(), b.get(), a.get()}},
        {"AND(AND(a,b),c)", pred(kPred_And, {pred(kPred_And, {a, b}), c}), {c.get(), b.get(), a.get()}},
        {"Plus(a,b)", Oper(kOper_Plus, {a, b}), {}},
        {"Plus(Mult(a,b),c)", Oper(kOper_Plus, {Oper(kOper_Mult, {a, b}), c}), {}},
        {"Minus(Minus(a,b),c)", Oper(kOper_Minus, {Oper(kOper_Minus, {a, b}), c}), {}},
        {"Div(Div(a,2),4)", Oper(kOper_Div, {Oper(kOper_Div, {a, Int(2)}), Int(4)}), {}},
        {"Mod(Mod(a,b),c)", Oper(kOper_Mod, {Oper(kOper_Mod, {a, b}), c}), {}},
        {"Concat(Concat(a,b),c)", Oper(kOper_Concat, {Oper(kOper_Concat, {a, b}), c}), {}},
        {"NOT(NOT(a))", pred(kPred_Not, {pred(kPred_Not, {a})}), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::vector<I_ENode*> before = ChildrenOf(*c.node);
        auto& node = dynamic_cast<ENode_Func&>(*c.node);
        // Pulling up comes first because it gathers nested operands into one list, which is where
        // constants can then be folded. Div(Div(a,2),4) checks that 2 and 4 are not brought
        // together.
        node.Optimise_PullUp();
        node.Optimise_SuppressConstants();
        EXPECT_EQ(c.expected.empty() ? before : c.expected, ChildrenOf(*c.node));
    }
}

TEST_F(ENodeFuncTest, PullUpKeepsTheValue)
{
    smart_ptr<Var> a(new Var(2)), b(new Var(3)), c(new Var(7));
    // Worked out, (2+3) * (7*3) = 5 * 21 = 105. Only the inner Mult matches its parent, so the
    // result has three children: the Plus node, c and b.
    const smart_ptr<I_ENode> node = Oper(kOper_Mult, {Oper(kOper_Plus, {a, b}), Oper(kOper_Mult, {c, b})});
    const int64_t before = node->llong_val(0);
    dynamic_cast<ENode_Func&>(*node).Optimise_PullUp();
    EXPECT_EQ(3u, node->get_ChildCount());
    EXPECT_EQ(before, node->llong_val(0));
    EXPECT_EQ(105, before);
}

TEST_F(ENodeFuncTest, SuppressConstantsFoldsThemOnlyWhereTheValueStays)
{
    struct Case
    {
        const char* label;
        EOperType type;
        I_ENode::ResultType varType;
        bool foldNull;
        uint32_t expectedCount; // 0: unchanged
    };
    // With a = 10, Plus gives 1+10+2 = 13 and folds to a and 3; Mult gives 20 and folds to a and
    // 2. A date operand blocks folding even under Plus. Minus gives -11 and depends on the operand
    // order, so it stays as built.
    const Case cases[] = {
        {"Plus(1,a,2)", kOper_Plus, I_ENode::kResult_Int, false, 2},
        {"Mult(1,a,2)", kOper_Mult, I_ENode::kResult_Int, false, 2},
        {"Plus(1,date,2)", kOper_Plus, I_ENode::kResult_Date, false, 0},
        {"Minus(1,a,2)", kOper_Minus, I_ENode::kResult_Int, false, 0},
        {"Div(1,a,2)", kOper_Div, I_ENode::kResult_Int, false, 0},
        {"Plus(NULL,a,2)", kOper_Plus, I_ENode::kResult_Int, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        smart_ptr<Var> a(new Var(10, c.varType));
        const smart_ptr<I_ENode> first = c.foldNull ? smart_ptr<I_ENode>(new ENode_Null()) : Int(1);
        const smart_ptr<I_ENode> node = Oper(c.type, {first, a, Int(2)});
        const int64_t before = node->llong_val(0);
        // Has to follow the read above, which sets the flag. It matters for the NULL case, where
        // the value alone is a plain 0.
        const bool wasNull = node->is_null();
        const std::vector<I_ENode*> children = ChildrenOf(*node);

        dynamic_cast<ENode_Func&>(*node).Optimise_SuppressConstants();

        if (c.expectedCount == 0)
        {
            EXPECT_EQ(children, ChildrenOf(*node));
            continue;
        }
        ASSERT_EQ(c.expectedCount, node->get_ChildCount());
        // The variable ends up first and the single folded constant second, although a constant
        // led the original list.
        EXPECT_EQ(a.get(), node->get_Child(1).get());
        EXPECT_TRUE(node->get_Child(2)->is_const());
        EXPECT_EQ(before, node->llong_val(0));
        EXPECT_EQ(wasNull, node->is_null());
        a->put_Value(20); // still a function of a, not a frozen result
        // The folded constants give 20+3 = 23 and 20*2 = 40; a folded NULL keeps the whole sum
        // NULL, read as 0.
        EXPECT_EQ(c.foldNull ? 0 : (c.type == kOper_Plus ? 23 : 40), node->llong_val(0));
    }
}

TEST_F(ENodeFuncTest, SuppressConstantsLeavesAnAllConstantNodeWhole)
{
    const smart_ptr<I_ENode> one = Int(1), two = Int(2);
    const smart_ptr<I_ENode> node = Oper(kOper_Plus, {one, two});
    dynamic_cast<ENode_Func&>(*node).Optimise_SuppressConstants();
    // Both original nodes must still be there: with no variable operand the pair is not replaced
    // by a single 3.
    EXPECT_EQ((std::vector<I_ENode*>{one.get(), two.get()}), ChildrenOf(*node));
    EXPECT_EQ(3, node->llong_val(0));
}

} // namespace
} // namespace qmx
