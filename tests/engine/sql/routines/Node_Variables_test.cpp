// The variable and assignment nodes prepared and run in statement environments
// over a real database: DECLARE's definition and initial value, assignments to a
// declared variable, a query's row into declared variables, and their dumps. The
// block that registers declared variables is stood in for by putting each
// definition into the environment's declared parameters.
#include <cstdint>
#include <string>

#include "base/errors/xException.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/routines/Node_AssignCursorDef.h"
#include "engine/sql/routines/Node_AssignStatementDef.h"
#include "engine/sql/routines/Node_VariableDef.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/routines/VariablesRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Holds one statement environment with a list of declared parameters, which the helpers below fill
// and the nodes under test search by name. Nodes go through PreprocessSql before ExecuteSql,
// because names are resolved in the first step and values move in the second.
class NodeVariablesTest : public test::VariablesRunTest
{
protected:
    void SetUp() override
    {
        VariablesRunTest::SetUp();
        // The base class has to be set up first, because the environment is built on its database.
        mEnvironment.reset(new SqlEnvironment(smart_ptr<I_SqlDatabaseEx>(mDatabase.get()), String("text"), nullptr));
        // Declare adds each variable to this list, so it must exist before the first declaration.
        mEnvironment->mDeclaredParams = new Environment::ParameterList(10, true);
    }

    // Prepared queries hold tables: they go before the database.
    void TearDown() override
    {
        mEnvironment.reset();
        VariablesRunTest::TearDown();
    }

    // Returns a new type node on each call, so no two declarations share one.
    static smart_ptr<ENode_TypeDef> LongType()
    {
        smart_ptr<ENode_TypeDef> type(new ENode_TypeDef());
        type->mType = kTypeLong;
        return type;
    }

    // Prepares the DECLARE and registers its variable, as the block does.
    smart_ptr<I_ENode> Declare(const char* name, const smart_ptr<ENode_Const>& value = nullptr)
    {
        smart_ptr<Node_VariableDef> node(make_variable_declaration(name, LongType(), value));
        // The node has no parameter until it is prepared, so this call must come before get_Param
        // is used below.
        node->PreprocessSql(*mEnvironment);
        mEnvironment->mDeclaredParams->AddItem(node->get_Param());
        // Returns the variable's value node itself, not a snapshot of its value. A test that keeps
        // it sees later assignments through it.
        return node->get_Param()->get_Param();
    }

    // [SET] name = the expression's node, prepared and run once.
    void Assign(const char* name, const smart_ptr<I_ENode>& value)
    {
        // The assignment is prepared anew on each call, so the name must already be declared or be
        // a user variable.
        smart_ptr<Node_AssignStatementDef> node(make_assign_statement(make_field(name), value));
        node->PreprocessSql(*mEnvironment);
        node->ExecuteSql(*mEnvironment, nullptr);
    }

    // The query expression of the text, as the assignment rule builds it.
    static smart_ptr<Node_QueryExpr> Query(const char* text)
    {
        // Two steps: the parser builds a syntax tree from the text, then the tree parser turns
        // that tree into the query node.
        test::TextRecognisers recognisers(text);
        recognisers.Parser().query_expression();
        return recognisers.TreeParser().query_expression(recognisers.Parser().getAST());
    }

    // Keeps the names in the order given, which is the order in which the query's columns are
    // assigned to them.
    static smart_ptr<VariableName_List> Names(std::initializer_list<const char*> names)
    {
        smart_ptr<VariableName_List> list(new VariableName_List());
        for (const char* name : names)
            list->Add(String(name));
        return list;
    }

    // Released in TearDown before the base class runs, so it must not be handed to anything that
    // outlives the test.
    std::unique_ptr<SqlEnvironment> mEnvironment;
};

// The parameter is created by PreprocessSql, which is why it is missing before that call and
// already holds the default 5 before any ExecuteSql.
TEST_F(NodeVariablesTest, DeclareMakesAnInOutVariableHoldingItsDefaultOrNull)
{
    smart_ptr<Node_VariableDef> node(make_variable_declaration("v", LongType(), new ENode_Int(5)));
    EXPECT_FALSE(node->get_Param());
    node->PreprocessSql(*mEnvironment);
    ASSERT_TRUE(node->get_Param());
    EXPECT_EQ("v", test::Narrow(node->get_Param()->get_Name()));
    EXPECT_EQ(kParam_InOut, node->get_Param()->get_Mode());
    EXPECT_EQ(5, node->get_Param()->get_Param()->long_val(0));

    // Running the DECLARE again gives no new value: the variable keeps what it was
    // assigned since.
    mEnvironment->mDeclaredParams->AddItem(node->get_Param());
    // The variable goes from 5 to 9 here. If the DECLARE applied its default when it ran, the
    // check after it would find 5 again.
    Assign("v", new ENode_Int(9));
    node->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ(9, node->get_Param()->get_Param()->long_val(0));

    // With no DEFAULT the variable starts as null, not as zero.
    EXPECT_TRUE(Declare("w")->is_null());
}

