/*
 * Checks what the common base of expression nodes does for its derived classes: lengths, new
 * strings, field types, interface lookup, tree walks and result values. A probe node supplies
 * scripted length answers and records the calls that reach it, which shows when the base asks and
 * with which arguments. The length type is settled first, then the length is taken once or for
 * each record, and a new string uses it to size the request to the buffer form. The remaining
 * tests cover the base's defaults, comparison of trees by shape, and the shortcuts that replace
 * casts to predicates and field leaves.
 */
#include "engine/expr/ENode.h"

#include <memory>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/Range.h"
#include "base/sets/Set.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/ENode_Str.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

// A node whose length answers are set by the test and which records how the base
// calls it.
class ProbeNode : public ENode
{
public:
    ProbeNode(LengthType lengthType, int32_t length, ResultType resultType = kResult_String) : ENode(kNode_Func)
    {
        // Held apart from the base's own length type, which stays unset until the base calls
        // setup_length_type. The tests can thus see the base do that step by itself.
        mSetupType = lengthType;
        mLength = length;
        mResultType = resultType;
    }

    void setup_length_type() override { mLengthType = mSetupType; }
    int32_t define_length(uint32_t recId) override
    {
        // Logs the record number before answering, so a test can tell a remembered length from one
        // asked again.
        mDefineCalls.push_back(recId);
        return mLength;
    }
    // Writes 'a', 'b', ... up to the limit and a zero after them.
    UChar* str_val(uint32_t, UChar* buffer, int32_t limit) override
    {
        mBufferLimits.push_back(limit);
        for (int32_t i = 0; i < limit; ++i)
            buffer[i] = static_cast<UChar>(u'a' + i % 26);
        // The zero goes to index limit, so the buffer must hold limit + 1 units, and the limit
        // must not be negative.
        buffer[limit] = 0;
        return buffer + limit;
    }
    using ENode::str_val;

    uint32_t get_ChildCount() const override { return static_cast<uint32_t>(mChildren.size()); }
    smart_ptr<I_ENode> get_Child(uint32_t index) const override
    {
        // Children are numbered from 1, so index 0 and an index past the count both give null.
        return index >= 1 && index <= mChildren.size() ? mChildren[index - 1] : nullptr;
    }
    void AddChild(const smart_ptr<I_ENode>& child) override { mChildren.push_back(child); }
    void UsePrevValues(bool usePrevious) override
    {
        // Notes the call and then lets the base pass it on to the children, which it reaches
        // through get_ChildCount and get_Child.
        mUsedPrevious = usePrevious;
        ENode::UsePrevValues(usePrevious);
    }

    LengthType mSetupType;
    int32_t mLength;
    std::vector<uint32_t> mDefineCalls;
    std::vector<int32_t> mBufferLimits;
    std::vector<smart_ptr<I_ENode>> mChildren;
    bool mUsedPrevious = false;
};

using ENodeTest = test::ExprTest;

