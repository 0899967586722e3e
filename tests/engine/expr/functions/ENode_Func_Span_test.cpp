/*
 * Checks two nodes that measure the start of a text: StrSpn counts the leading units found in a
 * set of characters, StrcSpn the leading units up to the first one found in it. Small helpers
 * build the nodes directly, and a table compares the integer and text forms of the same span. The
 * second test covers NULL operands and the order in which they are read.
 */
#include "engine/expr/functions/ENode_Func_Span.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::Null;
using test::Str;
using test::TextColumn;
using test::TextOf;
using test::UStr;

class SpanTest : public test::ExprTest
{
};

smart_ptr<I_ENode> StrSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
{
    return smart_ptr<I_ENode>(new ENode_Func_StrSpn(text, set));
}

smart_ptr<I_ENode> StrcSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
{
    return smart_ptr<I_ENode>(new ENode_Func_StrcSpn(text, set));
}

TEST_F(SpanTest, CountTheLeadingUnitsInOrOutsideTheSet)
{
    struct Case
    {
        smart_ptr<I_ENode> node;
        // Measured in UTF-16 units, not characters: two emoji in front of the x make 4. An empty
        // set matches nothing, so StrSpn gives 0 and StrcSpn the whole length.
        int32_t span;
    };
    const Case cases[] = {
        {StrSpn(Str("aabbc"), Str("ab")), 4},
        {StrSpn(Str("xab"), Str("ab")), 0},
        {StrSpn(Str("abc"), Str("")), 0},
        {StrSpn(Str(""), Str("ab")), 0},
        {StrcSpn(Str("abc,d"), Str(",;")), 3},
        {StrcSpn(Str("abc"), Str("x")), 3},
        {StrcSpn(Str("abc"), Str("")), 3},
        // A surrogate pair is one character of the set, and counts two units.
        {StrSpn(UStr(u"\U0001F600\U0001F600x"), UStr(u"\U0001F600")), 4},
        {StrcSpn(UStr(u"a\U0001F600"), UStr(u"\U0001F600")), 1},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(item.span, item.node->long_val(0));
        EXPECT_FALSE(item.node->is_null());
        EXPECT_EQ(item.span, item.node->llong_val(0));
        EXPECT_EQ(std::to_string(item.span), TextOf(*item.node, 10));
    }
}

TEST_F(SpanTest, ANullTextGivesNullWithoutReadingTheSet)
{
    for (bool inSet : {true, false})
    {
        // A new column for each pass, so its evaluation counter starts from zero for both node
        // classes.
        const smart_ptr<TextColumn> set(new TextColumn("ab", I_ENode::kLength_Fixed, 10));
        const smart_ptr<I_ENode> node = inSet ? StrSpn(Null(), set) : StrcSpn(Null(), set);
        EXPECT_EQ(0, node->long_val(0));
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(0, set->get_Evaluations());
        // With a text that is not NULL the set does matter, and a NULL set makes the result NULL.
        const smart_ptr<I_ENode> nullSet = inSet ? StrSpn(Str("ab"), Null()) : StrcSpn(Str("ab"), Null());
        EXPECT_EQ(0, nullSet->llong_val(0));
        EXPECT_TRUE(nullSet->is_null());
    }
    EXPECT_STREQ("StrSpn", ENode_Func_StrSpn().get_NodeName());
    EXPECT_STREQ("StrcSpn", ENode_Func_StrcSpn().get_NodeName());
}

} // namespace
} // namespace qmx
