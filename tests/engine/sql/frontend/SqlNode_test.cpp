/*
 * Checks what the statement node bases promise: which interfaces they answer, how their reference
 * count governs their life, and what fresh nodes hold. It also runs two concrete nodes, a
 * transaction and a link query, through preparation and execution and finds that they leave no
 * cursor. Tests about lifetime hold raw pointers and count by hand, so that the moment of
 * destruction is known.
 */
#include "engine/sql/frontend/SqlNode.h"

#include <cstdint>

#include "engine/sql/admin/Node_Transaction.h"
#include "engine/sql/datachange/Node_Insert_Action.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_QueryLink.h"
#include "engine/sql/schema/Node_AlterAction.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeSqlDatabaseEx.h"

namespace qmx
{
namespace
{

using zsql::SqlEnvironment;

// A statement node that tells when it is destroyed.
class CountedNode : public zsql::SqlNode
{
public:
    // Keeps a reference to the caller's flag, which must therefore outlive the node: the
    // destructor writes to it.
    explicit CountedNode(bool& destroyed) : mDestroyed(destroyed) {}
    ~CountedNode() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

// The bases as a kind of each leaves them.
class PlainQuery : public zsql::Node_QueryExpr
{
};
class PlainInsertSource : public zsql::Node_Insert_Action
{
};
class PlainAlterAction : public zsql::Node_AlterAction
{
};

class SqlNodeTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = new test::FakeSqlDatabaseEx();
    }

    // Prepares and runs the node as the statement runner does.
    void Run(zsql::SqlNode& node, SqlEnvironment& environment)
    {
        // Preparation comes before execution, with the same environment for both, so whatever the
        // first step leaves there is available to the second.
        node.PreprocessSql(environment);
        node.ExecuteSql(environment, nullptr);
    }

    smart_ptr<test::FakeSqlDatabaseEx> mDatabase;
};

TEST_F(SqlNodeTest, AnswersItsNodeAndStatementInterfacesOnly)
{
    bool destroyed = false;
    const smart_ptr<CountedNode> node(new CountedNode(destroyed));
    // The two bases may lie at different addresses within the node, so each expected pointer is
    // taken through its own cast. I_Unknown must give the I_Node address, and an interface the
    // node lacks gives null.
    void* const asNode = static_cast<I_Node*>(node.get());
    void* const asSqlNode = static_cast<zsql::I_SqlNode*>(node.get());
    struct Case
    {
        uint32_t id;
        void* expected;
    };
    const Case cases[] = {
        {IID_I_Unknown, asNode}, {IID_I_Node, asNode}, {IID_I_SqlNode, asSqlNode}, {IID_I_Table, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, node->QueryInterface(c.id)) << c.id;
}

TEST_F(SqlNodeTest, OneCountFromZeroForBothInterfacesAndTheLastReleaseDestroys)
{
    bool destroyed = false;
    // A raw pointer, because a smart pointer would add a count of its own and hide that a new node
    // starts at 0. The count then goes 1, 2, 1, 0 through alternating interfaces, and only the
    // step to 0 destroys the node.
    CountedNode* node = new CountedNode(destroyed);
    const zsql::I_SqlNode& statement = *node;
    const I_Node& printable = *node;

    EXPECT_EQ(1, statement.AddRef());
    EXPECT_EQ(2, printable.AddRef());
    EXPECT_EQ(1, statement.Release());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(0, printable.Release());
    EXPECT_TRUE(destroyed);
}

TEST_F(SqlNodeTest, SetTransactionIsAcceptedAndChangesNothing)
{
    const smart_ptr<zsql::Node_Transaction> node(new zsql::Node_Transaction());
    SqlEnvironment environment(mDatabase, String(u"SET TRANSACTION READ WRITE"), nullptr);

    Run(*node, environment);

    EXPECT_FALSE(environment.mCursor);
    EXPECT_EQ(0u, environment.mAffectedRecords);
    EXPECT_EQ(0u, environment.mQueryFlags);
    // A new node prints 2 and 1. Changing both fields and printing again shows that the dump reads
    // them rather than fixed text.
    EXPECT_EQ("Transaction\n  IsolationLevel = 2\n  AccessMode = 1\n", DumpOf(*node));
    node->IsolationLevel = 4;
    node->AccessMode = 0;
    EXPECT_EQ("Transaction\n  IsolationLevel = 4\n  AccessMode = 0\n", DumpOf(*node));
}

TEST_F(SqlNodeTest, FreshBasesHoldNothingYet)
{
    const smart_ptr<PlainQuery> query(new PlainQuery());
    EXPECT_EQ(0u, query->get_ColumnCount());
    EXPECT_FALSE(query->get_Cursor());
    EXPECT_EQ(nullptr, query->mEnvironment);

    const smart_ptr<PlainInsertSource> source(new PlainInsertSource());
    EXPECT_EQ(nullptr, source->mTable);
    // The BLOB flag starts out true, unlike the other members here, which start empty.
    EXPECT_TRUE(source->mIsAnyBLOB);
    EXPECT_TRUE(source->get_IsAnyBLOB());

    const smart_ptr<PlainAlterAction> action(new PlainAlterAction());
    EXPECT_FALSE(action->mTable);
}

TEST_F(SqlNodeTest, QueryGivesItsCursorCountedAndDestroysItsOwnEnvironment)
{
    const smart_ptr<test::FakeCursor> cursor(new test::FakeCursor(u"result"));
    // Counted by hand so that the Release further down is the last one and destroys the query at a
    // chosen point.
    PlainQuery* query = new PlainQuery();
    query->AddRef();
    query->mCursor = cursor.get();
    query->mEnvironment = new SqlEnvironment(mDatabase, String(u"SELECT * FROM (SELECT 1) d"), nullptr);
    query->mEnvironment->mCursor = smart_ptr<zsql::I_Cursor>(cursor);
    // AddRef returns the new count, so adding one and releasing it again reads the count without
    // changing it.
    EXPECT_EQ(4, cursor->AddRef()); // this test, the query, the query's environment, this call
    cursor->Release();

    {
        const smart_ptr<zsql::I_Cursor> given = query->get_Cursor();
        EXPECT_EQ(static_cast<zsql::I_Cursor*>(cursor.get()), given.get());
        // The returned smart pointer holds one more count: three holders from before, this one and
        // the call itself make 5.
        EXPECT_EQ(5, cursor->AddRef());
        cursor->Release();
    }

    query->Release();
    // Only the test and this call remain. A result of 3 would mean that the query or its
    // environment had kept its reference.
    EXPECT_EQ(2, cursor->AddRef()) << "the query and its environment let the cursor go";
    cursor->Release();
}

// Both run steps must complete without a cursor, a column or any dump text, even though the node
// has a link name.
TEST_F(SqlNodeTest, LinkQueryPrintsNothingAndLeavesNoCursor)
{
    const smart_ptr<zsql::Node_QueryLink> node(new zsql::Node_QueryLink());
    node->mLinkName = String(u"owner_of");
    SqlEnvironment environment(mDatabase, String(u"SELECT * FROM owner_of"), nullptr);

    Run(*node, environment);

    EXPECT_FALSE(environment.mCursor);
    EXPECT_FALSE(node->get_Cursor());
    EXPECT_EQ(0u, node->get_ColumnCount());
    EXPECT_EQ("", DumpOf(*node));
}

} // namespace
} // namespace qmx
