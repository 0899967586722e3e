/*
 * Checks predicate nodes under SQL's three-valued logic, where UNKNOWN travels as value 0 with the
 * null flag set. The nodes are built directly or through the engine's factories, over truth
 * constants or a scripted operand whose content depends on the record number. A read goes from the
 * outer node through its operands, and the null flag belongs to the latest read, so value and flag
 * are taken together in that order. NOT, the IS tests and a plain value used as a condition are
 * each compared with a small truth table. Preprocess is where NOT checks its operand count and
 * where an IS test becomes constant.
 */
#include "engine/expr/ENode_Pred.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/NodeFactory.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/search/predicates/ENode_Pred_Compare.h"
#include "engine/search/predicates/ENode_Pred_Test.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PredTestKit.h"

namespace qmx
{
namespace
{

using test::Narrow;
using test::ScriptedOperand;

constexpr uint32_t kErrParamsTooFew = 0x9050C;
constexpr uint32_t kErrParamsTooMuch = 0x9050D;

using Operand = smart_ptr<ScriptedOperand>;

// One outcome of a read. UNKNOWN is {0, true} and FALSE is {0, false}, so the value alone cannot
// tell them apart.
struct Truth
{
    int32_t value;
    bool isNull;
};

Truth Evaluate(I_ENode& node, uint32_t recId)
{
    // The value has to be read before is_null, because the read is what sets the flag. Asking for
    // the flag first would give the answer for the record read before.
    const int32_t value = node.long_val(recId);
    return {value, node.is_null()};
}

smart_ptr<ENode_Pred> TruthNode(ETruthValue value)
{
    return smart_ptr<ENode_Pred>(new ENode_Truth_Value(value));
}

class PredicateTest : public test::ExprTest
{
protected:
    // x: record 1 holds 0, record 2 is NULL, record 3 holds 5.
    Operand MakeX()
    {
        // Record 2 is left without a number on purpose; an unscripted record reads as NULL.
        Operand x(new ScriptedOperand(I_ENode::kResult_Int));
        x->put_Number(1, 0).put_Number(3, 5);
        return x;
    }
};

TEST_F(PredicateTest, BarePredicateIsUnknownOfNoType)
{
    smart_ptr<ENode_Pred> bare(new ENode_Pred());
    EXPECT_EQ(0, bare->long_val(1));
    EXPECT_TRUE(bare->is_null());
    EXPECT_EQ(0, bare->llong_val(1));
    EXPECT_TRUE(bare->is_null());
    EXPECT_EQ(kPred_None, bare->get_PredType());
    EXPECT_EQ(I_ENode::kResult_Int, bare->get_ResultType());
    EXPECT_STREQ("PREDICATE", bare->get_NodeName());
}

TEST_F(PredicateTest, TruthValuesAreConstantsWithUnknownAsNull)
{
    const struct
    {
        // The expected flag differs between UNKNOWN and FALSE although both have the value 0.
        ETruthValue value;
        Truth expected;
    } cases[] = {{kTruth_Unknown, {0, true}}, {kTruth_True, {1, false}}, {kTruth_False, {0, false}}};
    for (const auto& item : cases)
    {
        smart_ptr<ENode_Truth_Value> node(new ENode_Truth_Value(item.value));
        // A stale flag from an earlier read must not survive.
        node->long_val(0);
        const Truth got = Evaluate(*node, 7);
        EXPECT_EQ(item.expected.value, got.value) << item.value;
        EXPECT_EQ(item.expected.isNull, got.isNull) << item.value;
        EXPECT_TRUE(node->is_const());
        EXPECT_STREQ("truth_value", node->get_NodeName());
    }
}

TEST_F(PredicateTest, NotKeepsUnknownAndInvertsTheRest)
{
    Operand child(new ScriptedOperand(I_ENode::kResult_Int));
    // Record 1 gets no number and so is NULL, which NOT must pass on as {0, true}. Record 2 holds
    // 0 and becomes 1. Record 3 holds 7, and as anything but zero counts as true, it becomes 0.
    child->put_Number(2, 0).put_Number(3, 7);
    // Through the factory of the built-in "not", which hands the operand over later.
    smart_ptr<ENode_Func> node(make_not());
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Not*>(node.get()));
    node->AddChild(child);
    const struct
    {
        uint32_t recId;
        Truth expected;
    } cases[] = {{1, {0, true}}, {2, {1, false}}, {3, {0, false}}};
    for (const auto& item : cases)
    {
        const Truth got = Evaluate(*node, item.recId);
        EXPECT_EQ(item.expected.value, got.value) << item.recId;
        EXPECT_EQ(item.expected.isNull, got.isNull) << item.recId;
    }
    EXPECT_EQ(kPred_Not, dynamic_cast<ENode_Pred&>(*node).get_PredType());
}

TEST_F(PredicateTest, NotRefusesAnOperandCountOtherThanOneAtPreprocess)
{
    // One operand too few and one too many have separate error codes. AddChild stands outside the
    // try block, so the refusal has to come from Preprocess and not from adding the operand.
    const struct
    {
        uint32_t operands;
        uint32_t code;
    } cases[] = {{0, kErrParamsTooFew}, {2, kErrParamsTooMuch}};
    for (const auto& item : cases)
    {
        smart_ptr<ENode_Func> node(make_not());
        for (uint32_t i = 0; i < item.operands; ++i)
            node->AddChild(smart_ptr<I_ENode>(new ENode_Truth_Value(kTruth_True)));
        try
        {
            node->Preprocess(nullptr);
            FAIL() << item.operands << " operands";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(item.code, error.get_ErrorCode());
            // The error names the function first and then the operand count it wants, which is 1
            // in both cases, not the count it was given.
            EXPECT_EQ("NOT", Narrow(error.get_Param(1)));
            EXPECT_EQ("1", Narrow(error.get_Param(2)));
        }
    }
}

TEST_F(PredicateTest, NotIsTheBuiltInFunctionNot)
{
    // The lookup by name below depends on the built-in functions having been registered first.
    register_standart_funcs();
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(1, true));
    args->AddItem(smart_ptr<I_ENode>(new ENode_Truth_Value(kTruth_False)));
    const smart_ptr<ENode_Func> node = make_func("NOT", args, nullptr);
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Not*>(node.get()));
    EXPECT_EQ(1, node->long_val(0));
}