TEST_F(ENodeTest, CmpTypeOfTwoOperands)
{
    using RT = I_ENode::ResultType;
    struct Case
    {
        int first, second, expected;
    };
    // Plain numbers are cast to the type so that values such as -1 can be tried as well. Types 1
    // and 3 give 2 in either order, while a 0 or a 7 on either side gives 0.
    const Case cases[] = {{3, 3, 3}, {1, 3, 2},  {3, 1, 2}, {5, 3, 1}, {0, 1, 0}, {7, 1, 0},
                          {1, 7, 0}, {-1, 1, 0}, {2, 2, 2}, {1, 1, 1}, {6, 2, 1}, {3, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CmpType(static_cast<RT>(c.first), static_cast<RT>(c.second)))
            << c.first << ", " << c.second;
}

TEST_F(ENodeTest, NewStringWithLimitZeroAsksForNoBuffer)
{
    smart_ptr<ProbeNode> node(new ProbeNode(I_ENode::kLength_Fixed, 3));
    // Limit 0 gives a null pointer and not an empty string, so callers have to check the result
    // before using it.
    EXPECT_EQ(nullptr, node->str_val(1, 0));
    EXPECT_TRUE(node->mBufferLimits.empty());
}

TEST_F(ENodeTest, NewStringAsksForTheSmallerOfLimitAndMaximalLength)
{
    struct Case
    {
        I_ENode::LengthType type;
        // The last number is the limit the base should pass on to the buffer form. It is the
        // smaller of the two, with -1 on either side standing for no bound: length 8 with limit 5
        // asks for 5, length 4 with limit -1 asks for 4.
        int32_t length, limit, asked;
    };
    const Case cases[] = {
        {I_ENode::kLength_Fixed, 3, 5, 3},
        {I_ENode::kLength_Fixed, 8, 5, 5},
        {I_ENode::kLength_Variable, 4, -1, 4},
        {I_ENode::kLength_Variable, -1, 6, 6}, // unbounded node: the limit bounds it
    };
    for (const Case& c : cases)
    {
        smart_ptr<ProbeNode> node(new ProbeNode(c.type, c.length));
        const std::unique_ptr<String> text(node->str_val(1, c.limit));
        ASSERT_TRUE(text);
        // The buffer form has to be called exactly once, with no trial call to measure the text.
        ASSERT_EQ(1u, node->mBufferLimits.size());
        EXPECT_EQ(c.asked, node->mBufferLimits[0]);
        EXPECT_EQ(std::string("abcdefgh").substr(0, c.asked), test::Narrow(*text));
    }
}

TEST_F(ENodeTest, NewStringOfAnUnboundedNodeWithoutLimitThrows)
{
    smart_ptr<ProbeNode> node(new ProbeNode(I_ENode::kLength_Variable, -1));
    try
    {
        // The delete releases the string in case one is returned, so that even a failing run does
        // not leak.
        delete node->str_val(1, -1);
        FAIL() << "no exception";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99513u, e.get_ErrorCode());
    }
    // The refusal comes before any buffer is requested, since neither the limit nor the node gives
    // a size for it.
    EXPECT_TRUE(node->mBufferLimits.empty());
}

TEST_F(ENodeTest, FixedLengthIsDefinedOnceWithRecordZero)
{
    smart_ptr<ProbeNode> node(new ProbeNode(I_ENode::kLength_Fixed, 7));
    EXPECT_EQ(I_ENode::kLength_Fixed, node->GetLengthType());
    // The caller's record number 5 is not passed on. A fixed length is the same for all records,
    // so the base asks with 0 and keeps the answer.
    EXPECT_EQ(7, node->max_length(5));
    // The byte count is the length plus 2, here 7 + 2.
    EXPECT_EQ(9, node->GetBytes(5));
    EXPECT_EQ(I_ENode::kLength_Fixed, node->GetLengthType());
    // A single entry after three calls that could have asked: the length is remembered, and
    // settling the length type alone does not ask for it.
    EXPECT_EQ(std::vector<uint32_t>{0}, node->mDefineCalls);
}

TEST_F(ENodeTest, VariableLengthIsAskedPerRecord)
{
    smart_ptr<ProbeNode> node(new ProbeNode(I_ENode::kLength_Variable, 4));
    EXPECT_EQ(4, node->max_length(3));
    EXPECT_EQ(6, node->GetBytes(8));
    // With a variable length nothing is remembered, so both calls ask again with their own record
    // numbers.
    EXPECT_EQ((std::vector<uint32_t>{3, 8}), node->mDefineCalls);
    node->mLength = -1;
    // An unbounded length stays -1; adding the 2 to it would give 1, which would look like a real
    // size.
    EXPECT_EQ(-1, node->GetBytes(9));
}

TEST_F(ENodeTest, DefaultSetupMakesTheLengthVariable)
{
    // A plain base node, without the probe's overrides, shows what a derived class gets if it
    // defines neither step.
    smart_ptr<ENode> node(new ENode(I_ENode::kNode_Func));
    EXPECT_EQ(I_ENode::kLength_Variable, node->GetLengthType());
    EXPECT_EQ(0, node->max_length(0));
}

