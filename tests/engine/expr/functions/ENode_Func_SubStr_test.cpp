/*
 * Checks the nodes that cut a piece out of a text: SUBSTR with and without a count, LEFT and
 * RIGHT. Tables compare each node's value as a string object and as text written into a limited
 * buffer, since the two forms count their limits differently. Operands that count their
 * evaluations show which arguments are read and where a NULL ends the reading. Other checks cover
 * the maximum length a node reports before it is evaluated.
 */
#include "engine/expr/functions/ENode_Func_SubStr.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Int;
using test::Null;
using test::Str;
using test::TextColumn;
using test::TextOf;
using test::UStr;
using test::WideOf;

class SubStrTest : public test::ExprTest
{
};

// Without a count the piece runs to the end of the text. This form is constructed directly, while
// the one with a count goes through the node factory, so the tests cover both ways of making the
// node.
smart_ptr<I_ENode> SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position)
{
    return smart_ptr<I_ENode>(new ENode_Func_SubStr(text, position));
}

smart_ptr<I_ENode> SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position,
                          const smart_ptr<I_ENode>& count)
{
    return smart_ptr<I_ENode>(make_enode(kENode_SubStr, text, position, count));
}

TEST_F(SubStrTest, TakesTheCharactersFromThePositionOnAtMostCountOfThem)
{
    struct Case
    {
        smart_ptr<I_ENode> node;
        const char* value;
    };
    // Positions start at 1, so 2 in "abc" gives "bc". A position outside the text, on either side,
    // gives the empty text and not NULL. A count that reaches past the end is cut: from 5 in
    // "abcdef" only "ef" is left of the 9 asked for. A count of 0 or below also gives the empty
    // text.
    const Case cases[] = {
        {SubStr(Str("abc"), Int(2)), "bc"},
        {SubStr(Str("abc"), Int(4)), ""},
        {SubStr(Str("abc"), Int(0)), ""},
        {SubStr(Str("abc"), Int(-3)), ""},
        {SubStr(Str("abc"), Int(3)), "c"},
        {SubStr(Str("abcdef"), Int(2), Int(3)), "bcd"},
        {SubStr(Str("abcdef"), Int(5), Int(9)), "ef"},
        {SubStr(Str("abcdef"), Int(2), Int(0)), ""},
        {SubStr(Str("abcdef"), Int(2), Int(-1)), ""},
        {SubStr(Str(""), Int(1)), ""},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(item.value, TextOf(*item.node, 30));
        EXPECT_FALSE(item.node->is_null());
        // A limit of -1 asks for the whole value. The string returned belongs to the caller, so
        // the unique_ptr frees it.
        EXPECT_EQ(item.value, test::Narrow(*std::unique_ptr<String>(item.node->str_val(0, -1))));
    }
    // Cut to the room the caller allows; units, a surrogate pair counting two.
    const smart_ptr<I_ENode> long_ = SubStr(Str("abcdef"), Int(2), Int(4));
    // The whole value is "bcde". A buffer of 3 holds two characters and the terminator, while a
    // limit of 3 on the string form below means three units.
    EXPECT_EQ("bc", TextOf(*long_, 3));
    EXPECT_EQ(u"bcd", WideOf(*long_, 3));
    EXPECT_EQ(u"\U0001F600c", WideOf(*SubStr(UStr(u"a\U0001F600c"), Int(2))));
}

TEST_F(SubStrTest, PositionThenCountThenTextAreReadAndANullStopsTheReading)
{
    // Shared by the first two cases below; its counter has to stay at 0 through both, since a NULL
    // position or count ends the reading before the text's turn.
    const smart_ptr<TextColumn> text(new TextColumn("abc", I_ENode::kLength_Fixed, 10));
    const smart_ptr<CountingInt> count(new CountingInt(2));
    const smart_ptr<I_ENode> nullPosition = SubStr(text, smart_ptr<I_ENode>(new CountingInt(0, true)), count);
    EXPECT_EQ(u"<none>", WideOf(*nullPosition));
    EXPECT_TRUE(nullPosition->is_null());
    EXPECT_EQ(0, count->get_Evaluations());
    EXPECT_EQ(0, text->get_Evaluations());

    const smart_ptr<I_ENode> nullCount = SubStr(text, Int(1), Null());
    EXPECT_EQ("", TextOf(*nullCount, 10));
    EXPECT_TRUE(nullCount->is_null());
    EXPECT_EQ(0, text->get_Evaluations());

    // A position below 1 is the empty text whatever the text is.
    const smart_ptr<I_ENode> before = SubStr(Null(), Int(0), Int(2));
    EXPECT_EQ(u"", WideOf(*before));
    EXPECT_FALSE(before->is_null());
    // Position 1 is in range, so here the text is read and its NULL becomes the result, unlike
    // position 0 above.
    const smart_ptr<I_ENode> nullText = SubStr(Null(), Int(1), Int(2));
    EXPECT_EQ(u"<none>", WideOf(*nullText));
}

