/*
 * Runs one table of checks over the keyword constants, which have no value of their own when read
 * as plain constants. Every row supplies a factory, the expected dump and the function kind, so a
 * further keyword needs just another row. The null flag is the state that matters: it is false on
 * a new node and true after a read through any of the tested accessors.
 */
#include "engine/expr/ENode_KeywordConst.h"

#include <functional>
#include <memory>

#include "base/text/String.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using ENodeKeywordConstTest = test::ExprTest;

TEST_F(ENodeKeywordConstTest, EveryKeywordConstantIsANullConstantThatDumpsItsName)
{
    struct Case
    {
        // A factory rather than a node, because the flag checks below need an untouched node for
        // every accessor.
        std::function<ENode_Const*()> make;
        const char* dump;
        I_ENode::FuncKind funcType;
    } cases[] = {
        {[] { return new ENode_User(); }, "User\n", I_ENode::kFunc_None},
        {[] { return new ENode_Current_User(); }, "Current_User\n", I_ENode::kFunc_None},
        {[] { return new ENode_Session_User(); }, "Session_User\n", I_ENode::kFunc_None},
        {[] { return new ENode_System_User(); }, "System_User\n", I_ENode::kFunc_None},
        {[] { return new ENode_Value(); }, "Value\n", I_ENode::kFunc_None},
        {[] { return new ENode_Default(); }, "Default\n", I_ENode::kFunc_Default},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dump);
        smart_ptr<ENode_Const> node(c.make());
        EXPECT_TRUE(node->is_const());
        EXPECT_EQ(c.funcType, node->get_FuncType());
        EXPECT_EQ(I_ENode::kResult_Unknown, node->get_ResultType());
        EXPECT_EQ(c.dump, DumpOf(*node));

        // Each accessor on its own sets the null flag: a fresh node per read.
        const std::function<void(I_ENode&)> reads[] = {
            [](I_ENode& n) { EXPECT_EQ(0, n.long_val(0)); },
            [](I_ENode& n) { EXPECT_EQ(0, n.llong_val(0)); },
            [](I_ENode& n) { EXPECT_EQ(0.0, n.double_val(0)); },
            [](I_ENode& n) {
                // The buffer must come back unchanged: an empty string written by str_val would
                // replace the x with a terminator.
                UChar buffer[4] = {u'x', 0, 0, 0};
                n.str_val(0, buffer, 4);
                EXPECT_EQ(u'x', buffer[0]);
            },
        };
        for (const auto& read : reads)
        {
            smart_ptr<ENode_Const> fresh(c.make());
            // Before a read the node does not report null, so a caller has to read first and ask
            // afterwards.
            EXPECT_FALSE(fresh->is_null());
            read(*fresh);
            EXPECT_TRUE(fresh->is_null());
        }
    }
}

} // namespace
} // namespace qmx
