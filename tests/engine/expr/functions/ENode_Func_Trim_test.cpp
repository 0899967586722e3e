/*
 * Checks that the trimming nodes take blanks and characters of a given set off the ends of a text.
 * Trimmed makes a node from its code through make_enode, while the last test constructs the
 * classes directly. The nodes are read in two forms, a buffer with limited room and a String with
 * an optional limit, and is_null is asked after a read because it describes the value just read.
 */
#include "engine/expr/functions/ENode_Func_Trim.h"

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

using test::Null;
using test::Str;
using test::TextOf;
using test::UStr;
using test::WideOf;

class TrimTest : public test::ExprTest
{
};

smart_ptr<I_ENode> Trimmed(int32_t code, const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters)
{
    return smart_ptr<I_ENode>(make_enode(code, text, characters));
}

TEST_F(TrimTest, RemovesTheRunsOfTrimSetCharactersAtTheirEnds)
{
    struct Case
    {
        int32_t code;
        const char* text;
        const char* characters; // null: a NULL second argument
        const char* trimmed;
    };
    const Case cases[] = {
        {kENode_Trim, "  ab ", nullptr, "ab"},
        {kENode_LTrim, "  ab ", nullptr, "ab "},
        {kENode_RTrim, "  ab ", nullptr, "  ab"},
        {kENode_LTrim, "xxabx", "x", "abx"},
        {kENode_RTrim, "xxabx", "x", "xxab"},
        // The blank is always in the set.
        {kENode_Trim, "x ab x", "x", "ab"},
        // Inside the text a set character stays.
        {kENode_Trim, "xaxbx", "x", "axb"},
        {kENode_Trim, "   ", nullptr, ""},
        {kENode_LTrim, "   ", nullptr, ""},
        {kENode_RTrim, "   ", nullptr, ""},
        {kENode_Trim, "", nullptr, ""},
        {kENode_Trim, "xyxy", "yx", ""},
        // A NULL set narrows the set to the blank.
        {kENode_LTrim, " xa", nullptr, "xa"},
    };
    for (const Case& item : cases)
    {
        const smart_ptr<I_ENode> node =
            Trimmed(item.code, Str(item.text), item.characters ? Str(item.characters) : Null());
        EXPECT_EQ(item.trimmed, TextOf(*node, 30)) << item.code << " '" << item.text << "'";
        // A text trimmed down to nothing is an empty text, not NULL: three blanks give "" and
        // is_null stays false.
        EXPECT_FALSE(node->is_null());
        EXPECT_EQ(item.trimmed, test::Narrow(*std::unique_ptr<String>(node->str_val(0, -1))));
    }
}

TEST_F(TrimTest, TheWholeTextIsTrimmedBeforeTheValueIsCut)
{
    const smart_ptr<I_ENode> node = Trimmed(kENode_Trim, Str("   abcd  "), Null());
    // Room for 3 units includes the closing zero, so two characters fit, while the String limit of
    // 3 below counts characters alone and gives "abc". Cutting before trimming would keep only the
    // leading blanks and give "".
    EXPECT_EQ("ab", TextOf(*node, 3));
    EXPECT_EQ(u"abc", WideOf(*node, 3));
    EXPECT_EQ("", TextOf(*node, 1));
}

TEST_F(TrimTest, ANullTextGivesNullInBothForms)
{
    for (int32_t code : {kENode_Trim, kENode_LTrim, kENode_RTrim})
    {
        const smart_ptr<I_ENode> node = Trimmed(code, Null(), Str("x"));
        EXPECT_EQ("", TextOf(*node, 10));
        // The buffer form reads as "" for NULL and for an empty text alike, so only is_null tells
        // them apart.
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(u"<none>", WideOf(*node));
        EXPECT_TRUE(node->is_null());
    }
}

TEST_F(TrimTest, ByNameWithOneArgumentTrimsBlanksAndSurrogatePairsStayWhole)
{
    const smart_ptr<I_ENode> node(new ENode_Func_Trim(UStr(u" \U0001F600 ")));
    // The character takes two UTF-16 units, and both must remain when the blanks around it go.
    EXPECT_EQ(u"\U0001F600", WideOf(*node));
    const ENode_Func_RTrim rtrim;
    EXPECT_STREQ("RTRIM", rtrim.get_NodeName());
    EXPECT_EQ(1u, rtrim.get_MinArgs());
    EXPECT_EQ(2u, rtrim.get_MaxArgs());
    EXPECT_STREQ("LTRIM", ENode_Func_LTrim().get_NodeName());
    EXPECT_STREQ("TRIM", ENode_Func_Trim().get_NodeName());
    const UChar set[] = {u'a', u'b'};
    EXPECT_TRUE(ENode_Func_Trim::IsTrimmedSymbol(set, 2, u'b'));
    // The count bounds the search: 'b' is the second unit of the set, so a count of 1 does not
    // reach it.
    EXPECT_FALSE(ENode_Func_Trim::IsTrimmedSymbol(set, 1, u'b'));
}

} // namespace
} // namespace qmx