TEST_F(ENodeTest, DefineFieldParametersByResultType)
{
    struct Case
    {
        I_ENode::ResultType result;
        I_ENode::LengthType lengthType;
        uint32_t type;
        // The start value -5 shows whether the call wrote a length. Just the fixed-length string
        // does so, with the probe's 12; the other cases must leave the caller's number alone.
        int32_t length; // starts at -5
    };
    const Case cases[] = {
        {I_ENode::kResult_String, I_ENode::kLength_Variable, kTypeText, -5},
        {I_ENode::kResult_String, I_ENode::kLength_Fixed, kTypeString, 12},
        {I_ENode::kResult_Unknown, I_ENode::kLength_Fixed, kTypeLLong, -5},
        {I_ENode::kResult_Int, I_ENode::kLength_Fixed, kTypeLLong, -5},
        {I_ENode::kResult_Double, I_ENode::kLength_Fixed, kTypeDouble, -5},
        {I_ENode::kResult_DateTime, I_ENode::kLength_Fixed, kTypeDateTime, -5},
        {I_ENode::kResult_Date, I_ENode::kLength_Fixed, kTypeDate, -5},
        {I_ENode::kResult_Time, I_ENode::kLength_Fixed, kTypeTime, -5},
        {static_cast<I_ENode::ResultType>(9), I_ENode::kLength_Fixed, kTypeEmpty, -5},
    };
    for (const Case& c : cases)
    {
        // The length 12 is given for all cases, so a type that wrongly reported it would be
        // noticed.
        smart_ptr<ProbeNode> node(new ProbeNode(c.lengthType, 12, c.result));
        uint16_t flags = 0;
        int32_t length = -5;
        EXPECT_EQ(c.type, node->DefineFieldParameters(flags, length)) << c.result;
        EXPECT_EQ(1u, flags);
        EXPECT_EQ(c.length, length) << c.result;
    }
}

TEST_F(ENodeTest, DefaultsOfTheBase)
{
    smart_ptr<ENode> node(new ENode(I_ENode::kNode_Field));
    EXPECT_EQ(I_ENode::kNode_Field, node->get_Type());
    EXPECT_EQ(I_ENode::kResult_Unknown, node->get_ResultType());
    EXPECT_EQ(I_ENode::kFunc_None, node->get_FuncType());
    EXPECT_FALSE(node->is_const());
    EXPECT_TRUE(node->get_IsLeaf());
    // Without knowledge of its operands the base answers that it does depend on the table, the
    // cautious reply for a caller that wants to move or skip the node.
    EXPECT_TRUE(node->DependOnAny(nullptr));
    EXPECT_TRUE(node->Unlock_PointedSet(nullptr, 1));
    EXPECT_FALSE(node->get_Child(1));
    EXPECT_FALSE(node->toValue());
    EXPECT_FALSE(node->toRange());
    EXPECT_FALSE(node->toSingleRange());
    EXPECT_FALSE(node->Preprocess(nullptr));

    // The null flag is clear on a new node and set by the first read, so this check has to come
    // before long_val.
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(0, node->long_val(1));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(0, node->llong_val(1));
    EXPECT_EQ(0.0, node->double_val(1));
    UChar buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(buffer, node->str_val(1, buffer, 4));
    // The base returns the start of the buffer as the end and writes nothing, not even a
    // terminator. A caller must go by the returned pointer.
    EXPECT_EQ(u'x', buffer[0]);
}

