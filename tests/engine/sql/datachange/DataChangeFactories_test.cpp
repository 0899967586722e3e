// The data-change factories build their nodes without looking anything up: the
// target stays unresolved until the statement is prepared.
#include <gtest/gtest.h>

#include "engine/expr/ENode_Int.h"
#include "engine/sql/datachange/Node_Delete.h"
#include "engine/sql/datachange/Node_Insert.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using DataChangeFactories = test::ExprTest;

// The choice between the two node classes rests on the condition alone: with a name only, the
// factory gives a node that is not a Node_DeleteSearched, while a condition gives one that is.
TEST_F(DataChangeFactories, DeleteWithAndWithoutWhere)
{
    const smart_ptr<Node_Delete> all(make_delete("no such table"));
    EXPECT_EQ(nullptr, dynamic_cast<Node_DeleteSearched*>(all.get()));
    // The name goes in as UTF-8 bytes, so the pair C3 A9 has to come out as the one character
    // U+00E9 in the target's name checked below.
    const smart_ptr<Node_Delete> searched(make_delete("t\xc3\xa9", smart_ptr<I_ENode>(new ENode_Int(1))));
    EXPECT_NE(nullptr, dynamic_cast<Node_DeleteSearched*>(searched.get()));
    for (const Node_Delete* node : {all.get(), searched.get()})
    {
        EXPECT_EQ(nullptr, node->get_Target().mTable.get());
        EXPECT_EQ(nullptr, node->get_Target().mView.get());
        EXPECT_FALSE(node->get_Target().get_IsView());
    }
    EXPECT_EQ(String(u"no such table"), all->get_Target().mName);
    EXPECT_EQ(String(u"t\u00e9"), searched->get_Target().mName);
}

TEST_F(DataChangeFactories, InsertDefaultValues)
{
    const smart_ptr<Node_Insert> insert(
        make_insert("no such table", smart_ptr<Node_Insert_Action>(make_insert_default())));
    auto* defaults = dynamic_cast<Node_Insert_Default*>(insert->mSource.get());
    // The assertion ends the test here on a null pointer, which the next check would otherwise
    // dereference.
    ASSERT_NE(nullptr, defaults);
    EXPECT_TRUE(defaults->get_IsAnyBLOB());
    EXPECT_EQ(nullptr, insert->mTarget.mTable.get());
    EXPECT_EQ(String(u"no such table"), insert->mTarget.mName);
}

} // namespace
} // namespace zsql
} // namespace qmx