TEST_F(SubStrTest, TheMaximumLengthNarrowsOnlyWhenTheNodeIsConstant)
{
    EXPECT_EQ(6, SubStr(Str("abcdef"), Int(1))->max_length(0));
    // The bound is the text's length less the characters skipped: 6 - 3 + 1 = 4. A constant count
    // lowers it further, to 2 on the next line, and it does not go below 0.
    EXPECT_EQ(4, SubStr(Str("abcdef"), Int(3))->max_length(0));
    EXPECT_EQ(2, SubStr(Str("abcdef"), Int(3), Int(2))->max_length(0));
    EXPECT_EQ(0, SubStr(Str("abcdef"), Int(7))->max_length(0));
    EXPECT_EQ(0, SubStr(Str("abcdef"), Int(0))->max_length(0));
    EXPECT_EQ(0, SubStr(Str("abcdef"), Int(2), Int(-1))->max_length(0));
    const smart_ptr<I_ENode> column(new TextColumn("abc", I_ENode::kLength_Fixed, 10));
    // The position and count are constants but the text is a column, so the column's full length
    // of 10 stands.
    EXPECT_EQ(10, SubStr(column, Int(3), Int(2))->max_length(0));
    const smart_ptr<I_ENode> variable(new TextColumn("abc", I_ENode::kLength_Variable, 10));
    EXPECT_EQ(I_ENode::kLength_Variable, SubStr(variable, Int(1))->GetLengthType());
    EXPECT_EQ(I_ENode::kLength_Fixed, SubStr(Str("ab"), Int(1))->GetLengthType());

    const ENode_Func_SubStr empty;
    EXPECT_STREQ("SUBSTR", empty.get_NodeName());
    EXPECT_EQ(2u, empty.get_MinArgs());
    EXPECT_EQ(3u, empty.get_MaxArgs());
}

TEST_F(SubStrTest, LeftAndRightTakeTheLeadingAndTrailingCharacters)
{
    struct Case
    {
        const char* label;
        smart_ptr<I_ENode> node;
        const char* value; // null: NULL
    };
    const Case cases[] = {
        {"left", smart_ptr<I_ENode>(new ENode_Func_Left(Str("abcdef"), Int(2))), "ab"},
        {"left long", smart_ptr<I_ENode>(new ENode_Func_Left(Str("ab"), Int(9))), "ab"},
        {"left 0", smart_ptr<I_ENode>(new ENode_Func_Left(Str("ab"), Int(0))), ""},
        // A negative count is the empty text without reading the text.
        {"left negative", smart_ptr<I_ENode>(new ENode_Func_Left(Null(), Int(-1))), ""},
        {"left null count", smart_ptr<I_ENode>(new ENode_Func_Left(Str("ab"), Null())), nullptr},
        {"left null text", smart_ptr<I_ENode>(new ENode_Func_Left(Null(), Int(1))), nullptr},
        {"right", smart_ptr<I_ENode>(new ENode_Func_Right(Str("abcdef"), Int(2))), "ef"},
        {"right long", smart_ptr<I_ENode>(new ENode_Func_Right(Str("ab"), Int(9))), "ab"},
        {"right negative", smart_ptr<I_ENode>(new ENode_Func_Right(Str("ab"), Int(-1))), ""},
        {"right negative null text", smart_ptr<I_ENode>(new ENode_Func_Right(Null(), Int(-1))), nullptr},
    };
    // LEFT and RIGHT treat a negative count differently when the text is NULL: LEFT gives the
    // empty text without reading it, while RIGHT gives NULL.
    for (const Case& item : cases)
    {
        const std::u16string expected =
            item.value ? std::u16string(item.value, item.value + std::strlen(item.value)) : std::u16string(u"<none>");
        EXPECT_EQ(expected, WideOf(*item.node)) << item.label;
        EXPECT_EQ(!item.value, item.node->is_null()) << item.label;
        // The buffer form gives an empty text for NULL as well, so the is_null check after it is
        // what separates the two.
        EXPECT_EQ(item.value ? item.value : "", TextOf(*item.node, 20)) << item.label;
        EXPECT_EQ(!item.value, item.node->is_null()) << item.label;
    }
    // RIGHT under a limit starts where the last count characters start.
    const smart_ptr<I_ENode> right(new ENode_Func_Right(Str("abcdef"), Int(4)));
    // The last four characters are "cdef", and the limit keeps their beginning, "cd", not the end
    // of the text. In a buffer of 2 the terminator takes one place, which leaves "c".
    EXPECT_EQ(u"cd", WideOf(*right, 2));
    EXPECT_EQ("c", TextOf(*right, 2));
    // LEFT hands its count on to the text.
    const smart_ptr<TextColumn> column(new TextColumn("abcdef", I_ENode::kLength_Fixed, 10));
    EXPECT_EQ(u"abc", WideOf(*smart_ptr<I_ENode>(new ENode_Func_Left(column, Int(3)))));

    const ENode_Func_Left left;
    const ENode_Func_Right rightNode;
    EXPECT_EQ(I_ENode::kFunc_Left, left.get_FuncType());
    EXPECT_EQ(I_ENode::kFunc_Right, rightNode.get_FuncType());
    EXPECT_STREQ("LEFT", left.get_NodeName());
    EXPECT_STREQ("RIGHT", rightNode.get_NodeName());
    // Two constants narrow the bound to the smaller of length and count, here 3 of 6. A negative
    // count gives 0, and the column with a count that is not constant keeps its 10.
    EXPECT_EQ(3, smart_ptr<I_ENode>(new ENode_Func_Left(Str("abcdef"), Int(3)))->max_length(0));
    EXPECT_EQ(0, smart_ptr<I_ENode>(new ENode_Func_Right(Str("abcdef"), Int(-3)))->max_length(0));
    EXPECT_EQ(10,
              smart_ptr<I_ENode>(new ENode_Func_Right(column, smart_ptr<I_ENode>(new CountingInt(2))))->max_length(0));
}

} // namespace
} // namespace qmx
