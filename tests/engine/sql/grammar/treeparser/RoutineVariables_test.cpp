// The nodes that the walk builds for DECLARE and for assignments: one variable node
// per declared name sharing one type and one DEFAULT node, the cursor declaration,
// and the two forms of assignment reached from the data-change dispatch.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/routines/Node_AssignCursorDef.h"
#include "engine/sql/routines/Node_AssignStatementDef.h"
#include "engine/sql/routines/Node_CursorStatements.h"
#include "engine/sql/routines/Node_VariableDef.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

// The statement nodes of a whole text.
StatementArrayPtr BuildStatements(const std::string& text)
{
    // Goes through the general sql rule, not through a rule for assignments, so the tests also
    // cover how a text is recognised as an assignment, with or without SET.
    test::TextRecognisers recognisers(text);
    return recognisers.TreeParser().sql(recognisers.ParseStatements());
}

std::vector<std::string> NamesOf(const Name_List& list)
{
    std::vector<std::string> names;
    // Positions start at 1, so the loop has to include the count itself.
    for (uint32_t i = 1; i <= list.get_Names()->get_Count(); ++i)
        names.push_back(test::Narrow(*list.get_Names()->get_ItemAt(i)));
    return names;
}

// Calls the local_declaration rules directly because the walk has two outlets that the tests must
// tell apart: variables are added to the list passed in and the result is null, while a cursor
// declaration comes back as the result.
class RoutineVariablesWalk : public test::ExprTest
{
protected:
    // Walks one DECLARE into a list that already holds one statement.
    SqlNodePtr Declare(const std::string& text, const StatementArrayPtr& statements)
    {
        test::TextRecognisers recognisers(text);
        recognisers.Parser().local_declaration();
        return recognisers.TreeParser().local_declaration(recognisers.Parser().getAST(), statements);
    }
};

TEST_F(RoutineVariablesWalk, AVariableDeclarationAppendsOneNodePerNameSharingTypeAndDefault)
{
    const StatementArrayPtr statements(new StatementArray(10, true));
    // This placeholder at position 1 shows that a declaration appends: it must still be there, as
    // the same object, after the walk.
    const smart_ptr<I_SqlNode> before(new SqlNode());
    statements->AddItem(before);
    // Null is the normal result for variables. One statement was there and three names are added,
    // which makes the 4 expected next.
    EXPECT_FALSE(Declare("DECLARE a, b, c INTEGER DEFAULT 7;", statements));
    ASSERT_EQ(4u, statements->get_Count());
    EXPECT_EQ(before.get(), statements->get_ItemAt(1).get());
    std::vector<Node_VariableDef*> variables;
    // Positions 2 to 4 hold a, b and c in the order written, behind the placeholder.
    for (uint32_t i = 2; i <= 4; ++i)
    {
        variables.push_back(dynamic_cast<Node_VariableDef*>(statements->get_ItemAt(i).get()));
        ASSERT_TRUE(variables.back());
    }
    EXPECT_EQ("a", variables[0]->get_Name());
    EXPECT_EQ("b", variables[1]->get_Name());
    EXPECT_EQ("c", variables[2]->get_Name());
    ASSERT_TRUE(variables[0]->get_Type());
    ASSERT_TRUE(variables[0]->get_Default());
    EXPECT_EQ(7, variables[0]->get_Default()->long_val(0));
    // Compares addresses, not values. The three nodes refer to the same type and the same default,
    // so code that alters either through one variable alters it for the others too.
    for (Node_VariableDef* variable : variables)
    {
        EXPECT_EQ(variables[0]->get_Type().get(), variable->get_Type().get());
        EXPECT_EQ(variables[0]->get_Default().get(), variable->get_Default().get());
    }

    // A second declaration on the same list lands at position 5. Without DEFAULT the default is a
    // null pointer, not a node holding NULL.
    EXPECT_FALSE(Declare("DECLARE x VARCHAR(5);", statements));
    ASSERT_EQ(5u, statements->get_Count());
    const Node_VariableDef* x = dynamic_cast<Node_VariableDef*>(statements->get_ItemAt(5).get());
    ASSERT_TRUE(x);
    EXPECT_EQ("x", x->get_Name());
    EXPECT_FALSE(x->get_Default());
}