// The tested predicate x > 1 over record 1 (false), 2 (UNKNOWN) and 3 (true).
TEST_F(PredicateTest, IsTestsCompareTheTruthValueAndAreNeverUnknown)
{
    const struct
    {
        const char* label;
        ETruthValue constant;
        bool isNot;
        // One entry for each record, found at recId - 1. For "IS NOT TRUE", record 1 is FALSE and
        // record 2 UNKNOWN, so both give 1, while record 3 is TRUE and gives 0.
        int32_t expected[3];
    } cases[] = {
        {"IS TRUE", kTruth_True, false, {0, 0, 1}},       {"IS FALSE", kTruth_False, false, {1, 0, 0}},
        {"IS UNKNOWN", kTruth_Unknown, false, {0, 1, 0}}, {"IS NOT TRUE", kTruth_True, true, {1, 1, 0}},
        {"IS NOT FALSE", kTruth_False, true, {0, 1, 1}},  {"IS NOT UNKNOWN", kTruth_Unknown, true, {1, 0, 1}},
    };
    for (const auto& item : cases)
    {
        // The answers have to be the same whether or not the tree was preprocessed. The nodes are
        // built anew in each pass, so nothing prepared in one pass reaches the next.
        for (const bool preprocessed : {false, true})
        {
            const smart_ptr<ENode_Pred> tested(
                new ENode_Pred_Greater_Int(MakeX(), smart_ptr<I_ENode>(new ENode_Int(1))));
            smart_ptr<ENode_Pred> truth = TruthNode(item.constant);
            // IS NOT is expressed by wrapping the constant in a NOT node. Reading that node's
            // value would not be enough for IS NOT UNKNOWN, since NOT over UNKNOWN is UNKNOWN
            // again; yet the table expects {1, 0, 1} there against {0, 1, 0} for IS UNKNOWN.
            if (item.isNot)
                truth = new ENode_Pred_Not(truth);
            smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(tested, truth));
            if (preprocessed)
            {
                EXPECT_EQ(nullptr, test->Preprocess(nullptr));
            }
            for (uint32_t recId = 1; recId <= 3; ++recId)
            {
                const Truth got = Evaluate(*test, recId);
                EXPECT_EQ(item.expected[recId - 1], got.value)
                    << item.label << " record " << recId << (preprocessed ? " preprocessed" : "");
                // The null flag stays clear for record 2 as well, where the tested comparison
                // itself is UNKNOWN.
                EXPECT_FALSE(got.isNull) << item.label << " record " << recId;
            }
        }
    }
}

