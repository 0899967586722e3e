#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/search/ENode_Pred_Expr.h"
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
using test::TextOf;

using ConditionalNodes = test::ExprTest;

smart_ptr<ENode_Pred> Condition(const smart_ptr<I_ENode>& value)
{
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(value));
}

std::string StringOf(I_ENode& node)
{
    const std::unique_ptr<String> text(node.str_val(0, -1));
    return text ? test::Narrow(*text) : "<none>";
}

// Only the chosen value is read; a NULL condition reads neither and is NULL, not
// the second value.
TEST_F(ConditionalNodes, IfReadsOnlyTheChosenValue)
{
    const struct
    {
        smart_ptr<I_ENode> condition;
        bool isNull;
        int64_t value;
        int firstReads;
        int secondReads;
    } cases[] = {
        {Int(5), false, 1, 1, 0},
        {Int(0), false, 2, 0, 1},
        {Null(), true, 0, 0, 0},
        {smart_ptr<I_ENode>(new CountingInt(1, true)), true, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<CountingInt> first(new CountingInt(1));
        const smart_ptr<CountingInt> second(new CountingInt(2));
        const smart_ptr<ENode_Func_If> node(new ENode_Func_If(c.condition, first, second));
        EXPECT_EQ(c.value, node->llong_val(0));
        EXPECT_EQ(c.isNull, node->is_null());
        EXPECT_EQ(c.firstReads, first->get_Evaluations());
        EXPECT_EQ(c.secondReads, second->get_Evaluations());
    }
    const smart_ptr<ENode_Func_If> texts(new ENode_Func_If(Int(1), Str("abc"), Str("de")));
    EXPECT_EQ("abc", TextOf(*texts, 10));
    EXPECT_EQ(3, texts->max_length(0));
}

TEST_F(ConditionalNodes, NullIfAndCoalesceCompareAndChooseInTheAccessorType)
{
    EXPECT_EQ(0.0, smart_ptr<ENode_Func_NullIf>(new ENode_Func_NullIf(Dbl(2.5), Dbl(2.5)))->double_val(0));
    const smart_ptr<ENode_Func_NullIf> texts(new ENode_Func_NullIf(Str("a"), Str("A")));
    EXPECT_EQ("a", StringOf(*texts));
    EXPECT_EQ("a", TextOf(*texts, 10));
    const smart_ptr<ENode_Func_NullIf> same(new ENode_Func_NullIf(Str("ab"), Str("ab")));
    EXPECT_EQ("<none>", StringOf(*same));
    EXPECT_TRUE(same->is_null());
    const smart_ptr<ENode_Func_NullIf> nullSecond(new ENode_Func_NullIf(Int(3), Null()));
    nullSecond->llong_val(0);
    EXPECT_TRUE(nullSecond->is_null());

    const smart_ptr<CountingInt> after(new CountingInt(9));
    const smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(4, true));
    for (const smart_ptr<I_ENode>& argument : {Null(), Int(7), smart_ptr<I_ENode>(after)})
        args->AddItem(argument);
    const smart_ptr<ENode_Func_Coalesce> coalesce(new ENode_Func_Coalesce(args));
    EXPECT_EQ(7, coalesce->long_val(0));
    EXPECT_FALSE(coalesce->is_null());
    EXPECT_EQ(0, after->get_Evaluations());
}

// The first true condition wins and the ones after it are not read.
TEST_F(ConditionalNodes, SearchedCaseStopsAtTheFirstTrueCondition)
{
    const smart_ptr<CountingInt> first(new CountingInt(1));
    const smart_ptr<CountingInt> second(new CountingInt(1));
    const smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
    node->AddWhen(Condition(Null()));
    node->AddThen(Int(10));
    node->AddWhen(Condition(first));
    node->AddThen(Int(20));
    node->AddWhen(Condition(second));
    node->AddThen(Int(30));
    EXPECT_EQ(20, node->llong_val(0));
    EXPECT_EQ(1, first->get_Evaluations());
    EXPECT_EQ(0, second->get_Evaluations());
}

// The WHEN value's result type decides how it is compared with the operand.
TEST_F(ConditionalNodes, SimpleCaseComparesInTheWhenValuesType)
{
    const struct
    {
        smart_ptr<I_ENode> operand;
        smart_ptr<I_ENode> when;
        bool matches;
    } cases[] = {
        {Dbl(1.5), Dbl(1.5), true}, {Int(1), Dbl(1.5), false},     {Str("ab"), Str("ab"), true},
        {Str("ab"), Str("AB"), false}, {Int(2), Int(2), true},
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
    const smart_ptr<ENode_Func_SimpleCase> noElse(new ENode_Func_SimpleCase());
    noElse->put_Switch(Int(3));
    noElse->AddWhen(Int(1));
    noElse->AddThen(Str("longer text"));
    EXPECT_EQ("<none>", StringOf(*noElse));
    EXPECT_TRUE(noElse->is_null());
    UChar buffer[16];
    EXPECT_EQ(nullptr, noElse->str_val(0, buffer, 16));
    EXPECT_EQ(11, noElse->max_length(0));
    EXPECT_TRUE(noElse->is_const());
}

TEST_F(ConditionalNodes, CaseDumpsItsParts)
{
    const smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
    node->put_Switch(Int(3));
    node->AddWhen(Int(1));
    node->AddThen(Int(2));
    const std::string dump = DumpOf(*node);
    for (const char* label : {"SimpleCase", "Switch", "When_Array", "Then_Array", "Else"})
        EXPECT_NE(std::string::npos, dump.find(label)) << dump;
}

} // namespace
} // namespace qmx
