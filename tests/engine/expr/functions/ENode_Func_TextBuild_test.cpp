/*
 * Checks the nodes that build a new text: INSERT, REPLACE, REVERSE, SPACE, REPEAT, LPAD, RPAD,
 * CHR, GREATEST and FORMAT. Each test is mostly a table of nodes with expected results, run
 * through one loop: first whole values, then values cut to a limit, then maximum lengths and
 * length types, then names and argument bounds. Values are read both as a string object and
 * through a caller's buffer, and the two must agree. Columns that count their evaluations show
 * which arguments a node leaves unread.
 */
#include "engine/expr/functions/ENode_Func_TextBuild.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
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
using test::WideBufferOf;
using test::WideOf;

class TextBuildTest : public test::ExprTest
{
};

// Builds a node of the class named and returns it as the common interface, so that nodes of
// different classes can share one table.
template <class Node, class... Args> smart_ptr<I_ENode> Make(const Args&... args)
{
    return smart_ptr<I_ENode>(new Node(args...));
}

// GREATEST has no upper bound on its arguments, so it takes them as an array instead of through
// Make.
smart_ptr<I_ENode> Greatest(std::initializer_list<smart_ptr<I_ENode>> texts)
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(10, true));
    for (const smart_ptr<I_ENode>& text : texts)
        args->AddItem(text);
    return smart_ptr<I_ENode>(new ENode_Func_GREATEST(args));
}

// The declared length is 10 whatever the text is, so a bound taken from the declaration can be
// told from one taken from the value. The typed pointer gives tests access to the evaluation
// counter.
smart_ptr<TextColumn> Column(const char* text, bool isNullValue = false)
{
    return smart_ptr<TextColumn>(new TextColumn(text, I_ENode::kLength_Fixed, 10, isNullValue));
}

// Stands in the tables where an argument is NULL and the result still is not, because the node
// does not need that argument: the replacement when nothing matches, or the text repeated 0 times.
smart_ptr<I_ENode> NullColumn()
{
    return Column("", true);
}

