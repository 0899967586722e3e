/*
 * Checks which arguments IF, NULLIF and COALESCE read and which value or NULL they answer.
 * CountingInt records how often it is evaluated, so an argument that has to stay unread shows a
 * count of 0. is_null speaks of the evaluation just made, so the tests read a value before they
 * ask it.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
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
        // Fresh nodes for each case start the counts at zero; both stay held here so that the
        // counts can be read after the evaluation.
        const smart_ptr<CountingInt> first(new CountingInt(1));
        const smart_ptr<CountingInt> second(new CountingInt(2));
        const smart_ptr<ENode_Func_If> node(new ENode_Func_If(c.condition, first, second));
        EXPECT_EQ(c.value, node->llong_val(0));
        EXPECT_EQ(c.isNull, node->is_null());
        EXPECT_EQ(c.firstReads, first->get_Evaluations());
        EXPECT_EQ(c.secondReads, second->get_Evaluations());
    }
    // The text form chooses like the integer form, and the length 3 is that of "abc", the longer
    // of the two values.
    const smart_ptr<ENode_Func_If> texts(new ENode_Func_If(Int(1), Str("abc"), Str("de")));
    EXPECT_EQ("abc", TextOf(*texts, 10));
    EXPECT_EQ(3, texts->max_length(0));
}

// The factory without arguments makes an IF that takes its three by AssignArgs.
TEST_F(ConditionalNodes, IfFactoryMakesAnEmptyIf)
{
    const smart_ptr<ENode_Func> node(make_if());
    ASSERT_NE(nullptr, dynamic_cast<ENode_Func_If*>(node.get()));
    EXPECT_STREQ("IF", node->get_NodeName());
    EXPECT_EQ(3, node->get_MinArgs());
    EXPECT_EQ(3, node->get_MaxArgs());
    const smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(3, true));
    for (const smart_ptr<I_ENode>& argument : {Int(0), Int(1), Int(2)})
        args->AddItem(argument);
    node->AssignArgs(args);
    EXPECT_EQ(2, node->llong_val(0));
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
    // A NULL second argument makes the answer NULL although 3 itself is not.
    const smart_ptr<ENode_Func_NullIf> nullSecond(new ENode_Func_NullIf(Int(3), Null()));
    nullSecond->llong_val(0);
    EXPECT_TRUE(nullSecond->is_null());

    const smart_ptr<CountingInt> after(new CountingInt(9));
    // COALESCE passes over the NULL, stops at 7 and leaves the third argument unread.
    const smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(4, true));
    for (const smart_ptr<I_ENode>& argument : {Null(), Int(7), smart_ptr<I_ENode>(after)})
        args->AddItem(argument);
    const smart_ptr<ENode_Func_Coalesce> coalesce(new ENode_Func_Coalesce(args));
    EXPECT_EQ(7, coalesce->long_val(0));
    EXPECT_FALSE(coalesce->is_null());
    EXPECT_EQ(0, after->get_Evaluations());
}

} // namespace
} // namespace qmx
