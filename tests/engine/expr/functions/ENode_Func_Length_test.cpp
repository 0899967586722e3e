/*
 * Checks three measures of a text: its UTF-16 units, its UTF-8 bytes and its UTF-8 bits. The nodes
 * are made through the node factory from their codes and evaluated without Preprocess, over
 * literals and over columns with a declared length. A NULL text gives the value 0 with the NULL
 * flag set, while an empty text gives a 0 that is not NULL, so value and flag are checked
 * together.
 */
#include "engine/expr/functions/ENode_Func_Length.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::Int;
using test::Null;
using test::Str;
using test::TextOf;
using test::UStr;

class LengthTest : public test::ExprTest
{
};

smart_ptr<I_ENode> Length(const smart_ptr<I_ENode>& text)
{
    return smart_ptr<I_ENode>(make_enode(kENode_Length, text));
}

TEST_F(LengthTest, CountsTheUtf16UnitsOfTheArgumentsText)
{
    // An integer operand is measured by its text: -7 is "-7", two units with the sign.
    struct Case
    {
        smart_ptr<I_ENode> text;
        int64_t length;
    };
    const Case cases[] = {{Str("abc"), 3},
                          {Str(""), 0},
                          {Int(12345), 5},
                          {Int(-7), 2},
                          // A character outside the Basic Multilingual Plane is a surrogate pair.
                          {UStr(u"\U0001F600"), 2},
                          {UStr(u"a\u00E9\U0001D11Eb"), 5}};
    for (const Case& item : cases)
    {
        const smart_ptr<I_ENode> node = Length(item.text);
        EXPECT_EQ(item.length, node->llong_val(0));
        EXPECT_FALSE(node->is_null());
        // The same node is evaluated again in each width, so one evaluation must leave nothing
        // behind that alters the next.
        EXPECT_EQ(item.length, node->long_val(0));
        EXPECT_EQ(static_cast<double>(item.length), node->double_val(0));
        EXPECT_EQ(std::to_string(item.length), TextOf(*node, 20));
        EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    }
}

TEST_F(LengthTest, ANullTextHasANullLength)
{
    const smart_ptr<I_ENode> node = Length(Null());
    // The number alone cannot tell this from the length of an empty text; the flag set by the
    // evaluation does.
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_TRUE(node->is_null());
    // The flag belongs to the last evaluation.
    const smart_ptr<I_ENode> column(new test::TextColumn("abcd", I_ENode::kLength_Fixed, 10));
    const smart_ptr<I_ENode> live = Length(column);
    EXPECT_EQ(4, live->llong_val(0));
    EXPECT_FALSE(live->is_null());
}

TEST_F(LengthTest, AnUnboundedArgumentIsReadWhole)
{
    // A declared length of -1 gives no size to reserve in advance, yet all 12 characters must be
    // counted.
    const smart_ptr<I_ENode> column(new test::TextColumn("abcdefghijkl", I_ENode::kLength_Variable, -1));
    EXPECT_EQ(12, Length(column)->long_val(0));
}

TEST_F(LengthTest, OctetAndBitLengthsCountTheUtf8BytesOfTheText)
{
    // Written as an array because a universal character name may not denote a surrogate. The
    // replacement character takes 3 bytes in UTF-8 and the "a" takes 1, hence the 4 octets
    // expected below.
    static const char16_t kUnpaired[] = {0xD800, u'a', 0};
    struct Case
    {
        smart_ptr<I_ENode> text;
        int64_t octets;
    };
    // The characters need 1 to 4 bytes each: U+00E9 takes 2, U+20AC takes 3, and the pair for
    // U+1F600 takes 4, not 3 for each half.
    const Case cases[] = {{Str("abc"), 3},
                          {Str(""), 0},
                          {Int(-7), 2},
                          {UStr(u"\u00E9"), 2},
                          {UStr(u"\u20AC"), 3},
                          {UStr(u"\U0001F600"), 4},
                          // An unpaired surrogate is written as the replacement character.
                          {UStr(kUnpaired), 4}};
    for (const Case& item : cases)
    {
        const smart_ptr<I_ENode> octets(make_enode(kENode_OctetLength, item.text));
        const smart_ptr<I_ENode> bits(make_enode(kENode_BitLength, item.text));
        EXPECT_EQ(item.octets, octets->llong_val(0));
        EXPECT_FALSE(octets->is_null());
        EXPECT_EQ(item.octets, octets->long_val(0));
        // Bits are eight times the octets: the 4 bytes of U+1F600 give 32.
        EXPECT_EQ(8 * item.octets, bits->llong_val(0));
        EXPECT_EQ(std::to_string(8 * item.octets), TextOf(*bits, 20));
        EXPECT_EQ(I_ENode::kResult_Int, bits->get_ResultType());
    }
    // Both byte measures treat NULL as the unit count does: value 0, flag set.
    for (int32_t code : {kENode_OctetLength, kENode_BitLength})
    {
        const smart_ptr<I_ENode> node(make_enode(code, Null()));
        EXPECT_EQ(0, node->llong_val(0));
        EXPECT_TRUE(node->is_null());
    }
    EXPECT_STREQ("Octet_Length", ENode_Func_OctetLength().get_NodeName());
    EXPECT_STREQ("Bit_Length", ENode_Func_BitLength().get_NodeName());
    const ENode_Func_Length length;
    // The name shown is Char_Length, although the factory code and the class say Length.
    EXPECT_STREQ("Char_Length", length.get_NodeName());
    EXPECT_EQ(1u, length.get_MinArgs());
    EXPECT_EQ(1u, length.get_MaxArgs());
}

} // namespace
} // namespace qmx