// CHR keeps the low byte and widens it as a signed value: 321 is 256 + 65 and gives "A", while 200
// is 0xC8, or -56 as a signed byte, and gives 0xFFC8. GREATEST must compare code points, not
// units: the emoji starts with the unit 0xD83D, which is below 0xFFFD, so a comparison by units
// would pick the wrong text.
TEST_F(TextBuildTest, ValuesInBothForms)
{
    struct Case
    {
        const char* label;
        smart_ptr<I_ENode> node;
        const char16_t* value; // null: NULL
    };
    // INSERT removes nothing; it puts at most count characters of the new text in front of the
    // position. The count is also held to the characters left from there on: at position 3 of
    // "abc" one is left, so "XYZ" with count 5 adds just "X". A position outside the text changes
    // nothing. LPAD and RPAD repeat the pad to fill the gap, 7 - 3 = 4 units of "xy", and never
    // shorten a text longer than the target. REPLACE goes on after each match and does not search
    // what it has put in.
    const Case cases[] = {
        {"insert", Make<ENode_Func_Insert>(Str("abcdef"), Int(2), Int(3), Str("X")), u"aXbcdef"},
        {"insert cut new text", Make<ENode_Func_Insert>(Str("abcdef"), Int(2), Int(1), Str("XYZ")), u"aXbcdef"},
        {"insert at 0", Make<ENode_Func_Insert>(Str("abc"), Int(0), Int(1), Str("X")), u"abc"},
        {"insert past end", Make<ENode_Func_Insert>(Str("abc"), Int(4), Int(1), Str("X")), u"abc"},
        {"insert at last", Make<ENode_Func_Insert>(Str("abc"), Int(3), Int(5), Str("XYZ")), u"abXc"},
        {"insert count 0", Make<ENode_Func_Insert>(Str("abc"), Int(2), Int(0), Str("X")), u"abc"},
        {"insert negative count", Make<ENode_Func_Insert>(Str("abc"), Int(2), Int(-1), NullColumn()), u"abc"},
        {"insert null text", Make<ENode_Func_Insert>(Null(), Int(2), Int(1), Str("X")), nullptr},
        {"insert null new text", Make<ENode_Func_Insert>(Str("abc"), Int(2), Int(1), Null()), nullptr},
        {"replace", Make<ENode_Func_Replace>(Str("a-b-c"), Str("-"), Str("+=")), u"a+=b+=c"},
        {"replace no overlap", Make<ENode_Func_Replace>(Str("aaa"), Str("aa"), Str("b")), u"ba"},
        {"replace not rescanned", Make<ENode_Func_Replace>(Str("ab"), Str("a"), Str("aa")), u"aab"},
        {"replace absent", Make<ENode_Func_Replace>(Str("abc"), Str("x"), NullColumn()), u"abc"},
        {"replace empty searched", Make<ENode_Func_Replace>(Str("abc"), Str(""), Str("x")), u"abc"},
        {"replace null replacement", Make<ENode_Func_Replace>(Str("abc"), Str("b"), Null()), nullptr},
        {"replace null searched", Make<ENode_Func_Replace>(Str("abc"), Null(), Str("x")), nullptr},
        {"reverse", Make<ENode_Func_Reverse>(Str("abc")), u"cba"},
        {"reverse pair", Make<ENode_Func_Reverse>(UStr(u"a\U0001F600b")), u"b\U0001F600a"},
        {"reverse null", Make<ENode_Func_Reverse>(Null()), nullptr},
        {"space", Make<ENode_Func_Space>(Int(3)), u"   "},
        {"space negative", Make<ENode_Func_Space>(Int(-2)), u""},
        {"space null", Make<ENode_Func_Space>(Null()), nullptr},
        {"repeat", Make<ENode_Func_Repeat>(Str("ab"), Int(3)), u"ababab"},
        {"repeat 0", Make<ENode_Func_Repeat>(NullColumn(), Int(0)), u""},
        {"repeat null count", Make<ENode_Func_Repeat>(Str("ab"), Null()), nullptr},
        {"repeat null text", Make<ENode_Func_Repeat>(Null(), Int(2)), nullptr},
        {"lpad", Make<ENode_Func_LPad>(Str("abc"), Int(7), Str("xy")), u"xyxyabc"},
        {"rpad", Make<ENode_Func_RPad>(Str("abc"), Int(7), Str("xy")), u"abcxyxy"},
        {"lpad short target", Make<ENode_Func_LPad>(Str("abc"), Int(2), Str("xy")), u"abc"},
        {"rpad short target", Make<ENode_Func_RPad>(Str("abc"), Int(2), Str("xy")), u"abc"},
        {"lpad empty pad", Make<ENode_Func_LPad>(Str("abc"), Int(6), Str("")), u"abc"},
        {"lpad target 0", Make<ENode_Func_LPad>(NullColumn(), Int(0), NullColumn()), u""},
        {"rpad null pad", Make<ENode_Func_RPad>(Str("abc"), Int(5), Null()), nullptr},
        {"lpad null target", Make<ENode_Func_LPad>(Str("abc"), Null(), Str("x")), nullptr},
        {"chr", Make<ENode_Func_CHR>(Int(65)), u"A"},
        {"chr low byte", Make<ENode_Func_CHR>(Int(321)), u"A"},
        {"chr signed byte", Make<ENode_Func_CHR>(Int(200)), u"\uFFC8"},
        {"chr null", Make<ENode_Func_CHR>(Null()), nullptr},
        {"greatest", Greatest({Str("b"), Str("a"), Str("ab")}), u"b"},
        {"greatest one", Greatest({Str("x")}), u"x"},
        {"greatest prefix", Greatest({Str("ab"), Str("abc")}), u"abc"},
        {"greatest empty", Greatest({Str(""), Str("a")}), u"a"},
        // Code point order: a supplementary character is above U+FFFD.
        {"greatest code points", Greatest({UStr(u"\uFFFD"), UStr(u"\U0001F600")}), u"\U0001F600"},
        {"greatest null", Greatest({Str("b"), Null(), Str("c")}), nullptr},
        {"format", Make<ENode_Func_Format>(Str("abc"), Str("x")), u""},
    };
    for (const Case& item : cases)
    {
        const std::u16string expected = item.value ? item.value : u"<none>";
        EXPECT_EQ(expected, WideOf(*item.node)) << item.label;
        EXPECT_EQ(!item.value, item.node->is_null()) << item.label;
        // NULL and the empty text look the same in the buffer, so the is_null check below has to
        // tell them apart. The room of 40 is more than any value in the table needs.
        EXPECT_EQ(item.value ? expected : std::u16string(), WideBufferOf(*item.node, 40)) << item.label;
        EXPECT_EQ(!item.value, item.node->is_null()) << item.label;
        EXPECT_EQ(I_ENode::kResult_String, item.node->get_ResultType()) << item.label;
    }
}