// Both declarations get the same constant node as their default. Assigning 7 to a must change
// neither b nor the constant, so each variable needs a value node of its own; sharing the default
// would turn all three into 7.
TEST_F(NodeVariablesTest, VariablesDeclaredWithOneDefaultKeepValuesOfTheirOwn)
{
    const smart_ptr<ENode_Const> shared(new ENode_Int(0));
    const smart_ptr<I_ENode> a = Declare("a", shared);
    const smart_ptr<I_ENode> b = Declare("b", shared);
    Assign("a", new ENode_Int(7));
    EXPECT_EQ(7, a->long_val(0));
    EXPECT_EQ(0, b->long_val(0));
    EXPECT_EQ(0, shared->long_val(0));
}

// The same prepared assignment runs twice and reads v afresh each time: 1 + 10 gives 11, then 11 +
// 10 gives 21. A value worked out once during preparation would stay at 11.
TEST_F(NodeVariablesTest, AssignmentEvaluatesTheValueOnceAndThenAssignsIt)
{
    const smart_ptr<I_ENode> v = Declare("v", new ENode_Int(1));
    smart_ptr<Node_AssignStatementDef> increment(make_assign_statement(
        make_field("v"), smart_ptr<I_ENode>(make_enode(kENode_Plus, make_field("v"), new ENode_Int(10)))));
    increment->PreprocessSql(*mEnvironment);
    EXPECT_FALSE(increment->get_IsUserVariable());
    increment->ExecuteSql(*mEnvironment, nullptr);
    increment->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ(21, v->long_val(0));

    // The variable was declared as a long, yet it returns the text unchanged: the assignment takes
    // the value's own type and does not convert it to the declared one.
    Assign("v", new ENode_Str(String("text")));
    EXPECT_EQ("text", test::Narrow(*std::unique_ptr<String>(v->str_val(0, -1))));
    Assign("v", new ENode_Null());
    EXPECT_TRUE(v->is_null());
    // Assignments are not data changes, so the count of affected records and the query flags stay
    // at zero.
    EXPECT_EQ(0u, mEnvironment->mAffectedRecords);
    EXPECT_EQ(0u, mEnvironment->mQueryFlags);

    // A name that begins with a single @ needs no DECLARE. The node reports it as a user variable,
    // and the value is read back by name through Get_Param, not from the declared list.
    smart_ptr<Node_AssignStatementDef> user(make_assign_statement(make_field("@node_user"), new ENode_Int(3)));
    user->PreprocessSql(*mEnvironment);
    EXPECT_TRUE(user->get_IsUserVariable());
    user->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ(3, Get_Param(mEnvironment.get(), String("@node_user"))->long_val(0));
}

TEST_F(NodeVariablesTest, AssigningToANewUserVariableMakesItWithAWarning)
{
    const auto warnings = [] { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); };
    // The warnings mode is a global, so it is saved here and put back at the end for the tests
    // that follow.
    const int32_t saved = gWarningsMode;
    gWarningsMode = 1;
    const uint64_t before = warnings();
    smart_ptr<Node_AssignStatementDef> made(make_assign_statement(make_field("@warned_user"), new ENode_Int(1)));
    made->PreprocessSql(*mEnvironment);
    // The warning is counted during preparation already; this test never executes the node.
    EXPECT_EQ(before + 1, warnings());
    // Found the second time; the list form makes its variables silently.
    smart_ptr<Node_AssignStatementDef> found(make_assign_statement(make_field("@warned_user"), new ENode_Int(2)));
    found->PreprocessSql(*mEnvironment);
    smart_ptr<Node_AssignCursorDef> listed(make_assign_cursor(Names({"@silent_user"}), Query("SELECT a FROM t")));
    listed->PreprocessSql(*mEnvironment);
    EXPECT_EQ(before + 1, warnings());
    gWarningsMode = saved;
}