TEST_F(RoutineVariablesWalk, ACursorDeclarationIsReturnedAndLeavesTheListAlone)
{
    const StatementArrayPtr statements(new StatementArray(10, true));
    // ORDER BY and LIMIT are written after the SELECT to show that the declaration accepts a full
    // query; the test checks that a query is present, not its parts.
    const SqlNodePtr node = Declare("DECLARE c CURSOR FOR SELECT a FROM t ORDER BY a LIMIT 10;", statements);
    EXPECT_EQ(0u, statements->get_Count());
    const Node_CursorDef* cursor = dynamic_cast<Node_CursorDef*>(node.get());
    ASSERT_TRUE(cursor);
    EXPECT_EQ("c", cursor->get_CursorName());
    EXPECT_TRUE(cursor->get_Query());
}

TEST_F(RoutineVariablesWalk, TheScalarFormAssignsAnExpressionOrNullToAColumnReference)
{
    struct Case
    {
        const char* text;
        // The name without its qualifier: NEW.f gives f here, and the NEW part shows up in
        // referencing. The @ of @u stays part of the name.
        const char* field;
        ETriggerReferencing referencing;
        bool null;
    };
    // SET is optional, and = and := give the same node. A subquery in parentheses still counts as
    // a single value, so the last row gets the scalar node and not the one that assigns a query to
    // a list.
    const Case cases[] = {
        {"SET a = 1", "a", kTriggerRef_None, false},
        {"SET a := 1", "a", kTriggerRef_None, false},
        {"a = 1", "a", kTriggerRef_None, false},
        {"@u := 1", "@u", kTriggerRef_None, false},
        {"SET a = NULL", "a", kTriggerRef_None, true},
        {"SET NEW.f = 5", "f", kTriggerRef_New, false},
        {"SET a = (SELECT MAX(f) FROM t)", "a", kTriggerRef_None, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const StatementArrayPtr statements = BuildStatements(c.text);
        ASSERT_EQ(1u, statements->get_Count());
        const Node_AssignStatementDef* node = dynamic_cast<Node_AssignStatementDef*>(statements->get_ItemAt(1).get());
        ASSERT_TRUE(node);
        const ENode_Field_Desc* target = dynamic_cast<ENode_Field_Desc*>(node->get_Target().get());
        // The target is an expression node, so the cast has to succeed before its field name can
        // be read.
        ASSERT_TRUE(target);
        EXPECT_EQ(c.field, target->get_FieldName());
        EXPECT_EQ(c.referencing, target->get_Referencing());
        // A value node is required even for NULL: SET a = NULL yields an ENode_Null, never an
        // empty pointer.
        ASSERT_TRUE(node->get_Value());
        EXPECT_EQ(c.null, dynamic_cast<ENode_Null*>(node->get_Value().get()) != nullptr);
    }
}

TEST_F(RoutineVariablesWalk, TheListFormAssignsAQueryToTheNamedVariables)
{
    // Two names on the left and a bare SELECT select the list form. The UNION makes the right side
    // more than one plain SELECT, and it must still end up as one statement.
    const StatementArrayPtr statements = BuildStatements("SET a, x := SELECT f, g FROM t UNION SELECT 1, 2");
    ASSERT_EQ(1u, statements->get_Count());
    const Node_AssignCursorDef* node = dynamic_cast<Node_AssignCursorDef*>(statements->get_ItemAt(1).get());
    ASSERT_TRUE(node);
    EXPECT_EQ((std::vector<std::string>{"a", "x"}), NamesOf(*node->get_Names()));
    EXPECT_TRUE(node->get_Query());
}

} // namespace
} // namespace zsql
} // namespace qmx