TEST_F(TextBuildTest, ValuesAreCutToTheirLeadingCharacters)
{
    struct Case
    {
        const char* label;
        smart_ptr<I_ENode> node;
        int32_t limit;
        const char* value;
    };
    // The limit applies to the finished value, not to the operands. LPAD gives "xyxyabc" and then
    // "xyxy"; cutting its target to 4 instead would give "xabc". REVERSE needs the end of its
    // operand for its first two characters, so it cannot pass the limit on to it. The counts of
    // 1000000 ask for far more than the few characters that may come back.
    const Case cases[] = {
        {"lpad pads before cutting", Make<ENode_Func_LPad>(Str("abc"), Int(7), Str("xy")), 4, "xyxy"},
        {"rpad", Make<ENode_Func_RPad>(Str("abc"), Int(7), Str("xy")), 4, "abcx"},
        {"reverse of the last characters", Make<ENode_Func_Reverse>(Str("abcdef")), 2, "fe"},
        {"repeat", Make<ENode_Func_Repeat>(Str("abc"), Int(1000000)), 5, "abcab"},
        {"space", Make<ENode_Func_Space>(Int(1000000)), 3, "   "},
        {"replace", Make<ENode_Func_Replace>(Str("aXbXc"), Str("X"), Str("123")), 6, "a123b1"},
        {"insert", Make<ENode_Func_Insert>(Str("abcdef"), Int(2), Int(3), Str("XYZ")), 3, "aXY"},
        {"greatest", Greatest({Str("abc"), Str("abd")}), 2, "ab"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(item.value, test::Narrow(*std::unique_ptr<String>(item.node->str_val(0, item.limit)))) << item.label;
        // The buffer needs one place more than the limit, for the terminator, to hold the same
        // characters as the string form.
        EXPECT_EQ(item.value, TextOf(*item.node, item.limit + 1)) << item.label;
    }
}

TEST_F(TextBuildTest, ArgumentsAreReadInTheirOrderAndNotPastTheFirstNull)
{
    // INSERT: text, position, count, new text.
    const smart_ptr<CountingInt> count(new CountingInt(1));
    const smart_ptr<TextColumn> inserted = Column("X");
    // The NULL position comes second, right after the text, so neither the count nor the new text
    // may be evaluated.
    EXPECT_EQ(u"<none>", WideOf(*Make<ENode_Func_Insert>(Str("abc"), Null(), count, inserted)));
    EXPECT_EQ(0, count->get_Evaluations());
    EXPECT_EQ(0, inserted->get_Evaluations());
    // GREATEST stops at the first NULL.
    const smart_ptr<TextColumn> after = Column("z");
    // The "z" would have been the greatest, but the NULL before it already settles the result.
    EXPECT_EQ(u"<none>", WideOf(*Greatest({Str("a"), Null(), after})));
    EXPECT_EQ(0, after->get_Evaluations());
    // FORMAT reads neither argument.
    const smart_ptr<TextColumn> first = Column("a"), second = Column("b");
    EXPECT_EQ(u"", WideOf(*Make<ENode_Func_Format>(first, second)));
    // One sum covers both counters, as neither can be negative.
    EXPECT_EQ(0, first->get_Evaluations() + second->get_Evaluations());
}

TEST_F(TextBuildTest, MaximumLengthsAndLengthTypes)
{
    // Holds three characters but declares 10, and the expected maximums below start from the 10.
    const smart_ptr<I_ENode> fixed10 = Column("abc");
    const smart_ptr<I_ENode> variable(new TextColumn("abc", I_ENode::kLength_Variable, 8));
    struct Case
    {
        const char* label;
        smart_ptr<I_ENode> node;
        int32_t maximum;
        I_ENode::LengthType type;
    };
    // INSERT adds a constant count, 10 + 4 = 14, or nothing when the count is below 1; for a count
    // that is not constant it adds the new text's whole length, 10 + 3 = 13. REPLACE assumes the
    // most matches that fit: 10 / 2 = 5, each growing by 5 - 2 = 3 characters, which makes 25. A
    // shorter replacement leaves the 10, since there may be no match at all.
    const Case cases[] = {
        {"insert constant count", Make<ENode_Func_Insert>(fixed10, Int(1), Int(4), variable), 14,
         I_ENode::kLength_Variable},
        {"insert count below 1", Make<ENode_Func_Insert>(fixed10, Int(1), Int(-4), Str("ab")), 10,
         I_ENode::kLength_Fixed},
        {"insert column count",
         Make<ENode_Func_Insert>(fixed10, Int(1), smart_ptr<I_ENode>(new CountingInt(2)), Str("abc")), 13,
         I_ENode::kLength_Fixed},
        {"replace longer", Make<ENode_Func_Replace>(fixed10, Str("ab"), Str("abcde")), 10 + 5 * 3,
         I_ENode::kLength_Variable},
        {"replace shorter", Make<ENode_Func_Replace>(fixed10, Str("abc"), Str("a")), 10, I_ENode::kLength_Variable},
        {"reverse", Make<ENode_Func_Reverse>(variable), 8, I_ENode::kLength_Variable},
        {"space constant", Make<ENode_Func_Space>(Int(7)), 7, I_ENode::kLength_Fixed},
        {"space negative", Make<ENode_Func_Space>(Int(-7)), 0, I_ENode::kLength_Fixed},
        {"space column", Make<ENode_Func_Space>(smart_ptr<I_ENode>(new CountingInt(4))), 4, I_ENode::kLength_Variable},
        {"repeat constant", Make<ENode_Func_Repeat>(fixed10, Int(3)), 30, I_ENode::kLength_Fixed},
        {"repeat column count", Make<ENode_Func_Repeat>(fixed10, smart_ptr<I_ENode>(new CountingInt(3))), 0,
         I_ENode::kLength_Fixed},
        {"lpad target", Make<ENode_Func_LPad>(fixed10, Int(25), Str("x")), 25, I_ENode::kLength_Fixed},
        {"rpad text", Make<ENode_Func_RPad>(fixed10, Int(5), Str("x")), 10, I_ENode::kLength_Fixed},
        {"rpad column target", Make<ENode_Func_RPad>(fixed10, smart_ptr<I_ENode>(new CountingInt(12)), Str("x")), 12,
         I_ENode::kLength_Variable},
        {"chr", Make<ENode_Func_CHR>(Int(65)), 2, I_ENode::kLength_Variable},
        {"greatest", Greatest({Str("ab"), fixed10, Str("abc")}), 10, I_ENode::kLength_Fixed},
        {"greatest variable", Greatest({Str("ab"), variable}), 8, I_ENode::kLength_Variable},
        {"format", Make<ENode_Func_Format>(fixed10, Str("x")), 10, I_ENode::kLength_Variable},
    };
    // The pads report the larger of text length and target: 25 over 10, but 10 over 5. A target or
    // SPACE count that is not constant still supplies the number, yet makes the length type
    // variable, whereas REPEAT reports 0 for such a count. GREATEST takes the largest of its
    // operands' maximums, and one variable operand makes it variable.
    for (const Case& item : cases)
    {
        EXPECT_EQ(item.type, item.node->GetLengthType()) << item.label;
        EXPECT_EQ(item.maximum, item.node->max_length(0)) << item.label;
    }
}

TEST_F(TextBuildTest, DisplayNamesAndBounds)
{
    struct Case
    {
        // Held as ENode_Func, the class whose array type Greatest uses, and built without
        // arguments: name and bounds must be available before a node has any.
        smart_ptr<ENode_Func> node;
        const char* name;
        uint16_t minimum;
        uint16_t maximum;
    };
    const Case cases[] = {
        {new ENode_Func_Insert, "Insert", 4, 4},
        {new ENode_Func_Replace, "REPLACE", 3, 3},
        {new ENode_Func_Reverse, "REVERSE", 1, 1},
        {new ENode_Func_Space, "SPACE", 1, 1},
        {new ENode_Func_Repeat, "REPEAT", 2, 2},
        {new ENode_Func_LPad, "LPAD", 3, 3},
        {new ENode_Func_RPad, "RPAD", 3, 3},
        {new ENode_Func_CHR, "CHR", 1, 1},
        {new ENode_Func_GREATEST, "GREATEST", 1, ENode_Func::kNoMaxArgs},
        {new ENode_Func_Format, "FORMAT", 2, 2},
    };
    for (const Case& item : cases)
    {
        EXPECT_STREQ(item.name, item.node->get_NodeName());
        EXPECT_EQ(item.minimum, item.node->get_MinArgs()) << item.name;
        EXPECT_EQ(item.maximum, item.node->get_MaxArgs()) << item.name;
    }
    try
    {
        ENode_Func_Insert().Preprocess(nullptr);
        // Reached when Preprocess does not throw; without it a missing exception would let the
        // test pass.
        FAIL() << "prepared without arguments";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
        EXPECT_EQ("Insert", test::Narrow(error.get_Param(1)));
        // The second parameter is the argument count as text, the same 4 that the table gives as
        // both bounds of Insert; the first names the node.
        EXPECT_EQ("4", test::Narrow(error.get_Param(2)));
    }
}

} // namespace
} // namespace qmx
