/*
 * Checks the two forms of CASE: the searched one, which tests a list of conditions, and the simple
 * one, which compares an operand with a list of values. A node is filled by adding WHEN and THEN
 * parts in pairs, with an optional ELSE, and is then read through an accessor that looks for the
 * first match. Operands that count their evaluations show how far that search went. Without a
 * match or an ELSE the result is NULL.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Dbl;
using test::Int;
using test::Null;
using test::Str;

using CaseNodes = test::ExprTest;

// Wraps a value node as a predicate, the form in which the searched CASE takes its conditions.
smart_ptr<ENode_Pred> Condition(const smart_ptr<I_ENode>& value)
{
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(value));
}

std::string StringOf(I_ENode& node)
{
    const std::unique_ptr<String> text(node.str_val(0, -1));
    return text ? test::Narrow(*text) : "<none>";
}

// The first true condition wins and the ones after it are not read.
TEST_F(CaseNodes, SearchedCaseStopsAtTheFirstTrueCondition)
{
    const smart_ptr<CountingInt> first(new CountingInt(1));
    const smart_ptr<CountingInt> second(new CountingInt(1));
    const smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
    // A NULL condition does not count as true, so the search goes on to the next pair and 10 is
    // not returned.
    node->AddWhen(Condition(Null()));
    node->AddThen(Int(10));
    node->AddWhen(Condition(first));
    node->AddThen(Int(20));
    node->AddWhen(Condition(second));
    node->AddThen(Int(30));
    // Both remaining conditions are true, so only their order makes the result 20 and not 30.
    EXPECT_EQ(20, node->llong_val(0));
    EXPECT_EQ(1, first->get_Evaluations());
    EXPECT_EQ(0, second->get_Evaluations());
}

// The operand is read anew for every WHEN value it is compared with.
TEST_F(CaseNodes, SimpleCaseReadsItsOperandForEveryComparison)
{
    const smart_ptr<CountingInt> operand(new CountingInt(3));
    const smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
    node->put_Switch(operand);
    // Compared with 3, the values 1 and 2 miss and the third matches, which gives 30 after three
    // reads of the operand.
    for (const int64_t value : {1, 2, 3})
    {
        node->AddWhen(Int(value));
        node->AddThen(Int(value * 10));
    }
    EXPECT_EQ(30, node->llong_val(0));
    EXPECT_EQ(3, operand->get_Evaluations());
}

// The WHEN value's result type decides how it is compared with the operand.
TEST_F(CaseNodes, SimpleCaseComparesInTheWhenValuesType)
{
    // Int(1) against Dbl(1.5) is the telling row: compared as doubles they differ, while cutting
    // 1.5 to an integer would make them equal. Texts are compared with regard to case.
    const struct
    {
        smart_ptr<I_ENode> operand;
        smart_ptr<I_ENode> when;
        bool matches;
    } cases[] = {
        {Dbl(1.5), Dbl(1.5), true},    {Int(1), Dbl(1.5), false}, {Str("ab"), Str("ab"), true},
        {Str("ab"), Str("AB"), false}, {Int(2), Int(2), true},
        // A NULL, which reads as 0, matches nothing, not even another NULL.
        {Null(), Int(0), false},       {Int(0), Null(), false},   {Null(), Null(), false},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
        node->put_Switch(c.operand);
        node->AddWhen(c.when);
        node->AddThen(Str("then"));
        node->put_Else(Str("else"));
        EXPECT_EQ(c.matches ? "then" : "else", StringOf(*node));
    }
    // The operand 3 matches no WHEN value and there is no ELSE, so both text forms give a null
    // pointer.
    const smart_ptr<ENode_Func_SimpleCase> noElse(new ENode_Func_SimpleCase());
    noElse->put_Switch(Int(3));
    noElse->AddWhen(Int(1));
    noElse->AddThen(Str("longer text"));
    EXPECT_EQ("<none>", StringOf(*noElse));
    EXPECT_TRUE(noElse->is_null());
    UChar buffer[16];
    EXPECT_EQ(nullptr, noElse->str_val(0, buffer, 16));
    // The maximum length comes from the THEN text, "longer text" with 11 characters, even though
    // this node's value is NULL.
    EXPECT_EQ(11, noElse->max_length(0));
    EXPECT_TRUE(noElse->is_const());
}

TEST_F(CaseNodes, CaseDumpsItsParts)
{
    const smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
    node->put_Switch(Int(3));
    node->AddWhen(Int(1));
    node->AddThen(Int(2));
    // "Else" must appear in the dump although no ELSE was set. The labels are searched for one by
    // one, so their order is not checked.
    const std::string dump = DumpOf(*node);
    for (const char* label : {"SimpleCase", "Switch", "When_Array", "Then_Array", "Else"})
        EXPECT_NE(std::string::npos, dump.find(label)) << dump;
}

} // namespace
} // namespace qmx