// Both targets fail in PreprocessSql, before any value is evaluated. The system variable is
// refused with 0x93503, while a plain name that was not declared gives 0x51500, since only names
// with @ are made on first use.
TEST_F(NodeVariablesTest, AssignmentPreparationRefusesWhatCannotBeAssigned)
{
    struct Case
    {
        const char* target;
        uint32_t code;
    };
    const Case cases[] = {
        {"@@LastErrorNumber", 0x93503},
        {"undeclared", 0x51500},
    };
    for (const Case& c : cases)
    {
        smart_ptr<Node_AssignStatementDef> node(make_assign_statement(make_field(c.target), new ENode_Int(1)));
        EXPECT_EQ(c.code, CodeOf([&] { node->PreprocessSql(*mEnvironment); })) << c.target;
    }
}

TEST_F(NodeVariablesTest, AQueryRowGoesIntoTheVariablesAndTheStatementLeavesNoCursor)
{
    const smart_ptr<I_ENode> n = Declare("n", new ENode_Int(0));
    const smart_ptr<I_ENode> s = Declare("s", new ENode_Int(0));
    // Each statement has an environment of its own, as in a block.
    SqlEnvironment first(*mEnvironment);
    smart_ptr<Node_AssignCursorDef> node(make_assign_cursor(Names({"n", "s"}), Query("SELECT a, b FROM t WHERE a = 3")));
    // Like the single assignment, the node has no variables until preparation has looked up the
    // names.
    EXPECT_FALSE(node->get_Variables());
    node->PreprocessSql(first);
    ASSERT_TRUE(node->get_Variables());
    EXPECT_EQ(2u, node->get_Variables()->get_Count());
    node->ExecuteSql(first, nullptr);
    EXPECT_EQ(3, n->long_val(0));
    // Columns go to variables by position, so b lands in s, and s takes text although it was
    // declared as a long with the default 0.
    EXPECT_EQ("three", test::Narrow(*std::unique_ptr<String>(s->str_val(0, -1))));
    // After a successful run the query's cursor has been released, so a caller does not mistake
    // the assignment for a statement that returns rows.
    EXPECT_FALSE(first.mCursor);
    EXPECT_EQ(1, static_cast<int32_t>(first.mCursorLocation));
    EXPECT_EQ(2, static_cast<int32_t>(first.mLockType));
    EXPECT_EQ(2, static_cast<int32_t>(first.mCursorDirection));

    // Two rows: refused, nothing is assigned, and the query's cursor stays.
    SqlEnvironment second(*mEnvironment);
    smart_ptr<Node_AssignCursorDef> many(make_assign_cursor(Names({"n", "s"}), Query("SELECT a, b FROM t")));
    many->PreprocessSql(second);
    // The query has no WHERE and yields more than one row, which gives 0x21502. That n still holds
    // 3 from the first statement shows the row count is checked before the first assignment.
    EXPECT_EQ(0x21502u, CodeOf([&] { many->ExecuteSql(second, nullptr); }));
    EXPECT_EQ(3, n->long_val(0));
    EXPECT_TRUE(second.mCursor);

    SqlEnvironment third(*mEnvironment);
    smart_ptr<Node_AssignCursorDef> unknown(make_assign_cursor(Names({"n", "nothing"}), Query("SELECT a, b FROM t")));
    // One unknown name is enough to refuse the whole list, and it is found in preparation, before
    // the query runs.
    EXPECT_EQ(0x51500u, CodeOf([&] { unknown->PreprocessSql(third); }));
}

// The nodes are dumped without being prepared, so the names need no declaration. Comparing the
// find result with 0 requires the dump to start with the text; the other checks accept it
// anywhere.
TEST_F(NodeVariablesTest, Dumps)
{
    smart_ptr<Node_VariableDef> declared(make_variable_declaration("v", LongType(), new ENode_Int(5)));
    const std::string declaration = DumpOf(*declared);
    EXPECT_EQ(0u, declaration.find("Declare Variable\n  v\n")) << declaration;
    EXPECT_NE(std::string::npos, declaration.find("ENode_Int( 5 )")) << declaration;

    smart_ptr<Node_AssignStatementDef> assignment(make_assign_statement(make_field("v"), new ENode_Null()));
    const std::string assigned = DumpOf(*assignment);
    EXPECT_EQ(0u, assigned.find("AssignStatementNode\n")) << assigned;
    EXPECT_NE(std::string::npos, assigned.find("ENode_Null")) << assigned;

    smart_ptr<Node_AssignCursorDef> list(make_assign_cursor(Names({"n", "s"}), Query("SELECT a, b FROM t")));
    const std::string listed = DumpOf(*list);
    EXPECT_EQ(0u, listed.find("AssignCursorNode\n  VariableName_List\n    n\n    s\n")) << listed;
}

} // namespace
} // namespace zsql
} // namespace qmx