TEST_F(PredicateTest, IsTestIsConstantOnlyOnceItsTruthNodeWasRead)
{
    smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(TruthNode(kTruth_Unknown), TruthNode(kTruth_Unknown)));
    // Both operands are constants, but the node reports itself constant only after Preprocess, so
    // a caller that asks earlier gets false.
    EXPECT_FALSE(test->is_const());
    test->Preprocess(nullptr);
    EXPECT_TRUE(test->is_const());
    EXPECT_EQ(1, test->long_val(0)) << "UNKNOWN IS UNKNOWN";

    // Here the tested side depends on the record, so preprocessing must not turn the node into a
    // constant although its truth side is one.
    smart_ptr<ENode_Pred_Test> overField(
        new ENode_Pred_Test(smart_ptr<ENode_Pred>(new ENode_Pred_Expr(MakeX())), TruthNode(kTruth_True)));
    overField->Preprocess(nullptr);
    EXPECT_FALSE(overField->is_const());
}

TEST_F(PredicateTest, IsTestDumpsItsTwoOperandsBelowItsLine)
{
    smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(
        TruthNode(kTruth_True), smart_ptr<ENode_Pred>(new ENode_Pred_Not(TruthNode(kTruth_False)))));
    // Each level of the tree indents by two more spaces, so the constant below NOT stands at four.
    // The tested operand comes before the truth operand.
    EXPECT_EQ("IS {join_index = 0}\n"
              "  truth_value {join_index = 0}\n"
              "  NOT {join_index = 0}\n"
              "    truth_value {join_index = 0}\n",
              DumpOf(*test));
}

TEST_F(PredicateTest, ValueAsConditionCarriesTheExpressionsNullFlag)
{
    const Operand x = MakeX();
    const smart_ptr<I_ENode> condition = make_enode_pred_expr(x);
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Expr*>(condition.get()));
    // The NOT is placed over the same condition node that is also read directly, so both reads go
    // through one shared null flag. The cast is needed because the factory's result is held as a
    // general expression node.
    smart_ptr<ENode_Pred_Not> notCondition(
        new ENode_Pred_Not(smart_ptr<ENode_Pred>(dynamic_cast<ENode_Pred*>(condition.get()))));
    // Record 2 (NULL) right after record 3: the NOT must see this record's NULL.
    const struct
    {
        // The condition passes the number through unchanged, so record 3 gives 5 and not 1, while
        // its negation is a plain 0.
        uint32_t recId;
        Truth condition;
        Truth negated;
    } cases[] = {{3, {5, false}, {0, false}}, {2, {0, true}, {0, true}}, {1, {0, false}, {1, false}}};
    for (const auto& item : cases)
    {
        const Truth got = Evaluate(*condition, item.recId);
        EXPECT_EQ(item.condition.value, got.value) << item.recId;
        EXPECT_EQ(item.condition.isNull, got.isNull) << item.recId;
        const Truth negated = Evaluate(*notCondition, item.recId);
        EXPECT_EQ(item.negated.value, negated.value) << item.recId;
        EXPECT_EQ(item.negated.isNull, negated.isNull) << item.recId;
    }
    EXPECT_EQ(x.get(), condition->OptimiseSelf().get()) << "optimised, the expression takes the node's place";
}

TEST_F(PredicateTest, DerivedAccessorsFollowTheTruthValue)
{
    smart_ptr<ENode_Pred> truth = TruthNode(kTruth_True);
    EXPECT_EQ(1, truth->llong_val(0));
    EXPECT_EQ(1.0, truth->double_val(0));
    // Filled with nines so that the zero found behind the digit must have been written by str_val.
    // The returned end points at that zero, one unit past the start.
    UChar buffer[4] = {9, 9, 9, 9};
    const UChar* end = truth->str_val(0, buffer, 3);
    EXPECT_EQ(buffer + 1, end);
    EXPECT_EQ(u'1', buffer[0]);
    EXPECT_EQ(0, buffer[1]);
    // A null result offers no replacement; a truth value, unlike the value-as-condition node
    // above, has no inner expression to put in its place.
    EXPECT_EQ(nullptr, truth->OptimiseSelf());
}

} // namespace
} // namespace qmx
