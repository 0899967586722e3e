/*
 * Checks the search for one text inside another, with an optional start. Positions are counted in
 * UTF-16 units from 1, and 0 means not found; a NULL argument also gives 0 but sets the NULL flag,
 * so the two are told apart by is_null. The comparison goes through a collator, taken from the
 * environment at Preprocess when the arguments bring none.
 */
#include "engine/expr/functions/ENode_Func_Locate.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/expr/Environment.h"
#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Int;
using test::Null;
using test::Str;
using test::UStr;

class LocateTest : public test::ExprTest
{
};

smart_ptr<I_ENode> Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text)
{
    // The form with two arguments is made by the factory, the one with three by the class itself,
    // so the table below covers both ways.
    return smart_ptr<I_ENode>(make_enode(kENode_Locate, needle, text));
}

smart_ptr<I_ENode> Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text,
                          const smart_ptr<I_ENode>& start)
{
    return smart_ptr<I_ENode>(new ENode_Func_Locate(needle, text, start));
}

TEST_F(LocateTest, FindsTheFirstOccurrenceAtOrAfterTheStartCountedFromTheBeginning)
{
    struct Case
    {
        smart_ptr<I_ENode> node;
        int32_t position;
    };
    // A start moves where the search begins, not where counting begins: "b" in "abcb" from 3 is
    // found at 4. A start of 0, below 0 or past the end finds nothing and is not NULL. An empty
    // needle matches at the start itself, so 2 for start 2, and 1 in an empty text.
    const Case cases[] = {
        {Locate(Str("b"), Str("abcb")), 2},
        {Locate(Str("b"), Str("abcb"), Int(3)), 4},
        {Locate(Str("x"), Str("abc")), 0},
        {Locate(Str("abcd"), Str("abc")), 0},
        {Locate(Str("b"), Str("abc"), Int(0)), 0},
        {Locate(Str("b"), Str("abc"), Int(-1)), 0},
        {Locate(Str("b"), Str("abc"), Int(9)), 0},
        {Locate(Str("c"), Str("abc"), Int(3)), 3},
        {Locate(Str(""), Str("abc"), Int(2)), 2},
        {Locate(Str(""), Str("")), 1},
        {Locate(Str("B"), Str("abc")), 0},
        // Positions count UTF-16 units: the pair before b takes two.
        {Locate(Str("b"), UStr(u"\U0001F600b")), 3},
        {Locate(UStr(u"\U0001F600"), UStr(u"a\U0001F600")), 2},
    };
    for (const Case& item : cases)
    {
        item.node->Preprocess(nullptr);
        EXPECT_EQ(item.position, item.node->long_val(0));
        EXPECT_FALSE(item.node->is_null());
        // The 64-bit form is a second evaluation of the same node and must repeat position and
        // flag.
        EXPECT_EQ(item.position, item.node->llong_val(0));
        EXPECT_FALSE(item.node->is_null());
    }
}

TEST_F(LocateTest, ANullArgumentGivesNullAndANullStartStopsBeforeTheTexts)
{
    EXPECT_EQ(0, Locate(Null(), Str("abc"))->long_val(0));
    const smart_ptr<I_ENode> nullText = Locate(Str("a"), Null());
    nullText->long_val(0);
    EXPECT_TRUE(nullText->is_null());

    const smart_ptr<test::TextColumn> needle(new test::TextColumn("b", I_ENode::kLength_Fixed, 10));
    // The start is a NULL integer. The needle is a column that counts its evaluations, which shows
    // whether the texts were read.
    const smart_ptr<I_ENode> nullStart = Locate(needle, Str("abc"), smart_ptr<I_ENode>(new CountingInt(0, true)));
    EXPECT_EQ(0, nullStart->long_val(0));
    EXPECT_TRUE(nullStart->is_null());
    EXPECT_EQ(0, nullStart->llong_val(0));
    EXPECT_TRUE(nullStart->is_null());
    // Still 0 after two evaluations of the node: the start is read first and its NULL ends the
    // work.
    EXPECT_EQ(0, needle->get_Evaluations());
}

TEST_F(LocateTest, WideStartTakesTheLow32Bits)
{
    // 2^32 + 3: the low half is 3.
    const smart_ptr<I_ENode> node = Locate(Str("b"), Str("abcb"), Int(4294967299LL));
    // From 3 the "b" at 2 is passed over and the one at 4 is found. Taken in full, the start would
    // lie far past the end and give 0.
    EXPECT_EQ(4, node->llong_val(0));
}

TEST_F(LocateTest, PreparationTakesTheDatabasesCollatorWhenTheArgumentsHaveNone)
{
    test::TestCollator ignoringCase;
    int32_t status = 0;
    // At secondary strength a collator ignores differences of case, so "B" equals "b".
    ignoringCase.setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    Environment environment(smart_ptr<I_DatabaseEx>{});
    // The environment refers to a local declared before it, so the collator is still there
    // whenever the environment is used.
    environment.mCollator = &ignoringCase;

    const smart_ptr<I_ENode> node = Locate(Str("B"), Str("abcb"), Int(3));
    node->Preprocess(&environment);
    // The start applies under a collator as well: the match at 2 lies before 3, so the next one,
    // at 4, counts.
    EXPECT_EQ(4, node->long_val(0));
    const smart_ptr<I_ENode> caseless = Locate(Str("B"), Str("abc"));
    caseless->Preprocess(&environment);
    // The same arguments gave 0 in the table above, where no environment was supplied.
    EXPECT_EQ(2, caseless->long_val(0));

    ENode_Func_Locate empty;
    EXPECT_EQ(I_ENode::kFunc_Locate, empty.get_FuncType());
    EXPECT_STREQ("Locate", empty.get_NodeName());
    EXPECT_EQ(2u, empty.get_MinArgs());
    EXPECT_EQ(3u, empty.get_MaxArgs());
}

} // namespace
} // namespace qmx
