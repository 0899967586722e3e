/*
 * Splits a text by a set of characters and checks both halves: the head is the longest leading run
 * of characters found in the set, the tail is what follows it. Prepared builds each node over
 * literal operands and prepares it, and Not wraps a set so that the run is made of characters
 * outside it. The values are then read through the buffer form and the allocated form, and the
 * NULL flag is looked at after a read, since it tells a NULL half from an empty one.
 */
#include "engine/expr/functions/ENode_Func_Head.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/expr/BuiltinFuncs.h"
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

class HeadTailTest : public test::ExprTest
{
};

// NOT of the set, as the call not(set) makes it.
smart_ptr<I_ENode> Not(const smart_ptr<I_ENode>& set)
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(1, true));
    args->AddItem(set);
    const smart_ptr<ENode_Func> node(make_not());
    node->AssignArgs(args);
    // A second pointer is made from the raw one, so this relies on the reference count living in
    // the node; the node outlasts the local pointer.
    return smart_ptr<I_ENode>(node.get());
}

template <class Node> smart_ptr<I_ENode> Prepared(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
{
    const smart_ptr<I_ENode> node(new Node(text, set));
    node->Preprocess(nullptr);
    return node;
}

TEST_F(HeadTailTest, SplitAfterTheLeadingRunOverTheSet)
{
    struct Case
    {
        const char* text;
        const char* set;
        bool inverted;
        const char* head;
        const char* tail;
    };
    const Case cases[] = {
        {"123abc", "0123456789", false, "123", "abc"},
        {"abc123", "0123456789", true, "abc", "123"},
        {"abc", "0123456789", false, "", "abc"},
        {"abc", "", false, "", "abc"},
        {"abc", "", true, "abc", ""},
        {"", "a", false, "", ""},
    };
    for (const Case& item : cases)
    {
        // Each call builds a new set node, so the head and the tail of one case do not share an
        // operand.
        const auto set = [&] { return item.inverted ? Not(Str(item.set)) : Str(item.set); };
        const smart_ptr<I_ENode> head = Prepared<ENode_Func_Head>(Str(item.text), set());
        const smart_ptr<I_ENode> tail = Prepared<ENode_Func_Tail>(Str(item.text), set());
        EXPECT_EQ(item.head, TextOf(*head, 20)) << item.text;
        EXPECT_EQ(item.tail, TextOf(*tail, 20)) << item.text;
        // A limit of -1 reads the whole half, and the caller owns the String returned. Joined, the
        // halves must give the text back with nothing lost or doubled at the cut: "123" + "abc" is
        // "123abc".
        EXPECT_EQ(std::string(item.head) + item.tail, test::Narrow(*std::unique_ptr<String>(head->str_val(0, -1))) +
                                                          test::Narrow(*std::unique_ptr<String>(tail->str_val(0, -1))));
        // The cast holds because Prepared made this very class above.
        EXPECT_EQ(item.inverted, static_cast<ENode_Func_Head*>(head.get())->get_IsInverted());
    }
    // Cut to the room allowed; a surrogate pair is one character of the set.
    EXPECT_EQ("12", TextOf(*Prepared<ENode_Func_Head>(Str("1234ab"), Str("0123456789")), 3));
    EXPECT_EQ(u"x", WideOf(*Prepared<ENode_Func_Tail>(UStr(u"\U0001F600x"), UStr(u"\U0001F600"))));
}

TEST_F(HeadTailTest, ANullTextOrSetGivesNull)
{
    // Two rounds: a NULL text with the set "a", then the text "abc" with a NULL set.
    for (bool nullText : {true, false})
    {
        const smart_ptr<I_ENode> text = nullText ? Null() : Str("abc");
        const smart_ptr<I_ENode> set = nullText ? Str("a") : Null();
        const smart_ptr<I_ENode> head = Prepared<ENode_Func_Head>(text, set);
        EXPECT_EQ(u"<none>", WideOf(*head));
        EXPECT_TRUE(head->is_null());
        const smart_ptr<I_ENode> tail = Prepared<ENode_Func_Tail>(text, set);
        // The buffer form shows a NULL tail as an empty text, so is_null below is what tells it
        // from a tail that is merely empty.
        EXPECT_EQ("", TextOf(*tail, 10));
        EXPECT_TRUE(tail->is_null());
    }
    EXPECT_STREQ("HEAD", ENode_Func_Head().get_NodeName());
    EXPECT_STREQ("TAIL", ENode_Func_Tail().get_NodeName());
}

} // namespace
} // namespace qmx