TEST_F(ENodeTest, InterfaceTableGivesTheNodePartForIdOne)
{
    smart_ptr<ENode> node(new ENode(I_ENode::kNode_Func));
    // A node carries two interface parts, which may lie at different addresses. The pointers are
    // taken by static conversion here to have something to compare the lookup with.
    I_Node* nodePart = static_cast<Node*>(node.get());
    I_ENode* expressionPart = node.get();
    // The unknown interface has to lead to one fixed part, because callers compare that pointer to
    // decide whether two interfaces belong to the same object.
    EXPECT_EQ(nodePart, node->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(nodePart, node->QueryInterface(IID_I_Node));
    EXPECT_EQ(expressionPart, node->QueryInterface(IID_I_ENode));
    EXPECT_EQ(nullptr, node->QueryInterface(IID_I_Value));
    // Converting between the two smart pointer types must also end at the node part, not at the
    // address of the expression part.
    const smart_ptr<I_Node> asNode(smart_ptr<I_ENode>(node.get()));
    EXPECT_EQ(nodePart, asNode.get());
}

TEST_F(ENodeTest, UsePrevValuesReachesEveryChild)
{
    smart_ptr<ProbeNode> root(new ProbeNode(I_ENode::kLength_Fixed, 1));
    smart_ptr<ProbeNode> left(new ProbeNode(I_ENode::kLength_Fixed, 1));
    // Two children cover both ends of the numbering from 1: a walk that started at 0 or stopped
    // one early would miss one of them.
    smart_ptr<ProbeNode> right(new ProbeNode(I_ENode::kLength_Fixed, 1));
    root->AddChild(left);
    root->AddChild(right);
    root->UsePrevValues(true);
    EXPECT_TRUE(left->mUsedPrevious);
    EXPECT_TRUE(right->mUsedPrevious);
}

TEST_F(ENodeTest, CompareTreeComparesShapeNotLeafValues)
{
    // Builds a root of one fixed kind over the given children, so two trees differ in nothing but
    // their children. The leaves are shared between the trees.
    auto tree = [](std::vector<smart_ptr<I_ENode>> children)
    {
        smart_ptr<ProbeNode> root(new ProbeNode(I_ENode::kLength_Fixed, 1));
        for (const auto& child : children)
            root->AddChild(child);
        return root;
    };
    smart_ptr<I_ENode> one(new ENode_Int(1));
    smart_ptr<I_ENode> two(new ENode_Int(2));
    smart_ptr<I_ENode> text(new ENode_Str(String("a")));
    // The constants 1 and 2 count as equal because they are the same kind of leaf; a number
    // against a text does not.
    EXPECT_TRUE(one->CompareTree(smart_ptr<const I_ENode>(two.get())));
    EXPECT_FALSE(one->CompareTree(smart_ptr<const I_ENode>(text.get())));
    EXPECT_TRUE(tree({one, text})->CompareTree(smart_ptr<const I_ENode>(tree({two, text}).get())));
    // The same children in another order make a different shape. The lines below add a differing
    // child count, a differing kind of root and a null tree.
    EXPECT_FALSE(tree({one, text})->CompareTree(smart_ptr<const I_ENode>(tree({text, one}).get())));
    EXPECT_FALSE(tree({one})->CompareTree(smart_ptr<const I_ENode>(tree({one, two}).get())));
    EXPECT_FALSE(tree({})->CompareTree(smart_ptr<const I_ENode>(one.get())));
    EXPECT_FALSE(one->CompareTree(nullptr));
}

// A node that stands for two ranges.
class RangedNode : public ENode
{
public:
    RangedNode() : ENode(kNode_Func) {}
    smart_ptr<RangeArray> toRange() override
    {
        smart_ptr<RangeArray> ranges(new RangeArray(2, true));
        ranges->AddItem(mFirst);
        ranges->AddItem(smart_ptr<Range>(new Range(false, nullptr, nullptr, false)));
        return ranges;
    }
    // Kept as a member so that the test can check for this very object and not just for an equal
    // range.
    smart_ptr<Range> mFirst{new Range(true, nullptr, nullptr, true)};
};

TEST_F(ENodeTest, SingleRangeIsTheFirstRange)
{
    smart_ptr<RangedNode> node(new RangedNode());
    EXPECT_EQ(node->mFirst, node->toSingleRange());
}

TEST_F(ENodeTest, CreateResultValueFitsTheNodeAndCarriesAConstant)
{
    smart_ptr<I_ENode> number(new ENode_Int(-42));
    smart_ptr<I_Value> value = CreateResultValue(number);
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeLLong, value->get_Type());
    // The value can be null although the constant is not, as a field for the same expression would
    // have to allow.
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(-42, value->get_LLong());

    smart_ptr<I_ENode> text(new ENode_Str(String("hello")));
    value = CreateResultValue(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeString, value->get_Type());
    // The room is taken from the constant's length, so "hello" gives 5.
    EXPECT_EQ(5u, value->get_MaxChars());
    EXPECT_EQ("hello", test::Narrow(value->get_String(-1)));

    // Not constant: the value is made but not filled.
    smart_ptr<I_ENode> function(new ProbeNode(I_ENode::kLength_Fixed, 3, I_ENode::kResult_Date));
    value = CreateResultValue(function);
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeDate, value->get_Type());
    EXPECT_TRUE(value->get_IsNull());

    // A result type outside the known ones yields no value object at all, so the caller must be
    // ready for null.
    smart_ptr<I_ENode> unknown(new ProbeNode(I_ENode::kLength_Fixed, 3, static_cast<I_ENode::ResultType>(9)));
    EXPECT_FALSE(CreateResultValue(unknown));
}

