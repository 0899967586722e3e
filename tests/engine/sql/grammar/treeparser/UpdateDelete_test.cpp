// The statement nodes that the walk builds for UPDATE and DELETE, read through their
// dumps: the table, the SET pairs in written order and the condition.
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/sql/datachange/Node_Delete.h"
#include "engine/sql/datachange/Node_Update.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Returns the first statement of the walked list, which counts from 1. A wrong count is reported
// but does not stop the test.
smart_ptr<I_SqlNode> BuildStatement(const std::string& text)
{
    test::TextRecognisers recognisers(text);
    const antlr::RefAST tree = recognisers.ParseStatements();
    const StatementArrayPtr statements = recognisers.TreeParser().sql(tree);
    EXPECT_EQ(1u, statements->get_Count());
    return statements->get_ItemAt(1);
}

class DataChangeWalk : public test::ExprTest
{
protected:
    // The dump of the statement node; its class must be `Kind`.
    template <class Kind>
    static std::string DumpOfStatement(const std::string& text)
    {
        const smart_ptr<I_SqlNode> statement = BuildStatement(text);
        SqlNode* node = dynamic_cast<SqlNode*>(statement.get());
        EXPECT_NE(nullptr, node);
        if (!node)
            return "";
        // typeid compares the exact class of the object: a class derived from Kind would pass a
        // dynamic_cast but fails here.
        EXPECT_EQ(typeid(Kind), typeid(*node));
        return DumpOf(*node);
    }
};

TEST_F(DataChangeWalk, UpdatePairsEachColumnWithItsValueInWrittenOrder)
{
    // Each pair is a "=" node with the column first and the value second. The closing NUL line
    // stands for the condition that the statement lacks.
    EXPECT_EQ("Update\n"
              "  t\n"
              "  =\n    a\n    ENode_Int( 1 )\n"
              "  =\n    b\n    ENode_Null\n"
              "  =\n    c\n    Default\n"
              "  NUL\n",
              DumpOfStatement<Node_Update>("UPDATE t SET a = 1, b = NULL, c = DEFAULT"));
    // The condition now takes the place of NUL, and the column a appears twice: as the target and
    // inside the sum.
    EXPECT_EQ("Update\n"
              "  t\n"
              "  =\n    a\n    + {join_index = 0}\n      a\n      ENode_Int( 1 )\n"
              "  CmpOp_Desc {join_index = 0}\n    b\n    ENode_Int( 2 )\n",
              DumpOfStatement<Node_Update>("UPDATE t SET a = a + 1 WHERE b > 2"));
}

TEST_F(DataChangeWalk, AParenthesisedQueryIsAScalarSubqueryValue)
{
    const std::string dump = DumpOfStatement<Node_Update>("UPDATE t SET a = (SELECT b FROM u), c = 2");
    // Position 0 means that the dump begins with this text. The lines of the subquery itself are
    // left open; the next check picks up at the second pair.
    EXPECT_EQ(0u, dump.find("Update\n  t\n  =\n    a\n    ENode_QueryExpr\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("  =\n    c\n    ENode_Int( 2 )\n  NUL\n")) << dump;
}

TEST_F(DataChangeWalk, DeleteWithoutWhereTakesEveryRecordAndWithWhereTheCondition)
{
    // Unlike UPDATE, a DELETE without a condition prints no NUL line; with one, the statement is a
    // node of another class.
    EXPECT_EQ("Delete\n  t\n", DumpOfStatement<Node_Delete>("DELETE FROM t"));
    EXPECT_EQ("DeleteSearched\n  t\n  CmpOp_Desc {join_index = 0}\n    a\n    ENode_Int( 1 )\n",
              DumpOfStatement<Node_DeleteSearched>("DELETE FROM t WHERE a = 1"));
}

} // namespace
} // namespace zsql
} // namespace qmx