// PredicateOf and FieldLeafOf stand in for dynamic_casts to ENode_Pred and
// ENode_Field: they must answer the casts' answers for the classes of each family
// at every depth and for nodes of neither.
TEST_F(ENodeTest, PredicateOfAndFieldLeafOfAnswerWhatTheCastsAnswer)
{
    // The column reference, the constant and the truth value are shared by several of the cases
    // below, as operands and as tested nodes.
    const smart_ptr<I_ENode> field(new ENode_Field_Desc(std::string("k")));
    const smart_ptr<I_ENode> five(new ENode_Int(5));
    const smart_ptr<ENode_Pred> truth(new ENode_Truth_Value(kTruth_True));
    struct Case
    {
        const char* node;
        smart_ptr<I_ENode> made;
        bool predicate;
        bool fieldLeaf;
    };
    const Case cases[] = {
        {"bare predicate", smart_ptr<I_ENode>(new ENode_Pred()), true, false},
        {"truth value", smart_ptr<I_ENode>(truth.get()), true, false},
        {"NOT", smart_ptr<I_ENode>(new ENode_Pred_Not(truth)), true, false},
        {"value as condition", smart_ptr<I_ENode>(new ENode_Pred_Expr(five)), true, false},
        {"comparison before its types", smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(field, five, kPred_Equal)),
         true, false},
        {"typed comparison", smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(five, five, kPred_Less)), true, false},
        {"column reference", field, false, true},
        {"leaf without a field", smart_ptr<I_ENode>(new ENode_Field(nullptr, nullptr, kTriggerRef_None)), false, true},
        {"function", smart_ptr<I_ENode>(make_mod()), false, false},
        {"constant", five, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        I_ENode* node = c.made.get();
        // The const pointer selects the const overloads, which have to give the same answers as
        // the others.
        const I_ENode* constNode = node;
        EXPECT_EQ(dynamic_cast<ENode_Pred*>(node), PredicateOf(node));
        EXPECT_EQ(dynamic_cast<const ENode_Pred*>(constNode), PredicateOf(constNode));
        EXPECT_EQ(dynamic_cast<ENode_Field*>(node), FieldLeafOf(node));
        EXPECT_EQ(dynamic_cast<const ENode_Field*>(constNode), FieldLeafOf(constNode));
        // The fixed expectation is checked besides the cast. Comparing with the cast alone would
        // still pass if a class had moved to another family.
        EXPECT_EQ(c.predicate, PredicateOf(node) != nullptr);
        EXPECT_EQ(c.fieldLeaf, FieldLeafOf(node) != nullptr);
    }
    // A bare nullptr would not say which overload is meant, hence the cast. Null in gives null
    // out, as with dynamic_cast.
    EXPECT_EQ(nullptr, PredicateOf(static_cast<I_ENode*>(nullptr)));
    EXPECT_EQ(nullptr, FieldLeafOf(static_cast<I_ENode*>(nullptr)));
}

} // namespace
} // namespace qmx
